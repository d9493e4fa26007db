#pragma once

#include <QProcess>
#include <QString>

// A D-Bus daemon of the test's own, so that no test reaches the machine's
// buses. Start() gives its address, or an empty one with the reason in
// error(): dbus-daemon missing, not started, or silent.
class PrivateBus
{
public:
    ~PrivateBus();
    QString Start();
    const QString &error() const { return error_; }

private:
    QProcess daemon_;
    QString error_;
};
