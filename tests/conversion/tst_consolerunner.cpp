/*
 * Drives ConsoleRunner with a scripted engine and checks what it hands out and what becomes of the
 * real process. The script travels in the FAKE_ENGINE_SCRIPT variable, which must be set before
 * Start() because the child gets its environment then; the value stays until the next test sets
 * another. A Recorder puts the runner's signals into one list, so the order between output, errors
 * and status can be compared as well as their texts.
 */
#include "base/errors.h"
#include "conversion/consolerunner.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <sys/types.h>

// Everything the runner hands out, in order.
struct Recorder {
    QStringList events;
    // The connections have no context object and are not cut when the recorder goes, so the runner
    // must have nothing more to tell by then.
    void attach(ConsoleRunner &r)
    {
        QObject::connect(&r, &ConsoleRunner::ReceiveOutput, [this](const QString &s) { events << "out:" + s; });
        QObject::connect(&r, &ConsoleRunner::ReceiveError, [this](const QString &s) { events << "err:" + s; });
        QObject::connect(&r, &ConsoleRunner::ProcessStatusChange,
                         [this](bool running) { events << (running ? "running" : "ended"); });
        QObject::connect(&r, &ConsoleRunner::StartFailed, [this](const QString &s) { events << "failed:" + s; });
    }
};

class TestConsoleRunner : public QObject
{
    Q_OBJECT
private slots:
    void outputLinesAndFinalRest_data();
    void outputLinesAndFinalRest();
    void errorChunksAsRead();
    void startFailureIsToldFromTheEventLoop();
    void exitStatus_data();
    void exitStatus();
    void stopSendsQuitThenKills();
    void destroyingStopsTheProgram();
    void takingTheProgramFreesTheRunner();
    void suspendAskedWhileStartingHolds();

private:
    // Passes no arguments, so the engine finds no "-i" file and falls back to the variable. A
    // timeout marks the test as failed but returns from this helper only; the caller goes on to
    // its own checks.
    static void runScript(ConsoleRunner &runner, const QByteArray &script)
    {
        qputenv("FAKE_ENGINE_SCRIPT", script);
        runner.Start(QStringLiteral(FAKE_ENGINE), {});
        QTRY_VERIFY_WITH_TIMEOUT(!runner.IsRunning(), 10000);
    }
};

void TestConsoleRunner::outputLinesAndFinalRest_data()
{
    // In the scripts \n separates commands, while \\n reaches the engine as an escape that it
    // turns into a newline of its output.
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QStringList>("expected");
    // The engine writes a, b\r and an empty line, each ended by \n. They make the first three out
    // events; the fourth is the rest after the last \n, told before the end even when it is empty.
    QTest::newRow("lines, carriage return kept, empty rest")
        << QByteArray("out a\\nb\\r\\n\\n")
        << QStringList{"running", "out:a", "out:b\r", "out:", "out:", "ended"};
    // The first write stops inside a word, so nothing may be handed out until the second one
    // brings the \n. tail has no newline and comes as the final rest.
    QTest::newRow("line cut across writes")
        << QByteArray("out ffmpeg_release_ti\nsleep 50\nout me=1.5=ffmpeg_release_time\\ntail")
        << QStringList{"running", "out:ffmpeg_release_time=1.5=ffmpeg_release_time", "out:tail", "ended"};
}

void TestConsoleRunner::outputLinesAndFinalRest()
{
    QFETCH(QByteArray, script);
    QFETCH(QStringList, expected);
    ConsoleRunner runner;
    Recorder rec;
    rec.attach(runner);
    runScript(runner, script);
    QCOMPARE(rec.events, expected);
}

void TestConsoleRunner::errorChunksAsRead()
{
    ConsoleRunner runner;
    Recorder rec;
    rec.attach(runner);
    runScript(runner, "err one\\ntwo\\nthr\nsleep 100\nerr ee\\n");
    // Standard error is not cut into lines: a chunk keeps its newlines and its unfinished thr, and
    // the 100 ms pause sets the next one apart. Standard output stayed silent, yet its empty rest
    // is still told before the end.
    QCOMPARE(rec.events, (QStringList{"running", "err:one\ntwo\nthr", "err:ee\n", "out:", "ended"}));
}

