// Whole runs through the main window with the real engine and the real FFmpeg
// on small generated clips.
#include "enginesupport.h"
#include "realrunwindow.h"
#include "app/tfrmcommon.h"
#include "app/tfrmmain.h"
#include "base/errorhandler.h"
#include "base/messagebox.h"
#include "conversion/consolerunner.h"
#include "conversion/conversionsession.h"
#include "conversion/joboutput.h"
#include "conversion/rundriver.h"
#include "conversion/tfrmoverwrite.h"
#include "conversion/tfrmunsupportformat.h"
#include "jobs/joblistmodel.h"
#include "jobs/settingspanel.h"
#include "protocol/enginefiles.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLineEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QIcon>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <array>
#include <csignal>
#include <memory>


// Drives the window as a user would, through its actions, dialogs and job list, then checks what
// is left on disk, in the log, in the list and among the processes. convert() triggers a run and
// waits until the session has settled; stopOnceProgressShows() waits for the first percent, notes
// the process ids and triggers the same action again, which stops the run. The clips are made once
// and shared, while the window and the recorded errors_ and boxes_ belong to the base class and
// are handled around each test by init() and cleanup(). A wait that times out inside a helper
// leaves only the helper, so callers of stopOnceProgressShows() look at currentTestFailed() before
// they go on.
class TestRunReal : public RealRunWindowTest
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void batchWithTwoProfiles();
    void stopInTheMiddle();
    void overwriteAnswers_data();
    void overwriteAnswers();
    void unwritableOutputFolder();
    void closingDuringARunLeavesNoProcess();
    void existingTargetSurvives_data();
    void existingTargetSurvives();
    void slow4kJobStoppedMidwayPlays();
    void eachJobsStateAfterARun();
    void pauseThen_data();
    void pauseThen();

private:
    void convert();
    // Stops the run once the engine has converted something; processes gets
    // the engine's and FFmpeg's process ids.
    void stopOnceProgressShows(QList<qint64> &processes);

    // The state word and reason the list shows for a job.
    QString stateText(int row) const;
    // Shared by the tests and removed with the test object; files that a test adds here stay for
    // the tests after it.
    QTemporaryDir clips_;
    QString shortClip_, otherClip_, longClip_, cutClip_;
    // The engine runs as a QProcess child of this object, which is how the tests reach its process
    // id.
    ConsoleRunner *runner() const { return main_->session()->ConsoleIO(); }
};

void TestRunReal::initTestCase()
{
    shortClip_ = clips_.filePath("short clip.avi");
    otherClip_ = clips_.filePath("other.mkv");
    longClip_ = clips_.filePath("long.avi");
    QCOMPARE(MakeAvClip(shortClip_, 1.0), QString());
    QCOMPARE(MakeAvClip(otherClip_, 1.5), QString());
    // A minute of material leaves time to stop, pause or close while the engine is still at work.
    QCOMPARE(MakeAvClip(longClip_, 60.0), QString());
    // A Matroska file whose header tells 10 s but which holds about half of
    // that: ffmpeg reads what there is and ends well.
    const QString whole = clips_.filePath("whole.mkv");
    // The length stands at the front of the file and survives the cut, so the file goes on
    // promising 10 s. Half the bytes hold only roughly half the time, hence the loose range where
    // the converted length is checked.
    cutClip_ = clips_.filePath("cut.mkv");
    QCOMPARE(MakeAvClip(whole, 10.0), QString());
    const QByteArray bytes = ReadFileBytes(whole);
    WriteFileBytes(cutClip_, bytes.left(bytes.size() / 2));
}

// Goes through the model's own wording, so the text follows the language loaded at the moment of
// the call.
QString TestRunReal::stateText(int row) const
{
    const JobListModel *jobs = main_->jobList();
    return jobs->StatusText(jobs->row(row).state);
}

void TestRunReal::init()
{
    recordMessages();
}

void TestRunReal::cleanup()
{
    closeWindow();
}

