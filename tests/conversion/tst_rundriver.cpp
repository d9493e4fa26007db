#include "conversion/rundriver.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>

// The run's owner as the run sees it, with plain data: jobs whose source
// files script the stand-in engine, and a record of what the run told.
class TestHost
{
public:
    QVector<JobRow> jobs;
    QString folder;
    QString extension = QStringLiteral("out");
    QList<quint8> answers; // overwrite answers, in order
    bool emptyCommand = false;
    // Can be replaced by a path that does not exist, to make the start of the engine fail.
    QString program = QStringLiteral(FAKE_ENGINE);

    RunDriver *driver = nullptr;
    QStringList events;
    QList<int> selected;
    int askCount = 0;
    // What the last completed run gave as its failed formats: each one followed by a comma, and
    // empty if there were none.
    QString completedList;
    int completed = 0;
    QStringList errors;

    // Has to be called before the run starts. The driver is also the context of the connections,
    // so they end with it, but they write into this host, which must therefore outlive the driver.
    void observe(RunDriver &run)
    {
        driver = &run;
        QObject::connect(&run, &RunDriver::jobStarted, &run, [this](int i) {
            events << "reset";
            selected << i;
        });
        // Answers as the dialog does: later, from the event loop.
        QObject::connect(&run, &RunDriver::overwriteQuestionAsked, &run, [this] {
            ++askCount;
            // With no answers left the reply is 0, a skip, so an unexpected question does not
            // leave the run waiting.
            const quint8 answer = answers.isEmpty() ? 0 : answers.takeFirst();
            QMetaObject::invokeMethod(driver, [this, answer] { driver->answerOverwrite(answer); },
                                      Qt::QueuedConnection);
        });
        QObject::connect(&run, &RunDriver::becameReady, &run, [this] { events << "ready"; });
        QObject::connect(&run, &RunDriver::engineRunningChanged, &run,
                         [this](bool running) { events << (running ? "running" : "ended"); });
        QObject::connect(&run, &RunDriver::runFailed, &run, [this](const QString &text) { errors << text; });
        QObject::connect(&run, &RunDriver::runCompleted, &run, [this](const QString &failed) {
            completedList = failed;
            ++completed;
        });
    }

    // Built from the jobs as they stand at the call, so a row appended later is not part of a run
    // already started.
    RunPlan plan()
    {
        RunPlan plan{jobs, folder, extension, 1, {}};
        // Called by the driver once for each job it begins. The driver chooses the part file, and
        // the command names that file and not the target as the engine's output.
        plan.command = [this](int, const JobRow &job, const QString &part) {
            events << "command";
            EngineCommand command;
            // Otherwise the command keeps an empty argument list, which the driver has to treat as
            // a failed job.
            if (!emptyCommand)
                command.argv = QStringList{program, "-i", job.path, "-y", part};
            return command;
        };
        return plan;
    }
};

class TestRunDriver : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void convertsEveryJobInOrder();
    void failureDetection_data();
    void failureDetection();
    void stopBeforeLastJobCancelsTheRun();
    void stopDuringLastJobShowsNoOutcome();
    void stopKillsAnEngineThatIgnoresIt();
    void targetOnlyEverGetsAFinishedFile_data();
    void targetOnlyEverGetsAFinishedFile();
    void newRunWhileAStoppedEngineFinishes();
    void abortWaitsForAStoppedEngine();
    void engineThatCannotStart();
    void unwritableOutputFolder();
    void aTargetThatCannotBeWrittenFailsThatJobOnly();
    void overwriteAnswers();
    void sourceIsNeverItsOwnTarget_data();
    void sourceIsNeverItsOwnTarget();
    void emptyCommandFails();
    void abortLeavesNoProcess();
    void rowsAddedDuringARunWaitForTheNext();

private:
    QString source(const QString &name, const QByteArray &script);
    void run(RunDriver &driver);
    // The part files the engine wrote into, still in the output folder.
    QStringList partFiles() const;

    // Members are destroyed from the last to the first: the driver before the runner it uses and
    // the host it signals to, and the folder at the end, when no engine should write there any
    // more.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<TestHost> host_;
    std::unique_ptr<ConsoleRunner> runner_;
    std::unique_ptr<RunDriver> driver_;
};

