#pragma once

#include "base/filetext.h"
#include "engine/jobcommand.h"
#include "engine/tvideoprofile.h"

#include <QList>
#include <QString>
#include <QStringList>

// What a run takes from the chosen profile and the nine setting boxes: their
// texts, the profile's engine format, extension (without the dot) and video
// flag.
struct ChosenSettings {
    SettingBoxTexts boxes;
    QString outputFormatName;
    QString outputExtension;
    bool hasVideo = true;

    friend bool operator==(const ChosenSettings &, const ChosenSettings &) = default;
};

// A job's command input: these settings, the program's folder (with its
// trailing separator) and the job's paths and times.
JobCommandInput MakeJobCommandInput(const ChosenSettings &settings, const QString &programFolder,
                                    const QString &source, const QString &target,
                                    const QString &start, const QString &duration);

// Where the profiles come from: every *.pf file of a folder, deciphered with
// the passphrase of the settings file (read afresh at every load, so a
// passphrase entered meanwhile counts), in the interface's code page.
struct ProfileLibrary {
    QString folder;
    QString configFile;
    LegacyCodePage codePage = LegacyCodePage::Windows1252;
};

// One profile of the library as the format list shows it.
struct ListedProfile {
    QString path;
    QString name;
    QString extension;
};

// Loads one profile file of the library. Throws TaviroError naming the file.
TVideoProfile LoadLibraryProfile(const ProfileLibrary &library, const QString &path);

// Every profile of the library in name order. A profile that cannot be read
// is left out and its fault, naming the file, goes to faults.
QList<ListedProfile> ListLibraryProfiles(const ProfileLibrary &library, QStringList &faults);

// The settings a profile gives before anyone changes a box: what the settings
// panel shows right after loading it. A box whose default is not among its
// choices shows the default where the box takes typing, else nothing; the
// aspect box starts at "auto".
ChosenSettings ProfileSettings(const TVideoProfile &profile);
