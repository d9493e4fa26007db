#pragma once

#include "mediacache.h"
#include "mediainfo.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>

class ProbeHelper;
class QThread;
class TimedProcess;
struct ProbeAnswer;

// Reads what is in the listed files in the background: a queue of paths
// worked off by a few media readers (taviro-probe, each kept running for many
// files), or, without one, by an ffprobe run per file; every file is bounded
// by a timeout, and the answers are kept in a cache by path, size and time of
// change.
// Queueing a path costs a hash insert and nothing else; the files are looked
// at later, from the event loop, the ones asked for first (the rows in view).
// Thumbnails (a frame at a tenth of the length, 160 pixels wide, PNG) are made
// only when asked for. Destroying the probe ends its processes.
class MediaProbe : public QObject
{
    Q_OBJECT
public:
    struct Options {
        QString reader;         // taviro-probe; empty: ffprobe and ffmpeg run per file
        QString ffprobe;        // without a reader; empty: none, nothing is read
        QString ffmpeg;         // for thumbnails without a reader; empty: none
        QString cacheFolder;    // empty: nothing kept between runs
        int maxProcesses = 2;
        int timeoutMs = 20000;  // per file
    };
    // The texts that reach the list; English until set.
    struct Texts {
        // The reader died or hung on the file.
        QString readerStopped = QStringLiteral("the probe stopped on this file");
    };

    // The media reader beside the engine; ffprobe and ffmpeg of the FFmpeg
    // the engine uses (beside the program, else on the search path) when
    // there is none. The cache in the user's cache folder.
    static Options DefaultOptions();

    explicit MediaProbe(QObject *parent = nullptr);
    MediaProbe(const Options &options, QObject *parent = nullptr);
    ~MediaProbe() override;

    bool isAvailable() const { return usesReader() || !options_.ffprobe.isEmpty(); }
    bool usesReader() const { return !options_.reader.isEmpty(); }
    const Options &options() const { return options_; }
    void setTexts(const Texts &texts) { texts_ = texts; }

    // Queues a path for reading, once; an answer already read is kept.
    void enqueue(const QString &path);
    void enqueue(const QStringList &paths);
    // These paths are read before the rest of the queue; the previous call's
    // paths go back to their place.
    void prioritise(const QStringList &paths);
    // Forgets a path (or all): no longer read, its answer dropped.
    void forget(const QString &path);
    void clear();

    MediaInfo info(const QString &path) const;

    // The thumbnail's file once made, else empty.
    QString thumbnailFile(const QString &path) const;
    // Makes the thumbnail in the background (reading the file first when
    // needed); thumbnailReady follows, nothing for a file without picture.
    void requestThumbnail(const QString &path);

    // Paths waiting to be read, and the processes started so far.
    int pendingCount() const { return static_cast<int>(queued_.size()); }
    int processesStarted() const;
    // The process ids of the running readers.
    QList<qint64> readerProcessIds() const;

    // Writes the cache now when something changed (it is also written a
    // moment after each change and when the probe ends).
    bool saveCache(QString *error = nullptr);

signals:
    void probed(const QString &path, const MediaInfo &info);
    void thumbnailReady(const QString &path, const QString &file);
    // The cache file could not be read at all and was set aside; the text
    // says so, naming both files.
    void cacheSetAside(const QString &text);

private:
    // Made when a path leaves the queue (or a thumbnail is wished for), so
    // queueing stays as cheap as a set insert.
    struct Entry {
        MediaInfo info;
        MediaKey key;           // set once the file has been looked at
        QString thumbnail;
        bool thumbnailWanted = false;
        bool thumbnailFailed = false;
    };
    enum class Task { Probe, Thumbnail };

    bool enqueueOne(const QString &path);
    void schedule();
    void loadCache();
    void pump();
    bool takeNext(QString *path, Task *task);
    bool hasFreeWorker() const;
    void startProbe(const QString &path, Entry &entry);
    void startThumbnail(const QString &path, Entry &entry);
    // The reader's way: one request to a free reader for what is in the
    // file, and for its thumbnail when one is wanted (written to file).
    void askReader(const QString &path, const MediaKey &key, const QString &file, bool probe);
    void readerAnswered(const QString &path, const QString &file, bool probe, int outcome,
                        const ProbeAnswer &answer);
    // Starts a program bounded by the timeout; whenEnded gets it once it has
    // ended, been killed or failed to start, the next step is scheduled then.
    TimedProcess *startProcess(const QString &program, const QStringList &arguments,
                               std::function<void(TimedProcess &)> whenEnded);
    void probeEnded(const QString &path, TimedProcess &process);
    void thumbnailEnded(const QString &path, const TimedProcess &process, const QString &part,
                        const QString &file);
    void finishProbe(const QString &path, const MediaInfo &info, bool keep);
    void finishThumbnail(const QString &path, const QString &file);
    void killAll();

    Options options_;
    Texts texts_;
    MediaCache cache_;
    QThread *cacheLoader_ = nullptr;
    QSet<QString> queued_;
    QHash<QString, Entry> entries_;
    std::deque<QString> queue_;
    std::deque<QString> urgent_;
    std::deque<QString> thumbnails_;
    QSet<TimedProcess *> running_;
    QList<ProbeHelper *> readers_; // made as needed, up to maxProcesses
    int started_ = 0;
    QTimer pump_;
    QTimer saveTimer_;
};
