#include "rundriver.h"

#include "simultaneousjobs.h"
#include "targetnaming.h"
#include "base/errors.h"
#include "protocol/enginestop.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <numeric>

RunDriver::RunDriver(ConsoleRunner &runner, ConversionLog log, QObject *parent)
    : QObject(parent), runner_(runner), log_(std::move(log))
{
    addSlot(std::make_unique<RunSlot>(runner_));
}

RunDriver::~RunDriver()
{
    Abort();
}

RunSlot &RunDriver::addSlot(std::unique_ptr<RunSlot> owned)
{
    RunSlot &slot = *owned;
    slots_.push_back(std::move(owned));
    connect(slot.runner, &ConsoleRunner::ProcessStatusChange, this,
            [this, &slot](bool running) { onProcessStatusChange(slot, running); });
    connect(slot.runner, &ConsoleRunner::StartFailed, this,
            [this, &slot](const QString &text) { onStartFailed(slot, text); });
    connect(slot.runner, &ConsoleRunner::ReceiveOutput, this, [this, &slot](const QString &line) {
        emit jobOutput(slot.jobRunning ? slot.index : -1, line, false);
    });
    connect(slot.runner, &ConsoleRunner::ReceiveError, this, [this, &slot](const QString &chunk) {
        emit jobOutput(slot.jobRunning ? slot.index : -1, chunk, true);
    });
    slot.handOverTimer.setSingleShot(true);
    connect(&slot.handOverTimer, &QTimer::timeout, this, [this, &slot] { handOver(slot); });
    return slot;
}

void RunDriver::RunJobList(RunPlan plan)
{
    if (active_)
        return;
    plan_ = std::move(plan);
    // The run is idle, so every slot beyond the first is free to go or come.
    const size_t wanted = size_t(qMax(1, plan_.simultaneousJobs));
    while (slots_.size() > wanted)
        slots_.pop_back();
    while (slots_.size() < wanted) {
        auto runner = std::make_unique<ConsoleRunner>();
        addSlot(std::make_unique<RunSlot>(std::move(runner)));
    }
    for (const auto &slot : slots_) {
        slot->index = -1;
        slot->runner->setWaitTimeout(runner_.waitTimeout());
    }
    log_.ClearLog();
    folder_ = WithTrailingSeparator(plan_.folder);
    // What a crash left in the folder we are about to write into goes now;
    // the files of runs that still live are held and stay.
    RemoveLeftoversLater(folder_);
    // Chosen jobs that are no jobs of the plan are left out.
    QList<int> chosen;
    QSet<int> seen;
    for (int index : std::as_const(plan_.chosen)) {
        if (index >= 0 && index < plan_.jobs.size() && !seen.contains(index)) {
            seen.insert(index);
            chosen << index;
        }
    }
    plan_.chosen = chosen;
    count_ = plan_.chosen.isEmpty() ? int(plan_.jobs.size()) : int(plan_.chosen.size());
    next_ = 0;
    failedExtensions_.clear();
    outcomes_.clear();
    missing_.clear();
    jobErrors_.clear();
    stoppedKept_.clear();
    ++runSerial_;
    skippedTargets_.clear();
    subFolders_.clear();
    planner_.emplace(plan_.folder, plan_.extension, TargetPlanner::Names::Shared, plan_.naming,
                     plan_.date.isValid() ? plan_.date : QDate::currentDate());
    if (wanted > 1 && !plan_.expectedSeconds.isEmpty())
        plan_.chosen = longestFirst();
    active_ = true;
    // Every job would fail alike: one error says it for all.
    if (!QFileInfo(folder_).isDir()) {
        failRun(QStringLiteral("The output folder %1 does not exist").arg(folder_));
        return;
    }
    // Whoever set the template checked it; a run never writes outside its
    // folder all the same.
    if (const QString error = TargetPatternError(plan_.naming.pattern); !error.isEmpty()) {
        failRun(error);
        return;
    }
    advance();
}

QList<int> RunDriver::longestFirst() const
{
    QList<int> jobs = plan_.chosen;
    if (jobs.isEmpty()) {
        jobs = QList<int>(plan_.jobs.size());
        std::iota(jobs.begin(), jobs.end(), 0);
    }
    // Jobs whose first choice of target is the same keep their order, so
    // that the one earlier in the list keeps the name.
    QList<double> seconds;
    QStringList targets;
    for (int index : std::as_const(jobs)) {
        const JobRow &job = plan_.jobs.at(index);
        seconds << plan_.expectedSeconds.value(index);
        targets << planner_->Target(NamedSource{job.path, job.root, index + 1, int(plan_.jobs.size())});
    }
    return LongestFirst(jobs, seconds, targets);
}