void TestRunDriver::init()
{
    // The old driver and runner go before the host and folder are replaced below, because they may
    // still use both.
    driver_.reset();
    runner_.reset();
    dir_ = std::make_unique<QTemporaryDir>();
    // The driver does not create the output folder itself; a run into one that does not exist is
    // told as an error.
    QDir(dir_->path()).mkdir("out");
    host_ = std::make_unique<TestHost>();
    host_->folder = dir_->filePath("out");
    runner_ = std::make_unique<ConsoleRunner>();
    driver_ = std::make_unique<RunDriver>(*runner_, ConversionLog(dir_->filePath("logFile.txt")));
    host_->observe(*driver_);
}

// Writes the script and appends its row, so the order of the calls is the order of the jobs. The
// row starts at 0 and has no duration of its own.
QString TestRunDriver::source(const QString &name, const QByteArray &script)
{
    const QString path = dir_->filePath(name);
    WriteFileBytes(path, script);
    host_->jobs.append(JobRow{path, "00:00:00", "", {}});
    return path;
}

void TestRunDriver::run(RunDriver &driver)
{
    // The spy is set up before the start, so that even a run ending at once is noticed.
    QSignalSpy ended(&driver, &RunDriver::runEnded);
    driver.RunJobList(host_->plan());
    QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), 20000);
    // The completion is told by a call queued around the end of the run, so the host's counts are
    // only final after another round of the event queue.
    const auto endOfRunCalled = AfterQueuedCalls();
    QTRY_VERIFY(*endOfRunCalled);
}

QStringList TestRunDriver::partFiles() const
{
    QStringList parts;
    const QDir out(host_->folder);
    // Part file names begin with a dot, and without the Hidden flag the listing would leave them
    // out.
    for (const QString &name : out.entryList(QDir::Files | QDir::Hidden | QDir::System))
        if (IsPartFileName(name))
            parts << name;
    return parts;
}

void TestRunDriver::convertsEveryJobInOrder()
{
    WriteFileBytes(dir_->filePath("logFile.txt"), "old run");
    source("a.mkv", "target converted a\nout done\\n");
    source("b.avi", "target converted b\n");
    run(*driver_);
    using O = RunDriver::Outcome;
    QCOMPARE(driver_->Outcomes(), (QList<O>{O::Converted, O::Converted}));
    QCOMPARE(host_->selected, (QList<int>{0, 1}));
    QCOMPARE(ReadFileBytes(dir_->filePath("out/a.out")), QByteArray("converted a"));
    QCOMPARE(ReadFileBytes(dir_->filePath("out/b.out")), QByteArray("converted b"));
    QCOMPARE(host_->completed, 1);
    QCOMPARE(host_->completedList, QString());
    // The log of the earlier run is gone after a run in which every job converted.
    QVERIFY(!QFile::exists(dir_->filePath("logFile.txt")));
    // The exact order shows that the second job begins only after the first engine has ended, and
    // that ready comes once, after the last job.
    QCOMPARE(host_->events, (QStringList{"reset", "command", "running", "ended", "reset", "command",
                                         "running", "ended", "ready"}));
    QVERIFY(driver_->continueRun());
}

void TestRunDriver::failureDetection_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<QByteArray>("leftAtTarget"); // "-" for no file
    QTest::newRow("short clip converted quickly") << QByteArray("target real") << false << QByteArray("real");
    QTest::newRow("non-zero exit after writing") << QByteArray("target part\nexit 1") << true << QByteArray("-");
    QTest::newRow("non-zero exit, nothing written") << QByteArray("exit 1") << true << QByteArray("-");
    QTest::newRow("crash") << QByteArray("crash") << true << QByteArray("-");
    // An exit code of 0 is not enough: a job whose engine wrote no output has failed too.
    QTest::newRow("success but no output") << QByteArray("out nothing\\n") << true << QByteArray("-");
    QTest::newRow("slow failure") << QByteArray("sleep 1200\nexit 2") << true << QByteArray("-");
}

