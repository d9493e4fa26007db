#pragma once

#include "inifile.h"

#include <QList>
#include <QStringList>
#include <QString>
#include <functional>

// One text of the interface language file and where it goes: a caption set at
// once, or a text kept for later use. Windows list their bindings; the loader
// reads each key by itself, so the order of the file's lines has no effect,
// and a missing key gives the empty text (there is no fallback caption).
class QObject;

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

// The captions of a window's controls, each under the key its object name
// gives (labels, buttons, group boxes, menus and named actions), read from
// section. Controls of the window's own dialogs are theirs, not the window's;
// a control whose text is set at run time is named in runtimeTexts and left out.
LanguageBindings CaptionBindings(const QString &section, QObject *window,
                                 const QStringList &runtimeTexts = {});
