#include "rundriver.h"

#include "conversion/overwritepolicy.h"
#include "conversion/targetnaming.h"
#include "shell/errors.h"

#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace {

void writePlaceholder(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw TaviroError(QStringLiteral("Cannot create %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = RunDriver::Placeholder();
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw TaviroError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
}

bool holdsOnlyPlaceholder(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return !QFileInfo::exists(path);
    return file.size() == RunDriver::Placeholder().size() && file.readAll() == RunDriver::Placeholder();
}

bool sameFile(const QString &a, const QString &b)
{
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

} // namespace

RunDriver::RunDriver(RunHost &host, ConsoleRunner &runner, ConversionLog log, QObject *parent)
    : QObject(parent), host_(host), runner_(runner), log_(std::move(log))
{
    connect(&runner_, &ConsoleRunner::ProcessStatusChange, this, &RunDriver::onProcessStatusChange);
}

void RunDriver::RunJobList()
{
    if (active_)
        return;
    log_.ClearLog();
    folder_ = WithTrailingSeparator(host_.OutputFolder());
    count_ = host_.JobCount();
    index_ = -1;
    failedExtensions_.clear();
    outcomes_.clear();
    active_ = true;
    advance();
}

void RunDriver::advance()
{
    while (active_) {
        ++index_;
        if (index_ >= count_ || index_ >= host_.JobCount()) {
            endRun(true);
            return;
        }
        if (!continueRun) {
            endRun(false);
            return;
        }
        try {
            if (startJob(index_))
                return; // the engine runs; its end brings us back
        } catch (const TaviroError &e) {
            removePlaceholder();
            active_ = false;
            host_.ShowRunError(e.text());
            emit runEnded();
            return;
        }
    }
}

bool RunDriver::startJob(int index)
{
    currentTarget_.clear();
    jobStopped_ = false;
    host_.ResetProgress();
    host_.SelectJob(index);
    const JobRow job = host_.Job(index);
    currentSource_ = job.path;

    const QString target = folder_ + TargetFileName(job.path, host_.OutputExtension());
    QString resolved = ResolveTargetPath(target, overwriteChoice, [this] { return host_.AskOverwrite(); });
    if (resolved.isEmpty()) {
        outcomes_.append(Outcome::Skipped);
        return false;
    }
    // Converting a file onto itself would destroy the source before it is read.
    if (sameFile(resolved, job.path))
        resolved = MakeAutoName(resolved);

    writePlaceholder(resolved);
    currentTarget_ = resolved;

    const JobCommand command = host_.AssembleJobCommand(job.path, resolved, job.start, job.duration);
    if (command.program.isEmpty()) {
        finishJob(false);
        return false;
    }
    jobRunning_ = true;
    try {
        runner_.Start(command.program, command.arguments);
    } catch (...) {
        jobRunning_ = false;
        throw;
    }
    return true;
}

void RunDriver::onProcessStatusChange(bool running)
{
    host_.ProcessStatusChanged(running);
    if (running || !jobRunning_)
        return;
    jobRunning_ = false;
    if (!active_)
        return;
    finishJob(true);
    advance();
}

void RunDriver::finishJob(bool engineRan)
{
    const bool bare = holdsOnlyPlaceholder(currentTarget_);
    Outcome outcome;
    if (jobStopped_)
        outcome = Outcome::Stopped;
    else if (!engineRan || bare || !runner_.LastEndedNormally() || runner_.LastExitCode() != 0)
        outcome = Outcome::Failed;
    else
        outcome = Outcome::Converted;
    if (bare)
        removePlaceholder();
    if (outcome == Outcome::Failed)
        failedExtensions_ += PathExtension(currentSource_) + u',';
    outcomes_.append(outcome);
    currentTarget_.clear();
}

void RunDriver::removePlaceholder() const
{
    if (!currentTarget_.isEmpty() && holdsOnlyPlaceholder(currentTarget_))
        QFile::remove(currentTarget_);
}

void RunDriver::endRun(bool completed)
{
    active_ = false;
    host_.ShowReadyStatus();
    continueRun = true;
    if (completed) {
        // Shown once the engine's end has been handled, from the event loop.
        const QString failed = failedExtensions_;
        const QString folder = folder_;
        QTimer::singleShot(0, this, [this, failed, folder] { host_.RunCompleted(failed, folder); });
    }
    emit runEnded();
}

void RunDriver::StopConversion()
{
    continueRun = false;
    host_.ShowReadyStatus();
    if (!runner_.IsRunning())
        return;
    jobStopped_ = true;
    try {
        runner_.WriteLine(QStringLiteral("q"));
    } catch (const TaviroError &) {
        // An engine that no longer reads its input is ended by the stop below.
    }
    runner_.Stop();
}

void RunDriver::Abort()
{
    continueRun = false;
    const bool wasActive = active_;
    active_ = false;
    if (runner_.IsRunning()) {
        jobStopped_ = true;
        runner_.StopAndWait();
    }
    if (wasActive) {
        removePlaceholder();
        currentTarget_.clear();
    }
    continueRun = true;
}
