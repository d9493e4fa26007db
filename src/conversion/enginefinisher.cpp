#include "enginefinisher.h"

#include "base/errors.h"

#include <QFileInfo>

namespace {
constexpr int kPollMs = 200;
constexpr int kReapMs = 5000; // a killed process is gone at once; bounded all the same
} // namespace

EngineFinisher::EngineFinisher(QProcess *engine, JobOutput output, FinishLimits limits,
                               QElapsedTimer stoppedAt, QObject *parent)
    : QObject(parent), engine_(engine), output_(std::move(output)), limits_(limits), sinceStop_(stoppedAt)
{
    engine_->setParent(this);
    if (!sinceStop_.isValid())
        sinceStop_.start();
    sinceProgress_.start();
    connect(engine_, &QProcess::readyReadStandardOutput, this, &EngineFinisher::onOutput);
    connect(engine_, &QProcess::readyReadStandardError, this, &EngineFinisher::onOutput);
    connect(engine_, &QProcess::finished, this, &EngineFinisher::onFinished);
    connect(&poll_, &QTimer::timeout, this, &EngineFinisher::check);
    poll_.start(kPollMs);
    // It may have ended while it was handed over.
    if (engine_->state() == QProcess::NotRunning)
        QTimer::singleShot(0, this, &EngineFinisher::onFinished);
}

EngineFinisher::~EngineFinisher()
{
    if (done_)
        return;
    blockSignals(true);
    if (engine_->state() != QProcess::NotRunning) {
        kill();
        engine_->waitForFinished(kReapMs);
    }
    settle();
}

qint64 EngineFinisher::ProcessId() const
{
    return engine_->processId();
}

void EngineFinisher::onOutput()
{
    // Nobody reads it any more; it only shows that the engine is alive.
    const bool printed = !engine_->readAllStandardOutput().isEmpty();
    const bool logged = !engine_->readAllStandardError().isEmpty();
    if (printed || logged)
        sinceProgress_.start();
}

void EngineFinisher::check()
{
    if (done_ || killed_ || engine_->state() == QProcess::NotRunning)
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
    killed_ = true;
    engine_->kill();
}

void EngineFinisher::WaitForEnd()
{
    // Ends: check() kills the engine at the total limit at the latest.
    while (!done_ && !killed_ && engine_->state() != QProcess::NotRunning) {
        if (!engine_->waitForFinished(kPollMs))
            check();
    }
    if (!done_ && engine_->state() != QProcess::NotRunning)
        engine_->waitForFinished(kReapMs);
    settle();
}

void EngineFinisher::onFinished()
{
    if (engine_->state() == QProcess::NotRunning)
        settle();
}

void EngineFinisher::settle()
{
    if (done_)
        return;
    done_ = true;
    poll_.stop();
    // Only an engine that ended by itself with success has finished its file.
    const bool complete = !killed_ && engine_->state() == QProcess::NotRunning
                          && engine_->exitStatus() == QProcess::NormalExit && engine_->exitCode() == 0;
    QString error;
    try {
        output_.SettleStopped(complete);
    } catch (const TaviroError &e) {
        error = e.text();
    }
    emit finished(error);
}
