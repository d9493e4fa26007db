/*
 * Reads media files and makes their thumbnails in the background, by long-lived reader processes
 * or by single ffprobe and ffmpeg runs. Requests go into queues, and pump(), driven by a zero
 * timer, takes them out while a worker is free, answering from the cache where it can. Results
 * come back through finishProbe and finishThumbnail, which update the entry of the path and emit
 * the signals. An entry may vanish while its work runs, so code that handles a result looks it up
 * again by path. The queues, entries and cache belong to the object's own thread; just the reading
 * of the cache file happens in another.
 */
#include "mediaprobe.h"

#include "probehelper.h"

#include "base/applayout.h"
#include "base/timedprocess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Quick steps (a cache hit, a file that is gone) are taken for this long in
// one turn of the event loop before the window gets its turn again.
constexpr int kTurnMs = 8;
// A change to the cache is written this long after the last one.
constexpr int kSaveDelayMs = 3000;
// Used by the ffmpeg run; askReader puts no width into its request.
constexpr int kThumbnailWidth = 160;
// How long an ended process may take to be reaped after SIGKILL.
constexpr int kReapMs = 1000;

// FFmpeg's programs read a bare argument as a URL or a protocol ("concat:",
// "pipe:"), and one starting with "-" as an option; "file:" makes any path a
// plain local file.
QString FileArgument(const QString &path)
{
    return QStringLiteral("file:") + QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

// The length stays -1 and both stream flags false, so a caller sees no leftovers of an earlier
// answer.
MediaInfo Unreadable(const QString &reason)
{
    MediaInfo info;
    info.state = MediaInfo::State::Unreadable;
    info.error = reason;
    return info;
}

} // namespace

MediaProbe::Options MediaProbe::DefaultOptions()
{
    Options options;
    // The reader lies beside the engine, portable or installed.
    const QFileInfo reader(AppLayout::ForProgram(QCoreApplication::applicationDirPath()).engineFolder
                           + QString::fromLatin1(kProbeHelperFileName));
    if (reader.isFile() && reader.isExecutable())
        options.reader = reader.absoluteFilePath();
    // The engine runs the ffmpeg beside the program, else the one on the
    // search path; ffprobe must come from that same FFmpeg, so it is looked
    // for in that ffmpeg's folder only.
    QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"),
                                                    {QCoreApplication::applicationDirPath()});
    if (ffmpeg.isEmpty())
        ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (!ffmpeg.isEmpty()) {
        options.ffmpeg = ffmpeg;
        options.ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"),
                                                         {QFileInfo(ffmpeg).absolutePath()});
    }
    options.cacheFolder = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // Reading runs beside conversions: half the cores at most.
    options.maxProcesses = qBound(1, QThread::idealThreadCount() / 2, 4);
    return options;
}

MediaProbe::MediaProbe(QObject *parent) : MediaProbe(DefaultOptions(), parent) {}

MediaProbe::MediaProbe(const Options &options, QObject *parent)
    : QObject(parent), options_(options), cache_(options.cacheFolder)
{
    // With zero or fewer, hasFreeWorker() would have no slot to offer and the queue would stand
    // still.
    options_.maxProcesses = qMax(1, options_.maxProcesses);
    pump_.setSingleShot(true);
    // Zero means the next turn of the event loop, so calls to schedule() made in one go lead to a
    // single pump.
    pump_.setInterval(0);
    connect(&pump_, &QTimer::timeout, this, &MediaProbe::pump);
    saveTimer_.setSingleShot(true);
    saveTimer_.setInterval(kSaveDelayMs);
    connect(&saveTimer_, &QTimer::timeout, this, [this] { saveCache(); });
}

// Work is stopped first, so no more answers arrive while the cache is written at the end. If the
// loader was still reading, its result is dropped: the handler is not run here, and nothing was
// stored that needs saving.
MediaProbe::~MediaProbe()
{
    killAll();
    qDeleteAll(std::exchange(readers_, {}));
    if (cacheLoader_) {
        // Bounded: it reads one regular file of limited size.
        cacheLoader_->wait();
        delete cacheLoader_;
    }
    saveCache();
}