void TestConsoleRunner::startFailureIsToldFromTheEventLoop()
{
    ConsoleRunner runner;
    Recorder rec;
    rec.attach(runner);
    // Start does not wait for the system: the program counts as running
    // until the failure is told, then the status goes back.
    runner.Start("/nonexistent/libm9s.exe", {"-i", "x"});
    QVERIFY(runner.IsRunning());
    QCOMPARE(rec.events, QStringList{"running"});
    QTRY_VERIFY(!runner.IsRunning());
    // The events are running, failed and ended. A program that never started has no final rest, so
    // there is no out event.
    QCOMPARE(rec.events.size(), 3);
    QVERIFY2(rec.events.at(1).startsWith("failed:Cannot start /nonexistent/libm9s.exe: "), qPrintable(rec.events.at(1)));
    // Longer than the fixed text, so a reason must follow it.
    QVERIFY(rec.events.at(1).size() > QStringLiteral("failed:Cannot start /nonexistent/libm9s.exe: ").size());
    QCOMPARE(rec.events.at(2), QStringLiteral("ended"));
    QVERIFY(!runner.LastEndedNormally());
    // The runner is usable afterwards.
    rec.events.clear();
    runScript(runner, "out ok\\n");
    // Event 0 is running. value() gives an empty string for a list that is too short, so the check
    // fails instead of reading out of range.
    QCOMPARE(rec.events.value(1), QStringLiteral("out:ok"));
}

void TestConsoleRunner::exitStatus_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("normal");
    QTest::addColumn<int>("code");
    QTest::newRow("success") << QByteArray("out x") << true << 0;
    QTest::newRow("failure code") << QByteArray("exit 3") << true << 3;
    // The 0 is a filler: the exit code is compared only after a normal end.
    QTest::newRow("crash") << QByteArray("crash") << false << 0;
}

void TestConsoleRunner::exitStatus()
{
    QFETCH(QByteArray, script);
    QFETCH(bool, normal);
    QFETCH(int, code);
    ConsoleRunner runner;
    runScript(runner, script);
    QCOMPARE(runner.LastEndedNormally(), normal);
    if (normal)
        QCOMPARE(runner.LastExitCode(), code);
    // The crash row ends by SIGKILL too, but the engine raises it against itself. Only a kill by
    // the runner may count here.
    QVERIFY(!runner.LastWasKilled());
}

void TestConsoleRunner::stopSendsQuitThenKills()
{
    {
        // "q" is ignored, "quit" ends it: no kill.
        ConsoleRunner runner;
        Recorder rec;
        rec.attach(runner);
        qputenv("FAKE_ENGINE_SCRIPT", "wait-quit\nout bye\\n");
        runner.Start(QStringLiteral(FAKE_ENGINE), {});
        runner.WriteLine("q");
        runner.Stop();
        QTRY_VERIFY_WITH_TIMEOUT(!runner.IsRunning(), 5000);
        QVERIFY(!runner.LastWasKilled());
        QVERIFY(rec.events.join('|').contains("got q\ngot quit\n") || rec.events.join('|').contains("got quit"));
        // The engine writes bye only after quit has released it, so output that comes during the
        // stop must still be delivered.
        QVERIFY(rec.events.contains("out:bye"));
    }
    {
        // A program that ignores everything is killed after the wait.
        ConsoleRunner runner;
        runner.setWaitTimeout(300);
        qputenv("FAKE_ENGINE_SCRIPT", "hang");
        runner.Start(QStringLiteral(FAKE_ENGINE), {});
        QElapsedTimer clock;
        clock.start();
        runner.Stop();
        QVERIFY(runner.IsRunning()); // Stop does not block
        QTRY_VERIFY_WITH_TIMEOUT(!runner.IsRunning(), 5000);
        // Qt's coarse timers may fire up to 5% early, which makes 285 ms of 300, so the bound lies
        // below the full wait.
        QVERIFY(clock.elapsed() >= 250);
        QVERIFY(runner.LastWasKilled());
        QVERIFY(!runner.LastEndedNormally());
    }
}

