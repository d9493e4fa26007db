#include "conversionsession.h"

#include "resumerecord.h"

#include "consolerunner.h"
#include "joboutput.h"
#include "base/errors.h"
#include "base/formattext.h"
#include "protocol/progressmarkers.h"
#include "engine/jobcommand.h"
#include "simultaneousjobs.h"
#include "jobs/joblistmodel.h"
#include "jobs/mediaprobe.h"
#include "protocol/engineexit.h"
#include "protocol/fileinuse.h"
#include "protocol/partfile.h"
#include "protocol/engineswitches.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <numeric>
#include <utility>

const QList<std::pair<const char *, QString SessionTexts::*>> &SessionTexts::LanguageKeys()
{
    static const QList<std::pair<const char *, QString SessionTexts::*>> keys = {
        {"msgJobExitStatus", &SessionTexts::exitStatus},
        {"msgJobCrashed", &SessionTexts::crashed},
        {"msgJobNoOutput", &SessionTexts::noOutput},
        {"msgJobEngineRefused", &SessionTexts::engineRefused},
        {"msgJobNothingConverted", &SessionTexts::nothingConverted},
        {"msgJobCutShort", &SessionTexts::cutShort},
        {"msgJobFfmpegCrashed", &SessionTexts::ffmpegCrashed},
        {"msgJobFfmpegNotStarted", &SessionTexts::ffmpegNotStarted},
        {"msgJobFfmpegNotFound", &SessionTexts::ffmpegNotFound},
        {"msgJobExistingLength", &SessionTexts::existingLength},
        {"msgJobExistingUnreadable", &SessionTexts::existingUnreadable},
        {"msgJobConvertedLength", &SessionTexts::convertedLength},
        {"msgJobExpectedLength", &SessionTexts::expectedLength},
        {"msgJobStoppedPart", &SessionTexts::stoppedPart},
        {"msgJobStoppedDone", &SessionTexts::stoppedDone},
        {"msgJobStoppedKept", &SessionTexts::stoppedKept},
        {"msgJobStoppedRemoved", &SessionTexts::stoppedRemoved},
        {"msgJobStartedOver", &SessionTexts::startedOver},
        {"msgTimeLeft", &SessionTexts::timeLeft},
        {"msgRunTimeLeft", &SessionTexts::runTimeLeft},
        {"msgEstimating", &SessionTexts::estimating},
    };
    return keys;
}