// True when the path was added. A path being read or already answered is refused, so forget() must
// come first to have it read again. An entry in state Unknown does not block, since
// requestThumbnail can create one before a read.
bool MediaProbe::enqueueOne(const QString &path)
{
    if (queued_.contains(path))
        return false;
    const auto it = entries_.constFind(path);
    if (it != entries_.cend() && it->info.state != MediaInfo::State::Unknown)
        return false;
    queued_.insert(path);
    queue_.push_back(path);
    return true;
}

void MediaProbe::enqueue(const QString &path)
{
    if (isAvailable() && enqueueOne(path))
        schedule();
}

void MediaProbe::enqueue(const QStringList &paths)
{
    if (!isAvailable())
        return;
    queued_.reserve(queued_.size() + paths.size());
    bool any = false;
    for (const QString &path : paths)
        any |= enqueueOne(path);
    if (any)
        schedule();
}

void MediaProbe::prioritise(const QStringList &paths)
{
    // Only the latest wish counts; the paths stay in the queue as well, where
    // a path read meanwhile is skipped.
    urgent_.clear();
    for (const QString &path : paths) {
        if (queued_.contains(path))
            urgent_.push_back(path);
    }
    if (!urgent_.empty())
        schedule();
}

// The path stays in the deques, where takeNext drops it because queued_ no longer holds it. A
// process already running goes on, and finishProbe discards its answer when it finds no entry.
void MediaProbe::forget(const QString &path)
{
    queued_.remove(path);
    entries_.remove(path);
}

// Running processes are not stopped; their answers find no entry and are dropped. Stored cache
// answers stay as well.
void MediaProbe::clear()
{
    queued_.clear();
    entries_.clear();
    queue_.clear();
    urgent_.clear();
    thumbnails_.clear();
}

MediaInfo MediaProbe::info(const QString &path) const
{
    const auto it = entries_.constFind(path);
    return it == entries_.cend() ? MediaInfo() : it->info;
}

QString MediaProbe::thumbnailFile(const QString &path) const
{
    const auto it = entries_.constFind(path);
    return it == entries_.cend() ? QString() : it->thumbnail;
}

// Safe to repeat: a picture that exists, is wanted already or has failed ends the call. What
// happens next depends on how far the read is, because a picture is made after a good answer with
// video, or together with it by a reader.
void MediaProbe::requestThumbnail(const QString &path)
{
    if (!isAvailable() || (!usesReader() && options_.ffmpeg.isEmpty()) || cache_.folder().isEmpty())
        return;
    // Creates the entry when there is none, so the wish is remembered before the file has been
    // read.
    Entry &entry = entries_[path];
    if (!entry.thumbnail.isEmpty() || entry.thumbnailFailed || entry.thumbnailWanted)
        return;
    switch (entry.info.state) {
    case MediaInfo::State::Ok:
        if (!entry.info.hasVideo)
            return;
        entry.thumbnailWanted = true;
        thumbnails_.push_back(path);
        break;
    case MediaInfo::State::Unreadable:
        return;
    case MediaInfo::State::Unknown:
        // Someone is waiting: read this one next.
        entry.thumbnailWanted = true;
        // Needed even if the path was not enqueued before, as takeNext accepts paths found in
        // queued_ alone. A second copy further back in queue_ is skipped later.
        queued_.insert(path);
        urgent_.push_front(path);
        break;
    case MediaInfo::State::Probing:
        entry.thumbnailWanted = true; // made when the answer comes
        break;
    }
    schedule();
}

bool MediaProbe::saveCache(QString *error)
{
    // A write that is still pending becomes pointless, since this call does its work. After a
    // failure the cache stays dirty, and the next kept answer or the destructor tries again.
    saveTimer_.stop();
    QString reason;
    if (cache_.save(&reason))
        return true;
    qWarning("Cannot write the media cache %s", qPrintable(reason));
    if (error)
        *error = reason;
    return false;
}

void MediaProbe::schedule()
{
    if (!pump_.isActive())
        pump_.start();
}

