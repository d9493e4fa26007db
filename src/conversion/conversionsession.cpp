#include "conversionsession.h"

#include "consolerunner.h"
#include "base/errors.h"
#include "base/formattext.h"
#include "protocol/progressmarkers.h"
#include "engine/jobcommand.h"
#include "jobs/joblistmodel.h"

ConversionSession::ConversionSession(const ConversionServices &services, QObject *parent)
    : QObject(parent),
      services_(services),
      jobs_(new JobListModel(this)),
      runner_(new ConsoleRunner(this)),
      driver_(new RunDriver(*this, *runner_, ConversionLog(services.ConversionLogFile()), this))
{
    connect(runner_, &ConsoleRunner::ReceiveOutput, this, &ConversionSession::ConsoleIOReceiveOutput);
    connect(runner_, &ConsoleRunner::ReceiveError, this, &ConversionSession::ConsoleIOReceiveError);
    connect(driver_, &RunDriver::jobEnded, this, &ConversionSession::onJobEnded);
    connect(driver_, &RunDriver::runEnded, this, [this] {
        if (paused_) {
            paused_ = false;
            emit pausedChanged(false);
        }
        emit runEnded();
    });
    clock_.start();
}

ConversionSession::~ConversionSession()
{
    // Whoever observes may be half destroyed by now.
    blockSignals(true);
    delete driver_;
    driver_ = nullptr;
    delete runner_;
    runner_ = nullptr;
}

void ConversionSession::RunJobList(const ChosenSettings &settings, const QString &outputFolder)
{
    if (driver_->IsRunActive())
        return;
    settings_ = settings;
    outputFolder_ = outputFolder;
    jobs_->ResetJobStates();
    stopped_ = false;
    paused_ = false;
    sourceLengths_ = QList<std::optional<double>>(jobs_->count());
    runClock_ = TimeLeftEstimator();
    runClock_.start(clock_.elapsed());
    driver_->RunJobList();
}

void ConversionSession::StopConversion()
{
    if (driver_->IsRunActive())
        stopped_ = true;
    // A paused engine must run again to hear the stop.
    if (paused_)
        setPaused(false);
    driver_->StopConversion();
}

void ConversionSession::setPaused(bool paused)
{
    if (paused == paused_ || (paused && !driver_->IsRunActive()))
        return;
    paused_ = paused;
    runner_->Suspend(paused);
    const qint64 now = clock_.elapsed();
    for (TimeLeftEstimator *clock : {&jobClock_, &runClock_}) {
        if (paused)
            clock->pause(now);
        else
            clock->resume(now);
    }
    emit pausedChanged(paused);
}

RunCounts ConversionSession::Counts() const
{
    RunCounts counts;
    for (const JobRow &row : jobs_->rows()) {
        switch (row.state.status) {
        case JobStatus::Converted: ++counts.converted; break;
        case JobStatus::Incomplete: ++counts.incomplete; break;
        case JobStatus::Failed: ++counts.failed; break;
        case JobStatus::Skipped: ++counts.skipped; break;
        case JobStatus::Stopped: ++counts.stopped; break;
        case JobStatus::Waiting:
        case JobStatus::Converting: break;
        }
    }
    return counts;
}

void ConversionSession::setState(int index, JobStatus status, int percent, const QString &reason)
{
    jobs_->SetJobState(index, JobState{status, percent, reason});
}

std::optional<double> ConversionSession::expectedLength(int index) const
{
    if (index < 0 || index >= jobs_->count())
        return std::nullopt;
    const JobRow &row = jobs_->row(index);
    try {
        if (!row.duration.isEmpty())
            return double(TimeTextToSeconds(row.duration + QStringLiteral(".0")));
        if (index < sourceLengths_.size() && sourceLengths_.at(index))
            return std::max(0.0, *sourceLengths_.at(index)
                                     - double(TimeTextToSeconds(row.start + QStringLiteral(".0"))));
    } catch (const TaviroError &) {
        // A time that cannot be read is reported by the progress; no length.
    }
    return std::nullopt;
}

void ConversionSession::onJobEnded(int index, RunDriver::Outcome outcome)
{
    switch (outcome) {
    case RunDriver::Outcome::Skipped: setState(index, JobStatus::Skipped); break;
    case RunDriver::Outcome::Stopped: setState(index, JobStatus::Stopped); break;
    case RunDriver::Outcome::Failed: {
        QString reason;
        if (!runner_->LastEndedNormally() || runner_->LastWasKilled())
            reason = texts_.crashed;
        else if (runner_->LastExitCode() != 0)
            reason = FormatText(texts_.exitStatus, QString::number(runner_->LastExitCode()));
        else
            reason = texts_.noOutput;
        if (!lastErrorLine_.isEmpty())
            reason += QStringLiteral(" — ") + lastErrorLine_;
        setState(index, JobStatus::Failed, 0, reason);
        break;
    }
    case RunDriver::Outcome::Converted: {
        // What the engine reported converting against what it should have:
        // a source that ffmpeg reads only in part ends well all the same.
        // Marker times are whole seconds, so half a second is given.
        const std::optional<double> expected = expectedLength(index);
        const double done = double(progress_.maxEngineTime);
        if (expected && *expected >= 1.0 && done + 0.5 < kCompleteShare * *expected) {
            const QString reason =
                FormatText(texts_.convertedLength, SecondsToTimeText(progress_.maxEngineTime))
                + QStringLiteral(", ")
                + FormatText(texts_.expectedLength, SecondsToTimeText(qint64(*expected)));
            setState(index, JobStatus::Incomplete, 100, reason);
        } else {
            setState(index, JobStatus::Converted, 100);
        }
        break;
    }
    }
    lastErrorLine_.clear();
}

