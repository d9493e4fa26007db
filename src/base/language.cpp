#include "language.h"

void ApplyLanguageBindings(const IniDocument &file, const LanguageBindings &bindings)
{
    for (const LanguageBinding &b : bindings)
        b.apply(file.readString(b.section, b.key, QString()));
}