// Hands out the next piece of work: thumbnails of files already read, then urgent reads, then the
// rest in order. Stale items are thrown away on the way; false means the queues are empty.
bool MediaProbe::takeNext(QString *path, Task *task)
{
    while (!thumbnails_.empty()) {
        *path = thumbnails_.front();
        thumbnails_.pop_front();
        const auto it = entries_.constFind(*path);
        // Starting a thumbnail clears the wish, so a path that was queued twice is made once.
        if (it != entries_.cend() && it->thumbnailWanted && it->info.state == MediaInfo::State::Ok) {
            *task = Task::Thumbnail;
            return true;
        }
    }
    for (std::deque<QString> *queue : {&urgent_, &queue_}) {
        while (!queue->empty()) {
            *path = queue->front();
            queue->pop_front();
            // Set membership is what makes an item valid. A path in both urgent_ and queue_ is
            // removed from the set at the first meeting, and the second copy then fails this test.
            if (queued_.remove(*path)) {
                *task = Task::Probe;
                return true;
            }
        }
    }
    return false;
}

void MediaProbe::loadCache()
{
    if (cacheLoader_)
        return;
    // Many thousand answers take a good part of a second to read: not in the
    // window's thread.
    struct Read {
        MediaCache::Entries entries;
        QString problem;
    };
    // Shared by the thread and the handler, so the result lives until both are done. The handler
    // reads it after the thread has finished, which makes a lock unnecessary.
    auto read = std::make_shared<Read>();
    cacheLoader_ = QThread::create([folder = cache_.folder(), read] {
        read->entries = MediaCache::ReadEntries(folder, &read->problem);
    });
    // With this as context the handler runs in the probe's thread, where the cache may be touched.
    connect(cacheLoader_, &QThread::finished, this, [this, read] {
        cache_.adopt(std::move(read->entries));
        cacheLoader_->deleteLater();
        cacheLoader_ = nullptr;
        if (!read->problem.isEmpty())
            emit cacheSetAside(read->problem);
        schedule();
    });
    cacheLoader_->start();
}

// Starts work until no worker is free, the queues are empty or the turn is over. It does not wait
// for results; an ended process or an answer schedules it again.
void MediaProbe::pump()
{
    if (!cache_.isLoaded()) {
        if (!cache_.folder().isEmpty()) {
            loadCache(); // the pump runs again once it is read
            return;
        }
        // Without a folder there is nothing to read, and an empty table marks the cache as loaded
        // so this step is passed next time.
        cache_.adopt({});
    }
    QString path;
    Task task;
    const QDeadlineTimer turn(kTurnMs);
    while (hasFreeWorker()) {
        // Tested before an item is taken, so leaving here loses none.
        if (turn.hasExpired()) {
            schedule();
            return;
        }
        if (!takeNext(&path, &task))
            return;
        // The reference holds until the table changes. finishProbe and finishThumbnail emit
        // signals whose receivers may do that, so the loop goes on at once after them and does not
        // touch entry again.
        Entry &entry = entries_[path];
        if (task == Task::Thumbnail) {
            startThumbnail(path, entry);
            continue;
        }
        const QFileInfo file(path);
        if (!file.exists()) {
            // Not kept, as entry.key is not set for this read yet and the file may turn up later.
            finishProbe(path, Unreadable(QStringLiteral("the file does not exist")), false);
            continue;
        }
        // A FIFO or a device would keep ffprobe waiting, a folder is no media.
        if (!file.isFile()) {
            finishProbe(path, Unreadable(QStringLiteral("not a regular file")), false);
            continue;
        }
        // Taken before the read starts. If the file is changed during the read, the answer is
        // stored under the old size and time, and the next look-up misses.
        entry.key = MediaKey::of(file);
        if (const std::optional<MediaInfo> cached = cache_.find(entry.key)) {
            // Comes from the cache already, so storing it again would just make the cache dirty.
            finishProbe(path, *cached, false);
            continue;
        }
        startProbe(path, entry);
    }
}