bool RunDriver::IsEngineRunning() const
{
    for (const auto &slot : slots_)
        if (slot->runner->IsRunning())
            return true;
    return false;
}

int RunDriver::CurrentJob() const
{
    const QList<int> running = RunningJobs();
    return running.isEmpty() ? -1 : running.first();
}

QList<int> RunDriver::RunningJobs() const
{
    QList<int> running;
    for (const auto &slot : slots_)
        if (slot->jobRunning)
            running << slot->index;
    std::sort(running.begin(), running.end());
    return running;
}

RunSlot *RunDriver::freeSlot()
{
    for (const auto &slot : slots_)
        if (!slot->IsBusy())
            return slot.get();
    return nullptr;
}

int RunDriver::busySlots() const
{
    return int(std::count_if(slots_.begin(), slots_.end(), [](const auto &s) { return s->IsBusy(); }));
}

void RunDriver::setPaused(bool paused)
{
    if (paused == paused_ || (paused && !active_))
        return;
    paused_ = paused;
    for (const auto &slot : slots_) {
        if (slot->IsBusy())
            slot->runner->Suspend(paused);
    }
    if (!paused)
        advance();
}

const ConsoleRunner *RunDriver::RunnerOf(int index) const
{
    for (const auto &slot : slots_) {
        if (slot->index == index)
            return slot->runner;
    }
    return nullptr;
}

void RunDriver::advance()
{
    while (active_) {
        if (awaitingAnswer_)
            return; // the answer brings us back
        // A stop counts before the end of the list: a run stopped during its
        // last job has not converted all files.
        if (!continueRun_) {
            if (busySlots() == 0)
                endRun(false);
            return;
        }
        if (next_ >= count_) {
            if (busySlots() == 0)
                endRun(true);
            return;
        }
        if (paused_)
            return; // the resume brings us back
        RunSlot *slot = freeSlot();
        if (!slot)
            return; // an engine's end brings us back
        slot->index = plan_.chosen.isEmpty() ? next_ : plan_.chosen.at(next_);
        ++next_;
        try {
            if (!startJob(*slot))
                slot->index = -1;
        } catch (const TaviroError &e) {
            slot->index = -1;
            failRun(e.text());
            return;
        }
    }
}

bool RunDriver::startJob(RunSlot &slot)
{
    // A source that has gone is passed over without a question: the job is
    // neither converted nor failed.
    slot.job = plan_.jobs.at(slot.index);
    if (!QFileInfo::exists(slot.job.path)) {
        missing_.insert(slot.index);
        setOutcome(slot, Outcome::Skipped);
        return false;
    }
    slot.jobStopped = false;
    emit jobStarted(slot.index);

    const QString target = planner_->Target(
        NamedSource{slot.job.path, slot.job.root, slot.index + 1, int(plan_.jobs.size())});
    slot.pendingTarget = target;
    if (plan_.resumes && plan_.resumes(slot.index, target))
        return continueJob(slot, target);
    if (planner_->NeedsAnswer(target, overwriteChoice_)) {
        pendingTarget_ = target;
        awaitingAnswer_ = true;
        askingSlot_ = &slot;
        emit overwriteQuestionAsked(target);
        return true;
    }
    // The target is free, or the answer is remembered.
    return continueJob(slot, planner_->Settle(slot.job.path, target, overwriteChoice_));
}

void RunDriver::answerOverwrite(quint8 code)
{
    if (!awaitingAnswer_)
        return;
    awaitingAnswer_ = false;
    RunSlot *slot = askingSlot_;
    askingSlot_ = nullptr;
    if (!active_ || !slot)
        return;
    overwriteChoice_ = code;
    try {
        if (!continueJob(*slot, planner_->SettleAnswered(slot->job.path, pendingTarget_, overwriteChoice_)))
            slot->index = -1;
    } catch (const TaviroError &e) {
        slot->index = -1;
        failRun(e.text());
        return;
    }
    advance();
}

