/*
 * Finds the files of a folder that have stopped changing, hands them out for conversion and keeps
 * on disk what became of them. A scan, run at the start, on a timer and shortly after a folder
 * change, stamps the supported files with size and modification time and makes candidates of the
 * new or changed ones. A second timer checks the candidates and emits those that stayed quiet and
 * are not being written. A path handed out is left alone until Record or Release gives it back.
 * Load must come before Save, since it sets the path that Save writes to.
 */
#include "folderwatch.h"

#include "base/regularfile.h"
#include "jobs/folderscan.h"
#include "jobs/supportedfiles.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

std::optional<FileStamp> StampOf(const QString &path)
{
    // A fresh QFileInfo for each call, as one object may cache what it read. isFile() follows
    // links, so a link to a file gives the stamp of its target.
    const QFileInfo info(path);
    if (!info.isFile())
        return std::nullopt;
    return FileStamp{info.size(), info.lastModified().toMSecsSinceEpoch()};
}

bool IsOpenForWriting(const QString &path)
{
#ifdef Q_OS_LINUX
    // Non-blocking: a write lease of someone else makes the open fail at
    // once instead of waiting for it.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    // Only a conflicting lease counts as writing. A file that cannot be opened for another reason,
    // such as missing rights, is reported as not being written.
    if (fd < 0)
        return errno == EWOULDBLOCK;
    // The kernel refuses a read lease with EAGAIN while the file is open for writing. Other
    // refusals, as from a file system without leases, leave this false, so the settle time alone
    // decides.
    bool writing = false;
    // Held for no longer than these two calls; an opener for writing that
    // comes in between waits that long, and the break's signal is ignored
    // (FolderWatch::Start).
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0)
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
    else
        writing = errno == EAGAIN;
    ::close(fd);
    return writing;
#else
    Q_UNUSED(path);
    return false;
#endif
}

QString WatchState::FileFor(const QString &stateFolder, const QString &folder, const QString &output)
{
    // The line break keeps the two paths apart: "/a" with "b/c" and "/ab" with "/c" must not run
    // together into one key.
    const QByteArray key = (folder + u'\n' + output).toUtf8();
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16);
    return QDir(stateFolder).filePath(QStringLiteral("watch-%1.json").arg(QString::fromLatin1(hash)));
}

bool WatchState::Load(const QString &path, QString *reason)
{
    // Set before anything can fail, so that a later Save writes to this path even when the old
    // state could not be read.
    path_ = path;
    entries_.clear();
    // No file yet is a first start, not an error: the state is empty and every file counts as new.
    if (!QFileInfo::exists(path))
        return true;
    // A state of a million files is some 150 MB; anything larger is no state.
    const std::optional<QByteArray> bytes = ReadRegularFile(path, 256 * 1024 * 1024, reason);
    QJsonParseError error{};
    const QJsonDocument document =
        bytes ? QJsonDocument::fromJson(*bytes, &error) : QJsonDocument();
    if (!bytes || error.error != QJsonParseError::NoError || !document.isObject()) {
        // When the read itself failed, the reason it gave is kept; this text is for bytes that
        // were read but are not a JSON object.
        if (bytes && reason)
            *reason = QStringLiteral("%1 is no state of a watch").arg(path);
        QString asideReason;
        if (const std::optional<QString> aside = SetAsideBrokenFile(path, &asideReason); aside && reason)
            *reason += QStringLiteral("; kept as %1").arg(*aside);
        return false;
    }
    const QJsonObject files = document.object().value(QStringLiteral("files")).toObject();
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QJsonObject file = it.value().toObject();
        Entry entry;
        // A missing size becomes -1, which no real file has, so such an entry matches no stamp and
        // its file is due again.
        entry.stamp.size = file.value(QStringLiteral("size")).toInteger(-1);
        entry.stamp.modifiedMs = file.value(QStringLiteral("modified")).toInteger();
        entry.result = file.value(QStringLiteral("result")).toString();
        entry.reason = file.value(QStringLiteral("reason")).toString();
        entry.output = file.value(QStringLiteral("output")).toString();
        entry.outputStamp.size = file.value(QStringLiteral("outputSize")).toInteger(-1);
        entry.outputStamp.modifiedMs = file.value(QStringLiteral("outputModified")).toInteger();
        entries_.insert(it.key(), entry);
    }
    return true;
}

