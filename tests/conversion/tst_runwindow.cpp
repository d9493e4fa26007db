// The run as the main window shows it, with the stand-in engine: controls,
// captions, progress, the log, stopping, the end of a run, closing.
#include "app/tfrmcommon.h"
#include "app/tfrmmain.h"
#include "base/errorhandler.h"
#include "base/messagebox.h"
#include "conversion/consolerunner.h"
#include "conversion/conversionsession.h"
#include "conversion/tfrmoverwrite.h"
#include "conversion/tfrmunsupportformat.h"
#include "jobs/joblistmodel.h"
#include "jobs/joblistview.h"
#include "jobs/settingspanel.h"
#include "protocol/enginefiles.h"
#include "support/testsupport.h"
#include "support/urlrecorder.h"

#include <QApplication>
#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTreeView>
#include <QUrl>

#include <csignal>
#include <memory>

class TestRunWindow : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init() before and cleanup() after each test function, and again for every data
    // row, so one row's window and captured texts do not reach the next.
    void init();
    void cleanup();
    void emptyListDoesNothing();
    void controlsFollowTheEngine();
    void progressFromMarkers();
    void progressFollowsTheRunNotTheSelection();
    void overwriteQuestionLeavesTheWindowFree();
    void logHoldsCommandsAndOutput();
    void endOfRunQuestionOpensFolder();
    void failedJobsShowTheirFormats();
    void aFailureSaysWhy_data();
    void aFailureSaysWhy();
    void stopFromTheConvertCommand();
    void stopDuringTheLastJobShowsNoOutcome_data();
    void stopDuringTheLastJobShowsNoOutcome();
    void missingEngineReportsAndStaysUsable();
    void closingDuringARunLeavesNoProcess();
    void closingWaitsForAStoppedEngine();

private:
    void start(const QByteArray &config = {});
    QString addJob(const QString &name, const QByteArray &script);
    void waitForRunEnd();

    // Members are destroyed in reverse order, so the window would go before the common form and
    // the folder even without cleanup().
    std::unique_ptr<TempAppFolder> app_;
    std::unique_ptr<TfrmCommon> common_;
    std::unique_ptr<TfrmMain> main_;
    // Like runner(), this reads through main_, so it may be called only between start() and
    // cleanup().
    RunDriver *driver() const { return main_->session()->runDriver(); }
    ConsoleRunner *runner() const { return main_->session()->ConsoleIO(); }
    QStringList boxes_, errors_;
    // The reply given to every message box. With No, the question at the end of a run opens
    // nothing; a test that wants the other path sets Yes before it starts the run.
    QMessageBox::StandardButton answer_ = QMessageBox::No;
    UrlRecorder urls_;
};

void TestRunWindow::init()
{
    boxes_.clear();
    errors_.clear();
    answer_ = QMessageBox::No;
    // The responder reads answer_ when a box is raised, not when it is installed, so a test can
    // still change the reply after init().
    SetMessageBoxResponder([this](const QString &text, QMessageBox::StandardButtons) {
        boxes_ << text;
        return answer_;
    });
    SetErrorSink([this](const QString &text) { errors_ << text; });
    urls_.opened.clear();
}

void TestRunWindow::cleanup()
{
    // The window goes first and the folder last, while the box and error hooks are still in place,
    // so anything raised during teardown is captured. The hooks hold this object's address and are
    // therefore removed before the test object can go.
    main_.reset();
    common_.reset();
    app_.reset();
    SetMessageBoxResponder({});
    SetErrorSink({});
}

// Engine, output folder and configuration are put in place before the window is built. The extra
// config text is appended after the base settings. A failed check in here returns only from this
// helper, not from the test that called it.
void TestRunWindow::start(const QByteArray &config)
{
    app_ = std::make_unique<TempAppFolder>();
    QFile::copy(QStringLiteral(FAKE_ENGINE), app_->file(kEngineFileName));
    QDir().mkpath(app_->file("out"));
    app_->writeConfig("[setting]\ndisplayHelpDialog=0\noutputFolder=" + app_->file("out").toUtf8() + "\n"
                      + config);
    StartedMainWindow started = StartMainWindow(*app_);
    common_ = std::move(started.common);
    main_ = std::move(started.main);
    QVERIFY(main_->FirstPaintDone());
    // The tests look for results such as out/a.mp4, so they depend on this default extension.
    QCOMPARE(FindControl<SettingsPanel>(main_, "settingsPanel")->OutputExtension(), QStringLiteral("mp4"));
}