bool RunDriver::continueJob(RunSlot &slot, const QString &target)
{
    if (target.isEmpty()) {
        // Skipped for the file that stands at its target, which is only as
        // good as it is whole: whoever hears of the skip may look. A target
        // that another job of this run writes is not this job's to judge.
        if (!planner_->IsClaimed(slot.pendingTarget))
            skippedTargets_.insert(slot.index, slot.pendingTarget);
        setOutcome(slot, Outcome::Skipped);
        return false;
    }
    // A target below a sub-folder (a template's, the kept tree) has it made
    // now, not before the run: a job that never begins leaves no folder.
    const QString targetFolder = QFileInfo(target).absolutePath();
    if (!QFileInfo(targetFolder).isDir()) {
        if (!QDir().mkpath(targetFolder)) {
            failJob(slot, QStringLiteral("Cannot make the folder %1 for %2")
                              .arg(QDir::toNativeSeparators(targetFolder),
                                   QDir::toNativeSeparators(target)));
            return false;
        }
    }
    if (WithTrailingSeparator(QDir::toNativeSeparators(targetFolder)) != folder_)
        subFolders_.insert(targetFolder);
    try {
        slot.output = JobOutput::Reserve(target);
    } catch (const TaviroError &e) {
        // This job cannot write its target (a folder of that name, no right
        // to write, a name too long); the others may well.
        failJob(slot, e.text());
        return false;
    }
    planner_->Claim(target);
    emit jobTargetChosen(slot.index, target);

    const EngineCommand command =
        plan_.command ? plan_.command(slot.index, slot.job, slot.output->part()) : EngineCommand();
    if (command.program().isEmpty()) {
        finishJob(slot, false);
        return false;
    }
    slot.jobRunning = true;
    try {
        slot.runner->Start(command.program(), command.arguments());
        if (paused_)
            slot.runner->Suspend(true);
    } catch (...) {
        slot.jobRunning = false;
        throw;
    }
    return true;
}

void RunDriver::onProcessStatusChange(RunSlot &slot, bool running)
{
    // The window hears of the first engine's start and the last one's end;
    // with one slot that is every start and end.
    runningEngines_ += running ? 1 : -1;
    if (runningEngines_ == (running ? 1 : 0))
        emit engineRunningChanged(running);
    if (running || !slot.jobRunning)
        return;
    slot.jobRunning = false;
    slot.handOverTimer.stop();
    if (!active_)
        return;
    try {
        finishJob(slot, true);
    } catch (const TaviroError &e) {
        slot.index = -1;
        failRun(e.text());
        return;
    }
    slot.index = -1;
    advance();
}

void RunDriver::onStartFailed(RunSlot &slot, const QString &text)
{
    // The engine could not be started: every job would fail alike, so the
    // run ends with the system's reason and this job's files go.
    if (!slot.jobRunning)
        return;
    slot.jobRunning = false;
    slot.handOverTimer.stop();
    if (!active_)
        return;
    slot.index = -1;
    failRun(text);
}

void RunDriver::setOutcome(RunSlot &slot, Outcome outcome)
{
    outcomes_.insert(slot.index, outcome);
    emit jobFinished(slot.index, outcome);
}

void RunDriver::finishJob(RunSlot &slot, bool engineRan)
{
    if (!slot.output) {
        // Handed to a finisher, which settles its files.
        setOutcome(slot, Outcome::Stopped);
        return;
    }
    JobOutput output = std::move(*slot.output);
    slot.output.reset();
    const ConsoleRunner &runner = *slot.runner;
    const bool succeeded = engineRan && runner.LastEndedNormally() && runner.LastExitCode() == 0
                           && !runner.LastWasKilled();
    if (slot.jobStopped) {
        // Settled before it is told, so whoever hears knows what was kept.
        bool kept = false;
        try {
            kept = output.SettleStopped(succeeded);
        } catch (const TaviroError &) {
            setOutcome(slot, Outcome::Stopped);
            throw;
        }
        stoppedKept_.insert(slot.index, kept);
        setOutcome(slot, Outcome::Stopped);
        return;
    }
    if (succeeded && output.HasOutput()) {
        try {
            output.Commit();
        } catch (const TaviroError &e) {
            failJob(slot, e.text());
            return;
        }
        setOutcome(slot, Outcome::Converted);
        return;
    }
    output.Discard();
    failedExtensions_.insert(slot.index, PathExtension(slot.job.path) + u',');
    setOutcome(slot, Outcome::Failed);
}

void RunDriver::failJob(RunSlot &slot, const QString &text)
{
    // The output's fault, not the source's: no format to blame.
    jobErrors_.insert(slot.index, text);
    setOutcome(slot, Outcome::Failed);
}

