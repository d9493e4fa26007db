#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

// One program run from an argument list (never through a shell) without
// waiting for it: start returns at once, and the program's start and end are
// told by signals from the event loop. A time limit kills it; a killed
// program is reaped, and so is one still running when this object goes, so no
// child is left behind. The only waits are the bounded ones below, for
// closing the program.
class TimedProcess : public QObject
{
    Q_OBJECT
public:
    // How long the reaping of a killed program may take; it is gone at once,
    // unless the system itself holds it.
    static constexpr int kReapMs = 5000;

    explicit TimedProcess(QObject *parent = nullptr);
    // Kills a program that still runs and reaps it, within kReapMs.
    ~TimedProcess() override;

    // The process, for what is set before the start (channels, a step in the
    // child before the program) and for its input and output.
    QProcess &process() { return process_; }
    const QProcess &process() const { return process_; }

    // Starts the program; ignored while one runs. Neither started nor ended
    // is emitted before this returns, also when the system refuses at once.
    void start(const QString &program, const QStringList &arguments,
               QIODevice::OpenMode mode = QIODevice::ReadWrite);

    // The program is killed once this long has passed from now, or from its
    // start when it has not been started yet; 0 or less: no limit. A new
    // limit replaces the last.
    void setTimeLimit(int milliseconds);
    // A limit counts down for the running program.
    bool hasTimeLimit() const { return limit_.isActive(); }

    // Kills the program now; its end is told as any end.
    void kill();
    // Blocks for at most milliseconds until the program has ended, for
    // closing only; the time limit holds meanwhile. True when it has ended.
    bool waitForEnd(int milliseconds);
    // Kills the program, if it runs, and waits for the system to reap it,
    // within reapMs. Blocks; for closing only.
    void killAndReap(int reapMs = kReapMs);

    // From start until ended: starting or running.
    bool isRunning() const { return running_; }
    // Since started, until ended.
    bool hasStarted() const { return started_; }

    // How it ended; valid once ended has been emitted.
    bool failedToStart() const { return failedToStart_; }
    bool wasKilled() const { return killed_; }
    bool timedOut() const { return timedOut_; }
    // Ended by itself with status 0.
    bool succeeded() const;
    // The system's reason why it could not be started.
    QString errorText() const { return process_.errorString(); }

signals:
    void started();
    // Once per start, after the program has ended (by itself or killed) or
    // could not be started.
    void ended();

private:
    void onErrorOccurred(QProcess::ProcessError error);
    void onFinished();
    void tellEnd();
    void onStarted();
    void timeUp();

    QProcess process_;
    QTimer limit_;
    int limitMs_ = 0;
    QDeadlineTimer limitDeadline_;
    bool running_ = false;
    bool started_ = false;
    bool starting_ = false;
    bool failedToStart_ = false;
    bool killed_ = false;
    bool timedOut_ = false;
};
