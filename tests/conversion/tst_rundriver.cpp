#include "conversion/rundriver.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// The main window as the run sees it, with plain data: jobs whose source
// files script the stand-in engine.
class TestHost : public RunHost
{
public:
    QVector<JobRow> jobs;
    QString folder;
    QString extension = QStringLiteral("out");
    QList<quint8> answers; // overwrite answers, in order
    bool emptyCommand = false;
    QString program = QStringLiteral(FAKE_ENGINE);

    QStringList events;
    QList<int> selected;
    int askCount = 0;
    QString completedList;
    int completed = 0;
    QStringList errors;

    int JobCount() const override { return int(jobs.size()); }
    JobRow Job(int i) const override { return jobs.at(i); }
    void SelectJob(int i) override { selected << i; }
    QString OutputFolder() const override { return folder; }
    QString OutputExtension() const override { return extension; }
    quint8 AskOverwrite() override
    {
        ++askCount;
        return answers.isEmpty() ? 0 : answers.takeFirst();
    }
    JobCommand AssembleJobCommand(const QString &s, const QString &t, const QString &, const QString &) override
    {
        events << "command";
        if (emptyCommand)
            return {};
        return {program, {"-i", s, "-y", t}};
    }
    void ResetProgress() override { events << "reset"; }
    void ShowReadyStatus() override { events << "ready"; }
    void ProcessStatusChanged(bool running) override { events << (running ? "running" : "ended"); }
    void ShowRunError(const QString &text) override { errors << text; }
    void RunCompleted(const QString &failed, const QString &) override
    {
        completedList = failed;
        ++completed;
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
    void stopDuringLastJobEndsNormally();
    void stopKillsAnEngineThatIgnoresIt();
    void engineThatCannotStart();
    void unwritableOutputFolder();
    void overwriteAnswers();
    void sourceIsNeverItsOwnTarget();
    void emptyCommandFails();
    void abortLeavesNoProcess();
    void rowsAddedDuringARunWaitForTheNext();

private:
    QString source(const QString &name, const QByteArray &script);
    void run(RunDriver &driver);

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<TestHost> host_;
    std::unique_ptr<ConsoleRunner> runner_;
    std::unique_ptr<RunDriver> driver_;
};

void TestRunDriver::init()
{
    driver_.reset();
    runner_.reset();
    dir_ = std::make_unique<QTemporaryDir>();
    QDir(dir_->path()).mkdir("out");
    host_ = std::make_unique<TestHost>();
    host_->folder = dir_->filePath("out");
    runner_ = std::make_unique<ConsoleRunner>();
    driver_ = std::make_unique<RunDriver>(*host_, *runner_, ConversionLog(dir_->filePath("logFile.txt")));
}

QString TestRunDriver::source(const QString &name, const QByteArray &script)
{
    const QString path = dir_->filePath(name);
    WriteFileBytes(path, script);
    host_->jobs.append(JobRow{path, "00:00:00", ""});
    return path;
}

void TestRunDriver::run(RunDriver &driver)
{
    QSignalSpy ended(&driver, &RunDriver::runEnded);
    driver.RunJobList();
    QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), 20000);
    QTest::qWait(20); // let the queued end-of-run call arrive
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
    QVERIFY(!QFile::exists(dir_->filePath("logFile.txt")));
    QCOMPARE(host_->events, (QStringList{"reset", "command", "running", "ended", "reset", "command",
                                         "running", "ended", "ready"}));
    QVERIFY(driver_->continueRun);
}

void TestRunDriver::failureDetection_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<QByteArray>("leftAtTarget"); // "-" for no file
    QTest::newRow("short clip converted quickly") << QByteArray("target real") << false << QByteArray("real");
    QTest::newRow("non-zero exit after writing") << QByteArray("target part\nexit 1") << true << QByteArray("part");
    QTest::newRow("non-zero exit, nothing written") << QByteArray("exit 1") << true << QByteArray("-");
    QTest::newRow("crash") << QByteArray("crash") << true << QByteArray("-");
    QTest::newRow("success but no output") << QByteArray("out nothing\\n") << true << QByteArray("-");
    QTest::newRow("slow failure") << QByteArray("sleep 1200\nexit 2") << true << QByteArray("-");
}