ConversionSession::ConversionSession(const ConversionServices &services, QObject *parent)
    : QObject(parent),
      services_(services),
      jobs_(new JobListModel(this)),
      runner_(new ConsoleRunner(this)),
      driver_(new RunDriver(*runner_, ConversionLog(services.ConversionLogFile()), this))
{
    connect(driver_, &RunDriver::jobStarted, this, &ConversionSession::onJobStarted);
    connect(driver_, &RunDriver::overwriteQuestionAsked, this, &ConversionSession::overwriteQuestionAsked);
    connect(driver_, &RunDriver::engineRunningChanged, this, &ConversionSession::engineRunningChanged);
    connect(driver_, &RunDriver::becameReady, this, &ConversionSession::becameReady);
    connect(driver_, &RunDriver::runFailed, this, &ConversionSession::errorOccurred);
    connect(driver_, &RunDriver::runCompleted, this, &ConversionSession::onRunCompleted);
    connect(driver_, &RunDriver::enginesFinished, this, &ConversionSession::enginesFinished);
    connect(driver_, &RunDriver::jobOutput, this, &ConversionSession::onJobOutput);
    connect(driver_, &RunDriver::jobFinished, this, &ConversionSession::onJobFinished);
    // A stopped engine that finished its file after the run let it go: the
    // row now says what became of the file.
    connect(driver_, &RunDriver::stoppedOutputSettled, this, [this](int index, bool) {
        if (index < jobs_->count() && jobs_->row(index).state.status == JobStatus::Stopped)
            settleJobState(index, RunDriver::Outcome::Stopped);
    });
    connect(driver_, &RunDriver::jobTargetChosen, this, [this](int index, const QString &target) {
        if (index < 0 || index >= jobs_->count())
            return;
        JobState state = jobs_->row(index).state;
        state.output = target;
        jobs_->SetJobState(index, state);
    });
    connect(this, &ConversionSession::jobProgress, this, [this](int index, int percentage) {
        const qint64 duration = jobProgress_.value(index).sourceDuration;
        if (duration > 0 && index < sourceLengths_.size())
            sourceLengths_[index] = double(duration);
        showRowProgress(index, percentage);
        updateTimeLeft();
    });
    connect(driver_, &RunDriver::runEnded, this, [this] {
        if (paused_) {
            paused_ = false;
            emit pausedChanged(false);
        }
        runEndDue_ = true;
        endWhenSettled();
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
    startRun(settings, outputFolder, {});
}

void ConversionSession::RunJobRows(const ChosenSettings &settings, const QString &outputFolder,
                                   QList<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.removeIf([this](int row) { return row < 0 || row >= jobs_->count(); });
    if (!rows.isEmpty())
        startRun(settings, outputFolder, rows);
}

void ConversionSession::startRun(const ChosenSettings &settings, const QString &outputFolder,
                                 const QList<int> &rows)
{
    if (driver_->IsRunActive())
        return;
    jobProgress_.clear();
    pendingLog_.clear();
    lastErrorLines_.clear();
    engineReasons_.clear();
    resumeFrom_.clear();
    restartReasons_.clear();
    // Looks at an earlier run's skipped targets no longer count.
    skipChecks_.clear();
    runEndDue_ = false;
    completionDue_.reset();
    if (rows.isEmpty()) {
        jobs_->ResetJobStates();
        runRows_ = QList<int>(jobs_->count());
        std::iota(runRows_.begin(), runRows_.end(), 0);
    } else {
        for (int row : rows)
            jobs_->SetJobState(row, JobState());
        runRows_ = rows;
    }
    stopped_ = false;
    paused_ = false;
    runStatus_.clear();
    sourceLengths_ = QList<std::optional<double>>(jobs_->count());
    jobClocks_.clear();
    runClock_ = TimeLeftEstimator();
    runClock_.start(clock_.elapsed());
    RunPlan plan;
    plan.jobs = jobs_->rows();
    plan.chosen = rows;
    plan.folder = outputFolder;
    plan.extension = settings.outputExtension;
    plan.naming = naming_;
    const int cores = QThread::idealThreadCount();
    plan.simultaneousJobs = EffectiveSimultaneousJobs(services_.SimultaneousJobsSetting(), cores);
    shape_ = plan.simultaneousJobs > 1 ? RunShape::Several : RunShape::OneAtATime;
    if (shape_ == RunShape::Several)
        plan.expectedSeconds = listedLengths();
    const int threads =
        JobThreads(plan.simultaneousJobs, rows.isEmpty() ? int(jobs_->count()) : int(rows.size()), cores);
    plan.command = [this, settings, threads, programFolder = services_.ProgramFolder()](
                       int index, const JobRow &job, const QString &partFile) {
        EngineCommand command = commandOf(settings, programFolder, threads, index, job, partFile);
        if (!command.argv.isEmpty())
            recordJobStart(settings, programFolder, index, job, partFile);
        return command;
    };
    const QList<int> resumeRows = std::exchange(resumeRows_, {});
    if (resumeAll_ || !resumeRows.isEmpty()) {
        plan.resumes = [this, settings, resumeRows, programFolder = services_.ProgramFolder()](
                           int index, const QString &target) {
            if (!resumeAll_ && !resumeRows.contains(index))
                return false;
            const JobRow &job = jobs_->row(index);
            const QString kept =
                ResumableOutput(target, ResumeRecord::Of(job.path, resumeSettings(settings, programFolder, job)));
            if (kept.isEmpty())
                return false;
            resumeFrom_.insert(index, kept);
            return true;
        };
    }
    runSettings_ = settings;
    driver_->RunJobList(std::move(plan));
}

QList<double> ConversionSession::listedLengths() const
{
    const MediaProbe *listed = jobs_->mediaProbe();
    QList<double> lengths;
    lengths.reserve(jobs_->count());
    for (const JobRow &row : jobs_->rows()) {
        // A time that cannot be read gives no length.
        double seconds = 0;
        if (row.times.error.isEmpty() && row.times.duration) {
            seconds = double(*row.times.duration);
        } else if (row.times.error.isEmpty() && listed) {
            const MediaInfo info = listed->info(row.path);
            if (info.state == MediaInfo::State::Ok && info.durationMs >= 0)
                seconds = std::max(0.0, double(info.durationMs) / 1000.0 - double(row.times.start));
        }
        lengths << seconds;
    }
    return lengths;
}

EngineCommand ConversionSession::commandOf(const ChosenSettings &settings,
                                           const QString &programFolder, int threads, int index,
                                           const JobRow &job, const QString &partFile)
{
    JobCommandInput input =
        MakeJobCommandInput(settings, programFolder, job.path, partFile, job.start, job.duration);
    input.threads = threads;
    const ConversionLog &runLog = driver_->log();
    const QString lead = logLead(index);
    EngineCommand command = ::AssembleJobCommand(ffmpeg_, input, services_.IsLogEnabled(),
                                [&runLog, &lead](const QString &line) { runLog.AppendLog(lead + line); });
    // The engine goes on from the kept output, which it only reads; the
    // joined file takes its place as any output does.
    if (const QString kept = resumeFrom_.value(index); !kept.isEmpty() && !command.argv.isEmpty()) {
        command.argv << QString::fromLatin1(kResumeFromSwitch.data(), qsizetype(kResumeFromSwitch.size())) << kept;
        command.text += QStringLiteral(" -resumefrom \"%1\"").arg(kept);
    }
    return command;
}

void ConversionSession::recordJobStart(const ChosenSettings &settings, const QString &programFolder, int index,
                                       const JobRow &job, const QString &partFile)
{
    // A resumed job's record still names what it goes on from, which a crash
    // during the resume keeps.
    if (resumeFrom_.contains(index))
        return;
    const QString target = jobs_->row(index).state.output;
    // Started over: what an interrupted run of it left goes.
    if (const QString left = ReadResumeRecord(target).part; !left.isEmpty())
        RemoveIfLeftover(QFile::encodeName(QFileInfo(target).dir().filePath(left)).toStdString());
    // A new job's record names its part, so that an interrupted run leaves
    // something to go on from. A part that a crash would leave unreadable
    // (an MP4's) gets no record: the clean-up takes it as any leftover.
    if (CrashPartIsReadable(settings.outputExtension.toLower().toStdString())) {
        ResumeRecord record = ResumeRecord::Of(job.path, resumeSettings(settings, programFolder, job));
        record.part = QFileInfo(partFile).fileName();
        WriteResumeRecord(target, record);
    } else {
        RemoveResumeRecord(target);
    }
}

void ConversionSession::dropStartRecord(int index)
{
    // A new job's part went with it, so its record names nothing. A resume
    // that did not get through leaves what it went on from as it was, still
    // to be gone on from.
    if (!resumeFrom_.contains(index) && !jobs_->row(index).state.output.isEmpty())
        RemoveResumeRecord(jobs_->row(index).state.output);
}

QString ConversionSession::resumeSettings(const ChosenSettings &settings, const QString &programFolder,
                                          const JobRow &job)
{
    // The command as it would be built now, its two paths left out.
    const QString output = QStringLiteral("resume.") + settings.outputExtension;
    const JobCommandInput input = MakeJobCommandInput(settings, programFolder, job.path, output, job.start, job.duration);
    const EngineCommand command = ::AssembleJobCommand(ffmpeg_, input, false, {});
    return ResumeSettings(command.arguments(), job.path, output);
}

bool ConversionSession::CanResumeJob(int index, const ChosenSettings &settings)
{
    if (index < 0 || index >= jobs_->count())
        return false;
    const JobRow &job = jobs_->row(index);
    if (job.state.status != JobStatus::Stopped && job.state.status != JobStatus::Interrupted)
        return false;
    return !ResumableOutput(job.state.output,
                            ResumeRecord::Of(job.path, resumeSettings(settings, services_.ProgramFolder(), job)))
                .isEmpty();
}

void ConversionSession::StopNow()
{
    driver_->setFinishLimits(FinishLimits{0, 0});
    for (EngineFinisher *finisher : driver_->Finishers())
        finisher->EndNow();
    if (!driver_->IsRunActive())
        return;
    // An aborted run tells neither its running jobs' outcomes nor its end:
    // they were stopped, and it has ended.
    const QList<int> running = driver_->RunningJobs();
    Abort();
    for (int index : running) {
        if (!driver_->HasOutcome(index))
            emit jobFinished(index, RunDriver::Outcome::Stopped);
    }
    emit runEnded();
}

void ConversionSession::setOverwriteChoice(quint8 code)
{
    driver_->setOverwriteChoice(code);
}

int ConversionSession::FinishingEngines() const
{
    return driver_->FinishingEngines();
}

int ConversionSession::ShownJob() const
{
    return shape_ == RunShape::OneAtATime ? driver_->CurrentJob() : -1;
}

void ConversionSession::StopConversion()
{
    if (driver_->IsRunActive())
        stopped_ = true;
    // The stopped engines are resumed to hear the stop; nothing else starts.
    if (paused_) {
        paused_ = false;
        for (TimeLeftEstimator &clock : jobClocks_)
            clock.resume(clock_.elapsed());
        runClock_.resume(clock_.elapsed());
        for (int index : driver_->RunningJobs())
            showRowProgress(index, jobs_->row(index).state.percent);
        emit pausedChanged(false);
    }
    driver_->StopConversion();
}

void ConversionSession::setPaused(bool paused)
{
    if (paused == paused_ || (paused && !driver_->IsRunActive()))
        return;
    paused_ = paused;
    const qint64 now = clock_.elapsed();
    QList<TimeLeftEstimator *> clocks{&runClock_};
    for (TimeLeftEstimator &clock : jobClocks_)
        clocks << &clock;
    for (TimeLeftEstimator *clock : std::as_const(clocks)) {
        if (paused)
            clock->pause(now);
        else
            clock->resume(now);
    }
    for (int index : driver_->RunningJobs())
        showRowProgress(index, jobs_->row(index).state.percent);
    emit pausedChanged(paused);
    driver_->setPaused(paused);
}

RunCounts ConversionSession::Counts() const
{
    RunCounts counts;
    // Only the run's rows: a retried job's run is that job alone.
    for (int index : runRows_) {
        if (index >= jobs_->count())
            continue;
        switch (jobs_->row(index).state.status) {
        case JobStatus::Converted: ++counts.converted; break;
        case JobStatus::Incomplete: ++counts.incomplete; break;
        case JobStatus::Failed: ++counts.failed; break;
        case JobStatus::Skipped: ++counts.skipped; break;
        case JobStatus::Stopped: ++counts.stopped; break;
        case JobStatus::Waiting:
        case JobStatus::Converting:
        case JobStatus::Missing:
        case JobStatus::Interrupted: break;
        }
    }
    return counts;
}

void ConversionSession::setState(int index, JobStatus status, int percent, const QString &reason)
{
    if (index < 0 || index >= jobs_->count())
        return;
    JobState state{status, percent, reason, jobs_->row(index).state.output};
    state.paused = status == JobStatus::Converting && paused_;
    jobs_->SetJobState(index, state);
}

void ConversionSession::showRowProgress(int index, int percentage)
{
    if (index < 0 || index >= jobs_->count()
        || jobs_->row(index).state.status != JobStatus::Converting)
        return;
    JobState state = jobs_->row(index).state;
    state.percent = percentage;
    state.paused = paused_;
    // The job's own clock: with several jobs at once each has its pace.
    const qint64 now = clock_.elapsed();
    TimeLeftEstimator &clock = jobClocks_[index];
    clock.update(now, double(jobProgress_.value(index).maxEngineTime),
                 expectedLength(index).value_or(0.0));
    const std::optional<qint64> left = clock.secondsLeft(now);
    state.timeLeft = left ? FormatText(texts_.timeLeft, SpokenDuration(*left, texts_.units)) : QString();
    jobs_->SetJobState(index, state);
}

QString ConversionSession::stoppedReason(int index, std::optional<bool> kept) const
{
    const QString done = SecondsToTimeText(jobProgress_.value(index).maxEngineTime);
    const std::optional<double> expected = expectedLength(index);
    QString text = expected ? QString(texts_.stoppedPart)
                                  .replace(QStringLiteral("%1"), done)
                                  .replace(QStringLiteral("%2"), SecondsToTimeText(qint64(*expected)))
                            : QString(texts_.stoppedDone).replace(QStringLiteral("%1"), done);
    // While a finisher still sees to the file, nothing is said of it.
    if (kept)
        return FormatText(*kept ? texts_.stoppedKept : texts_.stoppedRemoved, text);
    return text;
}

std::optional<double> ConversionSession::expectedLength(int index) const
{
    if (index < 0 || index >= jobs_->count())
        return std::nullopt;
    // A time that cannot be read is reported by the progress; no length.
    const JobTimes &times = jobs_->row(index).times;
    if (times.duration)
        return double(*times.duration);
    if (!times.error.isEmpty())
        return std::nullopt;
    if (index < sourceLengths_.size() && sourceLengths_.at(index))
        return std::max(0.0, *sourceLengths_.at(index) - double(times.start));
    return std::nullopt;
}

void ConversionSession::settleJobState(int index, RunDriver::Outcome outcome)
{
    const ProgressState progress = jobProgress_.value(index);
    switch (outcome) {
    case RunDriver::Outcome::Skipped:
        setState(index, driver_->WasMissing(index) ? JobStatus::Missing : JobStatus::Skipped);
        break;
    case RunDriver::Outcome::Stopped: {
        const std::optional<bool> kept = driver_->StoppedOutputKept(index);
        setState(index, JobStatus::Stopped, 0, stoppedReason(index, kept));
        // A kept output can be gone on from: its record says from what.
        if (kept && *kept) {
            const JobRow &job = jobs_->row(index);
            WriteResumeRecord(job.state.output,
                              ResumeRecord::Of(job.path, resumeSettings(runSettings_, services_.ProgramFolder(), job)));
        } else if (kept) {
            dropStartRecord(index);
        }
        if (kept && !*kept) {
            // No file of the job's is there to name or open.
            JobState state = jobs_->row(index).state;
            state.output.clear();
            jobs_->SetJobState(index, state);
        }
        break;
    }
    case RunDriver::Outcome::Failed:
        setState(index, JobStatus::Failed, 0, failureReason(index));
        dropStartRecord(index);
        break;
    case RunDriver::Outcome::Converted: {
        // What the engine reported converting against what it should have:
        // a source that ffmpeg reads only in part ends well all the same.
        // Marker times are whole seconds, so half a second is given.
        const std::optional<double> expected = expectedLength(index);
        const double done = double(progress.maxEngineTime);
        if (expected && *expected >= 1.0 && done + 0.5 < kCompleteShare * *expected) {
            const QString reason =
                FormatText(texts_.convertedLength, SecondsToTimeText(progress.maxEngineTime))
                + QStringLiteral(", ")
                + FormatText(texts_.expectedLength, SecondsToTimeText(qint64(*expected)));
            setState(index, JobStatus::Incomplete, 100, reason);
        } else {
            // A job that could not go on says so: it was converted anew.
            const QString restart = restartReasons_.value(index);
            setState(index, JobStatus::Converted, 100,
                     restart.isEmpty() ? QString() : FormatText(texts_.startedOver, restart));
        }
        RemoveResumeRecord(jobs_->row(index).state.output);
        // The part an interrupted job was gone on from is now in the output.
        if (const QString kept = resumeFrom_.value(index); IsPartFileName(QFileInfo(kept).fileName()))
            QFile::remove(kept);
        break;
    }
    }
}

QString ConversionSession::failureReason(int index) const
{
    // The target could not be made or put in place: that says it all.
    const QString jobError = driver_->JobError(index);
    if (!jobError.isEmpty())
        return jobError;
    const ConsoleRunner *runner = driver_->RunnerOf(index);
    const QString said = engineReasons_.value(index);
    QString meaning;
    if (runner && (!runner->LastEndedNormally() || runner->LastWasKilled())) {
        meaning = texts_.crashed;
    } else if (runner && runner->LastExitCode() != 0) {
        switch (runner->LastExitCode()) {
        case ExitRefusedCommand: meaning = texts_.engineRefused; break;
        case ExitNothingConverted: meaning = texts_.nothingConverted; break;
        case ExitStopped: meaning = texts_.cutShort; break;
        case ExitFfmpegCrashed: meaning = texts_.ffmpegCrashed; break;
        case ExitFfmpegNotStarted: meaning = texts_.ffmpegNotStarted; break;
        case ExitFfmpegNotFound: meaning = texts_.ffmpegNotFound; break;
        default:
            // FFmpeg's own status: the line the engine found names the cause;
            // the number says nothing more.
            if (said.isEmpty())
                meaning = FormatText(texts_.exitStatus, QString::number(runner->LastExitCode()));
        }
    } else {
        meaning = texts_.noOutput;
    }
    // An engine that gives no reason (an older one) still left its last words.
    const QString why = said.isEmpty() ? lastErrorLines_.value(index) : said;
    if (meaning.isEmpty())
        return why;
    return why.isEmpty() ? meaning : meaning + QStringLiteral(" — ") + why;
}

void ConversionSession::updateTimeLeft()
{
    const qint64 now = clock_.elapsed();
    // The run's jobs: all, or the rows chosen for it.
    QList<std::optional<double>> lengths;
    for (int row : std::as_const(runRows_))
        lengths.append(expectedLength(row));
    const std::optional<double> total = ExpectedRunLength(lengths);
    // Jobs with an outcome count whole, unknown ones as the mean; running
    // ones as far as their engines have come.
    double runDone = 0;
    const double mean = total ? *total / std::max<qsizetype>(1, lengths.size()) : 0.0;
    for (int i = 0; i < lengths.size(); ++i) {
        const int row = runRows_.at(i);
        if (driver_->HasOutcome(row))
            runDone += lengths.at(i).value_or(mean);
        else
            runDone += double(jobProgress_.value(row).maxEngineTime);
    }
    runClock_.update(now, runDone, total.value_or(0.0));
    const auto words = [&](const TimeLeftEstimator &clock, const QString &format) {
        const std::optional<qint64> left = clock.secondsLeft(now);
        return left ? FormatText(format, SpokenDuration(*left, texts_.units)) : texts_.estimating;
    };
    // The bar's time left is that of what it shows: a job, or the run.
    QString jobText = words(runClock_, texts_.timeLeft);
    if (const int shown = ShownJob(); shown >= 0)
        jobText = words(jobClocks_[shown], texts_.timeLeft);
    const double fraction = total && *total > 0 ? std::clamp(runDone / *total, 0.0, 1.0) : 0.0;
    emit timeLeftChanged(jobText, words(runClock_, texts_.runTimeLeft), fraction);
}

void ConversionSession::Abort()
{
    const QList<int> running = driver_->RunningJobs();
    driver_->Abort();
    skipChecks_.clear();
    // Ended by us, not by a crash: the saved list must not call them
    // interrupted.
    for (int index : running) {
        if (index < jobs_->count() && jobs_->row(index).state.status == JobStatus::Converting) {
            setState(index, JobStatus::Stopped, 0, stoppedReason(index, std::nullopt));
            dropStartRecord(index);
        }
    }
}

void ConversionSession::answerOverwrite(quint8 code)
{
    driver_->answerOverwrite(code);
}

bool ConversionSession::IsRunning() const
{
    return driver_->IsEngineRunning();
}

void ConversionSession::onJobOutput(int index, const QString &text, bool fromError)
{
    if (!fromError && index >= 0) {
        const QString reason = ExtractMarkedValue(kReasonOpen, kReasonClose, text);
        if (!reason.isEmpty())
            engineReasons_.insert(index, reason.trimmed());
        const QString restart = ExtractMarkedValue(kRestartOpen, kRestartClose, text);
        if (!restart.isEmpty())
            restartReasons_.insert(index, restart.trimmed());
    }
    if (fromError && index >= 0) {
        // The last line of the engine's own words is a failed job's reason.
        const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
        for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
            const QString line = it->trimmed();
            if (!line.isEmpty() && !line.contains(QLatin1StringView(kMarkerStem))) {
                lastErrorLines_.insert(index, line);
                break;
            }
        }
    }
    // What comes after a job's turn belongs to no job: logged as it came
    // with one engine, left out among several.
    if (!log(index, text, fromError) || index < 0)
        return;
    showJobProgress(index, text);
}

bool ConversionSession::log(int index, const QString &text, bool fromError)
{
    if (!services_.IsLogEnabled() || (index < 0 && shape_ == RunShape::Several))
        return true;
    try {
        if (shape_ == RunShape::OneAtATime)
            driver_->log().AppendLog(text);
        else
            // A standard-output line comes whole; standard error comes in
            // chunks that may end inside a line.
            appendJobLog(index, fromError ? text : text + u'\n');
    } catch (const TaviroError &e) {
        // The engine goes on; this piece of output is not looked at.
        emit errorOccurred(e.text());
        return false;
    }
    return true;
}

QString ConversionSession::logLead(int index) const
{
    return shape_ == RunShape::Several && index >= 0 ? QStringLiteral("[job %1] ").arg(index + 1)
                                                     : QString();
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
    const QString lead = logLead(index);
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
        driver_->log().AppendLog(logLead(index) + rest);
    } catch (const TaviroError &e) {
        emit errorOccurred(e.text());
    }
}

