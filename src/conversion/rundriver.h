#pragma once

#include "consolerunner.h"
#include "conversionlog.h"
#include "enginefinisher.h"
#include "joboutput.h"
#include "runslot.h"
#include "targetplanner.h"
#include "engine/jobcommand.h"
#include "engine/jobrow.h"

#include <QDate>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// What a run converts: the jobs as they stood when it began, where their
// outputs go, how many engines may run at once, and how a job's engine
// command is built. The run reads nothing else from its owner.
struct RunPlan {
    QVector<JobRow> jobs;
    QString folder;
    QString extension; // the targets' extension, without the dot
    int simultaneousJobs = 1;
    // The engine command of job (jobs[index]), writing into partFile; an
    // empty argv means no engine (the job fails). May throw TaviroError (a
    // log that cannot be written ends the run).
    std::function<EngineCommand(int index, const JobRow &job, const QString &partFile)> command;
    // The indices of the jobs to convert, in this order; empty for all. The
    // others stay as they are and are told nothing of; signals and queries
    // name each job by its index in jobs.
    QList<int> chosen{};
    // Whether job goes on from the output it kept at target when it was
    // stopped: such a target is its own, asked about by no overwrite rule.
    // None: no job does.
    std::function<bool(int index, const QString &target)> resumes{};
    // How the targets are named below folder; a sub-folder a target needs is
    // made when its job begins. date: the run's, for the {date} field (none:
    // today).
    TargetNaming naming{};
    QDate date{};
    // Each job's expected length in seconds, by its index in jobs (0 or
    // less, or none: not known). With several engines the longest start
    // first (LongestFirst); one engine takes the jobs in their order.
    QList<double> expectedSeconds{};
};

// Converts the job list, one engine process after another or up to N at once
// (one RunSlot each), without blocking the window and without a loop of its
// own: each step is started by the event that allows it (the convert command,
// the end of an engine, the answer to the file-exists question). Each slot
// carries the index of its job. Jobs start in list order (with several
// engines, the longest first: RunPlan::expectedSeconds); while the
// file-exists question is open no job starts, running ones go on. A job's
// free target is reserved by its placeholder, so a later job whose target
// has the same name finds a file there and is treated as for any existing
// file.
//
// A job counts as failed when the engine ends with a non-zero status or by a
// signal, or writes nothing; a job the user stopped counts neither as
// converted nor as failed. The engine writes a part file that takes the
// target's place only when the job succeeds (JobOutput), so a failed job
// leaves the target as it was before the run.
//
// A stopped engine has the runner's wait timeout to end; one that is still
// finishing its file then (a large picture takes seconds to flush) is handed
// to an EngineFinisher and the run ends without it, so the window is free at
// once. A run that the user stopped, also during its last job, shows no
// outcome.
class RunDriver : public QObject
{
    Q_OBJECT
public:
    // log is the run's log: cleared when a run starts; the owner writes each
    // command and each piece of engine output to it.
    RunDriver(ConsoleRunner &runner, ConversionLog log, QObject *parent = nullptr);
    // Ends the run as Abort does.
    ~RunDriver() override;

    // What stands at a free target while its job runs.
    static QByteArray Placeholder() { return JobOutput::Placeholder(); }

    // Starts a run over the plan's jobs with up to its simultaneousJobs
    // engines at once (at least 1); nothing happens while a run is active.
    void RunJobList(RunPlan plan);
    void StopConversion();
    // For closing the window: stops the engine and ends the run, then waits
    // for every stopped engine to finish its file, within the finish limits,
    // and kills those that do not. Blocks the calling thread meanwhile.
    void Abort();
    // The answer to the file-exists question (an OverwriteCode; 0 skips
    // this job). Ignored unless the run waits for one.
    void answerOverwrite(quint8 code);

    // The log of the run, the one the output and the commands go to.
    const ConversionLog &log() const { return log_; }

    // How long stopped engines may take to finish their files.
    const FinishLimits &finishLimits() const { return finishLimits_; }
    void setFinishLimits(const FinishLimits &limits) { finishLimits_ = limits; }
    // Stopped engines that are still finishing their files.
    int FinishingEngines() const { return int(finishers_.size()); }
    const QList<EngineFinisher *> &Finishers() const { return finishers_; }

    bool IsRunActive() const { return active_; }
    // How many engines the current (or last) run may have at once.
    int SimultaneousJobs() const { return int(slots_.size()); }
    // Some engine of the run runs.
    bool IsEngineRunning() const;
    // The index of the job whose engine runs (or has just ended and is
    // still delivering its output), the first such one in the list when
    // several run; -1 when no engine runs for the run.
    int CurrentJob() const;
    // The indices of the jobs whose engines run, in list order.
    QList<int> RunningJobs() const;
    // How many jobs of the run have begun their turn.
    int JobsBegun() const { return next_; }
    // How many jobs the run goes through.
    int RunJobCount() const { return count_; }
    // The run's continue flag: cleared by a stop, set again when the run ends.
    bool continueRun() const { return continueRun_; }
    // The remembered answer to the file-exists question; kept across runs.
    quint8 overwriteChoice() const { return overwriteChoice_; }
    void setOverwriteChoice(quint8 choice) { overwriteChoice_ = choice; }

