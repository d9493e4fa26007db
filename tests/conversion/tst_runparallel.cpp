// Several conversions at once: the setting and its menu, the whole run's
// progress, and whole runs through the main window with the real engine and
// the real FFmpeg on small generated clips.
#include "enginesupport.h"
#include "realrunwindow.h"
#include "app/tfrmcommon.h"
#include "app/tfrmmain.h"
#include "base/errorhandler.h"
#include "base/messagebox.h"
#include "conversion/conversionsession.h"
#include "conversion/joboutput.h"
#include "conversion/overwritepolicy.h"
#include "conversion/rundriver.h"
#include "conversion/simultaneousjobs.h"
#include "conversion/tfrmoverwrite.h"
#include "conversion/tfrmunsupportformat.h"
#include "jobs/joblistmodel.h"
#include "jobs/mediaprobe.h"
#include "jobs/settingspanel.h"
#include "protocol/enginefiles.h"
#include "support/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <memory>

// Checks the rules for running jobs side by side, first as plain functions over tables of values,
// then in whole runs watched from outside through timers, signals and the process table. The
// whole-run tests share one order: start() with the settings, a profile, the jobs, then
// ActionConvertNow, after which the event loop is spun until the driver reports no active run. The
// three clips are made once and reused as sources, while results are looked for under app_.
// Results are judged by probing or decoding them, not by their presence alone. RunShare is
// declared a metatype so that a list of it can be a column of test data.
Q_DECLARE_METATYPE(RunShare)

namespace {


// This test's engines and their FFmpegs; the list's media probe (ffprobe)
// is a child of the test too and is not an engine.
QList<qint64> EngineProcesses()
{
    QList<qint64> all;
    // The search goes through the process table and not through the driver, so an engine the
    // driver no longer knows about is still found. Starting at the test's own process id keeps out
    // engines that belong to another program.
    for (qint64 child : ChildrenOf(QCoreApplication::applicationPid())) {
        // The arguments in cmdline are separated by zero bytes, so the first piece is the program
        // as it was started. A child that has exited but is not yet reaped has an empty cmdline
        // and drops out at the name check.
        const QByteArray program =
            ReadFileBytes(QStringLiteral("/proc/%1/cmdline").arg(child)).split('\0').value(0);
        if (!program.endsWith(QByteArray(kEngineFileName)))
            continue;
        // Three engines with one FFmpeg each give six entries. An engine whose FFmpeg has not
        // started yet adds only itself, so the size of the list also tells whether the FFmpegs are
        // up.
        all << child << ChildrenOf(child);
    }
    return all;
}

} // namespace

// Qt Test runs a slot once for each row that its _data slot fills in, with init() and cleanup()
// around each row, so no row inherits the window of the one before. The window, the driver and the
// recorded messages come from the base class.
class TestRunParallel : public RealRunWindowTest
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void settingRead_data();
    void settingRead();
    void effectiveCount_data();
    void effectiveCount();
    void runPercentage_data();
    void runPercentage();
    void jobThreads_data();
    void jobThreads();
    void longestFirst_data();
    void longestFirst();
    void menuWritesSetting();
    void threeAtOnce();
    void sameTargetNameDoesNotClash();
    void longestFirstOnSharedCores();
    void stopOrCloseEndsEveryEngine_data();
    void stopOrCloseEndsEveryEngine();

private:
    // Lives as long as the test object. Tests also put copies in here, and QFile::copy refuses a
    // name that exists, so a copy's name can serve one test only.
    QTemporaryDir clips_;
    QString shortClip_, otherClip_, longClip_;
};

void TestRunParallel::initTestCase()
{
    // The space in the name has to survive the way to the engine and on to FFmpeg, so wrong
    // quoting shows up as a failed job.
    shortClip_ = clips_.filePath("short clip.avi");
    otherClip_ = clips_.filePath("other.mkv");
    longClip_ = clips_.filePath("long.avi");
    // An empty text means the clip was made; comparing the text itself puts the reason into the
    // test report when it was not.
    QCOMPARE(MakeAvClip(shortClip_, 1.0), QString());
    QCOMPARE(MakeAvClip(otherClip_, 1.5), QString());
    QCOMPARE(MakeAvClip(longClip_, 60.0), QString());
}