void ConversionSession::showJobProgress(int index, const QString &output)
{
    if (index >= jobs_->count())
        return;
    const JobRow &row = jobs_->row(index);
    const auto known = jobProgress_.constFind(index);
    const std::optional<ProgressState> before =
        known == jobProgress_.cend() ? std::nullopt : std::optional<ProgressState>(*known);
    const JobProgress result = ::ShowJobProgress(output, &row, index + 1, jobs_->count(),
                                                 before.value_or(ProgressState()), runStatusFormat_);
    jobProgress_.insert(index, result.state);
    if (!result.error.isEmpty()) {
        emit errorOccurred(result.error);
        return;
    }
    // Output that tells nothing new (most of FFmpeg's log) shows what is
    // shown already: only the job's first output and the markers that move
    // it on are shown, which spares the window a redraw for every log chunk
    // while several jobs run.
    if (!result.display || (before && *before == result.state))
        return;
    emit jobProgress(index, result.display->percentage);
    if (shape_ == RunShape::OneAtATime)
        emit progressChanged(result.display->percentage, result.display->statusText);
    else
        showRunProgress();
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
    for (int i : std::as_const(runRows_)) {
        if (i >= jobs_->count())
            continue;
        const JobRow &row = jobs_->row(i);
        const ProgressState state = jobProgress_.value(i);
        RunShare share;
        // A length we cannot read weighs as an unknown one.
        if (row.times.error.isEmpty()) {
            if (row.times.duration)
                share.expectedSeconds = double(*row.times.duration);
            else if (state.sourceDuration > 0)
                share.expectedSeconds = double(state.sourceDuration - row.times.start);
        }
        if (driver_->HasOutcome(i))
            share.done = 1.0;
        else if (share.expectedSeconds > 0)
            share.done = double(state.maxEngineTime) / share.expectedSeconds;
        shares << share;
    }
    // Between two jobs (or while a question waits) the last words stand.
    const QList<int> running = driver_->RunningJobs();
    if (!running.isEmpty())
        runStatus_ = RunManyStatusText(runOneStatusFormat_, runManyStatusFormat_, running, count);
    if (runStatus_.isEmpty())
        return; // nothing has run yet: the status line keeps what it says
    const QString &status = runStatus_;
    // The run is not done while an engine still runs.
    emit progressChanged(qMin(RunPercentage(shares), 99), status);
}