// The script becomes the content of the input file, and the file name decides both the output name
// (a.avi gives out/a.mp4) and the format listed if the job fails.
QString TestRunWindow::addJob(const QString &name, const QByteArray &script)
{
    const QString path = app_->file(name);
    WriteFileBytes(path, script);
    main_->AddJobFile(path);
    return path;
}

// Works in two steps, because the run stops being active before its outcome is shown. A test that
// checks boxes or dialogs, above all that none came, has to wait for the second step too.
void TestRunWindow::waitForRunEnd()
{
    QTRY_VERIFY_WITH_TIMEOUT(!driver()->IsRunActive(), 15000);
    // The end-of-run outcome is shown from the event loop.
    const auto outcomeShown = AfterQueuedCalls();
    QTRY_VERIFY(*outcomeShown);
}

void TestRunWindow::emptyListDoesNothing()
{
    start();
    // A marker text in the log shows that a convert command with no jobs leaves the earlier log as
    // it was, rather than clearing it before noticing there is nothing to do.
    WriteFileBytes(app_->file("logFile.txt"), "previous run");
    FindControl<QAction>(main_, "ActionConvertNow")->trigger();
    QVERIFY(!driver()->IsRunActive());
    QCOMPARE(ReadFileBytes(app_->file("logFile.txt")), QByteArray("previous run"));
    QVERIFY(boxes_.isEmpty());
}

void TestRunWindow::controlsFollowTheEngine()
{
    start();
    // The wait step holds the engine until a line reaches its input, so the checks below see the
    // window in the middle of a job.
    addJob("a.avi", "wait\ntarget done");
    QCOMPARE(FindControl<QAction>(main_, "ActionConvertNow")->text(), QStringLiteral("&Convert"));
    FindControl<QAction>(main_, "ActionConvertNow")->trigger();
    // Checked without waiting: the engine is already running when the command returns.
    QVERIFY(runner()->IsRunning());
    for (QWidget *w : QList<QWidget *>{FindControl<QTreeView>(main_, "listViewFiles"), FindControl<QPushButton>(main_, "buttonAdd"), FindControl<QComboBox>(main_, "ComboBoxFormatSelect"),
                                      FindControl<QComboBox>(main_, "comboBoxChannel"), FindControl<QComboBox>(main_, "ComboBoxAspect"), FindControl<QLineEdit>(main_, "editOutputFolder"),
                                      FindControl<QPushButton>(main_, "BitBtnOutput"), FindControl<QPushButton>(main_, "BitBtnOutputNames")})
        QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    QVERIFY(!FindControl<QAction>(main_, "ActionFileBatchAdd")->isEnabled());
    // The convert action must stay enabled while the other controls are locked, as it is also the
    // way to stop the run.
    QVERIFY(FindControl<QAction>(main_, "ActionConvertNow")->isEnabled());
    QVERIFY(FindControl<QAction>(main_, "ActionExit")->isEnabled());
    QCOMPARE(FindControl<QPushButton>(main_, "buttonConvert")->text(), QStringLiteral("St&op"));
    QCOMPARE(FindControl<JobListView>(main_, "jobListView")->SelectedRow(), 0);

    runner()->WriteLine("q"); // the stand-in goes on and finishes the job
    waitForRunEnd();
    QVERIFY(FindControl<QTreeView>(main_, "listViewFiles")->isEnabled());
    QVERIFY(FindControl<QComboBox>(main_, "ComboBoxFormatSelect")->isEnabled());
    QCOMPARE(FindControl<QPushButton>(main_, "buttonConvert")->text(), QStringLiteral("&Convert"));
    QCOMPARE(FindControl<QLabel>(main_, "labelCurrentInfo")->text(), QStringLiteral("Ready"));
    QCOMPARE(FindControl<QProgressBar>(main_, "progressBarCurrent")->value(), 0);
}