void TestRunParallel::init()
{
    recordMessages();
}

void TestRunParallel::cleanup()
{
    closeWindow();
}

// 0 stands for automatic and the numbers up to 8 are taken as written; anything else falls back to
// 1. A plain toInt() would turn "x" and an empty value into 0, that is into automatic, so those
// two rows prove that the conversion is checked.
void TestRunParallel::settingRead_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("setting");
    QTest::newRow("missing") << QByteArray() << 1;
    QTest::newRow("0 automatic") << QByteArray("simultaneousJobs=0") << 0;
    QTest::newRow("1") << QByteArray("simultaneousJobs=1") << 1;
    QTest::newRow("3") << QByteArray("simultaneousJobs=3") << 3;
    QTest::newRow("8") << QByteArray("simultaneousJobs=8") << 8;
    QTest::newRow("9") << QByteArray("simultaneousJobs=9") << 1;
    QTest::newRow("-1") << QByteArray("simultaneousJobs=-1") << 1;
    QTest::newRow("x") << QByteArray("simultaneousJobs=x") << 1;
    QTest::newRow("empty") << QByteArray("simultaneousJobs=") << 1;
}

void TestRunParallel::settingRead()
{
    QFETCH(QByteArray, line);
    QFETCH(int, setting);
    TempAppFolder app;
    // The key is read from a real configuration file and stands beside another key of its section.
    // In the "missing" row the added line is empty, so only logfile is left.
    app.writeConfig("[setting]\nlogfile=0\n" + line + "\n");
    const TfrmCommon common(app.path());
    QCOMPARE(common.SimultaneousJobsSetting(), setting);
}

// Automatic follows the cores but stays between 1 and 4: 16 cores give 4, unknown cores (-1) give
// 1. A number the user chose is not cut down to the cores, so 8 stays 8 on 2 cores.
void TestRunParallel::effectiveCount_data()
{
    QTest::addColumn<int>("setting");
    QTest::addColumn<int>("cores");
    QTest::addColumn<int>("jobs");
    QTest::newRow("automatic, 2 cores") << 0 << 2 << 2;
    QTest::newRow("automatic, 1 core") << 0 << 1 << 1;
    QTest::newRow("automatic, cores unknown") << 0 << -1 << 1;
    QTest::newRow("automatic, 16 cores") << 0 << 16 << 4;
    QTest::newRow("1 on 16 cores") << 1 << 16 << 1;
    QTest::newRow("8 on 2 cores") << 8 << 2 << 8;
}

void TestRunParallel::effectiveCount()
{
    QFETCH(int, setting);
    QFETCH(int, cores);
    QFETCH(int, jobs);
    QCOMPARE(EffectiveSimultaneousJobs(setting, cores), jobs);
}

// A share is the part done and the job's length in seconds, where 0 means the length is unknown.
// The result is the done seconds over the whole: 0.5 of 90 s plus 10 s is 55 of 100. In the
// average row the weights are 10, 30 and 20, so the finished job gives 20 of 60, which is cut to
// 33.
void TestRunParallel::runPercentage_data()
{
    QTest::addColumn<QList<RunShare>>("shares");
    QTest::addColumn<int>("percentage");
    QTest::newRow("none") << QList<RunShare>{} << 0;
    QTest::newRow("all done") << QList<RunShare>{{1, 10}, {1, 0}} << 100;
    // A long job half done outweighs a short one finished.
    QTest::newRow("weighted") << QList<RunShare>{{0.5, 90}, {1, 10}} << 55;
    QTest::newRow("unknown lengths alike") << QList<RunShare>{{1, 0}, {0, 0}, {0, 0}, {0, 0}} << 25;
    // An unknown length weighs as the known ones on average (here 20 s).
    QTest::newRow("unknown as average") << QList<RunShare>{{0, 10}, {0, 30}, {1, 0}} << 33;
    // A part above 1 counts as 1, giving 10 of 20 seconds. Without the limit this row would show
    // 85 and a run could pass 100 percent.
    QTest::newRow("beyond whole") << QList<RunShare>{{1.7, 10}, {0, 10}} << 50;
}

