#pragma once

#include <QString>

// Where the program's files lie, found from the executable's folder by one
// rule. Portable: the folder of the executable holds a writable "config.ini",
// and everything lies and is written beside the executable. Installed
// otherwise: the shipped data and the engine lie in their own folders
// relative to the executable (so a moved or staged install still finds them),
// and what the program writes goes to the user's own folders. Every folder
// ends with the platform's separator.
struct AppLayout
{
    bool portable = true;
    QString programFolder;     // the executable's folder
    QString dataFolder;        // profiles, skins, language files, manual, splash pictures
    QString engineFolder;      // the engine and its carrier
    QString configFile;        // the settings
    QString defaultConfigFile; // the shipped settings that a user's first settings are made from
    QString userDataFolder;    // the conversion log and the kept job list
    QString cacheFolder;       // what the program may lose: the media cache

    static AppLayout ForProgram(const QString &programFolder);

    // Installed: makes the user's folders, and the user's settings from the
    // shipped ones when the user has none yet. Returns false, with error set,
    // when a folder or the settings file cannot be made. Portable: nothing to do.
    bool PrepareUserFiles(QString *error = nullptr) const;
};