// Waits for the session to settle, which is more than the driver having no active run. Questions
// that come up meanwhile must be answered by a timer or beforehand, because the caller does not
// get control back until the end.
void TestRunReal::convert()
{
    FindControl<QAction>(main_, "ActionConvertNow")->trigger();
    // A skipped job's target is looked at before the run's end is told.
    QTRY_VERIFY_WITH_TIMEOUT(main_->session()->IsSettled(), 120000);
    const auto outcomeShown = AfterQueuedCalls();
    QTRY_VERIFY(*outcomeShown);
}

// Returns as soon as the stop has been asked for. The caller has to wait for the run to become
// inactive and, before it reads files, for the finishing engines.
void TestRunReal::stopOnceProgressShows(QList<qint64> &processes)
{
    FindControl<QAction>(main_, "ActionConvertNow")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(FindControl<QProgressBar>(main_, "progressBarCurrent")->value() >= 1, 120000);
    // The ids are read before the stop, while the engine is surely still there to be asked for its
    // children. The engine comes first in the list, its FFmpeg after it.
    const qint64 engine = runner()->findChild<QProcess *>()->processId();
    processes = QList<qint64>{engine} + ChildrenOf(engine);
    FindControl<QAction>(main_, "ActionConvertNow")->trigger();
}

// The same two jobs run twice with different profiles and no restart between, so anything the
// first run left behind in the settings, the log or the list would show in the second.
void TestRunReal::batchWithTwoProfiles()
{
    start("[setting]\nlogfile=1\n");
    main_->AddJobFile(shortClip_);
    main_->AddJobFile(otherClip_);

    selectProfile("01_mp4_h264_aac.pf");
    convert();
    QCOMPARE(errors_, QStringList());
    QCOMPARE(boxes_.size(), 1); // the end-of-run question, no failed input
    for (const auto &[name, seconds] : {std::pair{"short clip.mp4", 1.0}, std::pair{"other.mp4", 1.5}}) {
        const QJsonObject probe = Probe(app_->file(QStringLiteral("out put/") + name));
        QVERIFY2(!probe.isEmpty(), name);
        QCOMPARE(FirstStream(probe, "video").value("codec_name").toString(), QStringLiteral("h264"));
        QCOMPARE(FirstStream(probe, "audio").value("codec_name").toString(), QStringLiteral("aac"));
        // The length tells that each result came from its own source; 0.15 s covers the rounding
        // to whole frames and is well below the 0.5 s between the clips.
        QVERIFY(qAbs(Seconds(probe.value("format").toObject(), "duration") - seconds) < 0.15);
    }
    const QString log = QString::fromUtf8(ReadFileBytes(app_->file("logFile.txt")));
    // Each job writes its command once, beginning with the engine's path, so two jobs give two.
    QCOMPARE(log.count(app_->file(kEngineFileName) + " -i "), 2);
    QVERIFY(log.contains("ffmpeg_release_duration=00:00:01.00=ffmpeg_release_duration"));
    QVERIFY(log.contains("=ffmpeg_release_time"));

    // The new profile has another file extension, so the targets are free and no overwrite
    // question interrupts the second run.
    selectProfile("17_mp3_audio.pf");
    convert();
    const QJsonObject probe = Probe(app_->file("out put/short clip.mp3"));
    QCOMPARE(FirstStream(probe, "audio").value("codec_name").toString(), QStringLiteral("mp3"));
    QVERIFY(FirstStream(probe, "video").isEmpty());
    QVERIFY(QFile::exists(app_->file("out put/other.mp3")));
    // The log holds the last run only: two commands, both for sound alone.
    QStringList commands;
    // Commands are told from the other lines by the engine's path and the space after it. Four of
    // them would mean that the second run had added to the old log.
    for (const QString &line : QString::fromUtf8(ReadFileBytes(app_->file("logFile.txt"))).split("\r\n"))
        if (line.startsWith(app_->file(kEngineFileName) + " "))
            commands << line;
    QCOMPARE(commands.size(), 2);
    for (const QString &command : commands)
        QVERIFY2(command.contains(" -vn ") && command.contains(" -acodec libmp3lame "), qPrintable(command));
}