void TestRunDriver::failureDetection()
{
    QFETCH(QByteArray, script);
    QFETCH(bool, failed);
    QFETCH(QByteArray, leftAtTarget);
    source("clip.rmvb", script);
    // In the failing rows all three jobs fail, so that the list of formats can be checked as a
    // whole.
    source("second.MKV", failed ? script : QByteArray("target ok"));
    source("noext", failed ? script : QByteArray("target ok"));
    run(*driver_);
    // Each failed job adds its extension, in its own case, and a comma. The source without an
    // extension adds only the comma, which gives the two at the end.
    QCOMPARE(host_->completedList, failed ? QStringLiteral(".rmvb,.MKV,,") : QString());
    const QString target = dir_->filePath("out/clip.out");
    if (leftAtTarget == "-")
        QVERIFY(!QFile::exists(target));
    else
        QCOMPARE(ReadFileBytes(target), leftAtTarget);
    QCOMPARE(partFiles(), QStringList());
}

void TestRunDriver::stopBeforeLastJobCancelsTheRun()
{
    source("a.avi", "wait\nout stopped\\n");
    source("b.avi", "target b");
    QSignalSpy ended(driver_.get(), &RunDriver::runEnded);
    driver_->RunJobList(host_->plan());
    QTRY_VERIFY(runner_->IsRunning());
    driver_->StopConversion();
    // The flag drops as soon as the stop is asked for, while the engine is still running, and is
    // true again once the run has ended.
    QVERIFY(!driver_->continueRun());
    QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), 5000);
    const auto endOfRunCalled = AfterQueuedCalls();
    QTRY_VERIFY(*endOfRunCalled);
    using O = RunDriver::Outcome;
    // The list has one entry, not two: a job that was not begun gets no outcome.
    QCOMPARE(driver_->Outcomes(), QList<O>{O::Stopped});
    QCOMPARE(host_->completed, 0);
    QVERIFY(!QFile::exists(dir_->filePath("out/b.out")));
    QVERIFY(!QFile::exists(dir_->filePath("out/a.out"))); // only the placeholder stood there
    QVERIFY(driver_->continueRun());
    QCOMPARE(host_->events.last(), QStringLiteral("ready"));
    // The next run starts from the first row.
    WriteFileBytes(host_->jobs[0].path, "target a");
    run(*driver_);
    QCOMPARE(driver_->Outcomes(), (QList<O>{O::Converted, O::Converted}));
}

void TestRunDriver::stopDuringLastJobShowsNoOutcome()
{
    source("a.avi", "target a");
    source("b.avi", "target partial\nwait");
    QSignalSpy ended(driver_.get(), &RunDriver::runEnded);
    driver_->RunJobList(host_->plan());
    // The runner is also running during the first job, so the number of selected rows is needed to
    // be sure that the stop meets the second.
    QTRY_VERIFY(host_->selected.size() == 2 && runner_->IsRunning());
    driver_->StopConversion();
    QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), 5000);
    const auto endOfRunCalled = AfterQueuedCalls(); // an end-of-run call would have come
    QTRY_VERIFY(*endOfRunCalled);
    using O = RunDriver::Outcome;
    QCOMPARE(driver_->Outcomes(), (QList<O>{O::Converted, O::Stopped}));
    QCOMPARE(host_->completed, 0);
    QCOMPARE(host_->events.last(), QStringLiteral("ready"));
    // The engine finished what it had: a shorter, whole file.
    QCOMPARE(ReadFileBytes(dir_->filePath("out/b.out")), QByteArray("partial"));
}