void TestRunParallel::runPercentage()
{
    QFETCH(QList<RunShare>, shares);
    QFETCH(int, percentage);
    QCOMPARE(RunPercentage(shares), percentage);
}

// 0 leaves the number of threads to FFmpeg, which is right while a single job has the machine to
// itself. Otherwise the cores are divided by the engines that can really be busy, with 1 as the
// least.
void TestRunParallel::jobThreads_data()
{
    QTest::addColumn<int>("simultaneous");
    QTest::addColumn<int>("jobs");
    QTest::addColumn<int>("cores");
    QTest::addColumn<int>("threads");
    QTest::newRow("one at a time: FFmpeg's choice") << 1 << 20 << 8 << 0;
    QTest::newRow("one job of several engines") << 4 << 1 << 8 << 0;
    QTest::newRow("2 on 2 cores") << 2 << 20 << 2 << 1;
    QTest::newRow("4 on 16 cores") << 4 << 20 << 16 << 4;
    // Only two of the four engines will have work, so each gets 8 / 2 = 4 threads and not 8 / 4 =
    // 2.
    QTest::newRow("fewer jobs than engines") << 4 << 2 << 8 << 4;
    // 2 / 8 is 0 in whole numbers, and 0 would mean FFmpeg's own choice: eight engines each taking
    // the whole machine. Hence the lower limit of 1.
    QTest::newRow("more engines than cores") << 8 << 20 << 2 << 1;
    QTest::newRow("cores unknown") << 2 << 20 << -1 << 1;
}

void TestRunParallel::jobThreads()
{
    QFETCH(int, simultaneous);
    QFETCH(int, jobs);
    QFETCH(int, cores);
    QFETCH(int, threads);
    QCOMPARE(JobThreads(simultaneous, jobs, cores), threads);
}

// Jobs are sorted by falling length, and the sort must be stable. Where two jobs write one target,
// both take the longer length: jobs 10 and 12 share a.mp3, so 10 goes as 60 s ahead of 12, and 11
// with 20 s comes last. By length alone 12 would start first and take the name that belongs to 10.
void TestRunParallel::longestFirst_data()
{
    QTest::addColumn<QList<double>>("seconds");
    // One target for each job, index for index; an empty list leaves the lengths alone to decide.
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QList<int>>("order");
    // The jobs are 10, 11, 12, ...: the order names them.
    QTest::newRow("longest first") << QList<double>{5, 60, 30} << QStringList{} << QList<int>{11, 12, 10};
    QTest::newRow("equal lengths keep list order") << QList<double>{5, 9, 5, 9} << QStringList{}
                                                   << QList<int>{11, 13, 10, 12};
    // With no known length there is no average to lend, and 0 and -1 both count as unknown, so the
    // jobs weigh the same.
    QTest::newRow("no length known: list order") << QList<double>{0, 0, -1} << QStringList{}
                                                 << QList<int>{10, 11, 12};
    // Unknown weighs as the known on average (20 s).
    QTest::newRow("unknown as average") << QList<double>{10, 0, 30} << QStringList{} << QList<int>{12, 11, 10};
    // Two jobs of one target: the earlier keeps its place before the later,
    // both go as the longer.
    QTest::newRow("one target keeps list order")
        << QList<double>{5, 20, 60} << QStringList{"/o/a.mp3", "/o/b.mp3", "/o/a.mp3"} << QList<int>{10, 12, 11};
}

