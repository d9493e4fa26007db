/*
 * Runs a session dbus-daemon as a child process for as long as the object lives, taking the bus
 * address from the child's output and ending the child in the destructor.
 */
#include "privatebus.h"

#include <QDeadlineTimer>
#include <QStandardPaths>

PrivateBus::~PrivateBus()
{
    if (daemon_.state() != QProcess::NotRunning) {
        daemon_.terminate();
        if (!daemon_.waitForFinished(10000))
            daemon_.kill();
        daemon_.waitForFinished();
    }
}

QString PrivateBus::Start()
{
    const QString program = QStandardPaths::findExecutable("dbus-daemon");
    if (program.isEmpty()) {
        error_ = QStringLiteral("dbus-daemon is not installed (Debian package dbus-daemon): no bus to test with");
        return {};
    }
    // Without --nofork the daemon could leave this child process behind, out of the destructor's
    // reach.
    daemon_.start(program, {"--session", "--print-address", "--nofork"});
    if (!daemon_.waitForStarted(5000)) {
        error_ = "dbus-daemon could not be started: " + daemon_.errorString();
        return {};
    }
    // Its first line is its address.
    const QDeadlineTimer deadline(10000);
    // Waits in short steps, so that an early exit or ten seconds without a whole line ends the
    // loop.
    while (!daemon_.canReadLine() && daemon_.state() != QProcess::NotRunning && !deadline.hasExpired())
        daemon_.waitForReadyRead(100);
    if (!daemon_.canReadLine()) {
        error_ = "dbus-daemon gave no address: " + QString::fromLocal8Bit(daemon_.readAllStandardError());
        return {};
    }
    return QString::fromLatin1(daemon_.readLine()).trimmed();
}