bool WatchState::Save(QString *reason) const
{
    QJsonObject files;
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        QJsonObject file{{QStringLiteral("size"), it->stamp.size},
                         {QStringLiteral("modified"), it->stamp.modifiedMs},
                         {QStringLiteral("result"), it->result}};
        if (!it->reason.isEmpty())
            file.insert(QStringLiteral("reason"), it->reason);
        if (!it->output.isEmpty()) {
            file.insert(QStringLiteral("output"), it->output);
            file.insert(QStringLiteral("outputSize"), it->outputStamp.size);
            file.insert(QStringLiteral("outputModified"), it->outputStamp.modifiedMs);
        }
        files.insert(it.key(), file);
    }
    // Load takes only "files" back; folder and output have to be set by the caller after each
    // Load.
    const QJsonObject root{{QStringLiteral("folder"), folder},
                           {QStringLiteral("output"), output},
                           {QStringLiteral("files"), files}};
    QDir().mkpath(QFileInfo(path_).absolutePath());
    // QSaveFile writes to a temporary file and replaces the old state only in commit(), so a
    // failed write leaves the previous state whole.
    QSaveFile file(path_);
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Indented);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        if (reason)
            *reason = QStringLiteral("cannot write %1: %2").arg(path_, file.errorString());
        return false;
    }
    return true;
}

const WatchState::Entry *WatchState::find(const QString &relative) const
{
    const auto it = entries_.constFind(relative);
    return it == entries_.constEnd() ? nullptr : &*it;
}

bool WatchState::keepOnly(const QHash<QString, FileStamp> &present)
{
    // Tells whether an entry went, so that a scan which removed nothing does not write the state
    // again.
    const qsizetype before = entries_.size();
    entries_.removeIf([&present](const auto &entry) { return !present.contains(entry.key()); });
    return entries_.size() != before;
}

FolderWatch::Options FolderWatch::DefaultTimes(Options options)
{
    bool ok = false;
    // Zero is allowed for the settle time but not for the rescan below, where a timer of 0 ms
    // would scan without pause.
    if (const int ms = qEnvironmentVariableIntValue("TAVIRO_WATCH_SETTLE_MS", &ok); ok && ms >= 0)
        options.settleMs = ms;
    if (const int ms = qEnvironmentVariableIntValue("TAVIRO_WATCH_RESCAN_MS", &ok); ok && ms > 0)
        options.rescanMs = ms;
    return options;
}

FolderWatch::FolderWatch(const Options &options, WatchState &state, QObject *parent)
    : QObject(parent), options_(options), state_(state)
{
    rescanTimer_.setInterval(options_.rescanMs);
    connect(&rescanTimer_, &QTimer::timeout, this, &FolderWatch::rescan);
    // A burst of changes (a folder copied in) makes one scan.
    soonTimer_.setSingleShot(true);
    soonTimer_.setInterval(100);
    connect(&soonTimer_, &QTimer::timeout, this, &FolderWatch::rescan);
    // A file's last write is seen within a small part of the settle time.
    settleTimer_.setInterval(std::clamp(options_.settleMs / 4, 50, 250));
    connect(&settleTimer_, &QTimer::timeout, this, &FolderWatch::checkCandidates);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &FolderWatch::scheduleRescan);
}

void FolderWatch::Start()
{
#ifdef Q_OS_LINUX
    // The signal of a lease broken while IsOpenForWriting holds it would end
    // the program; the lease goes at once all the same.
    struct sigaction before {};
    if (sigaction(SIGIO, nullptr, &before) == 0 && before.sa_handler == SIG_DFL)
        std::signal(SIGIO, SIG_IGN);
#endif
    rescanTimer_.start();
    // Signals must be connected before this call: the first scan can emit folderLost or notice
    // before Start returns.
    rescan();
}

QString FolderWatch::relative(const QString &path) const
{
    return QDir::fromNativeSeparators(QDir(options_.folder).relativeFilePath(path));
}

void FolderWatch::scheduleRescan()
{
    // A running timer is not started again, so a steady stream of changes cannot put the scan off
    // beyond 100 ms after the first one.
    if (!soonTimer_.isActive())
        soonTimer_.start();
}