void ConversionSession::onJobFinished(int index, RunDriver::Outcome outcome)
{
    settleJobState(index, outcome);
    jobClocks_.remove(index);
    if (outcome == RunDriver::Outcome::Skipped && startSkipCheck(index))
        return; // told once the target has been looked at
    tellJobFinished(index, outcome);
}

void ConversionSession::tellJobFinished(int index, RunDriver::Outcome outcome)
{
    // The rest of the job's own output comes before the words about its end.
    flushJobLog(index);
    const JobStatus status = index < jobs_->count() ? jobs_->row(index).state.status : JobStatus::Waiting;
    if (services_.IsLogEnabled() && (status == JobStatus::Failed || status == JobStatus::Incomplete)) {
        // Why a job did not convert whole, in words, beside what its engine said.
        const JobRow &row = jobs_->row(index);
        try {
            driver_->log().AppendLog(logLead(index) + row.path + QStringLiteral(": ")
                                     + jobs_->StatusText(row.state));
        } catch (const TaviroError &e) {
            emit errorOccurred(e.text());
        }
    }
    emit jobFinished(index, outcome);
    if (shape_ == RunShape::Several)
        showRunProgress();
}

bool ConversionSession::startSkipCheck(int index)
{
    const QString target = driver_->SkippedTarget(index);
    if (target.isEmpty() || index >= jobs_->count())
        return false;
    if (!probe_) {
        MediaProbe::Options options = MediaProbe::DefaultOptions();
        // Lengths only, each looked at afresh: no thumbnails, no cache. The
        // skipped jobs' engines do not run: every core may look.
        options.ffmpeg.clear();
        options.cacheFolder.clear();
        options.maxProcesses = QThread::idealThreadCount();
        if (options.ffprobe.isEmpty())
            return false; // nothing to look with: the skip is taken on trust
        probe_ = new MediaProbe(options, this);
        connect(probe_, &MediaProbe::probed, this, &ConversionSession::onProbed);
    }
    const JobRow &row = jobs_->row(index);
    SkipCheck check{row.path, target};
    // The source's length is needed unless the job's own duration says it,
    // or the list has read it already.
    QStringList paths{target};
    if (row.duration.isEmpty()) {
        const MediaProbe *listed = jobs_->mediaProbe();
        const MediaInfo known = listed ? listed->info(row.path) : MediaInfo();
        if (known.state == MediaInfo::State::Ok && known.durationMs >= 0)
            check.sourceMs = known.durationMs;
        else
            paths << row.path;
    }
    skipChecks_.insert(index, check);
    for (const QString &path : std::as_const(paths)) {
        probe_->forget(path);
        probe_->enqueue(path);
    }
    probe_->prioritise(paths);
    return true;
}