    // What the run did with each job, for the window's tests and the log.
    enum class Outcome { Converted, Failed, Skipped, Stopped };
    // The outcomes of the jobs that have one, in list order.
    QList<Outcome> Outcomes() const { return outcomes_.values(); }
    // Whether the job of the current (or last) run has its outcome.
    bool HasOutcome(int index) const { return outcomes_.contains(index); }
    // Whether the job of the current (or last) run was skipped because its
    // source file had gone.
    bool WasMissing(int index) const { return missing_.contains(index); }
    // For a job skipped because a file stood at its target: that target.
    QString SkippedTarget(int index) const { return skippedTargets_.value(index); }
    // Why a job failed where the engine did not say it (its target could
    // not be made or put in place); empty otherwise.
    QString JobError(int index) const { return jobErrors_.value(index); }
    // For a stopped job: whether what its engine finished was kept at the
    // target; nothing while a finisher still sees to it (or it had none).
    std::optional<bool> StoppedOutputKept(int index) const
    {
        const auto it = stoppedKept_.constFind(index);
        return it == stoppedKept_.cend() ? std::nullopt : std::optional<bool>(*it);
    }

    // Suspends (true) or resumes every running engine. While paused no
    // further job starts; an engine that starts all the same (the answer to
    // the file-exists question) starts suspended.
    void setPaused(bool paused);
    bool IsPaused() const { return paused_; }
    // The runner of the job at index while a slot holds it (also when its
    // outcome is told), else null.
    const ConsoleRunner *RunnerOf(int index) const;

signals:
    // The job's turn has begun (before its target is settled): its progress
    // starts again. A question about its target comes after this.
    void jobStarted(int index);
    // A file stands at target and no answer is remembered: the run waits,
    // without blocking, for answerOverwrite.
    void overwriteQuestionAsked(const QString &target);
    // The first engine started (true) or the last one ended (false).
    void engineRunningChanged(bool running);
    // A stop or the end of a run: nothing converts any more.
    void becameReady();
    // Something the run met ends it (or, from a stopped engine's finisher,
    // is told after it); the text says what and names the file.
    void runFailed(const QString &text);
    // The run passed its last job, told from the event loop once the last
    // engine's end has been handled. failedExtensions is the failed jobs'
    // source extensions, each followed by ","; empty when none failed.
    void runCompleted(const QString &failedExtensions, const QString &outputFolder);
    // A piece of a job's engine output (a line of its standard output, or a
    // chunk of its standard error when fromError), as its runner delivered
    // it. index is -1 for output that no job of the run owns any more.
    void jobOutput(int index, const QString &text, bool fromError);
    // The job has its outcome (its engine has ended, or it was skipped).
    void jobFinished(int index, RunDriver::Outcome outcome);
    // The job's output goes to target (its files are reserved).
    void jobTargetChosen(int index, const QString &target);
    // A stopped job whose engine was handed to a finisher has its files
    // settled: kept tells whether the engine's file is at the target. Told
    // only while no later run has begun.
    void stoppedOutputSettled(int index, bool kept);
    void runEnded();
    // The last stopped engine that was finishing its file has ended.
    void enginesFinished();

private:
    RunSlot &addSlot(std::unique_ptr<RunSlot> slot);
    // The plan's jobs in the order several engines start them.
    QList<int> longestFirst() const;
    void advance();
    RunSlot *freeSlot();
    int busySlots() const;
    // Begins the turn of the slot's job. Returns true when the slot now
    // waits for an event (the engine's end or the user's answer).
    bool startJob(RunSlot &slot);
    bool continueJob(RunSlot &slot, const QString &target);
    void onProcessStatusChange(RunSlot &slot, bool running);
    void onStartFailed(RunSlot &slot, const QString &text);
    void finishJob(RunSlot &slot, bool engineRan);
    void setOutcome(RunSlot &slot, Outcome outcome);
    void failJob(RunSlot &slot, const QString &text);
    void failRun(const QString &text);
    void endRun(bool completed);
    void stopSlot(RunSlot &slot, bool asUser);
    void handOver(RunSlot &slot);
    void discardOutput();

    ConsoleRunner &runner_;
    RunPlan plan_;
    ConversionLog log_;
    FinishLimits finishLimits_;
    bool continueRun_ = true;
    quint8 overwriteChoice_ = 0;
    bool active_ = false;
    bool paused_ = false;
    bool awaitingAnswer_ = false;
    // The next job to begin its turn.
    int next_ = 0;
    int count_ = 0;
    int runningEngines_ = 0;
    QString folder_; // the plan's, with a trailing separator
    QSet<QString> subFolders_; // below folder_, where the run's targets went
    // The failed jobs' source extensions by job, so the list keeps the
    // jobs' order whatever order they end in.
    QMap<int, QString> failedExtensions_;
    bool aborting_ = false;
    RunSlot *askingSlot_ = nullptr;
    QString pendingTarget_;
    std::vector<std::unique_ptr<RunSlot>> slots_;
    QList<EngineFinisher *> finishers_;
    QMap<int, Outcome> outcomes_;
    QSet<int> missing_;
    QHash<int, QString> skippedTargets_;
    QHash<int, QString> jobErrors_;
    QHash<int, bool> stoppedKept_;
    int runSerial_ = 0; // counts the runs, so a finisher knows its own
    std::optional<TargetPlanner> planner_; // the current (or last) run's
};