void TestRunReal::stopInTheMiddle()
{
    start();
    selectProfile("07_avi_mpeg4_mp3.pf");
    main_->AddJobFile(longClip_);
    // The second job is there to show that a stop ends the whole run and not just the current job:
    // its file must not appear.
    main_->AddJobFile(shortClip_);
    FindControl<QAction>(main_, "ActionConvertNow")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(FindControl<QProgressBar>(main_, "progressBarCurrent")->value() >= 1, 60000);
    FindControl<QAction>(main_, "ActionConvertNow")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!driver()->IsRunActive(), 10000);
    const auto outcomeShown = AfterQueuedCalls();
    QTRY_VERIFY(*outcomeShown);
    QVERIFY(boxes_.isEmpty());
    QVERIFY(!FindControl<TfrmUnSupportFormat>(main_, "frmUnSupportFormat")->isVisible());
    QVERIFY(!QFile::exists(app_->file("out put/short clip.avi")));
    // What was converted up to the stop is a finished, playable file.
    const QString partial = app_->file("out put/long.avi");
    QString decodeLog;
    QVERIFY2(DecodesCleanly(partial, &decodeLog), qPrintable(decodeLog));
    const double seconds = Seconds(Probe(partial).value("format").toObject(), "duration");
    // Above 0 shows that something was written, below 59 that the run really ended early; a stop
    // that came too late would give the full 60 s.
    QVERIFY2(seconds > 0 && seconds < 59, qPrintable(QString::number(seconds)));
}

// Both targets exist before the run, so an answer for one file brings two questions and an answer
// for all brings one. Overwriting adds no new file, it only replaces the old ones.
void TestRunReal::overwriteAnswers_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("forAll");
    QTest::addColumn<QStringList>("newFiles");  // written by the run, beside the old ones
    QTest::addColumn<bool>("oldKept");
    QTest::addColumn<int>("questions");
    QTest::newRow("skip") << "buttonIgnore" << false << QStringList{} << true << 2;
    QTest::newRow("skip all") << "buttonIgnore" << true << QStringList{} << true << 1;
    QTest::newRow("overwrite") << "buttonOverWrite" << false << QStringList{} << false << 2;
    QTest::newRow("overwrite all") << "buttonOverWrite" << true << QStringList{} << false << 1;
    QTest::newRow("rename") << "buttonAutoName" << false
                            << QStringList{"short clip.mp2(1).mp2", "other.mp2(1).mp2"} << true << 2;
    QTest::newRow("rename all") << "buttonAutoName" << true
                                << QStringList{"short clip.mp2(1).mp2", "other.mp2(1).mp2"} << true << 1;
}