void TestRunDriver::stopKillsAnEngineThatIgnoresIt()
{
    source("a.avi", "target part\nhang");
    source("b.avi", "target b");
    // The first time is how long a stopped run holds on to its engine, the second how long the
    // engine may then go on finishing. Both are short, so the hanging engine is given up well
    // within the test's timeouts.
    runner_->setWaitTimeout(300);
    driver_->setFinishLimits({500, FinishLimits().totalMs});
    QSignalSpy ended(driver_.get(), &RunDriver::runEnded);
    driver_->RunJobList(host_->plan());
    QTRY_VERIFY(runner_->IsRunning());
    // Taken before the stop, while the process still belongs to the runner; it is needed after the
    // runner has let the engine go.
    const qint64 pid = runner_->findChild<QProcess *>()->processId();
    driver_->StopConversion();
    // The window is free again before the engine is given up.
    QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), 5000);
    QCOMPARE(driver_->FinishingEngines(), 1);
    // Signal 0 sends nothing and only asks whether the process exists. The call after the wait has
    // to fail, which also shows that the ended process was collected, since a zombie would still
    // be found.
    QVERIFY(::kill(pid_t(pid), 0) == 0);
    QTRY_COMPARE_WITH_TIMEOUT(driver_->FinishingEngines(), 0, 5000);
    QVERIFY(::kill(pid_t(pid), 0) != 0);
    QCOMPARE(host_->completed, 0);
    // What it wrote was never finished: nothing of it is left.
    QVERIFY(!QFile::exists(dir_->filePath("out/a.out")));
    QCOMPARE(partFiles(), QStringList());
}

void TestRunDriver::targetOnlyEverGetsAFinishedFile_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("stop");
    QTest::addColumn<bool>("existing");     // "old" stands at the target before the run
    QTest::addColumn<QByteArray>("result"); // "-" for no file
    // Finishes once the test opens its gate, after the run has handed it over.
    const QByteArray late = "target partial\nwait\ngate open\ntarget finished";
    // Each case runs once on a free name and once over an old file. A converted job replaces the
    // old file, and a failed one leaves it alone or leaves the free name empty.
    for (bool existing : {false, true}) {
        const QByteArray old = existing ? "old" : "-";
        const char *at = existing ? ", over a file" : ", free target";
        QTest::addRow("converted%s", at) << QByteArray("target new") << false << existing << QByteArray("new");
        QTest::addRow("failed after writing%s", at) << QByteArray("target part\nexit 1") << false << existing << old;
        QTest::addRow("crashed after writing%s", at) << QByteArray("target part\ncrash") << false << existing << old;
        // A stopped job's shorter file is kept only where the name was free. It does not replace
        // an existing file, although the question was answered with overwrite.
        QTest::addRow("stopped, finished at once%s", at)
            << QByteArray("target partial\nwait") << true << existing << (existing ? old : QByteArray("partial"));
        QTest::addRow("stopped, finished in the background%s", at)
            << late << true << existing << (existing ? old : QByteArray("finished"));
        QTest::addRow("stopped, failed%s", at) << QByteArray("target partial\nwait\nexit 1") << true << existing << old;
        QTest::addRow("stopped, never ends%s", at) << QByteArray("target partial\nhang") << true << existing << old;
    }
}

void TestRunDriver::targetOnlyEverGetsAFinishedFile()
{
    QFETCH(QByteArray, script);
    QFETCH(bool, stop);
    QFETCH(bool, existing);
    QFETCH(QByteArray, result);
    const QString target = dir_->filePath("out/clip.out");
    if (existing)
        WriteFileBytes(target, "old");
    source("clip.avi", script);
    host_->answers = {3}; // overwrite
    runner_->setWaitTimeout(200);
    driver_->setFinishLimits({500, FinishLimits().totalMs});
    QSignalSpy ended(driver_.get(), &RunDriver::runEnded);
    driver_->RunJobList(host_->plan());
    if (stop) {
        // Waits until the part file has content, so the stop comes after the engine has begun to
        // write and there is something to keep or remove.
        QTRY_VERIFY(runner_->IsRunning() && partFiles().size() == 1
                    && QFileInfo(dir_->filePath("out/" + partFiles().first())).size() > 0);
        // The engine writes beside the target, which stays as it was meanwhile.
        const QString part = partFiles().first();
        QVERIFY(part.startsWith(".clip."));
        QVERIFY(part.endsWith(".out"));
        // A free target is not empty during the run: a placeholder holds the name until the job's
        // end is settled.
        QCOMPARE(ReadFileBytes(target), existing ? QByteArray("old") : RunDriver::Placeholder());
        driver_->StopConversion();
    }
    QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), 5000);
    // Opens the gate only after the run has ended, so the late script has to finish in the
    // background. The other scripts have no gate and take no notice.
    WriteFileBytes(dir_->filePath("open"), "");
    QTRY_COMPARE_WITH_TIMEOUT(driver_->FinishingEngines(), 0, 5000);
    if (result == "-")
        QVERIFY(!QFile::exists(target));
    else
        QCOMPARE(ReadFileBytes(target), result);
    QCOMPARE(partFiles(), QStringList());
    // Nothing but the target itself may be left in the folder, neither a placeholder nor a part
    // file.
    QCOMPARE(QDir(host_->folder).entryList(QDir::Files | QDir::Hidden).size(), result == "-" ? 0 : 1);
}