void TestRunWindow::progressFromMarkers()
{
    start();
    // The duration marker sits behind other text on standard output, and the first time marker is
    // cut in two by a pause, so it arrives as separate chunks on standard error. The last marker
    // gives 5.0 of 10 seconds, which is the 50 expected below; the engine then waits so that the
    // value holds still.
    const QString path = addJob("clip.avi",
        "out noise ffmpeg_release_duration=00:00:10.00=ffmpeg_release_duration\\n"
        "err frame=1 ffmpeg_release_ti\nsleep 40\nerr me=1=ffmpeg_release_time\n"
        "err ffmpeg_release_time=5.0=ffmpeg_release_time\\n\nwait\ntarget out");
    addJob("second.avi", "target out");
    FindControl<QAction>(main_, "ActionConvertNow")->trigger();
    QTRY_COMPARE(FindControl<QProgressBar>(main_, "progressBarCurrent")->value(), 50);
    const QString status = QStringLiteral("Converting 1/2 [00:00:00-00:00:10] ") + path;
    QCOMPARE(FindControl<QLabel>(main_, "labelCurrentInfo")->text(), status);
    // The hint adds the whole list's time left on a line of its own.
    QCOMPARE(FindControl<QLabel>(main_, "labelCurrentInfo")->toolTip().section(u'\n', 0, 0), status);
    runner()->WriteLine("q");
    waitForRunEnd();
    QCOMPARE(ReadFileBytes(app_->file("out/clip.mp4")), QByteArray("out"));
}

void TestRunWindow::progressFollowsTheRunNotTheSelection()
{
    start();
    // Two gates: the first holds back the time marker until the other row is selected, the second
    // keeps the engine running while the progress and caption are compared.
    const QString first = addJob("first.avi",
        "out ffmpeg_release_duration=00:00:10.00=ffmpeg_release_duration\\n\nwait\n"
        "err ffmpeg_release_time=5.0=ffmpeg_release_time\\n\nwait-quit\ntarget out");
    addJob("second.avi", "target out");
    FindControl<QAction>(main_, "ActionConvertNow")->trigger();
    QTRY_VERIFY(runner()->IsRunning());
    // Another row selected meanwhile: the first job's output still tells the first job.
    FindControl<JobListView>(main_, "jobListView")->SelectRow(1);
    runner()->WriteLine("q");
    QTRY_COMPARE(FindControl<QProgressBar>(main_, "progressBarCurrent")->value(), 50);
    QCOMPARE(FindControl<QLabel>(main_, "labelCurrentInfo")->text(),
             QStringLiteral("Converting 1/2 [00:00:00-00:00:10] ") + first);
    runner()->WriteLine("quit");
    waitForRunEnd();
}

void TestRunWindow::overwriteQuestionLeavesTheWindowFree()
{
    start();
    addJob("a.avi", "target new");
    // The existing result is what raises the question; its content differs from the script's, so
    // the last check can tell that it was replaced.
    WriteFileBytes(app_->file("out/a.mp4"), "old");
    auto *dialog = FindControl<TfrmOverWrite>(main_, "frmOverWrite");
    FindControl<QAction>(main_, "ActionConvertNow")->trigger();
    // The command has returned with the question open: the run waits for
    // the answer without a loop of its own, no engine runs meanwhile.
    QVERIFY(dialog->isVisible());
    QVERIFY(driver()->IsRunActive());
    QVERIFY(!runner()->IsRunning());
    // The controls are locked only while an engine runs, not for the whole active run, so they are
    // free while the question is open.
    QVERIFY(FindControl<QTreeView>(main_, "listViewFiles")->isEnabled());
    QCOMPARE(FindControl<QPushButton>(main_, "buttonConvert")->text(), QStringLiteral("&Convert"));
    FindControl<QPushButton>(dialog, "buttonOverWrite")->click();
    waitForRunEnd();
    QCOMPARE(ReadFileBytes(app_->file("out/a.mp4")), QByteArray("new"));
}