void TestRunReal::overwriteAnswers()
{
    QFETCH(QString, button);
    QFETCH(bool, forAll);
    QFETCH(QStringList, newFiles);
    QFETCH(bool, oldKept);
    QFETCH(int, questions);
    start();
    selectProfile("24_mp2_audio.pf");
    main_->AddJobFile(shortClip_);
    main_->AddJobFile(otherClip_);
    // Three bytes of text are no media file, so a target is either exactly this or something
    // ffprobe can read, and the two cannot be confused.
    WriteFileBytes(app_->file("out put/short clip.mp2"), "old");
    WriteFileBytes(app_->file("out put/other.mp2"), "old");

    int asked = 0;
    QTimer answerer;
    // The question opens while convert() is waiting, so it has to be answered from the event loop.
    connect(&answerer, &QTimer::timeout, this, [&] {
        TfrmOverWrite *dialog = FindControl<TfrmOverWrite>(main_, "frmOverWrite");
        if (!dialog->isVisible())
            return;
        // The click further down answers the dialog within the same tick, so each question is
        // counted once.
        ++asked;
        QCOMPARE(FindControl<QPushButton>(main_, "buttonConvert")->text(), QStringLiteral("&Convert"));
        QVERIFY(FindControl<QTreeView>(main_, "listViewFiles")->isEnabled()); // no engine runs while the question is open
        // Set on each question, before the click, because the button acts on the box as it stands
        // then.
        FindControl<QCheckBox>(dialog, "checkBoxNotice")->setChecked(forAll);
        dialog->findChild<QPushButton *>(button)->click();
    });
    answerer.start(20);
    convert();
    answerer.stop();
    QCOMPARE(asked, questions);
    for (const char *name : {"short clip.mp2", "other.mp2"}) {
        const QByteArray content = ReadFileBytes(app_->file(QStringLiteral("out put/") + name));
        QCOMPARE(content == "old", oldKept);
        if (!oldKept)
            QVERIFY(!Probe(app_->file(QStringLiteral("out put/") + name)).isEmpty());
    }
    for (const QString &name : newFiles)
        QVERIFY2(!Probe(app_->file("out put/" + name)).isEmpty(), qPrintable(name));
    // QDir::count() includes "." and "..", hence the 2 taken off. Renaming gives 2 + 2 files, the
    // other answers 2, and any leftover part file would raise the number.
    QCOMPARE(QDir(app_->file("out put")).count() - 2, uint(2 + newFiles.size()));
    // Skipped jobs are neither converted nor failed: the run ends normally.
    QCOMPARE(boxes_.size(), 1);
    QVERIFY(!FindControl<TfrmUnSupportFormat>(main_, "frmUnSupportFormat")->isVisible());
}

void TestRunReal::unwritableOutputFolder()
{
    start();
    // A file stands where the output folder should be: nothing can be created in it.
    WriteFileBytes(app_->file("blocked"), "x");
    FindControl<QLineEdit>(main_, "editOutputFolder")->setText(app_->file("blocked"));
    main_->AddJobFile(shortClip_);
    convert();
    // The failure is told once and names the path. The end-of-run question stays away, and the
    // list can be used again right after.
    QCOMPARE(errors_.size(), 1);
    QVERIFY2(errors_.first().contains("blocked"), qPrintable(errors_.first()));
    QVERIFY(boxes_.isEmpty());
    QVERIFY(FindControl<QTreeView>(main_, "listViewFiles")->isEnabled());
}

void TestRunReal::closingDuringARunLeavesNoProcess()
{
    start();
    selectProfile("01_mp4_h264_aac.pf");
    main_->AddJobFile(longClip_);
    FindControl<QAction>(main_, "ActionConvertNow")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(FindControl<QProgressBar>(main_, "progressBarCurrent")->value() >= 1, 60000);
    // The ids must be read now: once the window is closed there is no runner left to ask.
    const qint64 engine = runner()->findChild<QProcess *>()->processId();
    const QList<qint64> ffmpeg = ChildrenOf(engine);
    QCOMPARE(ffmpeg.size(), 1);
    main_->close();
    // Checked without waiting, because close() has to see the engine out before it returns. FFmpeg
    // is a separate process and gets a few seconds more.
    QVERIFY(!Alive(engine));
    QTRY_VERIFY_WITH_TIMEOUT(!Alive(ffmpeg.first()), 5000);
    // The engine finished what it had converted; nothing else is left.
    QVERIFY(!Probe(app_->file("out put/long.mp4")).isEmpty());
    QCOMPARE(partFiles(), QStringList());
}

void TestRunReal::existingTargetSurvives_data()
{
    QTest::addColumn<bool>("stop");
    QTest::newRow("failed job") << false;
    QTest::newRow("stopped job") << true;
}

