#pragma once

#include "failedrun.h"
#include "rundriver.h"
#include "timeleft.h"
#include "engine/progress.h"
#include "engine/tffmpeg.h"
#include "jobs/profilelibrary.h"

#include <QElapsedTimer>
#include <QList>
#include <QHash>
#include <QObject>
#include <QString>

#include <utility>

class ConsoleRunner;
class JobListModel;
class MediaProbe;
struct MediaInfo;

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

// The words of the jobs' states and of the time left, from the language file.
struct SessionTexts {
    QString exitStatus;      // "the engine ended with status %s"
    QString crashed;         // the engine ended abnormally
    QString noOutput;        // the engine wrote nothing
    // What each of the engine's own exit statuses means.
    QString engineRefused;       // the command was refused
    QString nothingConverted;    // FFmpeg wrote no picture and no sound
    QString cutShort;            // stopped by a signal before the end
    QString ffmpegCrashed;
    QString ffmpegNotStarted;
    QString ffmpegNotFound;
    // A skipped job's file at the target: "holds %s", cannot be read ("%s" why).
    QString existingLength;
    QString existingUnreadable;
    QString convertedLength; // "converted %s"
    QString expectedLength;  // "expected %s"
    // How far a stopped job came ("%1" converted of "%2" expected, or "%1"
    // alone when the length is not known), and what became of its file
    // ("%s" takes how far it came).
    QString stoppedPart = QStringLiteral("%1 of %2 converted");
    QString stoppedDone = QStringLiteral("%1 converted");
    QString stoppedKept = QStringLiteral("%s, file kept");
    QString stoppedRemoved = QStringLiteral("%s, unfinished file removed");
    // A job that was to go on from its kept output and was converted from its
    // start instead; "%s" says why.
    QString startedOver = QStringLiteral("started over (%s)");
    QString timeLeft;        // "about %s left"
    QString runTimeLeft;     // "whole list: about %s left"
    QString estimating;
    TimeUnits units;

    // Each text's key in the main window's section of the language file.
    static const QList<std::pair<const char *, QString SessionTexts::*>> &LanguageKeys();
};

// How a run's jobs ended, for the end-of-run summary.
struct RunCounts {
    int converted = 0;
    int incomplete = 0;
    int failed = 0;
    int skipped = 0;
    int stopped = 0;
};

// The conversion as the window sees it: the job list, the run over it with
// the settings and output folder chosen when it starts, the engine's output
// and what it tells (progress, errors, the end). The window observes it
// through its signals and answers its one question through answerOverwrite.
class ConversionSession : public QObject
{
    Q_OBJECT
public:
    explicit ConversionSession(const ConversionServices &services, QObject *parent = nullptr);
    // Ends a run as Abort does.
    ~ConversionSession() override;

    JobListModel *jobs() const { return jobs_; }
    // The run's parts, for tests that look inside it.
    ConsoleRunner *ConsoleIO() const { return runner_; }
    RunDriver *runDriver() const { return driver_; }

    // Converts the job list with these settings into outputFolder; nothing
    // happens while a run is active.
    void RunJobList(const ChosenSettings &settings, const QString &outputFolder);
    // The same for the jobs at these rows only, in list order (a retry): the
    // other rows keep their states.
    void RunJobRows(const ChosenSettings &settings, const QString &outputFolder, QList<int> rows);
    void StopConversion();
    // A second stop: the stopped engines finishing their files are ended at
    // once, and so is the run; its running jobs are told as stopped, then
    // its end.
    void StopNow();
    // For closing the window: see RunDriver::Abort. The jobs that were
    // converting are stopped ones.
    void Abort();
    // The answer to the question of overwriteQuestionAsked (an
    // OverwriteCode; 0 skips the job).
    void answerOverwrite(quint8 code);
    // The answer for all files that the next run starts with (an
    // OverwriteCode; 0 asks).
    void setOverwriteChoice(quint8 code);
    // How the next runs name their targets (its template checked by whoever
    // sets it); nothing chosen: "<source name>.<extension>" in the folder.
    void setTargetNaming(const TargetNaming &naming) { naming_ = naming; }
    // Stopped jobs go on from the output they kept (every job of every run
    // where one can, or the rows of the next run only) instead of starting
    // over; a job that cannot is converted from its start and says why.
    void setResumeAll(bool all) { resumeAll_ = all; }
    void setResumeRows(const QList<int> &rows) { resumeRows_ = rows; }
    // Whether job (a stopped one) can go on from its kept output with these
    // settings: the output and its record are there, and neither the source
    // nor the settings have changed.
    bool CanResumeJob(int index, const ChosenSettings &settings);
    const TargetNaming &targetNaming() const { return naming_; }
    // Stopped engines that are still finishing their files.
    int FinishingEngines() const;
    // The job the bar and the status line show: the one converting when
    // jobs convert one at a time; -1 when they show the whole run or no job.
    int ShownJob() const;