void TestRunWindow::logHoldsCommandsAndOutput()
{
    start("[setting]\nlogfile=1\n");
    WriteFileBytes(app_->file("logFile.txt"), "previous run\r\n");
    addJob("a.avi", "out line\\r\\n\nsleep 50\nerr chunk\ntarget x");
    addJob("b.avi", "target y");
    FindControl<QAction>(main_, "ActionConvertNow")->trigger();
    waitForRunEnd();
    const QStringList entries = QString::fromUtf8(ReadFileBytes(app_->file("logFile.txt"))).split("\r\n");
    // The seven entries are command a, its two output lines, a blank, command b, a blank, and the
    // empty piece after the final line end. The earlier log text is gone, since entry 0 is already
    // a command.
    QCOMPARE(entries.size(), 7);
    QVERIFY(entries.at(0).startsWith(app_->file(kEngineFileName) + " -i " + app_->file("a.avi")));
    // The engine's own carriage return is kept and its line feed is written as a CR LF pair, so
    // splitting leaves "line\r". The chunk came without a line end and still gets a line of its
    // own.
    QCOMPARE(entries.mid(1, 3), (QStringList{"line\r", "chunk", ""}));
    QVERIFY(entries.at(4).startsWith(app_->file(kEngineFileName) + " -i " + app_->file("b.avi")));
    QCOMPARE(entries.mid(5), (QStringList{"", ""}));
}

void TestRunWindow::endOfRunQuestionOpensFolder()
{
    start();
    addJob("a.avi", "target x");
    answer_ = QMessageBox::Yes;
    FindControl<QAction>(main_, "ActionConvertNow")->trigger();
    waitForRunEnd();
    QCOMPARE(boxes_, QStringList{"All files have been converted.\n\nDo you want to open the output folder now?"});
    QCOMPARE(urls_.opened.size(), 1);
    // The address is built from the folder with a trailing separator, and the comparison includes
    // it.
    QCOMPARE(urls_.opened.at(0), QUrl::fromLocalFile(app_->file("out") + QDir::separator()));
    QVERIFY(!FindControl<TfrmUnSupportFormat>(main_, "frmUnSupportFormat")->isVisible());
}

void TestRunWindow::failedJobsShowTheirFormats()
{
    start();
    // A failing job, a good one and a crashing one: neither failure ends the run, and the good
    // job's extension must stay out of the list. With any failure, the formats dialog takes the
    // place of the question about the output folder.
    addJob("a.mkv", "exit 1");
    addJob("b.avi", "target fine");
    addJob("c.rm", "crash");
    FindControl<QAction>(main_, "ActionConvertNow")->trigger();
    waitForRunEnd();
    QVERIFY(boxes_.isEmpty());
    QTRY_VERIFY(FindControl<TfrmUnSupportFormat>(main_, "frmUnSupportFormat")->isVisible());
    QCOMPARE(FindControl<TfrmUnSupportFormat>(main_, "frmUnSupportFormat")->failedFormats(), QStringLiteral(".mkv,.rm"));
    QVERIFY(FindControl<QLabel>(main_, "LabelUnSupportFormat")->text().contains(".mkv,.rm"));
    QVERIFY(!QFile::exists(app_->file("out/a.mp4")));
    QCOMPARE(ReadFileBytes(app_->file("out/b.mp4")), QByteArray("fine"));
}

void TestRunWindow::aFailureSaysWhy_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("state");
    // Builds one script line that makes the engine print a reason marker. The escaped line end is
    // part of the printed text, the real one ends the script line.
    const auto reason = [](const QByteArray &text) {
        return "out ffmpeg_release_reason=" + text + "=ffmpeg_release_reason\\n\n";
    };
    // A reason marker wins over both the plain status 1 and the error text printed after it.
    QTest::newRow("FFmpeg's status and its line that names the cause")
        << reason("width not divisible by 2 (321x241)") + "err [error] Conversion failed!\nexit 1"
        << "Failed: width not divisible by 2 (321x241)";
    // Without a marker, the text falls back to the exit status followed by what the engine wrote
    // to standard error.
    QTest::newRow("an engine that names no cause")
        << QByteArray("err Conversion failed!\nexit 1") << "Failed: the engine ended with status 1 — Conversion failed!";
    // Statuses 127, 64 and 65 have wordings of their own. The reason follows after a dash when
    // there is one, as here and in the next row; 65 stands alone.
    QTest::newRow("the engine's own status")
        << reason("ffmpeg was not found beside the engine or on the PATH") + "exit 127"
        << "Failed: FFmpeg was not found — ffmpeg was not found beside the engine or on the PATH";
    QTest::newRow("a refused command")
        << reason("refused: unknown switch -x") + "exit 64"
        << "Failed: the engine refused the command — refused: unknown switch -x";
    QTest::newRow("nothing converted") << QByteArray("exit 65") << "Failed: nothing was converted";
    QTest::newRow("a crash") << QByteArray("crash") << "Failed: the engine ended abnormally";
}