// Even with overwriting chosen, an old file gives way only to a complete result. Neither a failed
// job nor a stopped one with a playable part may replace it.
void TestRunReal::existingTargetSurvives()
{
    QFETCH(bool, stop);
    start();
    selectProfile("01_mp4_h264_aac.pf");
    const QString broken = app_->file("broken.avi");
    WriteFileBytes(broken, QByteArray("RIFF") + QByteArray(4000, '\x5a'));
    main_->AddJobFile(stop ? longClip_ : broken);
    // The target has to carry the name the job will choose: the source's base name with the
    // profile's extension.
    const QString target = app_->file(stop ? "out put/long.mp4" : "out put/broken.mp4");
    const QByteArray known = "the user's own file, to be kept unless replaced by a whole one";
    WriteFileBytes(target, known);
    driver()->setOverwriteChoice(4); // overwrite, without asking
    if (stop) {
        QList<qint64> processes;
        stopOnceProgressShows(processes);
        // A failed wait in the helper does not end this function, and the waits below would only
        // hide the first failure behind others.
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(!driver()->IsRunActive(), 10000);
        // The old file could still be replaced while an engine is completing its output, so it is
        // compared only after the last one has finished.
        QTRY_COMPARE_WITH_TIMEOUT(driver()->FinishingEngines(), 0, 30000);
    } else {
        convert();
        QTRY_VERIFY(FindControl<TfrmUnSupportFormat>(main_, "frmUnSupportFormat")->isVisible());
    }
    QCOMPARE(ReadFileBytes(target), known);
    QCOMPARE(partFiles(), QStringList());
}

