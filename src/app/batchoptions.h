#pragma once

#include "conversion/targetnaming.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>
#include <vector>

// What "taviro --batch ..." and the other command-line modes ask for.
struct BatchOptions {
    enum class Mode { Run, ExportJobs, Watch, ListProfiles, Help, Version };
    Mode mode = Mode::Run;
    // A profile's name or file stem, or the path of a profile file; empty:
    // the first profile, as the window starts with.
    QString profile;
    // Empty: the current folder.
    QString outputFolder;
    QString start = QStringLiteral("00:00:00");
    // Empty: each job to its end.
    QString duration;
    // Conversions at once, 0 (automatic) to 8; none given: the setting of
    // the program's config.ini.
    std::optional<int> jobs;
    // An OverwriteCode for every file that exists: skip, overwrite, rename.
    quint8 overwrite = 0;
    // The filter of scanned folders, as the Add Folder dialog takes it.
    QString extension = QStringLiteral("*");
    bool recursive = false;
    // --resume: stopped jobs go on from the files they kept.
    bool resume = false;
    // How the targets are named (--name, --keep-tree); the template checked.
    TargetNaming naming;
    // Where --export-jobs writes; "-" for the standard output.
    QString exportFile;
    // Files and folders, in the order given.
    QStringList inputs;
    // --watch: the folder whose new and changed files are converted until
    // the program is stopped.
    QString watchFolder;
};

struct BatchParse {
    BatchOptions options;
    // Empty when the arguments are usable; else what is wrong with them.
    QString error;
};

// Whether the arguments (without the program's name) ask for the window:
// none at all, files (a file manager opening them with us), or the options
// every Qt program takes (-session, which a desktop session adds when it
// starts the program again, -platform, -style and the like). An option of
// ours is for the command line, where it is read or refused as a usage
// error: the window would ignore it, and without a display it could not
// even start.
bool IsWindowRun(const QStringList &arguments);
// The files and folders of a window start's arguments, in their order, made
// absolute against the working folder; Qt's own options and their values are
// left out.
QStringList WindowStartPaths(const QStringList &arguments);

// Reads the arguments (without the program's name). Options and inputs may be
// mixed; "--" ends the options. The file-exists rule defaults to skip, since
// nobody can be asked. A name that is not UTF-8 arrives with its bytes kept
// (DecodeFileName): as a value it is a usage error, as an input it stays for
// the batch to name.
BatchParse ParseBatchArguments(const QStringList &arguments);

// One option of the command line. The parser, --help, the manual page and
// the shell's completion all read this one table, so they cannot differ.
struct CommandLineOption {
    enum class Values { None, Profile, Folder, File, Words, Text };
    const char *name;      // "--profile"
    const char *shortName; // "-r", or null
    const char *value;     // the value's placeholder ("NAME|FILE"), or null: no value
    const char *help;      // its description, lines ended by \n
    Values values = Values::None;
    const char *words = nullptr; // Values::Words: the values, separated by spaces
};
const std::vector<CommandLineOption> &CommandLineOptions();

// "Usage: ..." lines, for an error; and the whole --help text.
QString BatchSynopsis();
QString BatchHelp();
// The --help text's parts around the options: what the program does, and
// what it tells at its end.
QString BatchHelpDescription();
QString BatchHelpEnd();

// A start or duration as the job list takes it: h:mm:ss or hh:mm:ss, digits
// only.
bool IsJobTimeText(const QString &text);