void TestRunDriver::failureDetection()
{
    QFETCH(QByteArray, script);
    QFETCH(bool, failed);
    QFETCH(QByteArray, leftAtTarget);
    source("clip.rmvb", script);
    source("second.MKV", failed ? script : QByteArray("target ok"));
    source("noext", failed ? script : QByteArray("target ok"));
    run(*driver_);
    QCOMPARE(host_->completedList, failed ? QStringLiteral(".rmvb,.MKV,,") : QString());
    const QString target = dir_->filePath("out/clip.out");
    if (leftAtTarget == "-")
        QVERIFY(!QFile::exists(target));
    else
        QCOMPARE(ReadFileBytes(target), leftAtTarget);
}

void TestRunDriver::stopBeforeLastJobCancelsTheRun()
{
    source("a.avi", "wait\nout stopped\\n");
    source("b.avi", "target b");
    QSignalSpy ended(driver_.get(), &RunDriver::runEnded);
    driver_->RunJobList();
    QTRY_VERIFY(runner_->IsRunning());
    driver_->StopConversion();
    QVERIFY(!driver_->continueRun);
    QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), 5000);
    QTest::qWait(20);
    using O = RunDriver::Outcome;
    QCOMPARE(driver_->Outcomes(), QList<O>{O::Stopped});
    QCOMPARE(host_->completed, 0);
    QVERIFY(!QFile::exists(dir_->filePath("out/b.out")));
    QVERIFY(!QFile::exists(dir_->filePath("out/a.out"))); // only the placeholder stood there
    QVERIFY(driver_->continueRun);
    QCOMPARE(host_->events.last(), QStringLiteral("ready"));
    // The next run starts from the first row.
    WriteFileBytes(host_->jobs[0].path, "target a");
    run(*driver_);
    QCOMPARE(driver_->Outcomes(), (QList<O>{O::Converted, O::Converted}));
}

void TestRunDriver::stopDuringLastJobEndsNormally()
{
    source("a.avi", "target a");
    source("b.avi", "target partial\nwait");
    QSignalSpy ended(driver_.get(), &RunDriver::runEnded);
    driver_->RunJobList();
    QTRY_VERIFY(host_->selected.size() == 2 && runner_->IsRunning());
    driver_->StopConversion();
    QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), 5000);
    QTRY_COMPARE(host_->completed, 1);
    QCOMPARE(host_->completedList, QString());
    QCOMPARE(ReadFileBytes(dir_->filePath("out/b.out")), QByteArray("partial"));
}

void TestRunDriver::stopKillsAnEngineThatIgnoresIt()
{
    source("a.avi", "hang");
    source("b.avi", "target b");
    runner_->WaitTimeout = 300;
    QSignalSpy ended(driver_.get(), &RunDriver::runEnded);
    driver_->RunJobList();
    QTRY_VERIFY(runner_->IsRunning());
    driver_->StopConversion();
    QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), 5000);
    QVERIFY(runner_->LastWasKilled());
    QCOMPARE(host_->completed, 0);
}

void TestRunDriver::engineThatCannotStart()
{
    source("a.avi", "target a");
    source("b.avi", "target b");
    host_->program = dir_->filePath("missing/libm9s.exe");
    run(*driver_);
    QCOMPARE(host_->errors.size(), 1);
    QVERIFY(host_->errors.first().contains("libm9s.exe"));
    QCOMPARE(host_->completed, 0);
    QVERIFY(!QFile::exists(dir_->filePath("out/a.out"))); // no placeholder left
    QCOMPARE(host_->selected, QList<int>{0});
    QVERIFY(driver_->continueRun);
    QVERIFY(!host_->events.contains("running"));
}

