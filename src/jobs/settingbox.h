#pragma once

#include <QString>
#include <QStringList>

// What one setting box of the settings panel shows for a profile's option
// group: an item per choice ("-1" shown as "auto"), the last choice equal to
// the default selected, or else no item selected and the default as text.
struct SettingBoxContent {
    QStringList items;
    int selected = -1;
    QString text; // shown when nothing is selected (editable boxes only)
};

// choices: the option group's choices, already cut at ";" with the empty ones
// dropped. The comparison with the default is exact and uses the choice
// itself, so a default "-1" selects the item shown as "auto".
SettingBoxContent MakeSettingBoxContent(const QString &defaultValue, const QStringList &choices);

// The format list's text for a profile: AVI(*.avi).
QString ProfileItemText(const QString &profileName, const QString &extension);

// The profile files of a folder: entries named *.pf that are not folders,
// sorted by name, with their full paths.
QStringList ListProfileFiles(const QString &folder);