void TestConsoleRunner::destroyingStopsTheProgram()
{
    qint64 pid = 0;
    {
        ConsoleRunner runner;
        runner.setWaitTimeout(300);
        qputenv("FAKE_ENGINE_SCRIPT", "hang");
        runner.Start(QStringLiteral(FAKE_ENGINE), {});
        // Must be read while the runner lives, as its process object goes with it.
        pid = runner.findChild<QProcess *>()->processId();
        QVERIFY(pid > 0);
        QVERIFY(::kill(pid_t(pid), 0) == 0);
    }
    // Reaped, not just signalled: the pid no longer names a process.
    QVERIFY(::kill(pid_t(pid), 0) != 0);
}

void TestConsoleRunner::takingTheProgramFreesTheRunner()
{
    ConsoleRunner runner;
    Recorder rec;
    rec.attach(runner);
    // one and the unfinished part leave the engine in a single write. After that it waits for a
    // line, so it is still running when it is taken.
    qputenv("FAKE_ENGINE_SCRIPT", "out one\\npart\nwait\nout later\\n");
    runner.Start(QStringLiteral(FAKE_ENGINE), {});
    QTRY_VERIFY(rec.events.contains("out:one"));
    // Ownership passes to the caller: the process comes without a parent, and this pointer deletes
    // it.
    std::unique_ptr<TimedProcess> taken(runner.TakeProcess());
    QVERIFY(taken);
    QVERIFY(!runner.IsRunning());
    // What came before is delivered, the unfinished line too; the end follows.
    QCOMPARE(rec.events, (QStringList{"running", "out:one", "out:part", "ended"}));
    QCOMPARE(taken->process().state(), QProcess::Running);
    QCOMPARE(taken->parent(), nullptr);
    QVERIFY(!runner.TakeProcess());

    // The runner starts the next program while the taken one goes on.
    rec.events.clear();
    // The taken engine keeps the script it was started with; the new value of the variable reaches
    // only the next one.
    runScript(runner, "out next\\n");
    QCOMPARE(rec.events, (QStringList{"running", "out:next", "out:", "ended"}));
    taken->process().write("q\n");
    QVERIFY(taken->process().waitForFinished(5000));
    QVERIFY(taken->process().readAllStandardOutput().contains("later"));
    // Once the program is taken, its output may no longer reach the runner's signals, even though
    // the runner still exists.
    QVERIFY(!rec.events.join('|').contains("later"));
}

void TestConsoleRunner::suspendAskedWhileStartingHolds()
{
    // A run that is paused when a job's engine starts: the engine is held
    // once it has started. The stand-in does not answer the pause signal,
    // so the system stops it.
    const auto state = [](qint64 pid) {
        // The stat line holds the pid, the name in parentheses and a one-letter state. The name
        // may contain ")" itself, so the last one counts, and 2 steps over it and the space: "12
        // (a) b) T 1" gives T, which means stopped. A process that is gone gives an empty result.
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return QByteArray();
        const QByteArray text = stat.readAll();
        return text.mid(text.lastIndexOf(')') + 2, 1);
    };
    ConsoleRunner runner;
    runner.setWaitTimeout(300);
    qputenv("FAKE_ENGINE_SCRIPT", "wait");
    runner.Start(QStringLiteral(FAKE_ENGINE), {});
    // The event loop has not turned since Start(), so the runner cannot have told of the start
    // yet.
    runner.Suspend(true);
    const qint64 pid = runner.findChild<QProcess *>()->processId();
    QTRY_COMPARE(state(pid), QByteArray("T"));
    runner.Suspend(false);
    QTRY_VERIFY(state(pid) != "T");
    // The engine must be running again to read the line that ends its wait.
    runner.Stop();
    QTRY_VERIFY_WITH_TIMEOUT(!runner.IsRunning(), 5000);
}

QTEST_GUILESS_MAIN(TestConsoleRunner)
#include "tst_consolerunner.moc"
