#include "rundriver.h"

#include "overwritepolicy.h"
#include "targetnaming.h"
#include "base/errors.h"
#include "protocol/samefile.h"

#include <QFileInfo>

RunDriver::RunDriver(RunHost &host, ConsoleRunner &runner, ConversionLog log, QObject *parent)
    : QObject(parent), host_(host), runner_(runner), log_(std::move(log))
{
    connect(&runner_, &ConsoleRunner::ProcessStatusChange, this, &RunDriver::onProcessStatusChange);
    handOverTimer_.setSingleShot(true);
    connect(&handOverTimer_, &QTimer::timeout, this, &RunDriver::handOver);
}

RunDriver::~RunDriver()
{
    Abort();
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
        // A stop counts before the end of the list: a run stopped during its
        // last job has not converted all files.
        if (!continueRun_) {
            endRun(false);
            return;
        }
        if (index_ >= count_ || index_ >= host_.JobCount()) {
            endRun(true);
            return;
        }
        try {
            if (startJob())
                return; // the engine's end or the user's answer brings us back
        } catch (const TaviroError &e) {
            failRun(e.text());
            return;
        }
    }
}

bool RunDriver::startJob()
{
    jobStopped_ = false;
    host_.ResetProgress();
    host_.JobStarted(index_);
    job_ = host_.Job(index_);

    const QString target = folder_ + TargetFileName(job_.path, host_.OutputExtension());
    if (NeedsOverwriteAnswer(target, overwriteChoice_)) {
        pendingTarget_ = target;
        awaitingAnswer_ = true;
        host_.AskOverwrite(target);
        return true;
    }
    // The target is free, or the answer is remembered.
    return continueJob(ResolveTargetPath(target, overwriteChoice_, {}));
}

void RunDriver::answerOverwrite(quint8 code)
{
    if (!awaitingAnswer_)
        return;
    awaitingAnswer_ = false;
    if (!active_)
        return;
    overwriteChoice_ = code;
    try {
        if (continueJob(ApplyOverwriteChoice(pendingTarget_, overwriteChoice_)))
            return;
    } catch (const TaviroError &e) {
        failRun(e.text());
        return;
    }
    advance();
}

bool RunDriver::continueJob(const QString &target)
{
    if (target.isEmpty()) {
        record(Outcome::Skipped);
        return false;
    }
    // Converting a file onto itself (also through a link) would replace the
    // source with its own conversion.
    const QString resolved =
        IsSameFile(QFileInfo(target).filesystemFilePath(), QFileInfo(job_.path).filesystemFilePath())
            ? MakeAutoName(target)
            : target;

    output_ = JobOutput::Reserve(resolved);

    const JobCommand command =
        host_.AssembleJobCommand(job_.path, output_->part(), job_.start, job_.duration);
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
    handOverTimer_.stop();
    if (!active_)
        return;
    try {
        finishJob(true);
    } catch (const TaviroError &e) {
        failRun(e.text());
        return;
    }
    advance();
}

void RunDriver::finishJob(bool engineRan)
{
    if (!output_) {
        // Handed to a finisher, which settles its files.
        record(Outcome::Stopped);
        return;
    }
    JobOutput output = std::move(*output_);
    output_.reset();
    const bool succeeded = engineRan && runner_.LastEndedNormally() && runner_.LastExitCode() == 0
                           && !runner_.LastWasKilled();
    if (jobStopped_) {
        record(Outcome::Stopped);
        output.SettleStopped(succeeded);
        return;
    }
    if (succeeded && output.HasOutput()) {
        try {
            output.Commit();
        } catch (const TaviroError &) {
            record(Outcome::Failed);
            throw;
        }
        record(Outcome::Converted);
        return;
    }
    output.Discard();
    failedExtensions_ += PathExtension(job_.path) + u',';
    record(Outcome::Failed);
}

void RunDriver::record(Outcome outcome)
{
    outcomes_.append(outcome);
    emit jobEnded(index_, outcome);
}

void RunDriver::failRun(const QString &text)
{
    discardOutput();
    active_ = false;
    awaitingAnswer_ = false;
    host_.ShowRunError(text);
    emit runEnded();
}

void RunDriver::discardOutput()
{
    if (output_)
        output_->Discard();
    output_.reset();
}

void RunDriver::endRun(bool completed)
{
    active_ = false;
    awaitingAnswer_ = false;
    host_.ShowReadyStatus();
    continueRun_ = true;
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
    continueRun_ = false;
    host_.ShowReadyStatus();
    // A second stop while the engine finishes changes nothing: it has been
    // told, and its time counts from the first.
    if (!runner_.IsRunning() || jobStopped_)
        return;
    jobStopped_ = true;
    stoppedAt_.start();
    // "q" asks the engine to finish the file it writes; "quit" is the
    // runner's own terminate command. An engine that no longer reads its
    // input is dealt with by the finisher.
    for (const QString &line : {QStringLiteral("q"), runner_.terminateCommand()}) {
        try {
            runner_.WriteLine(line);
        } catch (const TaviroError &) {
        }
    }
    handOverTimer_.start(runner_.waitTimeout());
}

void RunDriver::handOver()
{
    if (!jobRunning_ || !jobStopped_ || !runner_.IsRunning() || !output_)
        return;
    JobOutput output = std::move(*output_);
    output_.reset();
    // The status change inside ends the job (and the run) as stopped.
    QProcess *engine = runner_.TakeProcess();
    if (!engine) {
        output.Discard();
        return;
    }
    auto *finisher = new EngineFinisher(engine, std::move(output), finishLimits_, stoppedAt_, this);
    finishers_.append(finisher);
    connect(finisher, &EngineFinisher::finished, this, [this, finisher](const QString &error) {
        finishers_.removeOne(finisher);
        finisher->deleteLater();
        if (!error.isEmpty() && !aborting_)
            host_.ShowRunError(error);
    });
}

void RunDriver::Abort()
{
    aborting_ = true;
    continueRun_ = false;
    active_ = false;
    awaitingAnswer_ = false;
    handOverTimer_.stop();
    if (runner_.IsRunning()) {
        if (!jobStopped_) {
            jobStopped_ = true;
            stoppedAt_.start();
            try {
                runner_.WriteLine(runner_.terminateCommand());
            } catch (const TaviroError &) {
            }
        }
        handOver();
    }
    discardOutput();
    // Each wait ends by its finisher's own limits; a copy, since the list
    // shrinks as they end.
    const QList<EngineFinisher *> finishers = finishers_;
    for (EngineFinisher *finisher : finishers)
        finisher->WaitForEnd();
    continueRun_ = true;
    aborting_ = false;
}
