#pragma once

#include "rundriver.h"
#include "engine/progress.h"
#include "engine/tffmpeg.h"
#include "jobs/settingspanel.h"

#include <QHash>
#include <QObject>
#include <QString>

class ConsoleRunner;
class JobListModel;

// What a conversion needs of the program's shared services.
class ConversionServices
{
public:
    virtual ~ConversionServices() = default;
    // The program's folder, with a trailing separator; the engine lies there.
    virtual QString ProgramFolder() const = 0;
    // The file of the conversion log.
    virtual QString ConversionLogFile() const = 0;
    // Whether the settings ask for the log; read afresh at every entry, so
    // a change of the settings file counts at once.
    virtual bool IsLogEnabled() const = 0;
    // The simultaneous-conversions setting, 0 (automatic) to 8; read afresh
    // when a run starts.
    virtual int SimultaneousJobsSetting() const { return 1; }
};

// The conversion as the window sees it: the job list, the run over it with
// the settings and output folder chosen when it starts, the engine's output
// and what it tells (progress, errors, the end). The window observes it
// through its signals and answers its one question through answerOverwrite.
class ConversionSession : public QObject, private RunHost
{
    Q_OBJECT
public:
    explicit ConversionSession(const ConversionServices &services, QObject *parent = nullptr);
    // Ends a run as Abort does.
    ~ConversionSession() override;

    JobListModel *jobs() const { return jobs_; }
    ConsoleRunner *ConsoleIO() const { return runner_; }
    RunDriver *runDriver() const { return driver_; }

    // Converts the job list with these settings into outputFolder; nothing
    // happens while a run is active.
    void RunJobList(const ChosenSettings &settings, const QString &outputFolder);
    void StopConversion();
    // For closing the window: see RunDriver::Abort.
    void Abort();
    // The answer to the question of overwriteQuestionAsked (an
    // OverwriteCode; 0 skips the job).
    void answerOverwrite(quint8 code);

    // An engine of the run runs.
    bool IsRunning() const;
    bool IsRunActive() const { return driver_->IsRunActive(); }

    // The status line's text while a job runs: a format with one "%s".
    void setRunStatusFormat(const QString &format) { runStatusFormat_ = format; }
    // The status line's text while several jobs run at once: "%1" the
    // running jobs' count, "%2" the jobs begun so far, "%3" the run's jobs.
    void setRunManyStatusFormat(const QString &format) { runManyStatusFormat_ = format; }

    // The engine command of one job with settings; the command line goes
    // into the log when logging is on.
    JobCommand AssembleJobCommand(const ChosenSettings &settings, const QString &source,
                                  const QString &target, const QString &start,
                                  const QString &duration);

    // One line of the engine's standard output, or one chunk of its standard
    // error: into the log when logging is on, then to ShowJobProgress.
    void ConsoleIOReceiveOutput(const QString &cmd);
    void ConsoleIOReceiveError(const QString &cmd);
    // Reads the markers of one piece of engine output against the current
    // job and reports the progress.
    void ShowJobProgress(const QString &output);

signals:
    // The job's turn has begun (its row is the current one).
    void jobStarted(int index);
    // The job's own progress, 0 to 99, as its engine tells it.
    void jobProgress(int index, int percentage);
    // The job has its outcome: its engine has ended, or it was skipped.
    void jobFinished(int index, RunDriver::Outcome outcome);
    // An engine started (true) or ended (false).
    void engineRunningChanged(bool running);
    // The bar's percentage and the status line: the current job's with one
    // job at a time, the whole run's with several.
    void progressChanged(int percentage, const QString &statusText);
    // A stop or the end of a run: the status line shows ready again.
    void becameReady();
    // A file stands at target; the run waits for answerOverwrite.
    void overwriteQuestionAsked(const QString &target);
    // The run passed its last job; failedExtensions as RunHost::RunCompleted.
    void runCompleted(const QString &failedExtensions, const QString &outputFolder);
    void runEnded();
    // Something failed; the text says what and names the file.
    void errorOccurred(const QString &text);

private:
    bool severalAtOnce() const { return driver_->SimultaneousJobs() > 1; }
    void onJobOutput(int index, const QString &text, bool fromError);
    void onJobFinished(int index, RunDriver::Outcome outcome);
    // With several jobs at once: each log entry whole and led by its job's
    // number; progress per job and for the whole run.
    void appendJobLog(int index, const QString &text);
    void flushJobLog(int index);
    void showJobProgressOf(int index, const QString &output);
    void showRunProgress();

    // RunHost
    int JobCount() const override;
    JobRow Job(int index) const override;
    void JobStarted(int index) override;
    QString OutputFolder() const override { return outputFolder_; }
    QString OutputExtension() const override { return settings_.outputExtension; }
    void AskOverwrite(const QString &target) override;
    JobCommand AssembleJobCommand(const QString &source, const QString &target,
                                  const QString &start, const QString &duration) override;
    void ResetProgress() override { progress_ = ProgressState(); }
    void ShowReadyStatus() override;
    void ProcessStatusChanged(bool running) override;
    void ShowRunError(const QString &text) override;
    void RunCompleted(const QString &failedExtensions, const QString &outputFolder) override;

    const ConversionServices &services_;
    JobListModel *jobs_;
    ConsoleRunner *runner_;
    RunDriver *driver_;
    TFFMpeg ffmpeg_;
    ChosenSettings settings_;
    QString outputFolder_;
    QString runStatusFormat_;
    QString runManyStatusFormat_ = QStringLiteral("Converting %1 files (%2 of %3)");
    ProgressState progress_;
    // The job whose turn began last: its command is the next assembled.
    int assemblingJob_ = -1;
    QHash<int, ProgressState> jobProgress_;
    QHash<int, QString> pendingLog_;
};
