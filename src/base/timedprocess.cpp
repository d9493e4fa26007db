/*
 * Runs one child process and folds the ways it can finish (normal exit, kill, time limit or
 * refused start) into a single ended signal sent by tellEnd. running_ guards that path: start sets
 * it, tellEnd clears it, and kill, timeUp and tellEnd do nothing while it is clear. The time limit
 * is kept twice, as a timer for the event loop and as a deadline for the blocking wait, and the
 * two are set together.
 */
#include "timedprocess.h"

#include <algorithm>

TimedProcess::TimedProcess(QObject *parent) : QObject(parent), process_(this)
{
    limit_.setSingleShot(true);
    connect(&limit_, &QTimer::timeout, this, &TimedProcess::timeUp);
    connect(&process_, &QProcess::started, this, &TimedProcess::onStarted);
    connect(&process_, &QProcess::finished, this, &TimedProcess::onFinished);
    connect(&process_, &QProcess::errorOccurred, this, &TimedProcess::onErrorOccurred);
}

TimedProcess::~TimedProcess()
{
    // Whoever listened may be half destroyed by now.
    blockSignals(true);
    killAndReap();
}

void TimedProcess::start(const QString &program, const QStringList &arguments, QIODevice::OpenMode mode)
{
    if (running_)
        return;
    running_ = true;
    started_ = false;
    failedToStart_ = false;
    killed_ = false;
    timedOut_ = false;
    if (limitMs_ > 0) {
        limit_.start(limitMs_);
        limitDeadline_.setRemainingTime(limitMs_);
    }
    // The system may refuse inside QProcess::start (no program name, no
    // pipes, no fork); that is told from the event loop like any other end,
    // so the caller has returned and set itself up first.
    starting_ = true;
    process_.start(program, arguments, mode);
    starting_ = false;
}

void TimedProcess::setTimeLimit(int milliseconds)
{
    limitMs_ = std::max(0, milliseconds);
    limit_.stop();
    if (running_ && limitMs_ > 0) {
        limit_.start(limitMs_);
        limitDeadline_.setRemainingTime(limitMs_);
    }
}

void TimedProcess::kill()
{
    if (!running_ || process_.state() == QProcess::NotRunning)
        return;
    killed_ = true;
    process_.kill();
}

bool TimedProcess::waitForEnd(int milliseconds)
{
    // A negative wait is clamped to 0, one quick check, because Qt takes -1 as no limit at all.
    const QDeadlineTimer wait(std::max(0, milliseconds));
    while (running_) {
        if (process_.state() == QProcess::NotRunning) {
            // A refused start whose notice is still queued.
            tellEnd();
            break;
        }
        const bool limited = limit_.isActive();
        qint64 slice = wait.remainingTime();
        // The timer cannot fire while this loop blocks, so the wait is cut to the nearer deadline:
        // with 5000 ms to wait and 1200 ms left on the limit it lasts at most 1200 ms, and the
        // check below then kills.
        if (limited)
            slice = std::min(slice, limitDeadline_.remainingTime());
        // Emits finished, and so ended, inside when it ends.
        process_.waitForFinished(int(slice));
        if (!running_)
            break;
        if (limited && limitDeadline_.hasExpired()) {
            timedOut_ = true;
            killAndReap();
            break;
        }
        if (wait.hasExpired())
            break;
    }
    return !running_;
}

void TimedProcess::killAndReap(int reapMs)
{
    if (!running_)
        return;
    if (process_.state() == QProcess::NotRunning) {
        tellEnd();
        return;
    }
    kill();
    process_.waitForFinished(std::max(0, reapMs));
}

bool TimedProcess::succeeded() const
{
    return !running_ && started_ && !failedToStart_ && !killed_ && process_.exitStatus() == QProcess::NormalExit
           && process_.exitCode() == 0;
}

void TimedProcess::onStarted()
{
    started_ = true;
    if (starting_)
        QMetaObject::invokeMethod(this, &TimedProcess::started, Qt::QueuedConnection);
    else
        emit started();
}

void TimedProcess::onErrorOccurred(QProcess::ProcessError error)
{
    // Qt sends no finished signal after FailedToStart, so that end is told from here; a crash
    // still reaches tellEnd through onFinished.
    if (error != QProcess::FailedToStart || !running_)
        return;
    failedToStart_ = true;
    if (starting_)
        QMetaObject::invokeMethod(this, &TimedProcess::tellEnd, Qt::QueuedConnection);
    else
        tellEnd();
}

void TimedProcess::onFinished()
{
    tellEnd();
}

void TimedProcess::tellEnd()
{
    // A queued call can arrive after waitForEnd or killAndReap has told the end; this keeps ended
    // from being emitted twice.
    if (!running_)
        return;
    // Cleared before the signal, so a slot of ended already finds isRunning() false.
    running_ = false;
    limit_.stop();
    emit ended();
}

void TimedProcess::timeUp()
{
    if (!running_)
        return;
    timedOut_ = true;
    kill();
}
