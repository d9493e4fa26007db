#include "applayout.h"

#include "settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

// Set by the build from the install folders; these serve a tree made by hand.
#ifndef TAVIRO_DATA_FROM_BIN
#define TAVIRO_DATA_FROM_BIN "../share/taviro"
#endif
#ifndef TAVIRO_ENGINE_FROM_BIN
#define TAVIRO_ENGINE_FROM_BIN "../libexec/taviro"
#endif

namespace {

QString AsFolder(const QString &path)
{
    QString folder = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    return folder;
}

// A folder of ours under one of the user's standard folders. Not the
// application's name: that of a test program would send the files elsewhere.
QString UserFolder(QStandardPaths::StandardLocation location)
{
    return AsFolder(QStandardPaths::writableLocation(location) + QStringLiteral("/taviro"));
}

// The installed folder relative to the executable, or the executable's own
// folder when there is none (a portable folder whose settings cannot be
// written keeps its data and engine beside the executable).
QString InstalledFolder(const QString &programFolder, const char *relative)
{
    const QString folder = QDir(programFolder).filePath(QString::fromLatin1(relative));
    return QFileInfo(folder).isDir() ? AsFolder(folder) : programFolder;
}

} // namespace

AppLayout AppLayout::ForProgram(const QString &programFolder)
{
    AppLayout layout;
    layout.programFolder = AsFolder(programFolder);
    const QFileInfo beside(SettingsFilePath(layout.programFolder));
    // Whatever lies there under that name (a file, or something in its place
    // that will fail when written) makes the folder a portable one.
    layout.portable = beside.exists() && beside.isWritable();
    if (layout.portable) {
        layout.dataFolder = layout.engineFolder = layout.userDataFolder = layout.programFolder;
        layout.configFile = layout.defaultConfigFile = beside.filePath();
        // The cache travels with a portable folder when it can be written there.
        const QFileInfo folder(layout.programFolder);
        layout.cacheFolder = folder.isWritable()
                                 ? AsFolder(layout.programFolder + QStringLiteral("cache"))
                                 : UserFolder(QStandardPaths::GenericCacheLocation);
        return layout;
    }
    layout.dataFolder = InstalledFolder(layout.programFolder, TAVIRO_DATA_FROM_BIN);
    layout.engineFolder = InstalledFolder(layout.programFolder, TAVIRO_ENGINE_FROM_BIN);
    layout.defaultConfigFile = SettingsFilePath(layout.dataFolder);
    layout.configFile = SettingsFilePath(UserFolder(QStandardPaths::GenericConfigLocation));
    layout.userDataFolder = UserFolder(QStandardPaths::GenericDataLocation);
    layout.cacheFolder = UserFolder(QStandardPaths::GenericCacheLocation);
    return layout;
}

bool AppLayout::PrepareUserFiles(QString *error) const
{
    if (portable)
        return true;
    const auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    const QString configFolder = QFileInfo(configFile).absolutePath();
    for (const QString &folder : {configFolder, userDataFolder}) {
        if (!QDir().mkpath(folder))
            return fail(QStringLiteral("Cannot make the folder %1").arg(folder));
    }
    if (QFileInfo::exists(configFile) || !QFileInfo::exists(defaultConfigFile))
        return true;
    QFile::remove(configFile + QStringLiteral(".new"));
    if (!QFile::copy(defaultConfigFile, configFile + QStringLiteral(".new")))
        return fail(QStringLiteral("Cannot copy %1 to %2").arg(defaultConfigFile, configFile));
    // A copy from a read-only install is read-only too; the user's own must
    // take the settings that the user changes.
    QFile::setPermissions(configFile + QStringLiteral(".new"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // Made whole under another name first, so that a second program starting
    // at the same time never reads half a file.
    if (!QFile::rename(configFile + QStringLiteral(".new"), configFile) && !QFileInfo::exists(configFile))
        return fail(QStringLiteral("Cannot write %1").arg(configFile));
    QFile::remove(configFile + QStringLiteral(".new"));
    return true;
}
