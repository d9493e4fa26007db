#pragma once

#include "batchoptions.h"
#include "conversion/conversionsession.h"
#include "conversion/rundriver.h"
#include "jobs/profilelibrary.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>

#include <cstdio>
#include <memory>

class TfrmCommon;
class BatchProgress;
class FolderWatch;
class QLockFile;
class WatchState;

// How a command-line run ends.
enum BatchExit : int {
    kBatchConverted = 0,  // every job converted, or skipped as asked
    kBatchFailed = 1,     // some job did not convert, or the run could not start
    kBatchUsage = 2,      // the arguments cannot be used
};

// The program without its window: "taviro --batch" and its companions.
// arguments: without the program's name. Needs a QCoreApplication; returns
// the exit status.
int RunCommandLine(const QStringList &arguments, TfrmCommon &common);

// One batch: the job list built from the inputs, the profile's settings,
// the same conversion session the window uses, observed to print progress on
// the standard error; or, for --export-jobs, the jobs written out instead.
class BatchRun : public QObject
{
    Q_OBJECT
public:
    BatchRun(const BatchOptions &options, TfrmCommon &common, std::FILE *progressOut,
             QObject *parent = nullptr);
    ~BatchRun() override;

    // Checks the options against the files and starts the run. Returns an
    // exit status when the batch is over already (an error, or an export),
    // else -1: finished() tells the end.
    int Start();
    // A stop asked from outside (an interrupt): the engines finish their
    // files as on the window's Stop; a second one ends them at once.
    void Interrupt(int signalNumber);

    ConversionSession &session() { return *session_; }

signals:
    void finished(int exitStatus);

private:
    class Services;
    // Loads the chosen profile; false (with the error told) when it cannot.
    bool chooseProfile();
    // The jobs of the inputs; false (with the error told) for an input that
    // is not there.
    bool collectJobs();
    // Appends jobs for these files, found in the input folder root (empty
    // for a file given by itself), with the batch's times: the one way a job
    // is made, for the batch and the watch alike.
    void addJobFiles(const QStringList &paths, const QString &root);
    bool prepareOutputFolder();
    // The output folder as given (or the current one), absolute.
    QString outputFolderOption() const;
    int exportJobs();
    void onJobFinished(int index, RunDriver::Outcome outcome);
    void onRunEnded();
    // The summary and the end, once the engines have finished.
    void conclude();
    void tell(const QString &text);
    int exitStatus() const;
    // The counts of every run of this batch (a watch makes many).
    RunCounts runCounts() const;

    // --watch (batchrun_watch.cpp): the folder's files run in turns, each
    // turn a run of the files that became due while the last one ran.
    int startWatch();
    bool isWatching() const { return watch_ != nullptr; }
    void startWatchTurn();
    void onWatchJobFinished(int index, RunDriver::Outcome outcome);
    void onWatchRunEnded();
    // At the end: each stopped job's file due again, its shortened output
    // remembered.
    void settleStoppedWatchJobs();

    BatchOptions options_;
    TfrmCommon &common_;
    std::unique_ptr<Services> services_;
    ConversionSession *session_;
    std::unique_ptr<BatchProgress> progress_;
    ProfileLibrary library_;
    ChosenSettings settings_;
    QString outputFolder_;
    QString runError_;
    QElapsedTimer clock_;
    int interrupted_ = 0;
    bool runEnded_ = false;
    bool concluded_ = false;
    int done_ = 0;
    int percent_ = 0;
    QString runTimeLeft_;
    QString current_;
    // Inputs that could not be taken (not regular, not convertible).
    int leftOut_ = 0;

    std::unique_ptr<QLockFile> watchLock_;
    std::unique_ptr<WatchState> watchState_;
    std::unique_ptr<FolderWatch> watch_;
    QStringList watchDue_;     // complete files waiting for the next turn
    RunCounts pastCounts_;     // of the watch's earlier turns
    bool stateFailureTold_ = false;
    bool watchTurnActive_ = false;
    bool watchEnding_ = false; // the folder is gone: the watch ends after the turn
};
