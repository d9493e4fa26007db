#include "settingbox.h"

#include <QDir>
#include <algorithm>

SettingBoxContent MakeSettingBoxContent(const QString &defaultValue, const QStringList &choices)
{
    SettingBoxContent content;
    for (const QString &choice : choices) {
        if (choice == defaultValue)
            content.selected = static_cast<int>(content.items.size());
        content.items << (choice == QStringLiteral("-1") ? QStringLiteral("auto") : choice);
    }
    if (content.selected < 0)
        content.text = defaultValue;
    return content;
}

QString ProfileItemText(const QString &profileName, const QString &extension)
{
    return profileName + QStringLiteral("(*.") + extension + u')';
}

QStringList ListProfileFiles(const QString &folder)
{
    // Every entry but a folder: a FIFO or device named *.pf is listed too, so
    // that loading it reports the file instead of leaving it out unseen.
    QStringList names = QDir(folder).entryList(
        {QStringLiteral("*.pf")}, QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    // Name order, so the same folder always gives the same list and first profile.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    QStringList paths;
    for (const QString &name : names)
        paths << QDir(folder).filePath(name);
    return paths;
}