void TestRunDriver::newRunWhileAStoppedEngineFinishes()
{
    const QString a = source("a.avi", "target partial\nwait\ngate open\ntarget finished");
    runner_->setWaitTimeout(200);
    QSignalSpy ended(driver_.get(), &RunDriver::runEnded);
    driver_->RunJobList(host_->plan());
    QTRY_VERIFY(runner_->IsRunning());
    driver_->StopConversion();
    QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), 5000);
    QCOMPARE(driver_->FinishingEngines(), 1);
    // The same job again, over what the stopped one reserved.
    WriteFileBytes(a, "target second");
    // The placeholder of the stopped job still stands at the target, so the name counts as taken
    // and the new run asks; 3 lets it write there.
    host_->answers = {3};
    run(*driver_);
    using O = RunDriver::Outcome;
    QCOMPARE(driver_->Outcomes(), QList<O>{O::Converted});
    // The first engine can finish only now, after the new run has put its own file at the target.
    WriteFileBytes(dir_->filePath("open"), "");
    QTRY_COMPARE_WITH_TIMEOUT(driver_->FinishingEngines(), 0, 5000);
    // The late end of the stopped engine takes nothing from the new output.
    QCOMPARE(ReadFileBytes(dir_->filePath("out/a.out")), QByteArray("second"));
    QCOMPARE(partFiles(), QStringList());
}

void TestRunDriver::abortWaitsForAStoppedEngine()
{
    source("a.avi", "target partial\nwait\ngate open\ntarget finished");
    runner_->setWaitTimeout(100);
    QSignalSpy ended(driver_.get(), &RunDriver::runEnded);
    driver_->RunJobList(host_->plan());
    QTRY_VERIFY(runner_->IsRunning());
    driver_->StopConversion();
    QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), 5000);
    QCOMPARE(driver_->FinishingEngines(), 1);
    // Asked from the finisher, because the engine no longer belongs to the runner once the run has
    // let it go.
    const qint64 pid = driver_->Finishers().first()->ProcessId();
    WriteFileBytes(dir_->filePath("open"), "");
    // Returns only when the finishing engine has ended, so the checks below need no wait. The gate
    // is opened first to let the engine complete its file, which still reaches the free target.
    driver_->Abort();
    QVERIFY(::kill(pid_t(pid), 0) != 0);
    QCOMPARE(ReadFileBytes(dir_->filePath("out/a.out")), QByteArray("finished"));
    QCOMPARE(partFiles(), QStringList());
}

void TestRunDriver::engineThatCannotStart()
{
    source("a.avi", "target a");
    source("b.avi", "target b");
    host_->program = dir_->filePath("missing/libm9s.exe");
    run(*driver_);
    QCOMPARE(host_->errors.size(), 1);
    QVERIFY(host_->errors.first().contains("libm9s.exe"));
    // An engine that does not start ends the whole run with an error and without a completion,
    // unlike a job that fails.
    QCOMPARE(host_->completed, 0);
    QVERIFY(!QFile::exists(dir_->filePath("out/a.out"))); // no placeholder left
    QCOMPARE(host_->selected, QList<int>{0});
    QVERIFY(driver_->continueRun());
    // The start is not waited for: the window hears of the engine at once
    // and gets its controls back when the failure is told; no second job
    // was begun.
    QCOMPARE(host_->events, (QStringList{"reset", "command", "running", "ended"}));
}