void ConversionSession::onProbed(const QString &path, const MediaInfo &)
{
    QList<int> ready;
    for (auto it = skipChecks_.cbegin(); it != skipChecks_.cend(); ++it) {
        if (it->source != path && it->target != path)
            continue;
        const auto known = [this](const QString &p) {
            const MediaInfo::State state = probe_->info(p).state;
            return state == MediaInfo::State::Ok || state == MediaInfo::State::Unreadable;
        };
        const bool needsSource = jobs_->row(it.key()).duration.isEmpty() && it->sourceMs < 0;
        if (known(it->target) && (!needsSource || known(it->source)))
            ready << it.key();
    }
    for (int index : std::as_const(ready))
        finishSkipCheck(index);
}

void ConversionSession::finishSkipCheck(int index)
{
    const SkipCheck check = skipChecks_.take(index);
    const JobRow &row = jobs_->row(index);
    const MediaInfo target = probe_->info(check.target);
    // A time that cannot be read: no length to hold the file against.
    std::optional<double> expected;
    if (const JobTimes &times = row.times; times.error.isEmpty()) {
        const double start = double(times.start);
        if (times.duration)
            expected = double(*times.duration);
        else if (check.sourceMs >= 0)
            expected = std::max(0.0, double(check.sourceMs) / 1000.0 - start);
        else if (const MediaInfo source = probe_->info(check.source);
                 source.state == MediaInfo::State::Ok && source.durationMs >= 0)
            expected = std::max(0.0, double(source.durationMs) / 1000.0 - start);
    }
    if (target.state == MediaInfo::State::Unreadable) {
        setState(index, JobStatus::Incomplete, 0, FormatText(texts_.existingUnreadable, target.error));
    } else if (expected && *expected >= 1.0 && target.durationMs >= 0
               && double(target.durationMs) / 1000.0 + 0.5 < kCompleteShare * *expected) {
        // The rule of a converted job that came out short.
        setState(index, JobStatus::Incomplete, 0,
                 FormatText(texts_.existingLength, SecondsToTimeText(target.durationMs / 1000))
                     + QStringLiteral(", ")
                     + FormatText(texts_.expectedLength, SecondsToTimeText(qint64(*expected))));
    }
    tellJobFinished(index, RunDriver::Outcome::Skipped);
    endWhenSettled();
}