void FolderWatch::watchFolders()
{
    QStringList wanted{options_.folder};
    if (options_.recursive) {
        const QString excluded = options_.excludedFolder.isEmpty()
                                     ? QString()
                                     : QFileInfo(options_.excludedFolder).canonicalFilePath();
        // As the scan goes: no links, no hidden folders, not the output folder.
        for (qsizetype i = 0; i < wanted.size(); ++i) {
            const QFileInfoList subs = QDir(wanted.at(i)).entryInfoList(
                QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
            for (const QFileInfo &sub : subs) {
                if (excluded.isEmpty() || sub.canonicalFilePath() != excluded)
                    wanted << QDir::toNativeSeparators(sub.filePath());
            }
        }
    }
    const QStringList watched = watcher_.directories();
    QStringList gone;
    for (const QString &folder : watched) {
        if (!wanted.contains(folder))
            gone << folder;
    }
    if (!gone.isEmpty())
        watcher_.removePaths(gone);
    QStringList added;
    for (const QString &folder : std::as_const(wanted)) {
        if (!watched.contains(folder))
            added << folder;
    }
    if (added.isEmpty())
        return;
    const QStringList failed = watcher_.addPaths(added);
    // Folders that failed are not among the watcher's directories, so each scan tries them again,
    // but the notice comes once.
    if (!failed.isEmpty() && !std::exchange(watchLimitTold_, true))
        emit notice(QStringLiteral("%1 folders cannot be watched for changes (the system's limit of "
                                   "watches?); they are looked at every %2 s instead")
                        .arg(failed.size())
                        .arg(options_.rescanMs / 1000.0));
}

void FolderWatch::rescan()
{
    if (!QFileInfo(options_.folder).isDir()) {
        if (!std::exchange(lostTold_, true))
            emit folderLost(QStringLiteral("the watched folder %1 is gone").arg(options_.folder));
        // Leaving here keeps the state's entries; going on with an empty scan would drop them all
        // and make every file due if the folder came back.
        return;
    }
    watchFolders();
    FolderScan scan(options_.folder, options_.recursive, options_.extension, options_.excludedFolder);
    QStringList found;
    while (scan.Step(QDeadlineTimer(QDeadlineTimer::Forever), found)) {
    }
    QHash<QString, FileStamp> present;
    for (const QString &path : std::as_const(found)) {
        if (!IsSupportedJobFile(path))
            continue;
        const std::optional<FileStamp> stamp = StampOf(path);
        if (!stamp)
            continue;
        present.insert(relative(path), *stamp);
        consider(path, *stamp);
    }
    // A candidate that vanished is dropped here, and below also the entry of a file that is gone:
    // if it returns, it counts as new.
    candidates_.removeIf([&](const auto &c) { return !present.contains(relative(c.key())); });
    if (state_.keepOnly(present)) {
        QString reason;
        if (!state_.Save(&reason))
            emit notice(reason);
    }
}

void FolderWatch::consider(const QString &path, const FileStamp &stamp)
{
    // Its job runs: a change is looked at once it has ended.
    if (handedOut_.contains(path))
        return;
    // Dealt with, unless its job was stopped.
    if (const WatchState::Entry *done = state_.find(relative(path));
        done && done->stamp == stamp && done->result != u"stopped")
        return;
    // An unchanged candidate keeps its clock. Restarting it at each scan could hold a file back
    // for good when scans come faster than the settle time.
    const auto it = candidates_.find(path);
    if (it != candidates_.end() && it->stamp == stamp)
        return;
    Candidate &candidate = candidates_[path];
    candidate.stamp = stamp;
    candidate.seen.start();
    if (!settleTimer_.isActive())
        settleTimer_.start();
}

void FolderWatch::checkCandidates()
{
    QStringList ready;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (auto it = candidates_.begin(); it != candidates_.end();) {
        const std::optional<FileStamp> stamp = StampOf(it.key());
        if (!stamp) {
            it = candidates_.erase(it);
            continue;
        }
        // Still growing or touched: the wait begins again from the new stamp.
        if (*stamp != it->stamp) {
            it->stamp = *stamp;
            it->seen.restart();
            ++it;
            continue;
        }
        // Unchanged for the settle time: as seen here, or by its own
        // modification time (a file that was complete before we looked).
        const bool quiet = it->seen.elapsed() >= options_.settleMs
                           || now - stamp->modifiedMs >= options_.settleMs;
        // Asked last, since it opens the file. A quiet file that is still held open stays a
        // candidate and is asked about at the next tick.
        if (quiet && !IsOpenForWriting(it.key())) {
            ready << it.key();
            handedOut_.insert(it.key(), it->stamp);
            it = candidates_.erase(it);
            continue;
        }
        ++it;
    }
    if (candidates_.isEmpty())
        settleTimer_.stop();
    // Emitted only after the loop, because a receiver may call Release at once, which can add to
    // candidates_ and start the timer again.
    if (!ready.isEmpty()) {
        ready.sort();
        emit filesReady(ready);
    }
}

bool FolderWatch::Record(const QString &path, const QString &result, const QString &reason,
                         QString *error, const QString &output)
{
    // A path that was not handed out, or was given back already, is no error: nothing is recorded
    // or saved.
    const auto it = handedOut_.constFind(path);
    if (it == handedOut_.constEnd())
        return true;
    // Takes the stamp from the hand-out, not the present one. If the file had 100 bytes then and
    // has 150 now, the entry does not match and consider() makes it a candidate again.
    WatchState::Entry entry{*it, result, reason};
    if (!output.isEmpty()) {
        entry.output = output;
        entry.outputStamp = StampOf(output).value_or(FileStamp{});
    }
    state_.set(relative(path), entry);
    // Both the new entry and this removal must precede consider(), which skips paths still handed
    // out and compares with the entry.
    handedOut_.erase(it);
    // Changed while it converted: due again.
    if (const std::optional<FileStamp> now = StampOf(path))
        consider(path, *now);
    return state_.Save(error);
}

void FolderWatch::Release(const QString &path)
{
    // No result is stored, so a file that is still there becomes a candidate at once, unless an
    // older entry with the same stamp and a result other than "stopped" covers it.
    handedOut_.remove(path);
    if (const std::optional<FileStamp> now = StampOf(path))
        consider(path, *now);
}
