#pragma once

#include "consolerunner.h"
#include "conversionlog.h"
#include "enginefinisher.h"
#include "joboutput.h"
#include "jobs/joblistmodel.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <optional>

// How the engine is started for one job: the program and its arguments, each
// switch and each value one argument. An empty program means no engine.
struct JobCommand {
    QString program;
    QStringList arguments;
};

// What the run needs of the main window.
class RunHost
{
public:
    virtual ~RunHost() = default;

    virtual int JobCount() const = 0;
    virtual JobRow Job(int index) const = 0;
    // Makes the job's row the only selected row; progress reads it from there.
    virtual void SelectJob(int index) = 0;
    virtual QString OutputFolder() const = 0;
    virtual QString OutputExtension() const = 0;
    // The file-exists question; returns the dialog's answer code.
    virtual quint8 AskOverwrite() = 0;
    // May throw (a log that cannot be written ends the run).
    virtual JobCommand AssembleJobCommand(const QString &source, const QString &target,
                                          const QString &start, const QString &duration) = 0;
    virtual void ResetProgress() = 0;
    virtual void ShowReadyStatus() = 0;
    // The engine started (true) or ended (false): the editing controls follow.
    virtual void ProcessStatusChanged(bool running) = 0;
    // A run that met an error ends with it shown by the general error handler.
    virtual void ShowRunError(const QString &text) = 0;
    // The run has passed its last job. failedExtensions is the failed jobs'
    // source extensions, each followed by ","; empty when none failed.
    virtual void RunCompleted(const QString &failedExtensions, const QString &outputFolder) = 0;
};

// Converts the job list, one engine process after another, without blocking
// the window: each job starts when the previous engine has ended.
//
// A job counts as failed when the engine ends with a non-zero status or by a
// signal, or writes nothing; a job the user stopped counts neither as
// converted nor as failed. The engine writes a part file that takes the
// target's place only when the job succeeds (JobOutput), so a failed job
// leaves the target as it was before the run.
//
// A stopped engine has WaitTimeout of its runner to end; one that is still
// finishing its file then (a large picture takes seconds to flush) is handed
// to an EngineFinisher and the run ends without it, so the window is free at
// once. A run that the user stopped, also during its last job, shows no
// outcome.
class RunDriver : public QObject
{
    Q_OBJECT
public:
    RunDriver(RunHost &host, ConsoleRunner &runner, ConversionLog log, QObject *parent = nullptr);
    // Ends the run as Abort does.
    ~RunDriver() override;

    // What stands at a free target while its job runs.
    static QByteArray Placeholder() { return JobOutput::Placeholder(); }

    void RunJobList();
    void StopConversion();
    // For closing the window: stops the engine and ends the run, then waits
    // for every stopped engine to finish its file, within FinishLimits, and
    // kills those that do not. Blocks the calling thread meanwhile.
    void Abort();

    // How long stopped engines may take to finish their files.
    FinishLimits finishLimits;
    // Stopped engines that are still finishing their files.
    int FinishingEngines() const { return int(finishers_.size()); }
    const QList<EngineFinisher *> &Finishers() const { return finishers_; }

    bool IsRunActive() const { return active_; }
    bool continueRun = true;
    quint8 overwriteChoice = 0;

    // What the run did with each job, for the window's tests and the log.
    enum class Outcome { Converted, Failed, Skipped, Stopped };
    const QList<Outcome> &Outcomes() const { return outcomes_; }

signals:
    void runEnded();

private:
    void advance();
    bool startJob(int index);
    void onProcessStatusChange(bool running);
    void finishJob(bool engineRan);
    void failRun(const QString &text);
    void endRun(bool completed);
    void handOver();
    void discardOutput();

    RunHost &host_;
    ConsoleRunner &runner_;
    ConversionLog log_;
    bool active_ = false;
    bool jobRunning_ = false;
    bool jobStopped_ = false;
    int index_ = -1;
    int count_ = 0;
    QString folder_;
    QString failedExtensions_;
    bool aborting_ = false;
    QString currentSource_;
    std::optional<JobOutput> output_;
    QTimer handOverTimer_;
    QElapsedTimer stoppedAt_;
    QList<EngineFinisher *> finishers_;
    QList<Outcome> outcomes_;
};
