// "taviro --watch FOLDER": the batch kept going on a folder. The files that
// FolderWatch hands out as complete are converted in turns, each turn a run
// of the session over the files that became due meanwhile, with the batch's
// profile, jobs, output and file-exists rule; what each file's job ended
// with is kept in the watch's state.
#include "batchrun.h"

#include "batchprogress.h"
#include "folderwatch.h"
#include "tfrmcommon.h"
#include "jobs/joblistmodel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

#include <utility>

RunCounts BatchRun::runCounts() const
{
    RunCounts counts = session_->Counts();
    counts.converted += pastCounts_.converted;
    counts.incomplete += pastCounts_.incomplete;
    counts.failed += pastCounts_.failed;
    counts.skipped += pastCounts_.skipped;
    counts.stopped += pastCounts_.stopped;
    return counts;
}

int BatchRun::startWatch()
{
    const QFileInfo folder(options_.watchFolder);
    if (!folder.isDir()) {
        tell(QStringLiteral("no folder to watch: %1").arg(options_.watchFolder));
        return kBatchUsage;
    }
    const QString watched = QDir::toNativeSeparators(QDir::cleanPath(folder.absoluteFilePath()));
    outputFolder_ = outputFolderOption();
    // Its outputs would be its sources again. An output folder below the
    // watched one is left out of the watch instead.
    const QFileInfo output(outputFolder_);
    if (QDir::cleanPath(outputFolder_) == QDir::cleanPath(watched)
        || (output.exists() && output.canonicalFilePath() == folder.canonicalFilePath())) {
        tell(QStringLiteral("the output folder cannot be the watched folder %1, whose new files are "
                            "converted; give --output another folder")
                 .arg(watched));
        return kBatchUsage;
    }
    if (!prepareOutputFolder())
        return kBatchFailed;

    // One state per folder and output folder, beside the user's data; one
    // watch at a time on it, or both would convert every file.
    const QString stateFolder = common_.Layout().userDataFolder;
    const QString canonicalOutput = QFileInfo(outputFolder_).canonicalFilePath();
    const QString statePath =
        WatchState::FileFor(stateFolder, folder.canonicalFilePath(), canonicalOutput);
    QDir().mkpath(stateFolder);
    watchLock_ = std::make_unique<QLockFile>(statePath + QStringLiteral(".lock"));
    // Held as long as the watch runs: stale only when its process is gone.
    watchLock_->setStaleLockTime(0);
    if (!watchLock_->tryLock(0)) {
        qint64 pid = 0;
        QString host, application;
        if (watchLock_->getLockInfo(&pid, &host, &application))
            tell(QStringLiteral("%1 is watched into %2 already (process %3)")
                     .arg(watched, outputFolder_)
                     .arg(pid));
        else
            tell(QStringLiteral("cannot make the lock file %1.lock").arg(statePath));
        return kBatchFailed;
    }
    watchState_ = std::make_unique<WatchState>();
    QString reason;
    if (!watchState_->Load(statePath, &reason))
        tell(reason + QStringLiteral("; every file of the folder is due again"));
    watchState_->folder = folder.canonicalFilePath();
    watchState_->output = canonicalOutput;

    FolderWatch::Options watchOptions;
    watchOptions.folder = watched;
    watchOptions.recursive = options_.recursive;
    watchOptions.extension = options_.extension;
    watchOptions.excludedFolder = outputFolder_;
    watch_ = std::make_unique<FolderWatch>(FolderWatch::DefaultTimes(watchOptions), *watchState_);
    connect(watch_.get(), &FolderWatch::filesReady, this, [this](const QStringList &paths) {
        watchDue_ += paths;
        startWatchTurn();
    });
    connect(watch_.get(), &FolderWatch::notice, this, &BatchRun::tell);
    connect(watch_.get(), &FolderWatch::folderLost, this, [this](const QString &text) {
        runError_ = text;
        tell(text);
        watchEnding_ = true;
        if (session_->IsRunActive())
            session_->StopConversion();
        else if (session_->IsSettled() && session_->FinishingEngines() == 0)
            conclude();
    });
    connect(session_, &ConversionSession::jobFinished, this, &BatchRun::onWatchJobFinished);
    session_->setOverwriteChoice(options_.overwrite);
    session_->setTargetNaming(options_.naming);
    progress_->line(QStringLiteral("Watching %1%2; output in %3; Ctrl+C stops.")
                        .arg(watched,
                             options_.recursive ? QStringLiteral(" and its sub-folders") : QString(),
                             outputFolder_));
    watch_->Start();
    return -1;
}