void ConversionSession::updateTimeLeft()
{
    const int current = driver_->CurrentJob();
    if (current < 0)
        return;
    const qint64 now = clock_.elapsed();
    const std::optional<double> length = expectedLength(current);
    const double done = double(progress_.maxEngineTime);
    jobClock_.update(now, done, length.value_or(0.0));

    QList<std::optional<double>> lengths;
    for (int i = 0; i < jobs_->count(); ++i)
        lengths.append(expectedLength(i));
    const std::optional<double> total = ExpectedRunLength(lengths);
    double runDone = done;
    if (total) {
        // Jobs already passed count whole, unknown ones as the mean.
        const double mean = *total / std::max<qsizetype>(1, lengths.size());
        for (int i = 0; i < current && i < lengths.size(); ++i)
            runDone += lengths.at(i).value_or(mean);
    }
    runClock_.update(now, runDone, total.value_or(0.0));

    const auto words = [&](const TimeLeftEstimator &clock, const QString &format) {
        const std::optional<qint64> left = clock.secondsLeft(now);
        return left ? FormatText(format, SpokenDuration(*left, texts_.units)) : texts_.estimating;
    };
    const double fraction = total && *total > 0 ? std::clamp(runDone / *total, 0.0, 1.0) : 0.0;
    emit timeLeftChanged(words(jobClock_, texts_.timeLeft), words(runClock_, texts_.runTimeLeft),
                         fraction);
}

void ConversionSession::Abort()
{
    driver_->Abort();
}

void ConversionSession::answerOverwrite(quint8 code)
{
    driver_->answerOverwrite(code);
}

bool ConversionSession::IsRunning() const
{
    return runner_->IsRunning();
}

JobCommand ConversionSession::AssembleJobCommand(const ChosenSettings &settings,
                                                 const QString &source, const QString &target,
                                                 const QString &start, const QString &duration)
{
    JobCommandInput job;
    job.boxes = settings.boxes;
    job.outputFormatName = settings.outputFormatName;
    job.outputExtension = settings.outputExtension;
    job.hasVideo = settings.hasVideo;
    job.programFolder = services_.ProgramFolder();
    job.sourcePath = source;
    job.targetPath = target;
    job.startText = start;
    job.durationText = duration;
    const ConversionLog &log = driver_->log();
    const EngineCommand command =
        ::AssembleJobCommand(ffmpeg_, job, services_.IsLogEnabled(),
                             [&log](const QString &line) { log.AppendLog(line); });
    return JobCommand{command.program(), command.arguments()};
}

JobCommand ConversionSession::AssembleJobCommand(const QString &source, const QString &target,
                                                 const QString &start, const QString &duration)
{
    return AssembleJobCommand(settings_, source, target, start, duration);
}

void ConversionSession::ConsoleIOReceiveOutput(const QString &cmd)
{
    if (services_.IsLogEnabled()) {
        try {
            driver_->log().AppendLog(cmd);
        } catch (const TaviroError &e) {
            // The engine goes on; this piece of output is not looked at.
            emit errorOccurred(e.text());
            return;
        }
    }
    ShowJobProgress(cmd);
}

void ConversionSession::ConsoleIOReceiveError(const QString &cmd)
{
    // The last line of the engine's own words is a failed job's reason.
    const QStringList lines = cmd.split(u'\n', Qt::SkipEmptyParts);
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        const QString line = it->trimmed();
        if (!line.isEmpty() && !line.contains(QLatin1StringView(kMarkerStem))) {
            lastErrorLine_ = line;
            break;
        }
    }
    ConsoleIOReceiveOutput(cmd);
}

void ConversionSession::ShowJobProgress(const QString &output)
{
    const int current = driver_->CurrentJob();
    if (current < 0 || current >= jobs_->count())
        return;
    const JobRow &row = jobs_->row(current);
    const JobProgress result =
        ::ShowJobProgress(output, &row, current + 1, jobs_->count(), progress_, runStatusFormat_);
    progress_ = result.state;
    if (!result.error.isEmpty()) {
        emit errorOccurred(result.error);
        return;
    }
    if (progress_.sourceDuration > 0 && current < sourceLengths_.size())
        sourceLengths_[current] = double(progress_.sourceDuration);
    if (result.display) {
        setState(current, JobStatus::Converting, result.display->percentage);
        emit progressChanged(result.display->percentage, result.display->statusText);
        updateTimeLeft();
    }
}

int ConversionSession::JobCount() const
{
    return jobs_->count();
}

JobRow ConversionSession::Job(int index) const
{
    return jobs_->row(index);
}

void ConversionSession::JobStarted(int index)
{
    lastErrorLine_.clear();
    jobClock_ = TimeLeftEstimator();
    jobClock_.start(clock_.elapsed());
    if (paused_)
        jobClock_.pause(clock_.elapsed());
    setState(index, JobStatus::Converting);
    emit jobStarted(index);
}

void ConversionSession::AskOverwrite(const QString &target)
{
    emit overwriteQuestionAsked(target);
}

void ConversionSession::ShowReadyStatus()
{
    emit becameReady();
}

void ConversionSession::ProcessStatusChanged(bool running)
{
    // A job that starts during a pause (after the file-exists question)
    // starts paused.
    if (running && paused_)
        runner_->Suspend(true);
    emit engineRunningChanged(running);
}

void ConversionSession::ShowRunError(const QString &text)
{
    emit errorOccurred(text);
}

void ConversionSession::RunCompleted(const QString &failedExtensions, const QString &outputFolder)
{
    emit runCompleted(failedExtensions, outputFolder);
}
