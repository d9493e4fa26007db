/*
 * Runs TimedProcess on the system's real sleep program and checks how the end of a run is told: by
 * itself, by the time limit, by a failed start, by a kill after a bounded wait or by destruction.
 * Most tests follow one path: start, note the process id while the program still has one, let the
 * end come, then ask the system whether that id still names a process. A spy counts the ended
 * signal, so an end told twice fails just as a missing one does.
 */
#include "base/timedprocess.h"

#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <sys/types.h>

namespace {

// Gone and reaped: a zombie still answers signal 0.
bool ProcessGone(qint64 pid)
{
    // Signal 0 delivers nothing and only checks the target. ESRCH is asked for by name because
    // kill() also fails, with EPERM, for a living process of another user.
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

QString Sleep()
{
    return QStandardPaths::findExecutable(QStringLiteral("sleep"));
}

} // namespace

class TestTimedProcess : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void timeLimit_data();
    void timeLimit();
    void startFailureIsTold_data();
    void startFailureIsTold();
    void aSlowStartHoldsNobody();
    void boundedWaitForClosing_data();
    void boundedWaitForClosing();
    void destroyingKillsAndReaps();

private:
    QTemporaryDir dir_;
};

void TestTimedProcess::initTestCase()
{
    // A failed check here keeps Qt Test from running the test functions, so none of them starts
    // with an empty program name.
    QVERIFY(!Sleep().isEmpty());
    QVERIFY(dir_.isValid());
}

void TestTimedProcess::timeLimit_data()
{
    QTest::addColumn<QString>("seconds");
    QTest::addColumn<int>("limitMs");
    QTest::addColumn<bool>("limitWhileRunning"); // else set before the start
    QTest::addColumn<bool>("killed");
    QTest::newRow("ends within its limit") << "0" << 60000 << false << false;
    // A limit of 300 ms against a sleep of 30 s: the end can only come from the limit, well inside
    // the 20 s that timeLimit() waits.
    QTest::newRow("outlasts its limit") << "30" << 300 << false << true;
    QTest::newRow("outlasts a limit set while it runs") << "30" << 300 << true << true;
}

void TestTimedProcess::timeLimit()
{
    QFETCH(QString, seconds);
    QFETCH(int, limitMs);
    QFETCH(bool, limitWhileRunning);
    QFETCH(bool, killed);
    TimedProcess p;
    QSignalSpy ended(&p, &TimedProcess::ended);
    if (!limitWhileRunning)
        p.setTimeLimit(limitMs);
    p.start(Sleep(), {seconds});
    if (limitWhileRunning) {
        QTRY_VERIFY(p.hasStarted());
        p.setTimeLimit(limitMs);
    }
    // Read before the end is waited for, since QProcess gives 0 once its program is over.
    const qint64 pid = p.process().processId();
    QVERIFY(pid > 0);
    QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 20000);
    QCOMPARE(p.isRunning(), false);
    QCOMPARE(p.timedOut(), killed);
    QCOMPARE(p.wasKilled(), killed);
    QCOMPARE(p.succeeded(), !killed);
    QVERIFY(!p.failedToStart());
    // Reaped by the time the end is told.
    QVERIFY(ProcessGone(pid));
    QCOMPARE(ended.count(), 1);
}

void TestTimedProcess::startFailureIsTold_data()
{
    QTest::addColumn<QString>("program");
    // QFile creates the file without execute permission, so the start fails although the content
    // is a valid script.
    const QString text = dir_.filePath(QStringLiteral("not-executable"));
    QFile file(text);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\nexit 0\n");
    file.close();
    QTest::newRow("missing") << dir_.filePath(QStringLiteral("missing/program"));
    QTest::newRow("not executable") << text;
    QTest::newRow("a folder") << dir_.path();
    // QProcess refuses this one inside its start.
    QTest::newRow("no name") << QString();
}