void TestRunDriver::unwritableOutputFolder()
{
    source("a.avi", "target a");
    host_->folder = dir_->filePath("no/such/folder");
    run(*driver_);
    QCOMPARE(host_->errors.size(), 1);
    QVERIFY(host_->errors.first().contains("no/such/folder"));
    // The folder is found unusable before a command is asked for, so no engine is started.
    QVERIFY(!host_->events.contains("command"));
}

void TestRunDriver::aTargetThatCannotBeWrittenFailsThatJobOnly()
{
    source("a.avi", "target a");
    source("b.avi", "target b");
    source("c.avi", "target c");
    // A folder stands where b's output would go, under every rule that
    // writes there.
    QDir(host_->folder).mkdir("b.out");
    // Overwriting is chosen for all files, so the folder in b's place raises no question and the
    // write itself has to fail.
    driver_->setOverwriteChoice(4);
    run(*driver_);
    using O = RunDriver::Outcome;
    QCOMPARE(driver_->Outcomes(), (QList<O>{O::Converted, O::Failed, O::Converted}));
    QVERIFY2(driver_->JobError(1).contains(dir_->filePath("out/b.out")), qPrintable(driver_->JobError(1)));
    QVERIFY(driver_->JobError(0).isEmpty());
    // The error stays with its job, to be read through JobError. It is not told as a failure of
    // the run, and the jobs after it still get their turn.
    QCOMPARE(host_->errors, QStringList{});
    QCOMPARE(host_->completed, 1);
    // The source is not to blame: no format in the failed list.
    QCOMPARE(host_->completedList, QString());
    QCOMPARE(ReadFileBytes(dir_->filePath("out/c.out")), QByteArray("c"));
    QVERIFY(QFileInfo(dir_->filePath("out/b.out")).isDir());
    QCOMPARE(partFiles(), QStringList{});
}

void TestRunDriver::overwriteAnswers()
{
    source("a.avi", "target new a");
    source("b.avi", "target new b");
    source("c.avi", "target new c");
    for (const char *name : {"a.out", "b.out", "c.out"})
        WriteFileBytes(dir_->filePath(QStringLiteral("out/") + name), "old");
    // Used up in the order of the jobs: a is skipped, b gets a new name, and c is overwritten with
    // the choice kept for later files.
    host_->answers = {0 /* skip this */, 5 /* rename this */, 4 /* overwrite all */};
    run(*driver_);
    using O = RunDriver::Outcome;
    QCOMPARE(driver_->Outcomes(), (QList<O>{O::Skipped, O::Converted, O::Converted}));
    QCOMPARE(ReadFileBytes(dir_->filePath("out/a.out")), QByteArray("old"));
    QCOMPARE(ReadFileBytes(dir_->filePath("out/b.out")), QByteArray("old"));
    QCOMPARE(ReadFileBytes(dir_->filePath("out/b.out(1).out")), QByteArray("new b"));
    QCOMPARE(ReadFileBytes(dir_->filePath("out/c.out")), QByteArray("new c"));
    QCOMPARE(driver_->overwriteChoice(), quint8(4));
    // Remembered across runs: no question, overwritten.
    run(*driver_);
    // Still the three questions of the first run, because the remembered choice settled all three
    // names in the second.
    QCOMPARE(host_->askCount, 3);
    QCOMPARE(ReadFileBytes(dir_->filePath("out/a.out")), QByteArray("new a"));

    // Every job skipped: the run still ends normally.
    driver_->setOverwriteChoice(2);
    // Two runs have completed by now, so the count is set back to look at the next one alone.
    host_->completed = 0;
    run(*driver_);
    QCOMPARE(driver_->Outcomes(), (QList<O>{O::Skipped, O::Skipped, O::Skipped}));
    QCOMPARE(host_->completed, 1);
}

