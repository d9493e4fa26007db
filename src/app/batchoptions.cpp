/*
 * Sorts the program's arguments into a window start or a checked BatchOptions, and builds the
 * --help text. One static table describes the options: the parser looks names up in it and learns
 * there whether a value must follow, and the help is laid out from the same rows. The test for a
 * window start is a separate walk that knows Qt's own options and stops at the first argument it
 * cannot place. ParseBatchArguments reads every argument before it settles the mode, so the mode
 * does not depend on the order of the options, and it reports the first error only.
 */
#include "batchoptions.h"

#include "base/filename.h"
#include "conversion/overwritepolicy.h"
#include "conversion/simultaneousjobs.h"
#include "conversion/targetnaming.h"
#include "jobs/jobtimes.h"

#include <QDir>
#include <QRegularExpression>

// A new option needs a row here and a branch in ParseBatchArguments: with the row alone it shows
// in --help, but the parser's last else refuses it as unknown. The vector is built at the first
// call and then kept, so pointers to its rows stay valid.
const std::vector<CommandLineOption> &CommandLineOptions()
{
    using V = CommandLineOption::Values;
    // A placeholder in the third column is what makes the parser demand a value. Rows that stop
    // early get Values::None and no words from the struct's defaults. The --jobs row spells out
    // its range in both help and words, while the parser checks against kMaxSimultaneousJobs, so a
    // new maximum must be carried over here by hand.
    static const std::vector<CommandLineOption> options = {
        {"--batch", nullptr, nullptr, "convert FILEs and FOLDERs without the window\n", V::None},
        {"--profile", nullptr, "NAME|FILE",
         "the output profile: a name or file name as\n--list-profiles shows it, or a profile file\n"
         "(default: the first profile)\n",
         V::Profile},
        {"--output", nullptr, "DIR",
         "the output folder, made when missing\n(default: the current folder)\n", V::Folder},
        {"--start", nullptr, "hh:mm:ss", "where each job starts in its source (default 00:00:00)\n",
         V::Text},
        {"--duration", nullptr, "hh:mm:ss", "how much of each source to convert (default: all)\n",
         V::Text},
        {"--jobs", nullptr, "N",
         "conversions at once, 1 to 8, or 0 for one per core\n(default: the window's setting)\n",
         V::Words, "0 1 2 3 4 5 6 7 8"},
        {"--overwrite", nullptr, "skip|overwrite|rename",
         "what to do where a target file exists (default: skip)\n", V::Words,
         "skip overwrite rename"},
        {"--name", nullptr, "TEMPLATE",
         "name the targets by TEMPLATE: {name} the source's\nname, {profile} the profile's extension, "
         "{n} the\njob's number, {nn} the same with leading zeros,\n{date} today (yyyy-MM-dd), "
         "{folder} the source's\nfolder; a / makes a sub-folder; the extension is\nappended "
         "(default: {name})\n",
         V::Text},
        {"--keep-tree", nullptr, nullptr,
         "put each target of a FOLDER at the same place below\nthe output folder as its source "
         "below FOLDER\n"},
        {"--ext", nullptr, "EXT",
         "which files of a FOLDER to take (default: *, every\nfile the job list takes)\n", V::Text},
        {"--recursive", "-r", nullptr, "take the files of FOLDERs' sub-folders too\n"},
        {"--resume", nullptr, nullptr,
         "go on from the file a stopped job kept (an interrupted\nbatch's) instead of starting over; a "
         "job whose source\nor settings changed, or whose file cannot be joined,\nstarts over and says so\n"},
        {"--watch", nullptr, "FOLDER",
         "keep converting, until stopped, every file that\nappears or changes in FOLDER (and its "
         "sub-folders\nwith -r), once it has been left unchanged for a\nfew seconds; what was done "
         "is remembered across\nrestarts, and a failed file is tried again only\nonce it changes; "
         "a changed file's new output\nfollows --overwrite\n",
         V::Folder},
        {"--export-jobs", nullptr, "JOBFILE",
         "convert nothing: write one line per job to JOBFILE\n(- for the standard output) for a runner "
         "such as\nGNU parallel or a Slurm job array: the source, the\ntarget and the command, "
         "separated by tabs\n",
         V::File},
        {"--list-profiles", nullptr, nullptr, "list the profiles and end\n"},
        {"--help", "-h", nullptr, "show this text and end\n"},
        {"--version", nullptr, nullptr, "show the version and end\n"},
    };
    return options;
}

