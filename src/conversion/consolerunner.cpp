#include "consolerunner.h"

#include "protocol/enginepause.h"

#include "base/errors.h"

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

ConsoleRunner::ConsoleRunner(QObject *parent) : QObject(parent) {}

ConsoleRunner::~ConsoleRunner()
{
    // Whoever listened may be half destroyed by now: end the program quietly.
    blockSignals(true);
    StopAndWait();
}

void ConsoleRunner::Start(const QString &program, const QStringList &arguments)
{
    if (running_)
        throw TaviroError(QStringLiteral("A program is already running"));

    auto *process = new TimedProcess(this);
    QProcess &io = process->process();
    io.setProcessChannelMode(QProcess::SeparateChannels);
    io.setInputChannelMode(QProcess::ManagedInputChannel);
#ifdef Q_OS_UNIX
    // A terminal's Ctrl+C is the program's to answer: in a group of its own
    // the engine, and its FFmpeg, hear of a stop from us only, and finish
    // their file instead of dying with it.
    io.setChildProcessModifier([] { ::setpgid(0, 0); });
#endif
    connect(&io, &QProcess::readyReadStandardOutput, this, &ConsoleRunner::onStandardOutput);
    connect(&io, &QProcess::readyReadStandardError, this, &ConsoleRunner::onStandardError);
    connect(process, &TimedProcess::started, this, &ConsoleRunner::onStarted);
    connect(process, &TimedProcess::ended, this, &ConsoleRunner::onEnded);

    process_ = process;
    program_ = program;
    pendingOutput_.clear();
    errorDecoder_.resetState();
    suspended_ = false;
    killed_ = false;
    startFailed_ = false;
    exitCode_ = 0;
    exitStatus_ = QProcess::NormalExit;
    // Whether the system could start it is known later, from the event
    // loop: the window is not held meanwhile.
    process->start(program, arguments, QIODevice::ReadWrite);
    running_ = true;
    emit ProcessStatusChange(true);
}

void ConsoleRunner::WriteLine(const QString &text)
{
    if (!process_ || process_->process().state() == QProcess::NotRunning)
        throw TaviroError(QStringLiteral("Cannot write to the engine: it is not running"));
    QProcess &io = process_->process();
    const QByteArray line = text.toUtf8() + '\n';
    if (io.write(line) != line.size())
        throw TaviroError(QStringLiteral("Cannot write to the engine: %1").arg(io.errorString()));
}

void ConsoleRunner::Suspend(bool suspended)
{
    if (!running_ || !process_ || process_->process().state() == QProcess::NotRunning) {
        suspended_ = false;
        return;
    }
    if (suspended == suspended_)
        return;
    if (!process_->hasStarted()) {
        suspended_ = suspended; // applied once it has started
        return;
    }
    const long long pid = process_->process().processId();
    if (suspended)
        suspended_ = PauseEngineProcess(pid);
    else {
        ResumeEngineProcess(pid);
        suspended_ = false;
    }
}

void ConsoleRunner::onStarted()
{
    if (process_ && sender() == process_ && suspended_)
        suspended_ = PauseEngineProcess(process_->process().processId());
}

void ConsoleRunner::Stop()
{
    if (!running_ || !process_)
        return;
    if (suspended_)
        Suspend(false);
    QProcess &io = process_->process();
    if (io.state() != QProcess::NotRunning) {
        // A program that no longer reads its input is killed all the same.
        const QByteArray line = terminateCommand_.toUtf8() + '\n';
        io.write(line);
    }
    // A second stop does not put the kill off: the time counts from the first.
    if (!process_->hasTimeLimit())
        process_->setTimeLimit(waitTimeout_);
}

void ConsoleRunner::StopAndWait()
{
    if (!running_ || !process_)
        return;
    Stop();
    // Its end is handled inside the wait; the object itself goes later.
    TimedProcess *process = process_;
    if (!process->waitForEnd(waitTimeout_))
        process->killAndReap();
}

TimedProcess *ConsoleRunner::TakeProcess()
{
    TimedProcess *process = process_;
    if (!running_ || !process)
        return nullptr;
    process->setTimeLimit(0);
    onStandardError();
    pendingOutput_ += process->process().readAllStandardOutput();
    deliverOutputLines();
    const QString rest = QString::fromUtf8(pendingOutput_);
    pendingOutput_.clear();
    process->disconnect(this);
    process->process().disconnect(this);
    process->setParent(nullptr);
    process_ = nullptr;
    exitCode_ = 0;
    exitStatus_ = QProcess::NormalExit;
    emit ReceiveOutput(rest);
    running_ = false;
    emit ProcessStatusChange(false);
    return process;
}

void ConsoleRunner::onStandardOutput()
{
    if (!process_)
        return;
    pendingOutput_ += process_->process().readAllStandardOutput();
    deliverOutputLines();
}

void ConsoleRunner::deliverOutputLines()
{
    qsizetype start = 0;
    for (;;) {
        const qsizetype nl = pendingOutput_.indexOf('\n', start);
        if (nl < 0)
            break;
        const QString line = QString::fromUtf8(pendingOutput_.constData() + start, nl - start);
        start = nl + 1;
        emit ReceiveOutput(line);
        // A handler may have stopped the program; what is left stays pending.
    }
    pendingOutput_.remove(0, start);
}

void ConsoleRunner::onStandardError()
{
    if (!process_)
        return;
    const QByteArray chunk = process_->process().readAllStandardError();
    if (!chunk.isEmpty())
        emit ReceiveError(errorDecoder_.decode(chunk));
}

void ConsoleRunner::onEnded()
{
    TimedProcess *process = process_;
    if (!process || sender() != process)
        return;
    if (process->failedToStart()) {
        process_ = nullptr;
        process->deleteLater();
        startFailed_ = true;
        running_ = false;
        emit StartFailed(QStringLiteral("Cannot start %1: %2").arg(program_, process->errorText()));
        emit ProcessStatusChange(false);
        return;
    }
    // Whatever the pipes still hold arrives before the end is reported.
    onStandardError();
    pendingOutput_ += process->process().readAllStandardOutput();
    deliverOutputLines();
    const QString rest = QString::fromUtf8(pendingOutput_);
    pendingOutput_.clear();
    exitCode_ = process->process().exitCode();
    exitStatus_ = process->process().exitStatus();
    killed_ = process->wasKilled();
    process_ = nullptr;
    process->deleteLater();
    emit ReceiveOutput(rest);
    running_ = false;
    emit ProcessStatusChange(false);
}