// Runs a program with an empty standard input and calls whenEnded once when it ends, times out or
// cannot start. The process belongs to running_ until then, and whenEnded must not keep the
// reference, since deletion is already on its way.
TimedProcess *MediaProbe::startProcess(const QString &program, const QStringList &arguments,
                                       std::function<void(TimedProcess &)> whenEnded)
{
    auto *process = new TimedProcess(this);
    process->process().setStandardInputFile(QProcess::nullDevice());
    running_.insert(process);
    ++started_;
    connect(process, &TimedProcess::ended, this, [this, process, whenEnded = std::move(whenEnded)] {
        // Leaving the set frees the worker slot and makes a repeated signal harmless.
        if (!running_.remove(process))
            return;
        // Deferred because the object is still emitting its signal; whenEnded can therefore read
        // its output on the next line.
        process->deleteLater();
        whenEnded(*process);
        schedule();
    });
    process->setTimeLimit(options_.timeoutMs);
    process->start(program, arguments);
    return process;
}

// Direct runs plus what the readers count themselves, since a reader's process does not pass
// through startProcess.
int MediaProbe::processesStarted() const
{
    int started = started_;
    for (const ProbeHelper *reader : readers_)
        started += reader->processesStarted();
    return started;
}

QList<qint64> MediaProbe::readerProcessIds() const
{
    QList<qint64> ids;
    for (const ProbeHelper *reader : readers_) {
        if (const qint64 id = reader->processId())
            ids << id;
    }
    return ids;
}

// Readers are made as needed, so fewer of them than allowed counts as free too. Without a reader
// program the running processes are counted instead.
bool MediaProbe::hasFreeWorker() const
{
    if (!usesReader())
        return running_.size() < options_.maxProcesses;
    if (readers_.size() < options_.maxProcesses)
        return true;
    return std::any_of(readers_.cbegin(), readers_.cend(), [](const ProbeHelper *r) { return !r->isBusy(); });
}

// Expects hasFreeWorker() to have been true: with no idle reader a new one is made here without
// checking the limit. An empty file means that no thumbnail is asked for, and probe tells whether
// the answer should also update the media info.
void MediaProbe::askReader(const QString &path, const MediaKey &key, const QString &file, bool probe)
{
    ProbeHelper *reader = nullptr;
    for (ProbeHelper *r : std::as_const(readers_)) {
        if (!r->isBusy()) {
            reader = r;
            break;
        }
    }
    if (!reader) {
        reader = new ProbeHelper(options_.reader, options_.timeoutMs, this);
        readers_ << reader;
    }
    ProbeRequest request;
    // The reader gets the absolute path in the file system's encoding, while the callback keeps
    // path as the caller spelled it, because entries_ is keyed by that.
    request.path = QFile::encodeName(key.path).toStdString();
    if (!file.isEmpty()) {
        request.thumbnail = true;
        request.thumbnailFile = QFile::encodeName(file).toStdString();
    }
    reader->ask(request, [this, path, file, probe](ProbeHelper::Outcome outcome, const ProbeAnswer &answer) {
        readerAnswered(path, file, probe, static_cast<int>(outcome), answer);
        schedule();
    });
}

// Takes one answer apart into media info and thumbnail. For a request that wanted just the picture
// the info is built but not used, so the entry keeps what it had.
void MediaProbe::readerAnswered(const QString &path, const QString &file, bool probe, int outcome,
                                const ProbeAnswer &answer)
{
    MediaInfo info;
    bool keep = false;
    switch (static_cast<ProbeHelper::Outcome>(outcome)) {
    case ProbeHelper::Outcome::Answered:
        // A clear "unreadable" is kept as well, so a broken file is not read again until its size
        // or time changes.
        keep = true;
        if (answer.ok) {
            info.state = MediaInfo::State::Ok;
            info.durationMs = answer.durationMs;
            info.width = answer.width;
            info.height = answer.height;
            info.hasVideo = answer.hasVideo;
            info.hasAudio = answer.hasAudio;
        } else {
            info = Unreadable(QString::fromUtf8(answer.error));
        }
        break;
    case ProbeHelper::Outcome::Stopped:
    case ProbeHelper::Outcome::TimedOut:
        // Asked again next time: maybe a slow disk, maybe a reader fixed since.
        info = Unreadable(texts_.readerStopped);
        break;
    case ProbeHelper::Outcome::CannotStart:
        info = Unreadable(QStringLiteral("%1 cannot be started").arg(QDir::toNativeSeparators(options_.reader)));
        break;
    }
    if (!file.isEmpty()) {
        // A reader ended halfway leaves its part behind.
        if (!answer.thumbnailMade)
            QFile::remove(file + QStringLiteral(".part"));
        const auto it = entries_.find(path);
        if (it != entries_.end()) {
            // Must happen before finishProbe: with the wish still set, it would queue a second
            // thumbnail job for this path.
            it->thumbnailWanted = false;
            // A timeout leaves the way open for another request; other failures block further
            // tries until the entry is forgotten.
            it->thumbnailFailed = !answer.thumbnailMade
                                  && static_cast<ProbeHelper::Outcome>(outcome) != ProbeHelper::Outcome::TimedOut;
        }
    }
    if (probe)
        finishProbe(path, info, keep);
    // After finishProbe, so receivers hear of the media info before its picture. A receiver may
    // have forgotten the path by then, which finishThumbnail checks.
    if (answer.thumbnailMade)
        finishThumbnail(path, file);
}

