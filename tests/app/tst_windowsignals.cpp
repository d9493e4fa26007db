// The window ended by a signal (a "kill", a desktop session's logout, Ctrl+C
// in the terminal that started it) ends as when the person closes it: the
// engines finish their files or are stopped within the usual limits, every
// process the window started is ended, the list is saved. Run with the real
// program, the real engine and FFmpeg.
#include "enginesupport.h"
#include "jobs/jobliststore.h"
#include "protocol/enginefiles.h"
#include "support/testsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <csignal>
#include <memory>

namespace {

// Every process below pid, children first found first.
QList<qint64> DescendantsOf(qint64 pid)
{
    QList<qint64> all = ChildrenOf(pid);
    for (qsizetype i = 0; i < all.size(); ++i)
        all += ChildrenOf(all.at(i));
    return all;
}

// Processes whose command line names something in folder: what the program
// started for its files, wherever they now hang.
QStringList ProcessesNaming(const QString &folder)
{
    QStringList found;
    QDirIterator proc(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (proc.hasNext()) {
        const QString dir = proc.next();
        bool number = false;
        const qint64 pid = QFileInfo(dir).fileName().toLongLong(&number);
        if (!number || !Alive(pid))
            continue;
        QByteArray command = ReadFileBytes(dir + QStringLiteral("/cmdline"));
        if (command.contains(QFile::encodeName(folder)))
            found << QString::number(pid) + u' ' + QString::fromUtf8(command.replace('\0', ' '));
    }
    return found;
}

QString CommandLine(qint64 pid)
{
    return QString::fromUtf8(ReadFileBytes(QStringLiteral("/proc/%1/cmdline").arg(pid)).replace('\0', ' '));
}

} // namespace

class TestWindowSignals : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void signalMidRun_data();
    void signalMidRun();
    void signalWhileAFileIsRead();
    void ignoredSignalStaysIgnored();

private:
    // The real program in its folder, offscreen; extra: more of its environment.
    void startProgram(QProcess &program, const QStringList &environment = {});
    QStringList savedPaths() const;

    QTemporaryDir clips_;
    QString longClip_;
    std::unique_ptr<TempAppFolder> app_;
};

void TestWindowSignals::initTestCase()
{
    QVERIFY(clips_.isValid());
    // Long enough to be caught converting.
    longClip_ = clips_.filePath("long.avi");
    QCOMPARE(MakeClip({"-f", "lavfi", "-i", "testsrc=size=640x480:rate=25", "-f", "lavfi", "-i", "sine",
                       "-t", "60", "-c:v", "mpeg4"},
                      longClip_),
             QString());
}

void TestWindowSignals::init()
{
    app_ = std::make_unique<TempAppFolder>();
    for (const QString &file : {QStringLiteral("taviro"), QStringLiteral("skins"), QStringLiteral("splash-en.bmp"),
                                QStringLiteral("splash-gb.bmp"), QString::fromLatin1(kEngineFileName)})
        app_->copyFromBuild(file);
    QDir().mkpath(app_->file("out"));
    app_->writeConfig("[setting]\ndisplayHelpDialog=0\nsimultaneousJobs=1\noutputFolder="
                      + app_->file("out").toUtf8() + "\n");
}

void TestWindowSignals::cleanup()
{
    // Whatever a failed test left running goes with it.
    for (const QString &process : ProcessesNaming(app_->path()))
        ::kill(pid_t(process.section(u' ', 0, 0).toLongLong()), SIGKILL);
    app_.reset();
}

void TestWindowSignals::startProgram(QProcess &program, const QStringList &environment)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    for (const QString &pair : environment)
        env.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    program.setProcessEnvironment(env);
    program.setProgram(app_->file("taviro"));
    program.start();
    QVERIFY(program.waitForStarted());
}

QStringList TestWindowSignals::savedPaths() const
{
    QStringList paths;
    const QJsonDocument doc = QJsonDocument::fromJson(ReadFileBytes(app_->file(JobListStore::kFileName)));
    for (const QJsonValue &job : doc.object().value("jobs").toArray())
        paths << job.toObject().value("path").toString();
    return paths;
}

