#pragma once

#include "inifile.h"

#include <QList>
#include <QString>
#include <functional>

// One text of the interface language file and where it goes: a caption set at
// once, or a text kept for later use. Windows list their bindings; the loader
// reads each key by itself, so the order of the file's lines has no effect,
// and a missing key gives the empty text (there is no fallback caption).
struct LanguageBinding {
    QString section;
    QString key;
    std::function<void(const QString &)> apply;
};
using LanguageBindings = QList<LanguageBinding>;

// A window whose texts come from the language file.
class LanguageTarget
{
public:
    virtual ~LanguageTarget() = default;
    virtual LanguageBindings languageBindings() = 0;
};

void ApplyLanguageBindings(const IniDocument &file, const LanguageBindings &bindings);