void RunDriver::failRun(const QString &text)
{
    paused_ = false;
    // The failed job's files go; jobs whose engines run are stopped below.
    for (const auto &slot : slots_) {
        if (slot->jobRunning)
            continue;
        if (slot->output)
            slot->output->Discard();
        slot->output.reset();
        slot->index = -1;
    }
    if (busySlots() > 0) {
        // Other jobs still run: they are stopped as by the user and the run
        // ends with the last of them; the error is shown now.
        continueRun_ = false;
        awaitingAnswer_ = false;
        askingSlot_ = nullptr;
        for (const auto &slot : slots_)
            if (slot->jobRunning)
                stopSlot(*slot, true);
        emit runFailed(text);
        return;
    }
    discardOutput();
    active_ = false;
    awaitingAnswer_ = false;
    askingSlot_ = nullptr;
    emit runFailed(text);
    emit runEnded();
}

void RunDriver::discardOutput()
{
    for (const auto &slot : slots_) {
        if (slot->output)
            slot->output->Discard();
        slot->output.reset();
        if (!slot->jobRunning)
            slot->index = -1;
    }
}

void RunDriver::endRun(bool completed)
{
    // A run leaves nothing unheld behind in its folder. A file that another
    // run's stopped engine was still finishing when this run began was held
    // then, so the start's clean-up kept it; it may be free by now.
    if (!folder_.isEmpty())
        RemoveLeftoversLater(folder_);
    for (const QString &folder : std::as_const(subFolders_))
        RemoveLeftoversLater(folder);
    active_ = false;
    paused_ = false;
    awaitingAnswer_ = false;
    askingSlot_ = nullptr;
    emit becameReady();
    continueRun_ = true;
    if (completed) {
        // Shown once the engine's end has been handled, from the event loop.
        QString failed;
        for (const QString &extension : std::as_const(failedExtensions_))
            failed += extension;
        const QString folder = folder_;
        QTimer::singleShot(0, this, [this, failed, folder] { emit runCompleted(failed, folder); });
    }
    emit runEnded();
}

void RunDriver::StopConversion()
{
    // Each stopped engine is resumed by its runner to hear the stop; no
    // job held back by the pause starts any more.
    paused_ = false;
    continueRun_ = false;
    emit becameReady();
    for (const auto &slot : slots_)
        stopSlot(*slot, true);
}

void RunDriver::stopSlot(RunSlot &slot, bool asUser)
{
    ConsoleRunner &runner = *slot.runner;
    // A second stop while the engine finishes changes nothing: it has been
    // told, and its time counts from the first.
    if (!runner.IsRunning() || slot.jobStopped)
        return;
    slot.jobStopped = true;
    slot.stoppedAt.start();
    if (!asUser) {
        // Closing: the engine is told to end and handed over at once.
        try {
            runner.WriteLine(runner.terminateCommand());
        } catch (const TaviroError &) {
        }
        return;
    }
    // "q" asks the engine to finish the file it writes; "quit" is the
    // runner's own terminate command. An engine that no longer reads its
    // input is dealt with by the finisher.
    for (const QString &line : {QString::fromLatin1(kStopWord.data(), qsizetype(kStopWord.size())),
                                runner.terminateCommand()}) {
        try {
            runner.WriteLine(line);
        } catch (const TaviroError &) {
        }
    }
    slot.handOverTimer.start(runner.waitTimeout());
}

void RunDriver::handOver(RunSlot &slot)
{
    if (!slot.jobRunning || !slot.jobStopped || !slot.runner->IsRunning() || !slot.output)
        return;
    JobOutput output = std::move(*slot.output);
    slot.output.reset();
    const int index = slot.index; // the job's end below frees the slot
    // The status change inside ends the job (and the run) as stopped.
    TimedProcess *engine = slot.runner->TakeProcess();
    if (!engine) {
        output.Discard();
        return;
    }
    auto *finisher = new EngineFinisher(engine, std::move(output), finishLimits_, slot.stoppedAt, this);
    finishers_.append(finisher);
    connect(finisher, &EngineFinisher::finished, this,
            [this, finisher, index, serial = runSerial_](const QString &error) {
        finishers_.removeOne(finisher);
        finisher->deleteLater();
        if (serial == runSerial_ && index >= 0) {
            stoppedKept_.insert(index, finisher->OutputKept());
            emit stoppedOutputSettled(index, finisher->OutputKept());
        }
        if (!error.isEmpty() && !aborting_)
            emit runFailed(error);
        if (finishers_.isEmpty())
            emit enginesFinished();
    });
}

void RunDriver::Abort()
{
    aborting_ = true;
    continueRun_ = false;
    active_ = false;
    awaitingAnswer_ = false;
    askingSlot_ = nullptr;
    for (const auto &slot : slots_) {
        slot->handOverTimer.stop();
        if (slot->runner->IsRunning()) {
            stopSlot(*slot, false);
            handOver(*slot);
        }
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