    // An engine of the run runs.
    bool IsRunning() const;
    // The run has ended, and so has every look at the files that skipped
    // jobs found at their targets.
    bool IsSettled() const { return !driver_->IsRunActive() && skipChecks_.isEmpty(); }
    bool IsRunActive() const { return driver_->IsRunActive(); }

    // The status line's text while a job runs: a format with one "%s".
    void setRunStatusFormat(const QString &format) { runStatusFormat_ = format; }
    void setTexts(const SessionTexts &texts) { texts_ = texts; }
    SessionTexts &texts() { return texts_; }

    // Suspends (true) or resumes every running engine; the time left does
    // not count paused time, and each running job's row shows the pause.
    // Nothing happens without a run.
    void setPaused(bool paused);
    bool IsPaused() const { return paused_; }

    // How the jobs of the current or last run ended, and whether the person
    // stopped it.
    RunCounts Counts() const;
    bool WasStopped() const { return stopped_; }
    // What the last run told at its completion with failures: each failed
    // job with its reason, and how many of the run's jobs converted. Set
    // before runCompleted is emitted.
    const FailedRun &Failures() const { return failures_; }

    // A job counts as incomplete when its last time marker lies below this
    // share of the expected length.
    static constexpr double kCompleteShare = 0.98;
    // The status line's text while several jobs run at once: "%1" the
    // running jobs' count, "%2" their numbers ("2–3", "2, 5"), "%3" the
    // run's jobs. With one of them running the "one" format is used.
    void setRunManyStatusFormat(const QString &format) { runManyStatusFormat_ = format; }
    void setRunOneStatusFormat(const QString &format) { runOneStatusFormat_ = format; }

signals:
    // The job's turn has begun (its row is the current one).
    void jobStarted(int index);
    // The job's own progress, 0 to 99, as its engine tells it.
    void jobProgress(int index, int percentage);
    // The job has its outcome: its engine has ended, or it was skipped (a
    // skip for a file at the target is told once that file has been looked
    // at: it may be incomplete).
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
    // The run passed its last job; failedExtensions as RunDriver::runCompleted.
    void runCompleted(const QString &failedExtensions, const QString &outputFolder);
    void runEnded();
    // The last stopped engine that was finishing its file has ended.
    void enginesFinished();
    // The run was paused (true) or resumed.
    void pausedChanged(bool paused);
    // The time left of the current job and of the whole run, in words
    // ("about 1 min 20 s left", or "estimating…" until there is enough to
    // say); the run's fraction done, 0 to 1, for a task-bar entry.
    void timeLeftChanged(const QString &jobText, const QString &runText, double runFraction);
    // Something failed; the text says what and names the file.
    void errorOccurred(const QString &text);

private:
    TargetNaming naming_;
    // How the run shows and logs its engines' output, chosen when it starts:
    // one engine at a time shows its job and logs its output as it comes;
    // several show the whole run and log each entry whole, led by its job's
    // number.
    enum class RunShape { OneAtATime, Several };

