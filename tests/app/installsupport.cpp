/*
 * Lets tests run a program as a person would, in a home folder of its own and, when the tests run
 * as root, under a temporary account. RunProgram starts the child processes and gathers their
 * output. OrdinaryUser makes the account and removes it at the end, and its command() gives the
 * words that put a program under it. UseAsPerson goes through the window first and the batch
 * after, since the batch needs the settings file the window leaves behind.
 */
#include "installsupport.h"

#include "enginesupport.h"
#include "base/inifile.h"
#include "base/settings.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <unistd.h>

Finished RunProgram(const QString &program, const QStringList &arguments,
                    const QProcessEnvironment &env, int timeoutMs)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    // A child that reads its input sees the end of it at once and does not wait until the timeout.
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // Waits for the killed child to be gone, so that its exit status is known below: a kill or
        // a crash gives -1.
        process.waitForFinished();
    }
    Finished finished;
    finished.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // All of the error output comes first, so the two streams are not in order of time.
    finished.out = process.readAllStandardError() + process.readAllStandardOutput();
    return finished;
}

bool Run(const QString &program, const QStringList &arguments)
{
    return RunProgram(program, arguments).exitCode == 0;
}

// Two states of one folder compare equal when no entry was added, removed, resized or given a new
// time. Folders count with size -1, as their real size depends on the file system.
QStringList TreeState(const QString &root)
{
    QStringList state;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        state << QStringLiteral("%1 %2 %3")
                     .arg(info.filePath().mid(root.size()))
                     .arg(info.isDir() ? -1 : info.size())
                     .arg(info.lastModified().toMSecsSinceEpoch());
    }
    // The iterator promises no order.
    state.sort();
    return state;
}

OrdinaryUser::OrdinaryUser()
{
    if (::geteuid() != 0)
        return;
    // The process id keeps test programs that run at the same time from choosing the same name.
    const QString candidate = QStringLiteral("taviro-t%1").arg(QCoreApplication::applicationPid());
    if (!Run(QStringLiteral("useradd"), {"-M", "-N", "-s", "/usr/sbin/nologin", candidate}))
        return;
    // Set only once the account exists, so the destructor never deletes one that was not made
    // here. The id calls below need it too.
    name_ = candidate;
    const auto id = [this](const char *which) {
        return QString::fromLatin1(RunProgram(QStringLiteral("id"), {QString::fromLatin1(which), name_}).out.trimmed());
    };
    uid_ = id("-u");
    gid_ = id("-g");
}

OrdinaryUser::~OrdinaryUser()
{
    if (!name_.isEmpty())
        Run(QStringLiteral("userdel"), {name_});
}

// The first word is the program to start and the rest are its leading arguments; the caller
// appends its own.
QStringList OrdinaryUser::command(const QString &program, const QString &preload) const
{
    QStringList line;
    if (made())
        line << QStringLiteral("setpriv") << QStringLiteral("--reuid=") + uid_
             << QStringLiteral("--regid=") + gid_ << QStringLiteral("--clear-groups") << QStringLiteral("--");
    // Placed after setpriv, so the library is preloaded into the program alone and not into
    // setpriv.
    line << QStringLiteral("env");
    if (!preload.isEmpty())
        line << QStringLiteral("LD_PRELOAD=") + preload;
    line << program;
    return line;
}

// A failed check returns from this function only, so a caller that goes on must ask QTest whether
// the test has failed.
void UseAsPerson(const OrdinaryUser &person, const QString &program, const QString &stage)
{
    const QString preload = stage + "/typeoutputfolder.so";
    // QFile::copy does not overwrite, so a copy from an earlier call has to go first.
    QFile::remove(preload);
    QVERIFY(QFile::copy(TYPE_OUTPUT_FOLDER_LIBRARY, preload));
    const QString home = stage + "/home";
    const QString out = home + "/out";
    QVERIFY(QDir().mkpath(out));
    const QString clip = home + "/clip.avi";
    const QString made = MakeAvClip(clip, 1);
    QVERIFY2(made.isEmpty(), qPrintable(made));
    // The test made these folders as root; the person must own them to write there.
    if (person.made())
        QVERIFY(Run("chown", {"-R", person.name(), home}));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert("XDG_CACHE_HOME", home + "/.cache");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("TAVIRO_TEST_OUTPUT", out);
    // This folder belongs to the user who runs the tests, not to the person.
    env.remove("XDG_RUNTIME_DIR");
    const QString userConfig = home + "/.config/taviro/config.ini";

    // The window: the output folder typed in is kept in the user's settings.
    QStringList window = person.command(program, preload);
    const Finished shown = RunProgram(window.takeFirst(), window, env);
    QVERIFY2(shown.exitCode == 0, shown.out.constData());
    const QByteArray settings = ReadFileBytes(userConfig);
    QVERIFY2(settings.contains("passphrase=tulp"), settings.constData());
    QVERIFY2(settings.contains(QFile::encodeName("outputFolder=" + out)), settings.constData());

    // The batch, with the log that the user turned on: the output where the
    // user asked, the log among the user's data.
    Settings(IniFile(userConfig)).setValue(kLogFile, true);
    // The test has just written the settings as root, so the file is handed back to the person
    // before the batch runs.
    if (person.made())
        QVERIFY(Run("chown", {person.name(), userConfig}));
    QStringList batch = person.command(program, QString());
    const Finished converted = RunProgram(batch.takeFirst(), batch + QStringList{"--batch", "--output", out, clip}, env);
    QVERIFY2(converted.exitCode == 0, converted.out.constData());
    QCOMPARE(QDir(out).entryList(QDir::Files).size(), 1);
    // A missing file has size 0, so this also checks that the log exists.
    QVERIFY(QFileInfo(home + "/.local/share/taviro/logFile.txt").size() > 0);
}