void TestWindowSignals::signalMidRun_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void TestWindowSignals::signalMidRun()
{
    QFETCH(int, signalNumber);
    const QString source = app_->file("long.avi");
    QVERIFY(QFile::copy(longClip_, source));
    WriteFileBytes(app_->file(JobListStore::kFileName), JobListStore::ToJson({{source, "00:00:00", "", {}}}));
    QProcess program;
    startProgram(program, {QStringLiteral("LD_PRELOAD=") + QStringLiteral(PRESS_CONVERT_LIBRARY)});

    // Caught converting: the engine runs and its file grows.
    const QDir out(app_->file("out"));
    QList<qint64> processes;
    QTRY_VERIFY_WITH_TIMEOUT(
        (processes = DescendantsOf(program.processId()),
         std::any_of(processes.cbegin(), processes.cend(),
                     [](qint64 pid) { return CommandLine(pid).contains(kEngineFileName); })
             && !out.entryInfoList(QDir::Files | QDir::Hidden).isEmpty()
             && out.entryInfoList(QDir::Files | QDir::Hidden).first().size() > 100000),
        60000);
    processes = DescendantsOf(program.processId());
    ::kill(pid_t(program.processId()), signalNumber);
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 128 + signalNumber);

    // Nothing the window started is left, wherever it went.
    for (qint64 pid : processes)
        QVERIFY2(!Alive(pid), qPrintable(QString::number(pid) + u' ' + CommandLine(pid)));
    QCOMPARE(ProcessesNaming(app_->path()), QStringList());
    // The files are settled: no part file and no placeholder; the target is
    // what was converted up to the stop, whole, or absent.
    const QStringList left = out.entryList(QDir::Files | QDir::Hidden | QDir::System);
    QVERIFY2(left.isEmpty() || left == QStringList{"long.mp4"}, qPrintable(left.join(", ")));
    if (!left.isEmpty()) {
        QString log;
        QVERIFY2(DecodesCleanly(out.filePath("long.mp4"), &log), qPrintable(log));
        const double seconds = Seconds(Probe(out.filePath("long.mp4")).value("format").toObject(), "duration");
        QVERIFY2(seconds > 0 && seconds < 60, qPrintable(QString::number(seconds)));
    }
    // The list was saved on the way out.
    QCOMPARE(savedPaths(), QStringList{source});
}

void TestWindowSignals::signalWhileAFileIsRead()
{
    // What is in the listed files is read by the ffprobe of the FFmpeg beside
    // the program; this one takes its time, as on a slow network disk.
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    QVERIFY(!ffmpeg.isEmpty());
    WriteFileBytes(app_->file("ffmpeg"), "#!/bin/sh\nexec " + QFile::encodeName(ffmpeg) + " \"$@\"\n");
    WriteFileBytes(app_->file("ffprobe"), "#!/bin/sh\nexec sleep 300\n");
    for (const char *tool : {"ffmpeg", "ffprobe"})
        QVERIFY(QFile::setPermissions(app_->file(tool), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString clip = app_->file("clip.avi");
    QCOMPARE(MakeAvClip(clip, 1), QString());
    WriteFileBytes(app_->file(JobListStore::kFileName), JobListStore::ToJson({{clip, "00:00:00", "", {}}}));

    QProcess program;
    startProgram(program);
    qint64 reader = 0;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (qint64 pid : ChildrenOf(program.processId())) {
                if (CommandLine(pid).startsWith("sleep 300"))
                    reader = pid;
            }
            return reader != 0;
        }(),
        30000);
    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 128 + SIGTERM);
    QVERIFY2(!Alive(reader), qPrintable(CommandLine(reader)));
    QCOMPARE(savedPaths(), QStringList{clip});
}

void TestWindowSignals::ignoredSignalStaysIgnored()
{
    // Started with SIGHUP ignored, as nohup does: the hang-up goes unheard,
    // the SIGTERM after it ends the window.
    const QString kept = app_->file("kept.mp4");
    WriteFileBytes(kept, "not a real clip");
    WriteFileBytes(app_->file(JobListStore::kFileName),
                   JobListStore::ToJson({{kept, "00:00:00", "", {}}, {app_->file("gone.mp4"), "00:00:00", "", {}}}));
    QProcess program;
    program.setChildProcessModifier([] { std::signal(SIGHUP, SIG_IGN); });
    startProgram(program);
    // The window is made once it has marked the gone file in the saved list.
    QTRY_VERIFY_WITH_TIMEOUT(ReadFileBytes(app_->file(JobListStore::kFileName)).contains("missing"), 30000);
    ::kill(pid_t(program.processId()), SIGHUP);
    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 128 + SIGTERM);
}

QTEST_GUILESS_MAIN(TestWindowSignals)
#include "tst_windowsignals.moc"