void BatchRun::startWatchTurn()
{
    if (interrupted_ || watchEnding_ || concluded_ || watchTurnActive_ || watchDue_.isEmpty()
        || !session_->IsSettled() || session_->FinishingEngines() > 0)
        return;
    JobListModel *jobs = session_->jobs();
    // The last turn's rows go; their counts stay.
    const RunCounts last = session_->Counts();
    pastCounts_.converted += last.converted;
    pastCounts_.incomplete += last.incomplete;
    pastCounts_.failed += last.failed;
    pastCounts_.skipped += last.skipped;
    pastCounts_.stopped += last.stopped;
    jobs->ClearJobs();
    const QStringList due = std::exchange(watchDue_, {});
    for (const QString &path : due) {
        // A stop left this file's output short: it goes, so that the file is
        // converted whole, unless it was changed since.
        const WatchState::Entry *done = watch_->Done(path);
        if (done && done->result == u"stopped" && !done->output.isEmpty()
            && StampOf(done->output) == done->outputStamp && QFile::remove(done->output))
            progress_->line(QStringLiteral("%1: converted again; the shortened output %2 that a stop "
                                           "left is removed")
                                .arg(path, done->output));
    }
    addJobFiles(due, watch_->options().folder);
    for (const QString &path : due) {
        if (!jobs->IsJobListed(path))
            watch_->Release(path);
    }
    if (jobs->count() == 0)
        return;
    done_ = 0;
    percent_ = 0;
    runEnded_ = false;
    runTimeLeft_ = session_->texts().estimating;
    watchTurnActive_ = true;
    session_->RunJobList(settings_, outputFolder_);
    if (session_->IsSettled() && !runEnded_) {
        // The run could not begin (the error is told): every turn would fail
        // alike, so the watch ends.
        watchTurnActive_ = false;
        watchEnding_ = true;
        if (runError_.isEmpty())
            runError_ = QStringLiteral("the conversion could not start");
        QMetaObject::invokeMethod(this, &BatchRun::conclude, Qt::QueuedConnection);
    }
}

void BatchRun::onWatchJobFinished(int index, RunDriver::Outcome)
{
    if (!watch_ || index < 0 || index >= session_->jobs()->count())
        return;
    const JobRow &row = session_->jobs()->row(index);
    QString result;
    switch (row.state.status) {
    case JobStatus::Converted: result = QStringLiteral("converted"); break;
    case JobStatus::Incomplete: result = QStringLiteral("incomplete"); break;
    case JobStatus::Skipped: result = QStringLiteral("skipped"); break;
    case JobStatus::Failed: result = QStringLiteral("failed"); break;
    default: break;
    }
    // A stopped job's engine may still be finishing its file: it is seen to
    // once they have all ended (settleStoppedWatchJobs).
    if (row.state.status == JobStatus::Stopped)
        return;
    // A file gone before its turn is due again when the watch next sees it.
    if (result.isEmpty()) {
        watch_->Release(row.path);
        return;
    }
    QString error;
    if (!watch_->Record(row.path, result, row.state.reason, &error)) {
        if (!std::exchange(stateFailureTold_, true))
            tell(error + QStringLiteral("; a restart would take the files converted since again"));
    } else {
        stateFailureTold_ = false;
    }
}

void BatchRun::settleStoppedWatchJobs()
{
    if (!watch_)
        return;
    // Due again at the next start; an output the stop kept is known as ours
    // by the words its row tells.
    const QString kept = session_->texts().stoppedKept.section(QStringLiteral("%s"), 1);
    JobListModel *jobs = session_->jobs();
    for (int i = 0; i < jobs->count(); ++i) {
        const JobRow &row = jobs->row(i);
        if (row.state.status != JobStatus::Stopped)
            continue;
        QString error;
        if (!kept.isEmpty() && row.state.reason.endsWith(kept) && StampOf(row.state.output)) {
            if (!watch_->Record(row.path, QStringLiteral("stopped"), row.state.reason, &error,
                                row.state.output))
                tell(error);
        } else {
            watch_->Release(row.path);
        }
    }
}

void BatchRun::onWatchRunEnded()
{
    watchTurnActive_ = false;
    startWatchTurn();
}