void ConversionSession::endWhenSettled()
{
    if (!runEndDue_ || !skipChecks_.isEmpty())
        return;
    runEndDue_ = false;
    emit runEnded();
    if (completionDue_) {
        const auto [failed, folder] = *std::exchange(completionDue_, std::nullopt);
        emitRunCompleted(failed, folder);
    }
}

void ConversionSession::onJobStarted(int index)
{
    jobProgress_.remove(index);
    lastErrorLines_.remove(index);
    TimeLeftEstimator &clock = jobClocks_[index];
    clock.start(clock_.elapsed());
    if (paused_)
        clock.pause(clock_.elapsed());
    setState(index, JobStatus::Converting);
    emit jobStarted(index);
}

void ConversionSession::onRunCompleted(const QString &failedExtensions, const QString &outputFolder)
{
    if (runEndDue_) {
        // Told after the run's end, once the skipped jobs are settled.
        completionDue_ = std::make_pair(failedExtensions, outputFolder);
        return;
    }
    emitRunCompleted(failedExtensions, outputFolder);
}

void ConversionSession::emitRunCompleted(const QString &failedExtensions, const QString &outputFolder)
{
    failures_ = FailedRun{};
    failures_.formats = failedExtensions;
    if (failures_.formats.endsWith(u','))
        failures_.formats.chop(1);
    failures_.outputFolder = outputFolder;
    int total = 0;
    for (int index : std::as_const(runRows_)) {
        if (index >= jobs_->count())
            continue;
        ++total;
        const JobRow &row = jobs_->row(index);
        if (row.state.status == JobStatus::Failed)
            failures_.jobs << FailedJob{row.path, row.state.reason};
    }
    const RunCounts counts = Counts();
    failures_.converted = counts.converted + counts.incomplete;
    failures_.total = total;
    emit runCompleted(failedExtensions, outputFolder);
}

QString RunManyStatusText(const QString &oneFormat, const QString &manyFormat, QList<int> running,
                          int count)
{
    std::sort(running.begin(), running.end());
    // Neighbours join into a range: "2–4, 6".
    QStringList parts;
    for (qsizetype i = 0; i < running.size();) {
        qsizetype j = i;
        while (j + 1 < running.size() && running.at(j + 1) == running.at(j) + 1)
            ++j;
        const QString first = QString::number(running.at(i) + 1);
        parts << (j == i ? first : first + u'\u2013' + QString::number(running.at(j) + 1));
        i = j + 1;
    }
    const QString &format = running.size() == 1 ? oneFormat : manyFormat;
    return QString(format)
        .replace(QStringLiteral("%1"), QString::number(running.size()))
        .replace(QStringLiteral("%2"), parts.join(QStringLiteral(", ")))
        .replace(QStringLiteral("%3"), QString::number(count));
}