void TestRunParallel::longestFirst()
{
    QFETCH(QList<double>, seconds);
    QFETCH(QStringList, groups);
    QFETCH(QList<int>, order);
    QList<int> jobs;
    // Starting at 10 keeps job numbers apart from list positions: a function that returned
    // positions, such as 1, 2, 0, would fail here.
    for (int i = 0; i < seconds.size(); ++i)
        jobs << 10 + i;
    QCOMPARE(LongestFirst(jobs, seconds, groups), order);
}

void TestRunParallel::menuWritesSetting()
{
    start("simultaneousJobs=3\n");
    QAction *three = FindControl<QAction>(main_, "N_Simultaneous3");
    QAction *automatic = FindControl<QAction>(main_, "N_SimultaneousAuto");
    QVERIFY(three->isChecked());
    QCOMPARE(FindControl<QMenu>(main_, "N_SimultaneousJobs")->title(), QStringLiteral("&Simultaneous conversions"));
    // Choosing one entry has to clear the one checked before, and the new value must be in the
    // file at once, not only when the window closes.
    automatic->trigger();
    QVERIFY(automatic->isChecked());
    QVERIFY(!three->isChecked());
    QCOMPARE(common_->SimultaneousJobsSetting(), 0);
    QVERIFY(app_->config().contains("simultaneousJobs=0"));
    FindControl<QAction>(main_, "N_Simultaneous8")->trigger();
    QCOMPARE(common_->SimultaneousJobsSetting(), 8);
    // The next run takes it: the window opened afresh shows it.
    main_.reset();
    // The old window is gone before the new one starts on the same folder, so the check mark can
    // only come from what was saved.
    StartedMainWindow again = StartMainWindow(*app_);
    QVERIFY(FindControl<QAction>(again.main, "N_Simultaneous8")->isChecked());
    QVERIFY(!FindControl<QAction>(again.main, "N_Simultaneous3")->isChecked());
}

