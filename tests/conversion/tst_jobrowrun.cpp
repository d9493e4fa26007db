// What the rows of the job list tell during and after a run, with the real
// window and session and the stand-in engine: a converting row's percentage
// and time left, the pause, how far a stopped job came, a retry of one job.
#include "app/tfrmcommon.h"
#include "app/tfrmmain.h"
#include "base/errorhandler.h"
#include "base/messagebox.h"
#include "conversion/consolerunner.h"
#include "conversion/conversionsession.h"
#include "jobs/joblistmodel.h"
#include "jobs/jobliststore.h"
#include "jobs/settingspanel.h"
#include "protocol/enginefiles.h"
#include "realrunwindow.h"
#include "support/testsupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTest>

#include <memory>

namespace {

// The engine's markers, as the stand-in engine's script writes them.
QByteArray Duration(const char *time)
{
    // The time stands between the marker's name and its repetition. The doubled backslash leaves a
    // backslash and an n in the script's text, while the last \n ends the script line itself.
    return QByteArray("out ffmpeg_release_duration=") + time + "=ffmpeg_release_duration\\n\n";
}

// Takes plain seconds, where Duration takes clock time, and is scripted with err instead of out.
// Time("5.0") after Duration("00:00:10.00") makes 50%.
QByteArray Time(const char *seconds)
{
    return QByteArray("err ffmpeg_release_time=") + seconds + "=ffmpeg_release_time\\n\n";
}

} // namespace

class TestJobRowRun : public RealRunWindowTest
{
    Q_OBJECT
public:
    // Both values are set before any test calls start(). The tests look for targets in the folder
    // named here, such as out/a.mp4.
    TestJobRowRun()
    {
        engineSource_ = QStringLiteral(FAKE_ENGINE);
        outputName_ = QStringLiteral("out");
    }

private slots:
    void init();
    void cleanup();
    void convertingRowShowsPercentTimeLeftAndPause();
    void severalJobsEachShowTheirOwnProgress();
    void stoppedRowSaysHowFarItCame_data();
    void stoppedRowSaysHowFarItCame();
    void aFileFinishedAfterTheRunIsToldWhenKept();
    void retryConvertsOnlyTheChosenJob();

private:
    QString addJob(const QString &name, const QByteArray &script);
    QString stateText(int row) const;
    void waitForRunEnd();

    JobListModel *jobs() const { return main_->jobList(); }
    ConversionSession *session() const { return main_->session(); }
};

// The window is not opened here: each test calls start() itself, and one of them passes its own
// settings.
void TestJobRowRun::init()
{
    recordMessages();
}

void TestJobRowRun::cleanup()
{
    closeWindow();
}

// The script is written before the row is added. Rows count from 0 in the order of the calls, and
// the returned path lets a test rewrite the script between two runs.
QString TestJobRowRun::addJob(const QString &name, const QByteArray &script)
{
    const QString path = app_->file(name);
    WriteFileBytes(path, script);
    main_->AddJobFile(path);
    return path;
}

// Reads the text through the model's display role, so the tests compare the words shown in the
// list and not the state behind them.
QString TestJobRowRun::stateText(int row) const
{
    return jobs()->data(jobs()->index(row, JobListModel::kStateColumn), Qt::DisplayRole).toString();
}

// Waits in two steps. The session is inactive first, but calls queued at the end of the run may
// still change a row, so one more round of the event queue has to pass before the texts are
// compared.
void TestJobRowRun::waitForRunEnd()
{
    QTRY_VERIFY_WITH_TIMEOUT(!session()->IsRunActive(), 15000);
    const auto outcomeShown = AfterQueuedCalls();
    QTRY_VERIFY(*outcomeShown);
}