namespace {

// Compares the whole name, case included, so --prof does not find --profile. Null means no such
// option.
const CommandLineOption *FindOption(const QString &name)
{
    for (const CommandLineOption &option : CommandLineOptions()) {
        if (name == QLatin1StringView(option.name)
            || (option.shortName && name == QLatin1StringView(option.shortName)))
            return &option;
    }
    return nullptr;
}

// Walks a window start's arguments: Qt's own options are skipped, every other
// argument goes to take; false at the first option of ours.
template <typename Take>
bool WalkWindowArguments(const QStringList &arguments, Take take)
{
    // QGuiApplication's and QApplication's own options; those with a value
    // take it as the next argument or after "=".
    static const QStringList withValue = {
        QStringLiteral("-platform"),      QStringLiteral("-platformpluginpath"),
        QStringLiteral("-platformtheme"), QStringLiteral("-plugin"),
        QStringLiteral("-qwindowgeometry"), QStringLiteral("-qwindowicon"),
        QStringLiteral("-qwindowtitle"),  QStringLiteral("-session"),
        QStringLiteral("-display"),       QStringLiteral("-geometry"),
        QStringLiteral("-style"),         QStringLiteral("-stylesheet"),
        QStringLiteral("-qmljsdebugger"),
    };
    static const QStringList alone = {QStringLiteral("-reverse"), QStringLiteral("-widgetcount")};
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (alone.contains(argument))
            continue;
        // The option and its value are skipped as a pair. As the last argument, such an option has
        // no value to skip, falls through to the end of the loop and makes this no window start.
        if (withValue.contains(argument) && i + 1 < arguments.size()) {
            ++i;
            continue;
        }
        // For -platform=offscreen the part before "=" is -platform. Without a "=", section()
        // returns the whole argument, so the second test is needed to keep a final -platform
        // without a value from passing here.
        if (withValue.contains(argument.section(u'=', 0, 0)) && argument.contains(u'='))
            continue;
        // Files handed to the window (a file manager's "open with"); an
        // option of ours is the command line's.
        if (!argument.isEmpty() && !argument.startsWith(u'-')) {
            take(argument);
            continue;
        }
        // An empty argument ends the walk here too, not just one that starts with a dash.
        return false;
    }
    return true;
}

} // namespace

bool IsWindowRun(const QStringList &arguments)
{
    // Only the walk's result counts here, so the paths are dropped. No arguments at all give true.
    return WalkWindowArguments(arguments, [](const QString &) {});
}

QStringList WindowStartPaths(const QStringList &arguments)
{
    QStringList paths;
    const QDir current = QDir::current();
    // The walk's result is ignored: at an option of ours the list keeps the paths found before it.
    // cleanPath works on the text alone, so from /home/a the argument ../b/./c.avi becomes
    // /home/b/c.avi.
    WalkWindowArguments(arguments, [&](const QString &argument) {
        paths << QDir::cleanPath(current.absoluteFilePath(argument));
    });
    return paths;
}

bool IsJobTimeText(const QString &text)
{
    // Checks the shape, not the range of minutes and seconds: 1:02:03 and 01:02:03 pass, 1:2:3
    // does not.
    static const QRegularExpression time(QStringLiteral("^[0-9]{1,2}:[0-9]{2}:[0-9]{2}$"));
    return time.match(text).hasMatch();
}