// Six jobs go through three places. The second cannot be read and the fourth finds its target
// taken, so a failure and a question both fall into a run with other jobs under way.
void TestRunParallel::threeAtOnce()
{
    start("simultaneousJobs=3\nlogfile=1\n");
    selectProfile("24_mp2_audio.pf");
    const QString broken = app_->file("broken.avi");
    // It begins like an AVI file but holds only filler after that, so the job begins and then
    // fails in FFmpeg.
    WriteFileBytes(broken, QByteArray("RIFF") + QByteArray(4000, '\x5a'));
    const QString existing = clips_.filePath("existing.avi");
    QVERIFY(QFile::copy(shortClip_, existing));
    WriteFileBytes(app_->file("out put/existing.mp2"), "old");
    // The question comes for the fourth job, while three others may run.
    const QStringList sources = {shortClip_, broken, otherClip_, existing, longClip_, clips_.filePath("x.avi")};
    QVERIFY(QFile::copy(otherClip_, sources.last()));
    for (const QString &source : sources)
        main_->AddJobFile(source);

    int asked = 0, mostAtOnce = 0;
    bool startedWhileAsked = false;
    QStringList statusTexts;
    auto *status = FindControl<QLabel>(main_, "labelCurrentInfo");
    // -1 while no question is open, otherwise the number of jobs begun when the question was first
    // seen. This lets a dialog that stays up over many ticks count as one question.
    int begunAtQuestion = -1;
    QTimer watcher;
    // The timer only takes samples, so mostAtOnce can miss a short peak but never overstates one.
    // That is why two is accepted below as well as three.
    connect(&watcher, &QTimer::timeout, this, [&] {
        mostAtOnce = qMax(mostAtOnce, int(driver()->RunningJobs().size()));
        if (!statusTexts.contains(status->text()))
            statusTexts << status->text();
        TfrmOverWrite *dialog = FindControl<TfrmOverWrite>(main_, "frmOverWrite");
        if (!dialog->isVisible())
            return;
        if (begunAtQuestion < 0) {
            ++asked;
            begunAtQuestion = driver()->JobsBegun();
        }
        // An open question holds back new jobs but not the running ones. A job begun now would
        // show as a higher count than the one remembered.
        if (driver()->JobsBegun() != begunAtQuestion)
            startedWhileAsked = true;
        // Answered once the jobs that ran meanwhile have ended on their own.
        if (!driver()->RunningJobs().isEmpty())
            return;
        // Cleared before the click, because the answer lets the run go on and a further question
        // must be counted as a new one.
        begunAtQuestion = -1;
        dialog->findChild<QPushButton *>("buttonOverWrite")->click();
    });
    watcher.start(5);
    FindControl<QAction>(main_, "ActionConvertNow")->trigger();
    // The wait keeps the event loop turning, which the watcher needs to answer the question. The
    // two minutes are a limit, not a delay.
    QTRY_VERIFY_WITH_TIMEOUT(!driver()->IsRunActive(), 120000);
    // The run turns inactive before its outcome has been shown; the flag becomes true once the
    // calls still queued have been served.
    const auto outcomeShown = AfterQueuedCalls();
    QTRY_VERIFY(*outcomeShown);
    watcher.stop();

    QCOMPARE(asked, 1);
    QVERIFY(!startedWhileAsked);
    QVERIFY2(mostAtOnce >= 2 && mostAtOnce <= 3, qPrintable(QString::number(mostAtOnce)));
    using O = RunDriver::Outcome;
    // The failure stands at the broken clip's place in the list, although other jobs may have
    // ended before or after it.
    QCOMPARE(driver()->Outcomes(), (QList<O>{O::Converted, O::Failed, O::Converted, O::Converted,
                                             O::Converted, O::Converted}));
    QCOMPARE(errors_, QStringList());
    // The failed format is reported as with one job at a time.
    QTRY_VERIFY(FindControl<TfrmUnSupportFormat>(main_, "frmUnSupportFormat")->isVisible());
    for (const char *name : {"short clip.mp2", "other.mp2", "existing.mp2", "long.mp2", "x.mp2"})
        QVERIFY2(!Probe(app_->file(QStringLiteral("out put/") + name)).isEmpty(), name);
    QVERIFY(!QFile::exists(app_->file("out put/broken.mp2")));
    QCOMPARE(partFiles(), QStringList());
    // The running jobs by their numbers: "file 3 of 6", "files 2–3 of 6", "files 2, 4 of 6".
    const QRegularExpression runStatus(
        QStringLiteral("^Converting (file [1-6]|files [1-6](–[1-6])?(, [1-6](–[1-6])?)*) of 6$"));
    // One match is enough, since the gathered texts also include what the label said outside the
    // run.
    QVERIFY2(!statusTexts.filter(runStatus).isEmpty(), qPrintable(statusTexts.join(" | ")));

    // Every entry of the log is whole and names its job; each job's command
    // and its engine's markers are there under its own number.
    const QStringList lines = QString::fromUtf8(ReadFileBytes(app_->file("logFile.txt"))).split("\r\n");
    const QRegularExpression lead(QStringLiteral("^\\[job ([1-6])\\] "));
    QMap<int, int> commands, durations;
    for (const QString &line : lines) {
        if (line.isEmpty())
            continue;
        const QRegularExpressionMatch m = lead.match(line);
        QVERIFY2(m.hasMatch(), qPrintable(line));
        const int job = m.captured(1).toInt();
        const QString body = line.mid(m.capturedLength());
        // A second lead inside an entry would mean that the output of two jobs ran together on one
        // line.
        QVERIFY2(!body.contains("[job "), qPrintable(line));
        if (body.startsWith(app_->file(kEngineFileName) + " ")) {
            ++commands[job];
            // Job numbers start at 1 and the list at 0: an entry of job 4 must name existing.avi,
            // which is sources.at(3).
            QVERIFY2(body.contains(QFileInfo(sources.at(job - 1)).fileName()), qPrintable(line));
        }
        if (body.contains("ffmpeg_release_duration="))
            ++durations[job];
        // A marker is never cut between two entries.
        QCOMPARE(body.count("ffmpeg_release_time="), body.count("=ffmpeg_release_time"));
        // A marker has its name on both sides of the value, as in
        // ffmpeg_release_duration=00:00:01.00=ffmpeg_release_duration. Cut in two, it would leave
        // one entry with an opening name and no closing one.
        QCOMPARE(body.count("ffmpeg_release_duration="), body.count("=ffmpeg_release_duration"));
    }
    QCOMPARE(commands.keys(), (QList<int>{1, 2, 3, 4, 5, 6}));
    // Job 2 is left out: its file could not be opened, so no duration is asked for.
    for (int job : {1, 3, 4, 5, 6})
        QVERIFY2(durations.value(job) >= 1, qPrintable(QString::number(job)));
}