void TestTimedProcess::startFailureIsTold()
{
    QFETCH(QString, program);
    TimedProcess p;
    QSignalSpy started(&p, &TimedProcess::started);
    QSignalSpy ended(&p, &TimedProcess::ended);
    p.setTimeLimit(60000);
    p.start(program, {QStringLiteral("x")});
    // Told from the event loop, never from inside the start.
    QVERIFY(p.isRunning());
    QCOMPARE(ended.count(), 0);
    QTRY_COMPARE(ended.count(), 1);
    QVERIFY(!p.isRunning());
    QVERIFY(p.failedToStart());
    QVERIFY(!p.succeeded());
    QVERIFY(!p.wasKilled());
    QVERIFY(!p.errorText().isEmpty());
    QCOMPARE(started.count(), 0);
    // It may be used again.
    p.start(Sleep(), {QStringLiteral("0")});
    // The spy counts on from the failed run: 1 was the failure, 2 is the end of this one.
    QTRY_COMPARE(ended.count(), 2);
    QVERIFY(p.succeeded());
}

void TestTimedProcess::aSlowStartHoldsNobody()
{
    // The child takes a second between its fork and its program, as a
    // program on a slow disk does; a timer of this thread fires meanwhile.
    TimedProcess p;
    p.process().setChildProcessModifier([] {
        const timespec second{1, 0};
        ::nanosleep(&second, nullptr);
    });
    QStringList events;
    connect(&p, &TimedProcess::started, this, [&] { events << "started"; });
    connect(&p, &TimedProcess::ended, this, [&] { events << "ended"; });
    // Queued before the start, so it fires as soon as the event loop turns, while the child still
    // sleeps ahead of its program. It notes the state it finds then.
    QTimer::singleShot(0, this, [&] { events << (p.isRunning() && !p.hasStarted() ? "tick while starting" : "tick"); });
    p.start(Sleep(), {QStringLiteral("0")});
    events << "start returned";
    QTRY_COMPARE_WITH_TIMEOUT(events.size(), 4, 20000);
    // The start returns before any handler can run, the tick falls into the child's second, and
    // only then are the start and the end told.
    QCOMPARE(events, (QStringList{"start returned", "tick while starting", "started", "ended"}));
    QVERIFY(p.succeeded());
}

void TestTimedProcess::boundedWaitForClosing_data()
{
    QTest::addColumn<int>("limitMs");
    QTest::addColumn<int>("waitMs");
    QTest::addColumn<bool>("endedInTheWait");
    // The limit passes inside the wait: killed and reaped there.
    QTest::newRow("limit inside the wait") << 200 << 60000 << true;
    // No limit: the wait gives up and says so, then the kill reaps it.
    QTest::newRow("wait shorter than the program") << 0 << 200 << false;
}

void TestTimedProcess::boundedWaitForClosing()
{
    QFETCH(int, limitMs);
    QFETCH(int, waitMs);
    QFETCH(bool, endedInTheWait);
    TimedProcess p;
    QSignalSpy ended(&p, &TimedProcess::ended);
    p.setTimeLimit(limitMs);
    p.start(Sleep(), {QStringLiteral("30")});
    const qint64 pid = p.process().processId();
    // With a limit of 200 and a wait of 60000 the limit ends the program first and the result is
    // true. With no limit and a wait of 200 the time runs out first and it is false.
    QCOMPARE(p.waitForEnd(waitMs), endedInTheWait);
    QCOMPARE(p.timedOut(), endedInTheWait);
    if (!endedInTheWait) {
        QVERIFY(p.isRunning());
        p.killAndReap();
    }
    // This test never turns the event loop itself, so the end must have been told from inside
    // waitForEnd() or killAndReap().
    QCOMPARE(ended.count(), 1);
    QVERIFY(p.wasKilled());
    QVERIFY(ProcessGone(pid));
}

void TestTimedProcess::destroyingKillsAndReaps()
{
    qint64 pid = 0;
    {
        TimedProcess p;
        p.start(Sleep(), {QStringLiteral("30")});
        QTRY_VERIFY(p.hasStarted());
        pid = p.process().processId();
        // Shows that the id names a process before the destructor runs; otherwise the check after
        // the block would prove nothing.
        QVERIFY(!ProcessGone(pid));
    }
    QVERIFY(ProcessGone(pid));
}

QTEST_GUILESS_MAIN(TestTimedProcess)
#include "tst_timedprocess.moc"
