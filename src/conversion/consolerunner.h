#pragma once

#include "protocol/enginestop.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QStringDecoder>
#include <QStringList>
#include <QTimer>

// Runs one console program at a time with piped standard streams and hands
// its output to the window thread:
// - standard output line by line (split at the line feed; a carriage return
//   before it stays part of the line; an unfinished last line is delivered,
//   possibly empty, when the program has ended);
// - standard error chunk by chunk, as read;
// - a status change when the program starts (before Start returns) and after
//   it has ended and its output has been delivered.
// Stop writes the terminate command as a line and kills the program if it has
// not ended the wait timeout later. Destroying the runner stops a running
// program and waits for it, within bounds, so no child outlives the program.
class ConsoleRunner : public QObject
{
    Q_OBJECT
public:
    explicit ConsoleRunner(QObject *parent = nullptr);
    ~ConsoleRunner() override;

    // The line that asks the program to end.
    const QString &terminateCommand() const { return terminateCommand_; }
    // How long a stopped program may take to end before it is killed.
    int waitTimeout() const { return waitTimeout_; }
    void setWaitTimeout(int milliseconds) { waitTimeout_ = milliseconds; }

    // How long Start waits for the system to start the program. Starting
    // takes milliseconds; a program that hangs in its start (a file system
    // that does not answer) must not freeze the window.
    static constexpr int kStartLimitMs = 5000;

    // Starts the program with an argument list (never through a shell).
    // Throws TaviroError naming the program with the system's reason when it
    // cannot be started, or when it has not started within kStartLimitMs.
    void Start(const QString &program, const QStringList &arguments);
    bool IsRunning() const { return running_; }

    // Writes text and a line feed to the program's standard input. Throws
    // TaviroError when the write fails.
    void WriteLine(const QString &text);

    // Asks the program to end and kills it if it does not within the wait timeout.
    // Does not wait: the end arrives as usual through the status change.
    void Stop();

    // Suspends (true) or resumes the running program: the engine then
    // suspends or resumes its FFmpeg. A stop resumes it first.
    void Suspend(bool suspended);

    // Hands the running program over to the caller, who then owns it: what it
    // printed so far is delivered, nothing after, and the status change to
    // false follows (before this returns) as if it had ended. The runner is
    // free to start the next program at once. Null when nothing runs.
    QProcess *TakeProcess();

    // Stops and waits (at most the wait timeout, then kills and reaps, again
    // within a bound) before it returns; for closing the program.
    void StopAndWait();

    // How the last program ended; valid after the status change to false.
    int LastExitCode() const { return exitCode_; }
    bool LastEndedNormally() const { return exitStatus_ == QProcess::NormalExit; }
    bool LastWasKilled() const { return killed_; }

signals:
    void ReceiveOutput(const QString &line);
    void ReceiveError(const QString &chunk);
    void ProcessStatusChange(bool isRunning);

private:
    void onStandardOutput();
    void onStandardError();
    void onFinished(int exitCode, QProcess::ExitStatus status);
    void deliverOutputLines();
    void killNow();

    QString terminateCommand_ = QString::fromLatin1(kQuitWord.data(), qsizetype(kQuitWord.size()));
    int waitTimeout_ = 1000;
    QPointer<QProcess> process_;
    QByteArray pendingOutput_;
    QStringDecoder errorDecoder_{QStringDecoder::Utf8};
    QTimer killTimer_;
    bool running_ = false;
    bool killed_ = false;
    bool suspended_ = false;
    int exitCode_ = 0;
    QProcess::ExitStatus exitStatus_ = QProcess::NormalExit;
};