void MediaProbe::startProbe(const QString &path, Entry &entry)
{
    // From here enqueueOne refuses the path, and requestThumbnail just notes its wish for
    // finishProbe to pick up.
    entry.info.state = MediaInfo::State::Probing;
    if (usesReader()) {
        // The thumbnail comes with the answer when it is wanted already.
        QString file;
        if (entry.thumbnailWanted && !cache_.folder().isEmpty()) {
            const QDir folder(cache_.thumbnailFolder());
            file = folder.filePath(entry.key.thumbnailName());
            // A missing file has size 0 here, as an empty one does. With file cleared the wish
            // stays set, so finishProbe queues the job and startThumbnail finds the picture or
            // reports the failure.
            if (QFileInfo(file).size() > 0 || !folder.mkpath(QStringLiteral(".")))
                file.clear(); // made before, or no place for it: the usual way
        }
        askReader(path, entry.key, file, true);
        return;
    }
    startProcess(options_.ffprobe,
                 {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-print_format"),
                  QStringLiteral("json"), QStringLiteral("-show_format"), QStringLiteral("-show_streams"),
                  QStringLiteral("-i"), FileArgument(path)},
                 [this, path](TimedProcess &process) { probeEnded(path, process); });
}

// Sorts out how the run ended; the order of the tests matters. A process stopped by the time limit
// can also look crashed, and one that did not start has no exit code of its own, so both are
// handled before the exit status is looked at. Otherwise a passing trouble would be kept as the
// file's fault.
void MediaProbe::probeEnded(const QString &path, TimedProcess &process)
{
    QProcess &io = process.process();
    MediaInfo info;
    bool keep = true;
    if (process.timedOut()) {
        // Maybe a slow disk or network: asked again next time, not kept.
        info = Unreadable(QStringLiteral("ffprobe gave no answer within %1 s").arg(options_.timeoutMs / 1000.0));
        keep = false;
    } else if (process.failedToStart()) {
        info = Unreadable(QStringLiteral("%1 cannot be started: %2")
                              .arg(QDir::toNativeSeparators(options_.ffprobe), process.errorText()));
        keep = false;
    } else if (io.exitStatus() != QProcess::NormalExit || io.exitCode() != 0) {
        info = Unreadable(ProbeErrorText(io.readAllStandardError(), FileArgument(path)));
    } else {
        info = ParseProbeOutput(io.readAllStandardOutput());
    }
    finishProbe(path, info, keep);
}

// The common end of a read, from cache, reader or ffprobe. It does not schedule the pump: the pump
// goes on by itself, and the process and reader callbacks schedule it after this returns.
void MediaProbe::finishProbe(const QString &path, const MediaInfo &info, bool keep)
{
    const auto it = entries_.find(path);
    if (it == entries_.end())
        return; // forgotten meanwhile
    it->info = info;
    if (keep) {
        cache_.store(it->key, info);
        // Starting again resets the delay, so answers at 0, 2 and 4 s lead to one write at 7 s.
        saveTimer_.start();
    }
    const bool thumbnail = it->thumbnailWanted && info.state == MediaInfo::State::Ok && info.hasVideo;
    // Covers a wish made while the file was being read or before; for a file without a picture it
    // is dropped instead.
    if (thumbnail)
        thumbnails_.push_back(path);
    else
        it->thumbnailWanted = false;
    // Last, because a receiver may change entries_ and make the iterator invalid.
    emit probed(path, info);
}