    // The engine command of one job of the run, FFmpeg given threads (0:
    // its own choice); the command line goes into the log when logging is on.
    EngineCommand commandOf(const ChosenSettings &settings, const QString &programFolder, int threads,
                            int index, const JobRow &job, const QString &partFile);
    // Each job's length in seconds as the list knows it before a run (its
    // duration, else the source's less the start); 0 when not known.
    QList<double> listedLengths() const;
    void onJobStarted(int index);
    void onRunCompleted(const QString &failedExtensions, const QString &outputFolder);
    void emitRunCompleted(const QString &failedExtensions, const QString &outputFolder);
    // The job's state from its outcome: a failure with its reason, a
    // conversion checked against the expected length.
    void settleJobState(int index, RunDriver::Outcome outcome);
    void setState(int index, JobStatus status, int percent = 0, const QString &reason = {});
    // The run over the chosen rows (all when empty).
    void startRun(const ChosenSettings &settings, const QString &outputFolder, const QList<int> &rows);
    // How far a stopped job came and what became of its file, in words.
    QString stoppedReason(int index, std::optional<bool> kept) const;
    // A converting job's row with its percentage, time left and the pause.
    void showRowProgress(int index, int percentage);
    // The expected length in seconds of the job at index: the trim's, else
    // the source's less the start once known.
    std::optional<double> expectedLength(int index) const;
    void updateTimeLeft();
    void onJobOutput(int index, const QString &text, bool fromError);
    void onJobFinished(int index, RunDriver::Outcome outcome);
    void tellJobFinished(int index, RunDriver::Outcome outcome);
    // Why a job failed, in words: the engine's reason, its status's meaning.
    QString failureReason(int index) const;
    // A skipped job's target is looked at before the skip counts: a file cut
    // short (a stopped run's) or one that cannot be read is no finished job.
    bool startSkipCheck(int index);
    void onProbed(const QString &path, const MediaInfo &info);
    void finishSkipCheck(int index);
    void endWhenSettled();
    // The run's log, in the run's shape. Returns false when it cannot be
    // written (the error is told).
    bool log(int index, const QString &text, bool fromError);
    void appendJobLog(int index, const QString &text);
    void flushJobLog(int index);
    QString logLead(int index) const;
    // Reads the markers of one piece of a job's engine output and reports
    // the progress: the job's, then the bar's.
    void showJobProgress(int index, const QString &output);
    void showRunProgress();

    const ConversionServices &services_;
    JobListModel *jobs_;
    ConsoleRunner *runner_;
    RunDriver *driver_;
    TFFMpeg ffmpeg_;
    RunShape shape_ = RunShape::OneAtATime;
    QString runStatusFormat_;
    QString runManyStatusFormat_ = QStringLiteral("Converting files %2 of %3");
    QString runOneStatusFormat_ = QStringLiteral("Converting file %2 of %3");
    QString runStatus_; // the last status told while several jobs run
    FailedRun failures_;
    SessionTexts texts_;
    bool paused_ = false;
    bool stopped_ = false;
    QHash<int, QString> lastErrorLines_; // per job, the engine's last words
    // The settings a job's resume record holds for it.
    QString resumeSettings(const ChosenSettings &settings, const QString &programFolder, const JobRow &job);
    // The record a job wrote as it started, once the job ended without a
    // file to go on from.
    void dropStartRecord(int index);
    // The record beside a job's target as the job starts.
    void recordJobStart(const ChosenSettings &settings, const QString &programFolder, int index, const JobRow &job,
                        const QString &partFile);
    bool resumeAll_ = false;
    QList<int> resumeRows_;           // the next run's rows that go on
    QHash<int, QString> resumeFrom_; // per job of this run: the kept output or crash's part it goes on from
    QHash<int, QString> restartReasons_; // per job: why it could not go on
    ChosenSettings runSettings_;      // the run's, for the records of its stopped jobs
    QHash<int, QString> engineReasons_;  // per job, the reason the engine gave
    // Skipped jobs whose target (and source) are being looked at.
    struct SkipCheck {
        QString source;
        QString target;
        qint64 sourceMs = -1; // the source's length when the list knows it
    };
    QHash<int, SkipCheck> skipChecks_;
    MediaProbe *probe_ = nullptr;
    bool runEndDue_ = false;
    std::optional<std::pair<QString, QString>> completionDue_;
    QList<std::optional<double>> sourceLengths_; // per job, once read
    QElapsedTimer clock_;
    // Each running job's own, and the run's.
    QHash<int, TimeLeftEstimator> jobClocks_;
    TimeLeftEstimator runClock_;
    QList<int> runRows_; // the rows of the current (or last) run
    QHash<int, ProgressState> jobProgress_; // per job, what its engine told so far
    QHash<int, QString> pendingLog_;
};

// The status line's text while jobs run at once: running holds the running
// jobs' indexes (from 0), count the run's jobs. oneFormat is for one running
// job; "%1" takes the running count, "%2" their numbers, "%3" the count.
QString RunManyStatusText(const QString &oneFormat, const QString &manyFormat, QList<int> running,
                          int count);
