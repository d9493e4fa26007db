#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

// SIGINT, SIGTERM and SIGHUP (a terminal's Ctrl+C, a "kill", a desktop
// session's logout) as a signal of the event loop, so that the program can
// end as it does on its own: the handler only writes the signal's number into
// a socket pair, and the loop reads it. A signal that whoever started the
// program set to be ignored (nohup, a background job) stays ignored. One
// object at a time; its end restores the handlers it replaced.
class TerminationSignals : public QObject
{
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

signals:
    void received(int signalNumber);

private:
    std::unique_ptr<QSocketNotifier> notifier_;
};
