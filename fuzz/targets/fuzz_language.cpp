// Arbitrary bytes as a language file: every text the loader reads comes out
// as some string (never longer than the profile limit) and the message
// formats never fail.
#include "base/formattext.h"
#include "base/inifile.h"
#include "base/language.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const IniDocument file = IniDocument::fromBytes(bytes);
    QString statusRun, unsupported;
    int applied = 0;
    LanguageBindings bindings;
    const auto keep = [&](const char *section, const char *key, QString *into) {
        bindings.append({QString::fromLatin1(section), QString::fromLatin1(key),
                         [into, &applied](const QString &t) {
                             if (t.size() > kIniMaxValueLength)
                                 abort();
                             if (into)
                                 *into = t;
                             ++applied;
                         }});
    };
    keep("App", "Title", nullptr);
    keep("frmMain", "Caption", nullptr);
    keep("frmMain", "msgStatusRun", &statusRun);
    keep("frmUnSupportFormat", "msgUnSupportFormat", &unsupported);
    keep("frmHelpDialog", "title", nullptr);
    ApplyLanguageBindings(file, bindings);
    if (applied != bindings.size())
        abort();
    FormatText(statusRun, QStringLiteral("1/2"));
    FormatText(unsupported, QStringLiteral(".mkv,.rm"));
    return 0;
}