void TestRunWindow::aFailureSaysWhy()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, state);
    start();
    addJob("a.avi", script);
    FindControl<QAction>(main_, "ActionConvertNow")->trigger();
    waitForRunEnd();
    const JobListModel *jobs = main_->jobList();
    // Reads the text through the model from the job's stored state, so it checks how the failure
    // was recorded as well as how it is worded.
    QCOMPARE(jobs->StatusText(jobs->row(0).state), state);
}

void TestRunWindow::stopFromTheConvertCommand()
{
    start();
    // The file is written before the wait, so there is already a result to keep when the stop
    // comes.
    addJob("a.avi", "target part\nwait\nout stopped\\n");
    addJob("b.avi", "target b");
    FindControl<QAction>(main_, "ActionConvertNow")->trigger();
    QTRY_VERIFY(runner()->IsRunning());
    FindControl<QAction>(main_, "ActionConvertNow")->trigger(); // the same command stops
    // The caption is back to Ready as soon as the stop command returns, before the wait for the
    // run's end.
    QCOMPARE(FindControl<QLabel>(main_, "labelCurrentInfo")->text(), QStringLiteral("Ready"));
    waitForRunEnd();
    QVERIFY(boxes_.isEmpty());
    QVERIFY(!FindControl<TfrmUnSupportFormat>(main_, "frmUnSupportFormat")->isVisible());
    QCOMPARE(ReadFileBytes(app_->file("out/a.mp4")), QByteArray("part"));
    QVERIFY(!QFile::exists(app_->file("out/b.mp4")));
    QCOMPARE(FindControl<QProgressBar>(main_, "progressBarCurrent")->value(), 0);
    // A new run starts from the first row (overwriting what the stop left).
    driver()->setOverwriteChoice(4);
    FindControl<QAction>(main_, "ActionConvertNow")->trigger();
    QTRY_VERIFY(runner()->IsRunning());
    QCOMPARE(FindControl<JobListView>(main_, "jobListView")->SelectedRow(), 0);
    runner()->WriteLine("q");
    waitForRunEnd();
    QCOMPARE(ReadFileBytes(app_->file("out/b.mp4")), QByteArray("b"));
}

void TestRunWindow::stopDuringTheLastJobShowsNoOutcome_data()
{
    QTest::addColumn<QByteArray>("first"); // empty: the stopped job is the only one
    QTest::addColumn<QByteArray>("last");
    // The rows vary how the stopped job ends and what came before it. A converted job would
    // normally lead to the folder question and a failed one to the formats dialog; after a stop,
    // neither may appear.
    QTest::newRow("only job, finished by the engine") << QByteArray() << QByteArray("target part\nwait");
    QTest::newRow("only job, failed after the stop") << QByteArray() << QByteArray("target part\nwait\nexit 1");
    QTest::newRow("after a converted job") << QByteArray("target a") << QByteArray("target part\nwait");
    QTest::newRow("after a failed job") << QByteArray("exit 1") << QByteArray("target part\nwait");
}

void TestRunWindow::stopDuringTheLastJobShowsNoOutcome()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, last);
    start();
    if (!first.isEmpty())
        addJob("first.avi", first);
    addJob("last.avi", last);
    const int lastRow = first.isEmpty() ? 0 : 1;
    // With Yes as the reply, a question shown by mistake would also open the folder and leave a
    // trace in urls_.
    answer_ = QMessageBox::Yes;
    FindControl<QAction>(main_, "ActionConvertNow")->trigger();
    // A running engine alone could still be the first job's. The selection follows the job being
    // converted, so waiting for the row as well makes the stop hit the last job.
    QTRY_VERIFY(runner()->IsRunning() && FindControl<JobListView>(main_, "jobListView")->SelectedRow() == lastRow);
    FindControl<QAction>(main_, "ActionConvertNow")->trigger();
    waitForRunEnd(); // an outcome, if one were to come, has been shown by now
    QVERIFY(boxes_.isEmpty());
    QVERIFY(urls_.opened.isEmpty());
    QVERIFY(!FindControl<TfrmUnSupportFormat>(main_, "frmUnSupportFormat")->isVisible());
    QCOMPARE(FindControl<QLabel>(main_, "labelCurrentInfo")->text(), QStringLiteral("Ready"));
    QCOMPARE(FindControl<QPushButton>(main_, "buttonConvert")->text(), QStringLiteral("&Convert"));
    // Once the run is over, the stop must not leave this flag false.
    QVERIFY(driver()->continueRun());
}

