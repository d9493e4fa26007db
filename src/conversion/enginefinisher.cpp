#include "enginefinisher.h"

#include "base/errors.h"

#include <QFileInfo>

#include <algorithm>

namespace {
constexpr int kPollMs = 200;
} // namespace

EngineFinisher::EngineFinisher(TimedProcess *engine, JobOutput output, FinishLimits limits,
                               QElapsedTimer stoppedAt, QObject *parent)
    : QObject(parent), engine_(engine), output_(std::move(output)), limits_(limits), sinceStop_(stoppedAt)
{
    engine_->setParent(this);
    if (!sinceStop_.isValid())
        sinceStop_.start();
    sinceProgress_.start();
    // The total limit is the engine's own time limit; the stall is looked at here.
    engine_->setTimeLimit(int(std::max<qint64>(1, limits_.totalMs - sinceStop_.elapsed())));
    QProcess &io = engine_->process();
    connect(&io, &QProcess::readyReadStandardOutput, this, &EngineFinisher::onOutput);
    connect(&io, &QProcess::readyReadStandardError, this, &EngineFinisher::onOutput);
    connect(engine_, &TimedProcess::ended, this, &EngineFinisher::settle);
    connect(&poll_, &QTimer::timeout, this, &EngineFinisher::check);
    poll_.start(kPollMs);
    // It may have ended while it was handed over.
    if (!engine_->isRunning())
        QTimer::singleShot(0, this, &EngineFinisher::settle);
}

EngineFinisher::~EngineFinisher()
{
    if (done_)
        return;
    blockSignals(true);
    engine_->killAndReap();
    settle();
}

qint64 EngineFinisher::ProcessId() const
{
    return engine_->process().processId();
}

void EngineFinisher::onOutput()
{
    // Nobody reads it any more; it only shows that the engine is alive.
    QProcess &io = engine_->process();
    const bool printed = !io.readAllStandardOutput().isEmpty();
    const bool logged = !io.readAllStandardError().isEmpty();
    if (printed || logged)
        sinceProgress_.start();
}

void EngineFinisher::check()
{
    if (done_ || engine_->wasKilled() || !engine_->isRunning())
        return;
    const qint64 size = QFileInfo(output_.part()).size();
    if (size != lastSize_) {
        lastSize_ = size;
        sinceProgress_.start();
    }
    if (sinceProgress_.hasExpired(limits_.stallMs) || sinceStop_.hasExpired(limits_.totalMs))
        kill();
}

void EngineFinisher::kill()
{
    engine_->kill();
}

void EngineFinisher::WaitForEnd()
{
    // Ends: the engine's time limit holds in the wait, and check() kills a
    // stalled one; a killed engine is reaped within a bound.
    while (!done_ && !engine_->wasKilled() && !engine_->waitForEnd(kPollMs))
        check();
    if (!done_)
        engine_->killAndReap();
    settle();
}

void EngineFinisher::settle()
{
    if (done_)
        return;
    done_ = true;
    poll_.stop();
    // Only an engine that ended by itself with success has finished its file.
    const bool complete = engine_->succeeded();
    QString error;
    try {
        kept_ = output_.SettleStopped(complete);
    } catch (const TaviroError &e) {
        error = e.text();
    }
    emit finished(error);
}