void TestRunParallel::sameTargetNameDoesNotClash()
{
    start("simultaneousJobs=3\n");
    selectProfile("24_mp2_audio.pf");
    QTemporaryDir other;
    const QString twin = other.filePath("short clip.avi");
    // The twin has the same file name but the content of the 1.5 s clip, so the length of a result
    // tells which source it was made from.
    QVERIFY(QFile::copy(otherClip_, twin));
    main_->AddJobFile(shortClip_);
    main_->AddJobFile(twin);
    // Answers the question beforehand; without it a dialog would wait for a click that nobody
    // makes here.
    driver()->setOverwriteChoice(kAutoNameAll);
    FindControl<QAction>(main_, "ActionConvertNow")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!driver()->IsRunActive(), 60000);
    // The second found the first's placeholder at the name and took the next one.
    const double first = Seconds(Probe(app_->file("out put/short clip.mp2")).value("format").toObject(), "duration");
    const double second =
        Seconds(Probe(app_->file("out put/short clip.mp2(1).mp2")).value("format").toObject(), "duration");
    // The clips differ by 0.5 s, so a tolerance of 0.15 s allows for audio frame sizes and still
    // cannot confuse the two.
    QVERIFY2(qAbs(first - 1.0) < 0.15, qPrintable(QString::number(first)));
    QVERIFY2(qAbs(second - 1.5) < 0.15, qPrintable(QString::number(second)));
    QCOMPARE(partFiles(), QStringList());
}

void TestRunParallel::longestFirstOnSharedCores()
{
    start("simultaneousJobs=2\nlogfile=1\n");
    selectProfile("24_mp2_audio.pf");
    const QStringList sources{shortClip_, otherClip_, longClip_};
    for (const QString &source : sources)
        main_->AddJobFile(source);
    // The list knows the lengths once its probe has read them.
    const MediaProbe *probe = main_->session()->jobs()->mediaProbe();
    QVERIFY(probe);
    // Started earlier, the run might have to order jobs of unknown length, which keeps list order,
    // and the check on the order would depend on chance.
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(sources.begin(), sources.end(), [probe](const QString &source) {
                                 return probe->info(source).state == MediaInfo::State::Ok;
                             }),
                             20000);
    QList<int> started;
    connect(main_->session(), &ConversionSession::jobStarted, this, [&started](int index) { started << index; });
    FindControl<QAction>(main_, "ActionConvertNow")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!driver()->IsRunActive(), 120000);
    // The lengths are 1, 1.5 and 60 s, so the list runs backwards. The last job starts when one of
    // the two places becomes free.
    QCOMPARE(started, (QList<int>{2, 1, 0}));
    using O = RunDriver::Outcome;
    QCOMPARE(driver()->Outcomes(), (QList<O>{O::Converted, O::Converted, O::Converted}));
    QCOMPARE(errors_, QStringList());
    // Each job's FFmpeg had its share of the cores, and the log says so.
    const QString log = QString::fromUtf8(ReadFileBytes(app_->file("logFile.txt")));
    // Two engines share the cores: 8 cores give 4 threads each, a single core still gives 1. The
    // share is the same for all three jobs, even for one that ends up running alone.
    const int threads = qMax(1, QThread::idealThreadCount() / 2);
    QCOMPARE(log.count(QStringLiteral(" -threads %1\r\n").arg(threads)), 3);
    QCOMPARE(log.count(QStringLiteral(" -filter_threads %1 -threads %1 ").arg(threads)), 3);
}