// Expects an entry that was read with success, so its key and length are filled in.
void MediaProbe::startThumbnail(const QString &path, Entry &entry)
{
    entry.thumbnailWanted = false;
    const QDir folder(cache_.thumbnailFolder());
    const QString file = folder.filePath(entry.key.thumbnailName());
    // The name holds size and time of change, so a picture found here belongs to this version of
    // the file.
    if (QFileInfo(file).size() > 0) {
        finishThumbnail(path, file);
        return;
    }
    if (!folder.mkpath(QStringLiteral("."))) {
        entry.thumbnailFailed = true;
        return;
    }
    if (usesReader()) {
        askReader(path, entry.key, file, false);
        return;
    }
    // ffmpeg writes beside the final name; only a whole picture is renamed
    // into place, so a killed run leaves no broken thumbnail.
    const QString part = file.chopped(4) + QStringLiteral(".part.png");
    // A tenth into the film, past a black opening: 60000 ms gives 6.000 s. An unknown length of -1
    // gives 0, the start.
    const qint64 atMs = qMax<qint64>(0, entry.info.durationMs) / 10;
    // "-ss" before "-i" seeks in the input instead of decoding up to that point, and "V" leaves
    // cover art out. The -2 keeps the proportions with an even height, so 1920x1080 becomes
    // 160x90. "-update 1" makes image2 take the name as one file, not a pattern, and "-y"
    // overwrites a part left by an earlier run.
    startProcess(
        options_.ffmpeg,
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-nostdin"), QStringLiteral("-ss"),
         QString::number(atMs / 1000.0, 'f', 3), QStringLiteral("-i"), FileArgument(path),
         QStringLiteral("-map"), QStringLiteral("0:V:0"), QStringLiteral("-frames:v"), QStringLiteral("1"),
         QStringLiteral("-vf"), QStringLiteral("scale=%1:-2").arg(kThumbnailWidth), QStringLiteral("-f"),
         QStringLiteral("image2"), QStringLiteral("-c:v"), QStringLiteral("png"), QStringLiteral("-update"),
         QStringLiteral("1"), QStringLiteral("-y"), FileArgument(part)},
        [this, path, part, file](TimedProcess &process) { thumbnailEnded(path, process, part, file); });
}

void MediaProbe::thumbnailEnded(const QString &path, const TimedProcess &process, const QString &part,
                                const QString &file)
{
    const bool timedOut = process.timedOut();
    // Size is checked too, as a run that ends well may still have written no picture.
    const bool made = process.succeeded() && QFileInfo(part).size() > 0;
    if (made) {
        // QFile::rename does not overwrite, so an old or empty file of that name has to go first.
        QFile::remove(file);
        if (QFile::rename(part, file)) {
            finishThumbnail(path, file);
        } else {
            QFile::remove(part);
            const auto it = entries_.find(path);
            if (it != entries_.end())
                it->thumbnailFailed = true;
        }
    } else {
        QFile::remove(part);
        const auto it = entries_.find(path);
        if (it != entries_.end())
            it->thumbnailFailed = !timedOut; // a slow run may be asked again
    }
    schedule();
}

// Records the file for thumbnailFile() and tells the receivers; a path forgotten meanwhile gets no
// signal, but its picture stays on disk for a later request.
void MediaProbe::finishThumbnail(const QString &path, const QString &file)
{
    const auto it = entries_.find(path);
    if (it == entries_.end())
        return;
    it->thumbnail = file;
    emit thumbnailReady(path, file);
}

void MediaProbe::killAll()
{
    // Killed and reaped here, so no ffprobe outlives the probe and no signal
    // of theirs reaches a half-destroyed object.
    const QSet<TimedProcess *> running = std::exchange(running_, {});
    for (TimedProcess *process : running) {
        // Comes before the kill, so that the end of the process does not run whenEnded or schedule
        // new work.
        process->disconnect(this);
        process->killAndReap(kReapMs);
        delete process;
    }
}