BatchParse ParseBatchArguments(const QStringList &arguments)
{
    BatchParse parsed;
    BatchOptions &o = parsed.options;
    bool batch = false, list = false, help = false, version = false, exporting = false;
    // Keeps the first error and lets the parsing go on, so that a --help or --version further
    // along is still seen and can clear it.
    const auto fail = [&parsed](const QString &text) {
        if (parsed.error.isEmpty())
            parsed.error = text;
    };
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // A lone "-" counts as an input, and after "--" so does everything else, such as a file
        // named -r.
        if (optionsEnded || !argument.startsWith(u'-') || argument == u"-") {
            o.inputs << argument;
            continue;
        }
        if (argument == u"--") {
            optionsEnded = true;
            continue;
        }
        QString name = argument;
        // Unset means no "=" was given, which differs from an empty value: --output= sets an empty
        // text and is refused further down, while --output takes the next argument.
        std::optional<QString> value;
        // Only long options are split at the "=", and at the first one, so --name=a=b gives the
        // value a=b. A short form such as -r=1 is looked up whole and is unknown.
        if (const qsizetype eq = argument.indexOf(u'='); argument.startsWith(u"--") && eq > 0) {
            name = argument.left(eq);
            value = argument.mid(eq + 1);
        }
        const CommandLineOption *option = FindOption(name);
        if (!option) {
            fail(QStringLiteral("unknown option %1").arg(ShownFileName(name)));
            continue;
        }
        // The long name from here on.
        name = QString::fromLatin1(option->name);
        if (option->value) {
            if (!value) {
                if (i + 1 >= arguments.size()) {
                    fail(QStringLiteral("the option %1 needs a value").arg(name));
                    continue;
                }
                // The next argument is taken whatever it looks like, which is how --export-jobs -
                // gets its "-". Moving i on keeps the value from being read again as an input.
                value = arguments.at(++i);
            }
        } else if (value) {
            fail(QStringLiteral("the option %1 takes no value").arg(ShownFileName(name)));
            continue;
        }
        // Such a name cannot be opened or made: Qt reads it as another one.
        if (value && HasUndecodedBytes(*value)) {
            fail(QStringLiteral("the value of %1, %2, is not valid UTF-8, which Taviro cannot "
                                "use as a name")
                     .arg(name, ShownFileName(*value)));
            continue;
        }

        // A branch may read *value only if its row in the table has a placeholder; for those rows
        // the value is set by now. When an option is repeated, the later value replaces the
        // earlier one.
        if (name == u"--batch") {
            batch = true;
        } else if (name == u"--list-profiles") {
            list = true;
        } else if (name == u"--help") {
            help = true;
        } else if (name == u"--version") {
            version = true;
        } else if (name == u"--watch") {
            // The folder's name also serves as the sign that --watch was given, as the choice of
            // the mode below tests it for being empty.
            o.watchFolder = *value;
            if (value->isEmpty())
                fail(QStringLiteral("--watch needs a folder name"));
        } else if (name == u"--resume") {
            o.resume = true;
        } else if (name == u"--recursive") {
            o.recursive = true;
        } else if (name == u"--profile") {
            o.profile = *value;
        } else if (name == u"--output") {
            o.outputFolder = *value;
            // Not the current folder in disguise: an empty name is a mistake.
            if (value->isEmpty())
                fail(QStringLiteral("--output needs a folder name"));
        } else if (name == u"--export-jobs") {
            exporting = true;
            o.exportFile = *value;
            if (value->isEmpty())
                fail(QStringLiteral("--export-jobs needs a file name (or - for the standard output)"));
        } else if (name == u"--start") {
            if (!IsJobTimeText(*value))
                fail(QStringLiteral("--start takes a time hh:mm:ss, not \"%1\"").arg(*value));
            // Runs for a refused text as well; the error already set marks the options as
            // unusable.
            o.start = StoredStartText(*value);
        } else if (name == u"--duration") {
            if (!IsJobTimeText(*value))
                fail(QStringLiteral("--duration takes a time hh:mm:ss, not \"%1\"").arg(*value));
            o.duration = StoredDurationText(*value);
        } else if (name == u"--jobs") {
            bool ok = false;
            // Text that is no number, an empty one included, leaves ok false. On an error o.jobs
            // stays unset.
            const int jobs = value->toInt(&ok);
            if (!ok || jobs < 0 || jobs > kMaxSimultaneousJobs)
                fail(QStringLiteral("--jobs takes 0 (automatic) to %1, not \"%2\"")
                         .arg(kMaxSimultaneousJobs)
                         .arg(*value));
            else
                o.jobs = jobs;
        } else if (name == u"--overwrite") {
            if (*value == u"skip")
                o.overwrite = kSkipAll;
            else if (*value == u"overwrite")
                o.overwrite = kOverwriteAll;
            else if (*value == u"rename")
                o.overwrite = kAutoNameAll;
            else
                fail(QStringLiteral("--overwrite takes skip, overwrite or rename, not \"%1\"")
                         .arg(*value));
        } else if (name == u"--keep-tree") {
            o.naming.keepTree = true;
        } else if (name == u"--name") {
            o.naming.pattern = *value;
            // An empty template would be the default in disguise: a mistake.
            const QString error = value->isEmpty() ? QStringLiteral("--name needs a template, such as {name}")
                                                   : TargetPatternError(*value);
            if (!error.isEmpty())
                fail(error);
        } else if (name == u"--ext") {
            // One leading dot is dropped, so " .mp4" becomes mp4. A lone "." ends up empty and
            // "..mp4" keeps a dot; both are refused.
            o.extension = value->trimmed();
            if (o.extension.startsWith(u'.'))
                o.extension.remove(0, 1);
            if (o.extension.isEmpty())
                fail(QStringLiteral("--ext needs an extension, such as avi or *"));
            // One dot goes before an extension, not two: "..mp4" is a slip.
            else if (o.extension.startsWith(u'.'))
                fail(QStringLiteral("--ext takes an extension, such as avi or *, not \"%1\"").arg(ShownFileName(*value)));
        } else {
            // Reached only by an option that has a row in the table but no branch above.
            fail(QStringLiteral("unknown option %1").arg(ShownFileName(name)));
        }
    }
    // 0 stands for no --overwrite given.
    if (o.overwrite == 0)
        o.overwrite = kSkipAll;

    // The first match wins: help, version, list, watch, export, then batch. Only help and version
    // drop an earlier error, so "--bogus --help" shows the help, while "--bogus --list-profiles"
    // fails.
    if (help) {
        o.mode = BatchOptions::Mode::Help;
        parsed.error.clear();
    } else if (version) {
        o.mode = BatchOptions::Mode::Version;
        parsed.error.clear();
    } else if (list) {
        o.mode = BatchOptions::Mode::ListProfiles;
        if (!o.inputs.isEmpty())
            fail(QStringLiteral("--list-profiles takes no files"));
    } else if (!o.watchFolder.isEmpty()) {
        o.mode = BatchOptions::Mode::Watch;
        if (exporting)
            fail(QStringLiteral("--watch and --export-jobs cannot go together"));
        // The folder is the source; a file named besides it is a slip.
        if (!o.inputs.isEmpty())
            fail(QStringLiteral("--watch takes no other FILE or FOLDER"));
    } else if (exporting) {
        // --export-jobs is enough by itself; --batch need not be given with it.
        o.mode = BatchOptions::Mode::ExportJobs;
    } else if (batch) {
        o.mode = BatchOptions::Mode::Run;
    } else {
        fail(QStringLiteral("a conversion without the window needs --batch or --watch"));
    }
    // Watching and listing take no inputs, so only these two modes need some. The mode starts out
    // as Run, hence the test for an earlier error.
    if (parsed.error.isEmpty() && (o.mode == BatchOptions::Mode::Run
                                   || o.mode == BatchOptions::Mode::ExportJobs)
        && o.inputs.isEmpty())
        fail(QStringLiteral("no files or folders to convert"));
    return parsed;
}