// The large picture makes encoding slow, so a stop finds frames still inside the encoder. They
// have to be written out before the file is closed, or it would not play.
void TestRunReal::slow4kJobStoppedMidwayPlays()
{
    start();
    selectProfile("01_mp4_h264_aac.pf");
    const int size = FindControl<QComboBox>(main_, "comboBoxVideoSize")->findText(QStringLiteral("3840x2160"));
    // findText() gives -1 when the entry is missing; setting that index would clear the box, and
    // the test would run at another size.
    QVERIFY(size >= 0);
    FindControl<QComboBox>(main_, "comboBoxVideoSize")->setCurrentIndex(size);
    main_->AddJobFile(longClip_);
    QList<qint64> processes;
    stopOnceProgressShows(processes);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(processes.size(), 2); // the engine and its FFmpeg
    // The window is ready again while the encoder may still be flushing.
    QTRY_VERIFY_WITH_TIMEOUT(!driver()->IsRunActive(), 10000);
    // Looked at before the engines have finished: the user gets the list back without waiting for
    // the encoder.
    QVERIFY(FindControl<QTreeView>(main_, "listViewFiles")->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(driver()->FinishingEngines(), 0, 30000);
    for (qint64 pid : processes)
        QTRY_VERIFY_WITH_TIMEOUT(!Alive(pid), 5000);
    QVERIFY(boxes_.isEmpty());
    const QString result = app_->file("out put/long.mp4");
    const QJsonObject probe = Probe(result);
    QVERIFY2(!probe.isEmpty(), "ffprobe cannot read the stopped job's file");
    const double seconds = Seconds(probe.value("format").toObject(), "duration");
    QVERIFY2(seconds > 0 && seconds < 59, qPrintable(QString::number(seconds)));
    // Confirms that the chosen size reached FFmpeg, without which the job would not have been slow
    // at all.
    QCOMPARE(FirstStream(probe, "video").value("width").toInt(), 3840);
    QString decodeLog;
    QVERIFY2(DecodesCleanly(result, &decodeLog), qPrintable(decodeLog));
    QCOMPARE(partFiles(), QStringList());
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Declared after the application object, so the windows it may still hold are destroyed first.
    TestRunReal test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_runreal.moc"

// Four jobs are set up to end in four different ways: converted, failed, skipped and incomplete.
// Rows in the list follow the order in which the jobs are added.
void TestRunReal::eachJobsStateAfterARun()
{
    start();
    selectProfile("24_mp2_audio.pf");
    const QString broken = clips_.filePath("broken.avi");
    WriteFileBytes(broken, QByteArray(4096, 'x'));
    main_->AddJobFile(shortClip_);
    main_->AddJobFile(broken);
    main_->AddJobFile(otherClip_);
    main_->AddJobFile(cutClip_);
    // A whole earlier conversion stands at the third job's target.
    QCOMPARE(MakeClip({"-i", otherClip_}, app_->file("out put/other.mp2")), QString());
    // The bytes are kept because a fresh conversion would also be a valid file; only an exact
    // comparison shows that the skipped job left its target alone.
    const QByteArray old = ReadFileBytes(app_->file("out put/other.mp2"));
    QTimer skipper;
    // Only the third job has an existing target, so this answer makes exactly that job a skipped
    // one.
    connect(&skipper, &QTimer::timeout, this, [&] {
        TfrmOverWrite *dialog = FindControl<TfrmOverWrite>(main_, "frmOverWrite");
        if (dialog->isVisible())
            dialog->findChild<QPushButton *>("buttonIgnore")->click();
    });
    skipper.start(20);
    convert();
    skipper.stop();

    const JobListModel *jobs = main_->jobList();
    QCOMPARE(jobs->row(0).state.status, JobStatus::Converted);
    QCOMPARE(stateText(0), QStringLiteral("Converted"));
    // A failure says why: FFmpeg's line that names the cause.
    QCOMPARE(jobs->row(1).state.status, JobStatus::Failed);
    // The exit alone would not tell the user anything; the reason is picked from FFmpeg's output
    // and follows the state word.
    QCOMPARE(stateText(1), QStringLiteral("Failed: Invalid data found when processing input"));
    QCOMPARE(jobs->row(2).state.status, JobStatus::Skipped);
    QCOMPARE(ReadFileBytes(app_->file("out put/other.mp2")), old);
    // Ended well but short: both lengths are told, the target is kept.
    QCOMPARE(jobs->row(3).state.status, JobStatus::Incomplete);
    QVERIFY2(QRegularExpression("^Converted, incomplete: converted 00:00:0[3-6], expected 00:00:10$")
                 .match(stateText(3)).hasMatch(),
             qPrintable(stateText(3)));
    QVERIFY(!Probe(app_->file("out put/cut.mp2")).isEmpty());
    // The incomplete job has a count of its own and is not added to the converted ones. An array
    // lets the five numbers be compared in one step.
    const RunCounts counts = main_->session()->Counts();
    QCOMPARE((std::array{counts.converted, counts.incomplete, counts.failed, counts.skipped,
                         counts.stopped}),
             (std::array{1, 1, 1, 1, 0}));
    // The icons tell the states apart at a glance; the tooltip says them.
    const QModelIndex first = jobs->index(0, 0);
    QVERIFY(!jobs->data(first, Qt::DecorationRole).value<QIcon>().isNull());
    QVERIFY(jobs->data(first, Qt::ToolTipRole).toString().contains("Converted"));

    // The next run starts every job from waiting again; the words come from
    // the chosen language.
    main_->LoadLanguage(app_->file("language/gb.ini"));
    // The state itself is kept and only its wording changes, so a finished job can be shown in the
    // new language without another run.
    QCOMPARE(stateText(0), QStringLiteral("已转换"));
    // Removing the failed job moves the later rows up: the cut clip goes from row 3 to row 2,
    // where it is looked at below.
    main_->jobList()->RemoveJob(1);
    for (const QString &name : QDir(app_->file("out put")).entryList(QDir::Files))
        QFile::remove(app_->file("out put/" + name));
    FindControl<QAction>(main_, "ActionConvertNow")->trigger();
    // Looked at straight after the trigger, before the event loop turns: the cut clip was
    // incomplete and must be waiting again although its turn has not come.
    QCOMPARE(jobs->row(2).state.status, JobStatus::Waiting);
    QTRY_VERIFY_WITH_TIMEOUT(!driver()->IsRunActive(), 120000);
}

void TestRunReal::pauseThen_data()
{
    QTest::addColumn<QString>("then");
    QTest::newRow("resume") << "resume";
    QTest::newRow("stop") << "stop";
    QTest::newRow("close") << "close";
}

// The three ways out of a pause share the first half and the last checks. In each of them FFmpeg
// has to be woken, since a halted process can neither finish its file nor leave in good order.
void TestRunReal::pauseThen()
{
    QFETCH(QString, then);
    start();
    selectProfile("07_avi_mpeg4_mp3.pf");
    main_->AddJobFile(longClip_);
    QAction *pause = FindControl<QAction>(main_, "ActionPause");
    // There is nothing to pause before a run, so the action is enabled only once one is active.
    QVERIFY(!pause->isEnabled());
    FindControl<QAction>(main_, "ActionConvertNow")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(FindControl<QProgressBar>(main_, "progressBarCurrent")->value() >= 1, 60000);
    const qint64 engine = runner()->findChild<QProcess *>()->processId();
    const QList<qint64> ffmpeg = ChildrenOf(engine);
    QCOMPARE(ffmpeg.size(), 1);
    QVERIFY(pause->isEnabled());
    // The bar tells the time left, or that it is being estimated.
    const QString format = FindControl<QProgressBar>(main_, "progressBarCurrent")->format();
    QVERIFY2(format.contains(" left") || format.contains("estimating"), qPrintable(format));
    pause->trigger();
    QVERIFY(main_->session()->IsPaused());
    QVERIFY(pause->isChecked());
    // FFmpeg stands still; the engine stays awake to hear a stop.
    const auto state = [](qint64 pid) {
        // The program name stands in parentheses and may itself contain spaces or a closing one,
        // so the last ")" is searched for and the space after it skipped: "42 (ffmpeg) S 7" gives
        // "S". "T" means halted by a signal.
        const QByteArray stat = ReadFileBytes(QStringLiteral("/proc/%1/stat").arg(pid));
        return stat.mid(stat.lastIndexOf(')') + 2, 1);
    };
    // The session is paused at once, but the signal reaches the process a little later, hence the
    // repeated look.
    QTRY_COMPARE(state(ffmpeg.first()), QByteArray("T"));
    QVERIFY(state(engine) != "T");
    QVERIFY(FindControl<QProgressBar>(main_, "progressBarCurrent")->format().contains("paused"));

    if (then == "resume") {
        // The action is a switch: the second trigger resumes.
        pause->trigger();
        QVERIFY(!main_->session()->IsPaused());
        QTRY_VERIFY(state(ffmpeg.first()) != "T");
        QTRY_VERIFY_WITH_TIMEOUT(!driver()->IsRunActive(), 120000);
        QCOMPARE(main_->jobList()->row(0).state.status, JobStatus::Converted);
        // The full 60 s show that the pause cost no material, neither at the halt nor on waking.
        QVERIFY(qAbs(Seconds(Probe(app_->file("out put/long.avi")).value("format").toObject(), "duration")
                     - 60.0) < 0.5);
    } else if (then == "stop") {
        // The stop comes while FFmpeg is still halted, so it has to be set going again to complete
        // what it has. The pause ends with the run, and the action must not stay checked for the
        // next one.
        FindControl<QAction>(main_, "ActionConvertNow")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!driver()->IsRunActive(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(driver()->FinishingEngines() == 0, 20000);
        QCOMPARE(main_->jobList()->row(0).state.status, JobStatus::Stopped);
        QVERIFY(!main_->session()->IsPaused());
        QVERIFY(!pause->isChecked());
        QVERIFY(!Probe(app_->file("out put/long.avi")).isEmpty());
    } else {
        main_->close();
    }
    // A halted FFmpeg left behind would stay in the system for good, so both processes must be
    // gone whichever way was taken.
    QTRY_VERIFY_WITH_TIMEOUT(!Alive(engine) && !Alive(ffmpeg.first()), 20000);
    QCOMPARE(partFiles(), QStringList());
    QCOMPARE(errors_, QStringList());
}
