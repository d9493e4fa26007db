#include "conversionsession.h"

#include "consolerunner.h"
#include "base/errors.h"
#include "engine/jobcommand.h"
#include "simultaneousjobs.h"
#include "jobs/joblistmodel.h"

#include <QThread>

ConversionSession::ConversionSession(const ConversionServices &services, QObject *parent)
    : QObject(parent),
      services_(services),
      jobs_(new JobListModel(this)),
      runner_(new ConsoleRunner(this)),
      driver_(new RunDriver(*this, *runner_, ConversionLog(services.ConversionLogFile()), this))
{
    connect(driver_, &RunDriver::jobOutput, this, &ConversionSession::onJobOutput);
    connect(driver_, &RunDriver::jobFinished, this, &ConversionSession::onJobFinished);
    connect(driver_, &RunDriver::runEnded, this, &ConversionSession::runEnded);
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
    assemblingJob_ = -1;
    jobProgress_.clear();
    pendingLog_.clear();
    driver_->RunJobList(
        EffectiveSimultaneousJobs(services_.SimultaneousJobsSetting(), QThread::idealThreadCount()));
}

void ConversionSession::StopConversion()
{
    driver_->StopConversion();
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
    return driver_->IsEngineRunning();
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
    const QString lead = severalAtOnce() && assemblingJob_ >= 0
                             ? QStringLiteral("[job %1] ").arg(assemblingJob_ + 1)
                             : QString();
    const EngineCommand command =
        ::AssembleJobCommand(ffmpeg_, job, services_.IsLogEnabled(),
                             [&log, &lead](const QString &line) { log.AppendLog(lead + line); });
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
    ConsoleIOReceiveOutput(cmd);
}

void ConversionSession::onJobOutput(int index, const QString &text, bool fromError)
{
    if (!severalAtOnce()) {
        if (fromError)
            ConsoleIOReceiveError(text);
        else
            ConsoleIOReceiveOutput(text);
        return;
    }
    if (index < 0)
        return;
    if (services_.IsLogEnabled()) {
        try {
            // A standard-output line comes whole; standard error comes in
            // chunks that may end inside a line.
            appendJobLog(index, fromError ? text : text + u'\n');
        } catch (const TaviroError &e) {
            emit errorOccurred(e.text());
            return;
        }
    }
    showJobProgressOf(index, text);
}

void ConversionSession::appendJobLog(int index, const QString &text)
{
    QString &pending = pendingLog_[index];
    pending += text;
    const qsizetype end = pending.lastIndexOf(u'\n');
    if (end < 0)
        return;
    const QString whole = pending.left(end);
    pending.remove(0, end + 1);
    const QString lead = QStringLiteral("[job %1] ").arg(index + 1);
    for (QString line : whole.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        driver_->log().AppendLog(lead + line);
    }
}

void ConversionSession::flushJobLog(int index)
{
    const QString rest = pendingLog_.take(index);
    if (rest.isEmpty() || !services_.IsLogEnabled())
        return;
    try {
        driver_->log().AppendLog(QStringLiteral("[job %1] ").arg(index + 1) + rest);
    } catch (const TaviroError &e) {
        emit errorOccurred(e.text());
    }
}

void ConversionSession::showJobProgressOf(int index, const QString &output)
{
    if (index >= jobs_->count())
        return;
    const JobRow &row = jobs_->row(index);
    const JobProgress result = ::ShowJobProgress(output, &row, index + 1, jobs_->count(),
                                                 jobProgress_.value(index), runStatusFormat_);
    jobProgress_.insert(index, result.state);
    if (!result.error.isEmpty()) {
        emit errorOccurred(result.error);
        return;
    }
    if (result.display) {
        emit jobProgress(index, result.display->percentage);
        showRunProgress();
    }
}

void ConversionSession::showRunProgress()
{
    // After a stop the status line says ready, whatever the stopping
    // engines still tell.
    if (!driver_->IsRunActive() || !driver_->continueRun())
        return;
    const int count = qMin(driver_->RunJobCount(), int(jobs_->count()));
    QList<RunShare> shares;
    shares.reserve(count);
    for (int i = 0; i < count; ++i) {
        const JobRow &row = jobs_->row(i);
        const ProgressState state = jobProgress_.value(i);
        RunShare share;
        try {
            const qint64 start = TimeTextToSeconds(row.start + QStringLiteral(".0"));
            if (!row.duration.isEmpty())
                share.expectedSeconds = double(TimeTextToSeconds(row.duration + QStringLiteral(".0")));
            else if (state.sourceDuration > 0)
                share.expectedSeconds = double(state.sourceDuration - start);
        } catch (const TaviroError &) {
            // A length we cannot read weighs as an unknown one.
        }
        if (driver_->HasOutcome(i))
            share.done = 1.0;
        else if (share.expectedSeconds > 0)
            share.done = double(state.maxEngineTime) / share.expectedSeconds;
        shares << share;
    }
    const int running = int(driver_->RunningJobs().size());
    const QString status = QString(runManyStatusFormat_)
                               .replace(QStringLiteral("%1"), QString::number(running))
                               .replace(QStringLiteral("%2"), QString::number(driver_->JobsBegun()))
                               .replace(QStringLiteral("%3"), QString::number(count));
    // The run is not done while an engine still runs.
    emit progressChanged(qMin(RunPercentage(shares), 99), status);
}

void ConversionSession::onJobFinished(int index, RunDriver::Outcome outcome)
{
    if (severalAtOnce()) {
        flushJobLog(index);
        emit jobFinished(index, outcome);
        showRunProgress();
        return;
    }
    emit jobFinished(index, outcome);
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
    if (result.display) {
        emit jobProgress(current, result.display->percentage);
        emit progressChanged(result.display->percentage, result.display->statusText);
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
    assemblingJob_ = index;
    jobProgress_.remove(index);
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