void TestRunParallel::stopOrCloseEndsEveryEngine_data()
{
    QTest::addColumn<bool>("close");
    QTest::newRow("stop") << false;
    QTest::newRow("close") << true;
}

void TestRunParallel::stopOrCloseEndsEveryEngine()
{
    QFETCH(bool, close);
    start("simultaneousJobs=3\n");
    selectProfile("07_avi_mpeg4_mp3.pf");
    QTemporaryDir more;
    // Three clips of equal length fill the three places and run long enough to be interrupted. The
    // short clip is last by list order and by length, so it is the one left waiting.
    QStringList sources = {longClip_};
    for (const char *name : {"b.avi", "c.avi"}) {
        sources << more.filePath(name);
        QVERIFY(QFile::copy(longClip_, sources.last()));
    }
    sources << shortClip_;
    for (const QString &source : sources)
        main_->AddJobFile(source);
    // A job that has not reported yet reads as 0 from value(), so the wait below covers missing
    // entries too.
    QHash<int, int> progress;
    connect(main_->session(), &ConversionSession::jobProgress, this,
            [&progress](int index, int percentage) { progress[index] = percentage; });
    FindControl<QAction>(main_, "ActionConvertNow")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(driver()->RunningJobs().size() == 3, 60000);
    // Each engine has its FFmpeg and has converted something.
    QTRY_VERIFY_WITH_TIMEOUT(EngineProcesses().size() == 6, 60000);
    QTRY_VERIFY_WITH_TIMEOUT(progress.value(0) >= 1 && progress.value(1) >= 1 && progress.value(2) >= 1, 60000);
    // The ids are taken before the end. An FFmpeg that outlived its engine would no longer be that
    // engine's child and could not be found afterwards.
    const QList<qint64> processes = EngineProcesses();
    if (close) {
        main_->close();
        // Checked without waiting: close() itself has to end the run before it returns.
        QVERIFY(!driver()->IsRunActive());
    } else {
        // During a run the same action stops it.
        FindControl<QAction>(main_, "ActionConvertNow")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!driver()->IsRunActive(), 10000);
        // The run counts as over while engines may still be completing their files, so results and
        // outcomes are looked at only after the last has finished.
        QTRY_COMPARE_WITH_TIMEOUT(driver()->FinishingEngines(), 0, 30000);
        using O = RunDriver::Outcome;
        QCOMPARE(driver()->Outcomes(), (QList<O>{O::Stopped, O::Stopped, O::Stopped}));
    }
    for (qint64 pid : processes)
        QTRY_VERIFY_WITH_TIMEOUT(!Alive(pid), 5000);
    // The loop above covers the ids known before the end; this shows that no engine was started
    // after them.
    QCOMPARE(EngineProcesses(), QList<qint64>());
    QVERIFY(boxes_.isEmpty());
    QCOMPARE(partFiles(), QStringList());
    // The fourth job never began; what the three converted is whole.
    QVERIFY(!QFile::exists(app_->file("out put/short clip.avi")));
    for (const char *name : {"long.avi", "b.avi", "c.avi"}) {
        const QString result = app_->file(QStringLiteral("out put/") + name);
        QString decodeLog;
        QVERIFY2(DecodesCleanly(result, &decodeLog), qPrintable(QString(name) + ": " + decodeLog));
    }
}

int main(int argc, char **argv)
{
    // The application object must exist before any widget, and being declared first it outlives
    // the test object.
    QApplication app(argc, argv);
    TestRunParallel test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_runparallel.moc"