void TestRunWindow::missingEngineReportsAndStaysUsable()
{
    start();
    // Removed only after the window is up, so the loss is met when the run tries to start the
    // engine. That gives one error naming the file, no outcome box and no empty result.
    QFile::remove(app_->file(kEngineFileName));
    addJob("a.avi", "target x");
    FindControl<QAction>(main_, "ActionConvertNow")->trigger();
    waitForRunEnd();
    QCOMPARE(errors_.size(), 1);
    QVERIFY(errors_.first().contains(QLatin1StringView(kEngineFileName)));
    QVERIFY(boxes_.isEmpty());
    QVERIFY(FindControl<QTreeView>(main_, "listViewFiles")->isEnabled());
    QVERIFY(!QFile::exists(app_->file("out/a.mp4")));
    QVERIFY(driver()->continueRun());
}

void TestRunWindow::closingDuringARunLeavesNoProcess()
{
    start();
    addJob("a.avi", "hang");
    addJob("b.avi", "target b");
    // The engine hangs and will not end by itself, so both waits are cut to 300 ms to keep the
    // close short; the overall finish limit stays at its default.
    runner()->setWaitTimeout(300);
    driver()->setFinishLimits({300, FinishLimits().totalMs});
    FindControl<QAction>(main_, "ActionConvertNow")->trigger();
    QTRY_VERIFY(runner()->IsRunning());
    // Taken before the close, because the process object may be gone afterwards.
    const qint64 pid = runner()->findChild<QProcess *>()->processId();
    main_->close();
    QVERIFY(!runner()->IsRunning());
    // Signal 0 delivers nothing and only asks whether the process exists, so a non-zero result
    // means it is gone.
    QVERIFY(::kill(pid_t(pid), 0) != 0);
    // Lets calls queued during the close run first; if one of them went on to the second job, its
    // file would show up below.
    const auto queued = AfterQueuedCalls();
    QTRY_VERIFY(*queued);
    QVERIFY(!QFile::exists(app_->file("out/b.mp4")));
    QCOMPARE(main_->jobList()->count(), 0);
    QVERIFY(boxes_.isEmpty());
    // Neither the placeholder nor the engine's part file stays behind.
    QCOMPARE(QDir(app_->file("out")).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

void TestRunWindow::closingWaitsForAStoppedEngine()
{
    start();
    // Finishes once the test opens its gate, after the window has let it go.
    addJob("a.avi", "target partial\nwait\ngate open\ntarget finished");
    // After this short wait the window lets go of the engine, which is still held at its gate, and
    // the driver keeps it among its finishers.
    runner()->setWaitTimeout(100);
    FindControl<QAction>(main_, "ActionConvertNow")->trigger();
    QTRY_VERIFY(runner()->IsRunning());
    FindControl<QAction>(main_, "ActionConvertNow")->trigger();
    // Ready again while the stopped engine still finishes its file.
    waitForRunEnd();
    QVERIFY(FindControl<QTreeView>(main_, "listViewFiles")->isEnabled());
    QCOMPARE(driver()->FinishingEngines(), 1);
    const qint64 pid = driver()->Finishers().first()->ProcessId();
    // Creating this file opens the gate. It has to happen before the close, which waits for the
    // engine: the file must then hold "finished", not "partial".
    WriteFileBytes(app_->file("open"), "");
    main_->close();
    QVERIFY(!main_->isVisible());
    QVERIFY(::kill(pid_t(pid), 0) != 0);
    QCOMPARE(ReadFileBytes(app_->file("out/a.mp4")), QByteArray("finished"));
    // Beside the kept file, what going on from it later needs.
    QCOMPARE(QDir(app_->file("out")).entryList(QDir::Files | QDir::Hidden),
             (QStringList{".a.mp4.taviro-resume", "a.mp4"}));
}

// Widgets need the application object, so it is created before the test object and destroyed after
// it. The returned value is the number of failed tests, so zero means success.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestRunWindow test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_runwindow.moc"