void TestRunDriver::unwritableOutputFolder()
{
    source("a.avi", "target a");
    host_->folder = dir_->filePath("no/such/folder");
    run(*driver_);
    QCOMPARE(host_->errors.size(), 1);
    QVERIFY(host_->errors.first().contains("no/such/folder"));
    QVERIFY(!host_->events.contains("command"));
}

void TestRunDriver::overwriteAnswers()
{
    source("a.avi", "target new a");
    source("b.avi", "target new b");
    source("c.avi", "target new c");
    for (const char *name : {"a.out", "b.out", "c.out"})
        WriteFileBytes(dir_->filePath(QStringLiteral("out/") + name), "old");
    host_->answers = {0 /* skip this */, 5 /* rename this */, 4 /* overwrite all */};
    run(*driver_);
    using O = RunDriver::Outcome;
    QCOMPARE(driver_->Outcomes(), (QList<O>{O::Skipped, O::Converted, O::Converted}));
    QCOMPARE(ReadFileBytes(dir_->filePath("out/a.out")), QByteArray("old"));
    QCOMPARE(ReadFileBytes(dir_->filePath("out/b.out")), QByteArray("old"));
    QCOMPARE(ReadFileBytes(dir_->filePath("out/b.out(1).out")), QByteArray("new b"));
    QCOMPARE(ReadFileBytes(dir_->filePath("out/c.out")), QByteArray("new c"));
    QCOMPARE(driver_->overwriteChoice, quint8(4));
    // Remembered across runs: no question, overwritten.
    run(*driver_);
    QCOMPARE(host_->askCount, 3);
    QCOMPARE(ReadFileBytes(dir_->filePath("out/a.out")), QByteArray("new a"));

    // Every job skipped: the run still ends normally.
    driver_->overwriteChoice = 2;
    host_->completed = 0;
    run(*driver_);
    QCOMPARE(driver_->Outcomes(), (QList<O>{O::Skipped, O::Skipped, O::Skipped}));
    QCOMPARE(host_->completed, 1);
}

void TestRunDriver::sourceIsNeverItsOwnTarget()
{
    host_->folder = dir_->path();
    host_->extension = "avi";
    const QString src = source("same.avi", "target converted");
    host_->answers = {3};
    run(*driver_);
    QCOMPARE(ReadFileBytes(src), QByteArray("target converted")); // source untouched
    QCOMPARE(ReadFileBytes(dir_->filePath("same.avi(1).avi")), QByteArray("converted"));
}

void TestRunDriver::emptyCommandFails()
{
    source("a.wma", "target a");
    host_->emptyCommand = true;
    run(*driver_);
    QCOMPARE(host_->completedList, QStringLiteral(".wma,"));
    QVERIFY(!QFile::exists(dir_->filePath("out/a.out")));
}

void TestRunDriver::abortLeavesNoProcess()
{
    source("a.avi", "hang");
    source("b.avi", "target b");
    runner_->WaitTimeout = 300;
    driver_->RunJobList();
    QTRY_VERIFY(runner_->IsRunning());
    const qint64 pid = runner_->findChild<QProcess *>()->processId();
    driver_->Abort();
    QVERIFY(!runner_->IsRunning());
    QVERIFY(::kill(pid_t(pid), 0) != 0);
    QTest::qWait(50);
    QCOMPARE(host_->selected, QList<int>{0});
    QVERIFY(!QFile::exists(dir_->filePath("out/a.out")));
}

void TestRunDriver::rowsAddedDuringARunWaitForTheNext()
{
    source("a.avi", "wait\ntarget a");
    QSignalSpy ended(driver_.get(), &RunDriver::runEnded);
    driver_->RunJobList();
    QTRY_VERIFY(runner_->IsRunning());
    source("late.avi", "target late");
    runner_->WriteLine("q");
    QTRY_VERIFY_WITH_TIMEOUT(!ended.isEmpty(), 5000);
    QCOMPARE(driver_->Outcomes().size(), 1);
    QVERIFY(!QFile::exists(dir_->filePath("out/late.out")));
}

QTEST_GUILESS_MAIN(TestRunDriver)
#include "tst_rundriver.moc"