QString BatchSynopsis()
{
    return QStringLiteral(
        "Usage: taviro --batch [options] FILE|FOLDER...\n"
        "       taviro --batch --export-jobs JOBFILE [options] FILE|FOLDER...\n"
        "       taviro --watch FOLDER [options]\n"
        "       taviro --list-profiles\n"
        "       taviro --help | --version\n");
}

QString BatchHelpDescription()
{
    return QStringLiteral(
        "Converts video and audio files without the window, with the program's\n"
        "profiles and its config.ini (profile passphrase, conversion log), which a\n"
        "batch only reads. Without arguments, Taviro opens its window; with files\n"
        "and folders, it opens them in its job list, or hands them to the window\n"
        "that runs already.\n");
}

QString BatchHelpEnd()
{
    // 130 and 143 are 128 plus the signal's number, 2 for SIGINT and 15 for SIGTERM, as BatchRun
    // works them out.
    return QStringLiteral(
        "Progress goes to the standard error: a bar on a terminal, else one line per\n"
        "update. Exit status: 0 every job converted (or skipped as asked), 1 some job\n"
        "failed or the output folder cannot be written, 2 a usage error, 130 or 143\n"
        "when interrupted, which is how --watch ends.\n");
}

QString BatchHelp()
{
    // The descriptions start in one column; a longer option has its own line.
    constexpr qsizetype kColumn = 23;
    QString options;
    for (const CommandLineOption &option : CommandLineOptions()) {
        QString left = QStringLiteral("  ");
        if (option.shortName)
            left += QLatin1StringView(option.shortName) + QStringLiteral(", ");
        left += QLatin1StringView(option.name);
        if (option.value)
            left += u' ' + QLatin1StringView(option.value);
        // Each help text ends with a line break; skipping empty parts keeps that from adding a
        // blank line.
        const QStringList lines = QString::fromUtf8(option.help).split(u'\n', Qt::SkipEmptyParts);
        // "  --profile NAME|FILE" has 21 characters and is padded to 23. "  --export-jobs JOBFILE"
        // has exactly 23, which would leave no gap, so its description starts on the next line.
        if (left.size() < kColumn)
            left = left.leftJustified(kColumn);
        else
            left += u'\n' + QString(kColumn, u' ');
        options += left + lines.join(u'\n' + QString(kColumn, u' ')) + u'\n';
    }
    return BatchSynopsis() + u'\n' + BatchHelpDescription() + QStringLiteral("\nOptions:\n")
           + options + u'\n' + BatchHelpEnd();
}
