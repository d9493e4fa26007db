#pragma once

#include "protocol/enginestop.h"
#include "base/timedprocess.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QStringDecoder>
#include <QStringList>

// Runs one console program at a time with piped standard streams and hands
// its output to the window thread:
// - standard output line by line (split at the line feed; a carriage return
//   before it stays part of the line; an unfinished last line is delivered,
//   possibly empty, when the program has ended);
// - standard error chunk by chunk, as read;
// - a status change to running when Start is called (before it returns) and
//   to not running after the program has ended and its output has been
//   delivered, or after a start that failed has been told.
// Starting never waits for the system: the program counts as running from
// Start on, and a start that fails is told by StartFailed from the event
// loop. Stop writes the terminate command as a line and kills the program if
// it has not ended the wait timeout later. Destroying the runner stops a
// running program and waits for it, within bounds, so no child outlives the
// program.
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

    // Starts the program with an argument list (never through a shell) and
    // returns at once. When the system cannot start it, StartFailed follows
    // from the event loop. Throws TaviroError when a program runs already.
    void Start(const QString &program, const QStringList &arguments);
    // From Start until the program has ended or its start has failed.
    bool IsRunning() const { return running_; }

    // Writes text and a line feed to the program's standard input; while the
    // program is still starting, it reads the line once started. Throws
    // TaviroError when the write fails.
    void WriteLine(const QString &text);

    // Asks the program to end and kills it if it does not within the wait timeout.
    // Does not wait: the end arrives as usual through the status change.
    void Stop();

    // Suspends (true) or resumes the running program: the engine then
    // suspends or resumes its FFmpeg. A program still starting is suspended
    // once started. A stop resumes it first.
    void Suspend(bool suspended);

    // Hands the running program over to the caller, who then owns it: what it
    // printed so far is delivered, nothing after, and the status change to
    // false follows (before this returns) as if it had ended. The runner is
    // free to start the next program at once. Null when nothing runs.
    TimedProcess *TakeProcess();

    // Stops and waits (at most the wait timeout, then kills and reaps, again
    // within a bound) before it returns; for closing the program.
    void StopAndWait();

    // How the last program ended; valid after the status change to false.
    // A program that could not be started did not end normally.
    int LastExitCode() const { return exitCode_; }
    bool LastEndedNormally() const { return exitStatus_ == QProcess::NormalExit && !startFailed_; }
    bool LastWasKilled() const { return killed_; }

signals:
    void ReceiveOutput(const QString &line);
    void ReceiveError(const QString &chunk);
    void ProcessStatusChange(bool isRunning);
    // The program could not be started: text names it and gives the
    // system's reason. The status change to false follows.
    void StartFailed(const QString &text);

private:
    void onStarted();
    void onStandardOutput();
    void onStandardError();
    void onEnded();
    void deliverOutputLines();

    QString terminateCommand_ = QString::fromLatin1(kQuitWord.data(), qsizetype(kQuitWord.size()));
    int waitTimeout_ = 1000;
    QPointer<TimedProcess> process_;
    QString program_;
    QByteArray pendingOutput_;
    QStringDecoder errorDecoder_{QStringDecoder::Utf8};
    bool running_ = false;
    bool killed_ = false;
    bool startFailed_ = false;
    bool suspended_ = false;
    int exitCode_ = 0;
    QProcess::ExitStatus exitStatus_ = QProcess::NormalExit;
};
