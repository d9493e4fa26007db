#include "settings.h"

#include <QDir>
#include <QStandardPaths>

std::optional<QString> Settings::storedText(QStringView section, QStringView key) const
{
    return IniDocument::fromFile(file_.path(), file_.fallback()).value(section, key);
}

QString SettingsFilePath(const QString &programFolder)
{
    return programFolder + QStringLiteral("config.ini");
}

std::optional<int> ReadSimultaneousJobsText(QStringView text)
{
    // Plain decimal only, unlike the other numbers of the file: "0x2" has
    // always read as 1 here.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < 0 || value > kMaxSimultaneousJobs)
        return std::nullopt;
    return value;
}

QString DefaultOutputFolder()
{
    // The user's videos folder, or home where there is none.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::MoviesLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    return QDir::toNativeSeparators(folder);
}