void TestJobRowRun::convertingRowShowsPercentTimeLeftAndPause()
{
    start();
    // Over two seconds of work with progress: enough for a time left.
    addJob("clip.avi", Duration("00:00:10.00") + Time("1.0") + "sleep 2300\n" + Time("5.0")
                           + "wait\n" + Time("10.0") + "target out");
    addJob("next.avi", "target next");
    FindControl<QAction>(main_, "ActionConvertNow")->trigger();
    // The first 14 characters are exactly "Converting 50%", which is 5 of 10 seconds. Cutting
    // there keeps the comparison independent of whether a time left already follows.
    QTRY_COMPARE(stateText(0).left(14), QStringLiteral("Converting 50%"));
    QTRY_VERIFY2(stateText(0).endsWith(QStringLiteral(" s left")), qPrintable(stateText(0)));
    QVERIFY2(stateText(0).startsWith(QStringLiteral("Converting 50% \u00B7 about ")),
             qPrintable(stateText(0)));
    QCOMPARE(stateText(1), QString()); // waiting

    QAction *pause = FindControl<QAction>(main_, "ActionPause");
    pause->trigger();
    // Compared at once, without waiting: the row has to change within the trigger itself. The
    // whole text is compared, so a paused row shows no time left.
    QCOMPARE(stateText(0), QStringLiteral("Paused 50%"));
    QVERIFY(stateText(0) != QString() && stateText(1).isEmpty());
    // The same action resumes. Only the start of the text is checked afterwards, because a time
    // left may or may not follow the percentage.
    pause->trigger();
    QVERIFY2(!stateText(0).contains(QStringLiteral("Paused")), qPrintable(stateText(0)));
    QVERIFY(stateText(0).startsWith(QStringLiteral("Converting 50%")));

    // Written straight to the engine, this lets the script pass its wait step without stopping the
    // run, so the first job ends by itself and the second one still gets its turn.
    session()->ConsoleIO()->WriteLine("q");
    waitForRunEnd();
    QCOMPARE(stateText(0), QStringLiteral("Converted"));
    QCOMPARE(stateText(1), QStringLiteral("Converted"));
    QVERIFY(errors_.isEmpty());
}

void TestJobRowRun::severalJobsEachShowTheirOwnProgress()
{
    // With two jobs at a time both rows run together, each held at its wait step. Both report 5
    // seconds, but of 10 and of 20, so a row showing the other's progress would be noticed.
    start("simultaneousJobs=2\n");
    addJob("a.avi", Duration("00:00:10.00") + Time("5.0") + "wait\ntarget a");
    addJob("b.avi", Duration("00:00:20.00") + Time("5.0") + "wait\ntarget b");
    FindControl<QAction>(main_, "ActionConvertNow")->trigger();
    QTRY_COMPARE(stateText(0), QStringLiteral("Converting 50%"));
    QTRY_COMPARE(stateText(1), QStringLiteral("Converting 25%"));
    FindControl<QAction>(main_, "ActionPause")->trigger();
    // Each running row shows the pause.
    QCOMPARE(stateText(0), QStringLiteral("Paused 50%"));
    QCOMPARE(stateText(1), QStringLiteral("Paused 25%"));
    // The stop arrives while both jobs are still paused, and the run has to end from that state
    // too.
    FindControl<QAction>(main_, "ActionConvertNow")->trigger(); // stop
    waitForRunEnd();
    // Only the start is compared, since words about the file may follow the times.
    QVERIFY2(stateText(0).startsWith(QStringLiteral("Stopped: 00:00:05 of 00:00:10 converted")),
             qPrintable(stateText(0)));
    QVERIFY2(stateText(1).startsWith(QStringLiteral("Stopped: 00:00:05 of 00:00:20 converted")),
             qPrintable(stateText(1)));
}

void TestJobRowRun::stoppedRowSaysHowFarItCame_data()
{
    QTest::addColumn<QByteArray>("end");   // what the engine does once told to stop
    QTest::addColumn<QString>("duration"); // the job's own; empty for the source's
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("kept");
    QTest::newRow("the engine finishes its file")
        << QByteArray("target part") << QString()
        << "Stopped: 00:00:36 of 00:01:00 converted, file kept" << true;
    // The engine still reports a minute, but the job's own 50 seconds take its place as the
    // length; the 36 seconds reached stay the same.
    QTest::newRow("the job's own duration is the length")
        << QByteArray("target part") << "00:00:50"
        << "Stopped: 00:00:36 of 00:00:50 converted, file kept" << true;
    QTest::newRow("the engine fails after the stop")
        << QByteArray("target part\nexit 1") << QString()
        << "Stopped: 00:00:36 of 00:01:00 converted, unfinished file removed" << false;
}

