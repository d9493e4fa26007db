#include "consolerunner.h"

#include "protocol/enginepause.h"

#include "base/errors.h"

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {
// A killed process ends at once; the wait for it is bounded all the same.
constexpr int kReapMs = 5000;
} // namespace

ConsoleRunner::ConsoleRunner(QObject *parent) : QObject(parent)
{
    killTimer_.setSingleShot(true);
    connect(&killTimer_, &QTimer::timeout, this, &ConsoleRunner::killNow);
}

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

    suspended_ = false;
    auto *process = new QProcess(this);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->setInputChannelMode(QProcess::ManagedInputChannel);
    process->setProgram(program);
#ifdef Q_OS_UNIX
    // A terminal's Ctrl+C is the program's to answer: in a group of its own
    // the engine, and its FFmpeg, hear of a stop from us only, and finish
    // their file instead of dying with it.
    process->setChildProcessModifier([] { ::setpgid(0, 0); });
#endif
    process->setArguments(arguments);
    process->start(QIODevice::ReadWrite);
    if (!process->waitForStarted(kStartLimitMs)) {
        if (process->state() == QProcess::NotRunning) {
            const QString reason = process->errorString();
            delete process;
            throw TaviroError(QStringLiteral("Cannot start %1: %2").arg(program, reason));
        }
        // Still starting: it is killed and goes once it has ended; nobody
        // waits for it.
        process->disconnect(this);
        connect(process, &QProcess::finished, process, &QObject::deleteLater);
        process->kill();
        throw TaviroError(QStringLiteral("Cannot start %1: it did not start within %2 seconds")
                              .arg(program)
                              .arg(kStartLimitMs / 1000));
    }

    process_ = process;
    pendingOutput_.clear();
    errorDecoder_.resetState();
    killed_ = false;
    exitCode_ = 0;
    exitStatus_ = QProcess::NormalExit;
    connect(process, &QProcess::readyReadStandardOutput, this, &ConsoleRunner::onStandardOutput);
    connect(process, &QProcess::readyReadStandardError, this, &ConsoleRunner::onStandardError);
    connect(process, &QProcess::finished, this, &ConsoleRunner::onFinished);
    running_ = true;
    emit ProcessStatusChange(true);
}

void ConsoleRunner::WriteLine(const QString &text)
{
    if (!process_ || process_->state() != QProcess::Running)
        throw TaviroError(QStringLiteral("Cannot write to the engine: it is not running"));
    const QByteArray line = text.toUtf8() + '\n';
    if (process_->write(line) != line.size())
        throw TaviroError(QStringLiteral("Cannot write to the engine: %1").arg(process_->errorString()));
}

void ConsoleRunner::Suspend(bool suspended)
{
    if (!running_ || !process_ || process_->state() != QProcess::Running) {
        suspended_ = false;
        return;
    }
    if (suspended == suspended_)
        return;
    const long long pid = process_->processId();
    if (suspended)
        suspended_ = PauseEngineProcess(pid);
    else {
        ResumeEngineProcess(pid);
        suspended_ = false;
    }
}

void ConsoleRunner::Stop()
{
    if (!running_ || !process_)
        return;
    if (suspended_)
        Suspend(false);
    if (process_->state() == QProcess::Running) {
        // A program that no longer reads its input is killed all the same.
        const QByteArray line = terminateCommand_.toUtf8() + '\n';
        process_->write(line);
    }
    if (!killTimer_.isActive())
        killTimer_.start(waitTimeout_);
}

void ConsoleRunner::StopAndWait()
{
    if (!running_ || !process_)
        return;
    Stop();
    if (!process_->waitForFinished(waitTimeout_)) {
        killNow();
        process_->waitForFinished(kReapMs);
    }
}

QProcess *ConsoleRunner::TakeProcess()
{
    QProcess *process = process_;
    if (!running_ || !process)
        return nullptr;
    killTimer_.stop();
    onStandardError();
    pendingOutput_ += process->readAllStandardOutput();
    deliverOutputLines();
    const QString rest = QString::fromUtf8(pendingOutput_);
    pendingOutput_.clear();
    process->disconnect(this);
    process->setParent(nullptr);
    process_ = nullptr;
    exitCode_ = 0;
    exitStatus_ = QProcess::NormalExit;
    emit ReceiveOutput(rest);
    running_ = false;
    emit ProcessStatusChange(false);
    return process;
}

void ConsoleRunner::killNow()
{
    if (process_ && process_->state() != QProcess::NotRunning) {
        killed_ = true;
        process_->kill();
    }
}

void ConsoleRunner::onStandardOutput()
{
    if (!process_)
        return;
    pendingOutput_ += process_->readAllStandardOutput();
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
    const QByteArray chunk = process_->readAllStandardError();
    if (!chunk.isEmpty())
        emit ReceiveError(errorDecoder_.decode(chunk));
}

void ConsoleRunner::onFinished(int exitCode, QProcess::ExitStatus status)
{
    QProcess *process = process_;
    if (!process || sender() != process)
        return;
    killTimer_.stop();
    // Whatever the pipes still hold arrives before the end is reported.
    onStandardError();
    pendingOutput_ += process->readAllStandardOutput();
    deliverOutputLines();
    const QString rest = QString::fromUtf8(pendingOutput_);
    pendingOutput_.clear();
    exitCode_ = exitCode;
    exitStatus_ = status;
    process_ = nullptr;
    process->deleteLater();
    emit ReceiveOutput(rest);
    running_ = false;
    emit ProcessStatusChange(false);
}
