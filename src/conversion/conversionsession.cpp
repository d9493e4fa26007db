#include "conversionsession.h"

#include "consolerunner.h"
#include "base/errors.h"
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
    driver_->RunJobList();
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
    if (result.display)
        emit progressChanged(result.display->percentage, result.display->statusText);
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