void TestJobRowRun::stoppedRowSaysHowFarItCame()
{
    QFETCH(QByteArray, end);
    QFETCH(QString, duration);
    QFETCH(QString, text);
    QFETCH(bool, kept);
    start();
    addJob("a.avi", Duration("00:01:00.00") + Time("36.0") + "wait\n" + end);
    // The times have to be set before the run starts. An empty duration leaves the row as it was
    // added, and the length then comes from the engine's marker.
    if (!duration.isEmpty())
        jobs()->SetJobTimes(0, QStringLiteral("00:00:00"), duration);
    FindControl<QAction>(main_, "ActionConvertNow")->trigger();
    QTRY_VERIFY(stateText(0).startsWith(QStringLiteral("Converting")));
    QTRY_VERIFY(session()->ConsoleIO()->IsRunning());
    // The stop must not come before the 36 second mark has been read, or the row would have no
    // such position to tell. A percentage above 0 shows that it has arrived.
    QTRY_VERIFY(jobs()->row(0).state.percent > 0);
    FindControl<QAction>(main_, "ActionConvertNow")->trigger(); // stop
    waitForRunEnd();

    QCOMPARE(stateText(0), text);
    const QString target = app_->file("out/a.mp4");
    QCOMPARE(QFile::exists(target), kept);
    const QString tip =
        jobs()->data(jobs()->index(0, JobListModel::kFileColumn), Qt::ToolTipRole).toString();
    // The tooltip holds the path with native separators and escaped for HTML, so the expected path
    // is put through the same two steps.
    QCOMPARE(tip.contains(QDir::toNativeSeparators(target).toHtmlEscaped()), kept);
    QCOMPARE(jobs()->CanOpenOutput(0), kept);
    // A stopped job can be retried whether or not its file was kept.
    QVERIFY(jobs()->CanRetry(0));

    // The next start reads the same words back.
    main_->jobListStore()->flush();
    const std::optional<QVector<JobRow>> saved =
        JobListStore::FromJson(ReadFileBytes(main_->jobListStore()->path()));
    QVERIFY(saved && saved->size() == 1);
    // The stored reason lacks the leading word that the list shows, so it is put in front here
    // before comparing with the displayed text.
    QCOMPARE(QStringLiteral("Stopped: ") + saved->at(0).state.reason, text);
    QCOMPARE(saved->at(0).state.output.isEmpty(), !kept);
}

void TestJobRowRun::aFileFinishedAfterTheRunIsToldWhenKept()
{
    start();
    // Still finishing its file when the run lets it go; done once the test
    // opens its gate.
    addJob("a.avi", Duration("00:01:00.00") + Time("36.0") + "wait\ngate open\ntarget finished");
    FindControl<QAction>(main_, "ActionConvertNow")->trigger();
    QTRY_VERIFY(jobs()->row(0).state.percent > 0);
    FindControl<QAction>(main_, "ActionConvertNow")->trigger(); // stop
    waitForRunEnd();
    // The run is over although the engine still waits at its gate: it has been handed over and is
    // counted here until it ends.
    QTRY_COMPARE(session()->FinishingEngines(), 1);
    // Nothing is said of a file that is not settled yet.
    QCOMPARE(stateText(0), QStringLiteral("Stopped: 00:00:36 of 00:01:00 converted"));
    WriteFileBytes(app_->file("open"), "");
    // The row is completed after the run has ended, from the late end of the engine alone.
    QTRY_COMPARE_WITH_TIMEOUT(stateText(0),
                              QStringLiteral("Stopped: 00:00:36 of 00:01:00 converted, file kept"), 15000);
    QCOMPARE(ReadFileBytes(app_->file("out/a.mp4")), QByteArray("finished"));
    QVERIFY(jobs()->CanOpenOutput(0));
}

void TestJobRowRun::retryConvertsOnlyTheChosenJob()
{
    start();
    const QString broken = addJob("broken.avi", "exit 1");
    addJob("good.avi", "target good");
    FindControl<QAction>(main_, "ActionConvertNow")->trigger();
    waitForRunEnd();
    QCOMPARE(jobs()->row(0).state.status, JobStatus::Failed);
    QCOMPARE(jobs()->row(1).state.status, JobStatus::Converted);
    QVERIFY(jobs()->CanRetry(0));
    QVERIFY(!jobs()->CanRetry(1));

    // Mended meanwhile; the converted job's file is taken away, so a run of
    // it would show.
    WriteFileBytes(broken, "target mended");
    QVERIFY(QFile::remove(app_->file("out/good.mp4")));
    // Kept from before the retry, to show below that the row left out of it has not changed.
    const JobState converted = jobs()->row(1).state;
    // Takes the rows to run by index. Only row 0 is given, so the run counts one job although the
    // list holds two.
    session()->RunJobRows(FindControl<SettingsPanel>(main_, "settingsPanel")->chosenSettings(),
                          app_->file("out"), {0});
    QVERIFY(session()->IsRunActive());
    QCOMPARE(session()->runDriver()->RunJobCount(), 1);
    waitForRunEnd();
    QCOMPARE(jobs()->row(0).state.status, JobStatus::Converted);
    QCOMPARE(ReadFileBytes(app_->file("out/broken.mp4")), QByteArray("mended"));
    QVERIFY(!QFile::exists(app_->file("out/good.mp4")));
    QCOMPARE(jobs()->row(1).state.status, converted.status);
    QCOMPARE(jobs()->row(1).state.output, converted.output);
    // The run's counts are the retried job's alone, as the end of the run
    // tells them.
    QCOMPARE(session()->Counts().converted, 1);
    QCOMPARE(session()->Failures().total, 1);
}

QTEST_MAIN(TestJobRowRun)
#include "tst_jobrowrun.moc"