void TestRunDriver::sourceIsNeverItsOwnTarget_data()
{
    QTest::addColumn<QString>("link"); // how the target's name reaches the source
    QTest::newRow("the same path") << "";
    QTest::newRow("a hard link") << "hard";
    QTest::newRow("a symbolic link") << "symbolic";
}

void TestRunDriver::sourceIsNeverItsOwnTarget()
{
    QFETCH(QString, link);
    // The same extension as the source's, so that source and target share the name same.avi.
    host_->extension = "avi";
    const QString src = source("same.avi", "target converted");
    if (link.isEmpty()) {
        // Without a link the output goes to the source's own folder, where both paths are the
        // same.
        host_->folder = dir_->path();
    } else {
        const QByteArray from = QFile::encodeName(src);
        const QByteArray to = QFile::encodeName(dir_->filePath("out/same.avi"));
        QCOMPARE(link == "hard" ? ::link(from.constData(), to.constData())
                                : ::symlink(from.constData(), to.constData()),
                 0);
    }
    const QString target = QDir(host_->folder).filePath("same.avi");
    // The answer is overwrite, but the target is the source itself, so the result goes to
    // same.avi(1).avi instead. Writing to the chosen name would destroy the source.
    host_->answers = {3};
    run(*driver_);
    QCOMPARE(ReadFileBytes(src), QByteArray("target converted")); // source untouched
    // Reads the source's own text, since the target's name still leads to that file.
    QCOMPARE(ReadFileBytes(target), QByteArray("target converted"));
    QCOMPARE(ReadFileBytes(target + "(1).avi"), QByteArray("converted"));
    QCOMPARE(partFiles(), QStringList());
}

void TestRunDriver::emptyCommandFails()
{
    source("a.wma", "target a");
    host_->emptyCommand = true;
    run(*driver_);
    // A job without a command counts as a failed conversion, so its format is listed, unlike that
    // of a job whose target could not be written.
    QCOMPARE(host_->completedList, QStringLiteral(".wma,"));
    QVERIFY(!QFile::exists(dir_->filePath("out/a.out")));
}

void TestRunDriver::abortLeavesNoProcess()
{
    source("a.avi", "target part\nhang");
    source("b.avi", "target b");
    runner_->setWaitTimeout(300);
    driver_->setFinishLimits({300, FinishLimits().totalMs});
    driver_->RunJobList(host_->plan());
    QTRY_VERIFY(runner_->IsRunning());
    const qint64 pid = runner_->findChild<QProcess *>()->processId();
    // Works without the event loop: when it returns, the hanging engine is gone and no finisher is
    // left, as the checks right after it require.
    driver_->Abort();
    QVERIFY(!runner_->IsRunning());
    QVERIFY(::kill(pid_t(pid), 0) != 0);
    QCOMPARE(driver_->FinishingEngines(), 0);
    // Lets calls still queued from the run arrive, to show that none of them begins the second
    // job.
    const auto queued = AfterQueuedCalls();
    QTRY_VERIFY(*queued);
    QCOMPARE(host_->selected, QList<int>{0});
    QVERIFY(!QFile::exists(dir_->filePath("out/a.out")));
    QCOMPARE(partFiles(), QStringList());
}

void TestRunDriver::rowsAddedDuringARunWaitForTheNext()
{
    source("a.avi", "wait\ntarget a");
    QSignalSpy ended(driver_.get(), &RunDriver::runEnded);
    driver_->RunJobList(host_->plan());
    QTRY_VERIFY(runner_->IsRunning());
    // Appends to the host's jobs while the run is under way, after its plan was handed over.
    source("late.avi", "target late");
    // Lets the first script pass its wait step without a stop, so the run ends by itself and would
    // have gone on to the new row if it knew of it.
    runner_->WriteLine("q");
    QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), 5000);
    QCOMPARE(driver_->Outcomes().size(), 1);
    QVERIFY(!QFile::exists(dir_->filePath("out/late.out")));
}

QTEST_GUILESS_MAIN(TestRunDriver)
#include "tst_rundriver.moc"
