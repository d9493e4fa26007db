// Adding many files to the job list with the media probe attached: the time
// to add them without and with the probe, how long the event loop is kept
// waiting while ffprobe works through them, and a list whose every answer is
// in the cache already (read back, then all rows answered).
// Usage: bench_mediaprobe [--runs N] [file counts...]   (default 5 runs, 50000)
//
// With --clips N: a list of N real media files read whole (lengths and
// thumbnails) with a cold cache, by ffprobe and ffmpeg per file and by the
// media reader, in turns; the time until every answer and picture is in, and
// the longest time the event loop was kept waiting meanwhile.
// Usage: bench_mediaprobe --clips N [--turns T] [--ways ffprobe,reader,reader2]
//   reader2: two readers at once; --reader PATH: the reader program.
#include "jobs/joblistmodel.h"
#include "jobs/joblistview.h"
#include "jobs/mediacache.h"
#include "jobs/mediaprobe.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

struct Spread {
    QList<double> values;
    QString text(const char *unit) const
    {
        QList<double> v = values;
        std::sort(v.begin(), v.end());
        if (v.isEmpty())
            return QStringLiteral("-");
        return QStringLiteral("median %1 %4 (min %2, max %3, n=%5)")
            .arg(v.at(v.size() / 2), 0, 'f', 1)
            .arg(v.first(), 0, 'f', 1)
            .arg(v.last(), 0, 'f', 1)
            .arg(QLatin1String(unit))
            .arg(v.size());
    }
};

// The longest time the event loop went without running a fine timer.
class StallClock
{
public:
    StallClock()
    {
        ticker_.setInterval(2);
        QObject::connect(&ticker_, &QTimer::timeout, [this] {
            const qint64 now = clock_.elapsed();
            longest_ = qMax(longest_, now - last_);
            last_ = now;
        });
        clock_.start();
        ticker_.start();
    }
    qint64 longest() const { return longest_; }

private:
    QTimer ticker_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

// The longest single event handled by the event loop (its handler's time,
// what our code holds the window for), apart from the system's scheduling,
// which the stall clock sees as well on a loaded machine.
class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject *receiver, QEvent *event) override
    {
        if (depth_++ > 0) {
            const bool done = QApplication::notify(receiver, event);
            --depth_;
            return done;
        }
        QElapsedTimer t;
        t.start();
        const bool done = QApplication::notify(receiver, event);
        longest_ = qMax(longest_, t.nsecsElapsed());
        --depth_;
        return done;
    }
    // The longest since the last call, in milliseconds.
    double takeLongest() { return std::exchange(longest_, 0) / 1e6; }

private:
    int depth_ = 0;
    qint64 longest_ = 0;
};

MediaProbe::Options ProbeOptions(const QString &cache)
{
    MediaProbe::Options o;
    o.ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
    o.ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    o.cacheFolder = cache;
    return o;
}

double TimeAdd(JobListModel &jobs, const QStringList &paths)
{
    QElapsedTimer t;
    t.start();
    const int added = jobs.AddJobFiles(paths);
    const double ms = t.nsecsElapsed() / 1e6;
    if (added != paths.size())
        std::fprintf(stderr, "only %d of %lld added\n", added, static_cast<long long>(paths.size()));
    return ms;
}

// A few small clips of the kinds users bring, copied under count names.
QStringList MakeClips(const QString &folder, int count)
{
    const QList<QPair<QString, QString>> kinds = {
        {QStringLiteral("mp4"), QStringLiteral("-f lavfi -i testsrc2=size=320x240:rate=25:duration=3 -f lavfi "
                                               "-i sine=duration=3 -c:v libx264 -preset ultrafast -c:a aac")},
        {QStringLiteral("avi"), QStringLiteral("-f lavfi -i testsrc2=size=321x241:rate=25:duration=2 -f lavfi "
                                               "-i sine=duration=2 -c:v mpeg4 -c:a libmp3lame")},
        {QStringLiteral("mkv"), QStringLiteral("-f lavfi -i testsrc2=size=640x360:rate=30:duration=2 -f lavfi "
                                               "-i sine=duration=2 -ac 6 -c:v libx264 -preset ultrafast -c:a ac3")},
        {QStringLiteral("wav"), QStringLiteral("-f lavfi -i sine=duration=2")},
    };
    QStringList sources;
    for (const auto &[suffix, arguments] : kinds) {
        const QString file = QDir(folder).filePath(QStringLiteral("source.") + suffix);
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-v"), QStringLiteral("error"),
                                                           QStringLiteral("-nostdin"), QStringLiteral("-y")}
                                                   + arguments.split(u' ') + QStringList{file});
        if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitCode() != 0) {
            std::fprintf(stderr, "ffmpeg cannot make %s\n", qPrintable(file));
            return {};
        }
        sources << file;
    }
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString &source = sources.at(i % sources.size());
        paths << QDir(folder).filePath(QStringLiteral("clip %1.%2").arg(i).arg(QFileInfo(source).suffix()));
        QFile::copy(source, paths.last());
    }
    return paths;
}

// One turn: the list filled, every file read and every picture made, with
// a cache folder of its own (cold).
struct Turn {
    double ms = 0;
    qint64 longestStall = 0;
    double longestEvent = 0;
    double addMs = 0;
    int answered = 0;
    int pictures = 0;
};

Turn ReadWhole(QTreeView &tree, const QStringList &paths, const MediaProbe::Options &options)
{
    QTemporaryDir cache;
    MediaProbe::Options o = options;
    o.cacheFolder = cache.path();
    JobListModel jobs;
    MediaProbe probe(o);
    jobs.setMediaProbe(&probe);
    tree.setModel(&jobs);
    JobListView view(&tree, &jobs);
    view.setMediaProbe(&probe);
    // Sound files have no picture: one answer each, no thumbnail.
    const int withPicture = int(std::count_if(paths.cbegin(), paths.cend(),
                                              [](const QString &p) { return !p.endsWith(QLatin1String(".wav")); }));
    Turn turn;
    // Waits as the window does, idle between events; no polling.
    QEventLoop loop;
    const auto check = [&] {
        if (turn.answered >= paths.size() && turn.pictures >= withPicture)
            loop.quit();
    };
    QObject::connect(&probe, &MediaProbe::probed, [&] { ++turn.answered; check(); });
    QObject::connect(&probe, &MediaProbe::thumbnailReady, [&] { ++turn.pictures; check(); });
    QTimer::singleShot(900000, &loop, &QEventLoop::quit);
    auto *app = static_cast<TimedApplication *>(QCoreApplication::instance());
    QElapsedTimer t;
    t.start();
    // Adding is timed on its own (above, for many files); the stalls are
    // those of the reading that follows.
    jobs.AddJobFiles(paths);
    for (const QString &path : paths)
        probe.requestThumbnail(path);
    turn.addMs = t.nsecsElapsed() / 1e6;
    StallClock stall;
    app->takeLongest();
    loop.exec();
    turn.ms = t.nsecsElapsed() / 1e6;
    turn.longestStall = stall.longest();
    turn.longestEvent = app->takeLongest();
    tree.setModel(nullptr);
    return turn;
}

int BenchClips(int count, int turns, const QStringList &ways, const QString &reader)
{
    QTemporaryDir files;
    const QStringList paths = MakeClips(files.path(), count);
    if (paths.isEmpty())
        return 1;
    QTreeView tree;
    tree.setUniformRowHeights(true);
    tree.resize(463, 137);
    tree.show();
    QHash<QString, Spread> times, stalls, events;
    for (int turn = 0; turn < turns; ++turn) {
        for (const QString &way : ways) {
            MediaProbe::Options o;
            if (way == QStringLiteral("ffprobe")) {
                o.ffprobe = QStandardPaths::findExecutable(QStringLiteral("ffprobe"));
                o.ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
            } else {
                o.reader = reader;
                o.maxProcesses = way == QStringLiteral("reader2") ? 2 : 1;
            }
            const Turn done = ReadWhole(tree, paths, o);
            times[way].values << done.ms;
            stalls[way].values << double(done.longestStall);
            events[way].values << done.longestEvent;
            std::printf("turn %d %-8s %6.0f ms (adding %.0f ms), %d answers, %d pictures, longest stall %lld ms, "
                        "longest event %.1f ms\n",
                        turn + 1, qPrintable(way), done.ms, done.addMs, done.answered, done.pictures,
                        static_cast<long long>(done.longestStall), done.longestEvent);
            std::fflush(stdout);
        }
    }
    for (const QString &way : ways) {
        std::printf("%d clips read whole, cold cache, %-8s %s\n", count, qPrintable(way),
                    qPrintable(times[way].text("ms")));
        std::printf("  longest stall of the event loop: %s\n", qPrintable(stalls[way].text("ms")));
        std::printf("  longest event handled: %s\n", qPrintable(events[way].text("ms")));
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    int runs = 5;
    QList<int> counts;
    int clips = 0, turns = 3;
    QStringList ways = {QStringLiteral("ffprobe"), QStringLiteral("reader")};
    QString reader = QCoreApplication::applicationDirPath() + QStringLiteral("/../app/taviro-probe");
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        const bool hasValue = i + 1 < argc;
        if (arg == QStringLiteral("--runs") && hasValue)
            runs = QString::fromLocal8Bit(argv[++i]).toInt();
        else if (arg == QStringLiteral("--clips") && hasValue)
            clips = QString::fromLocal8Bit(argv[++i]).toInt();
        else if (arg == QStringLiteral("--turns") && hasValue)
            turns = QString::fromLocal8Bit(argv[++i]).toInt();
        else if (arg == QStringLiteral("--ways") && hasValue)
            ways = QString::fromLocal8Bit(argv[++i]).split(u',');
        else if (arg == QStringLiteral("--reader") && hasValue)
            reader = QString::fromLocal8Bit(argv[++i]);
        else
            counts << arg.toInt();
    }
    if (clips > 0)
        return BenchClips(clips, turns, ways, QFileInfo(reader).absoluteFilePath());
    if (counts.isEmpty())
        counts = {50000};

    for (const int count : counts) {
        QTemporaryDir files, cache;
        QStringList paths;
        paths.reserve(count);
        for (int i = 0; i < count; ++i) {
            paths << files.filePath(QStringLiteral("clip %1.avi").arg(i));
            QFile(paths.last()).open(QIODevice::WriteOnly); // empty: ffprobe fails quickly on it
        }

        // The list shown as the window shows it: only the rows in view are painted.
        QTreeView tree;
        tree.setUniformRowHeights(true);
        tree.resize(463, 137);
        tree.show();

        Spread without, with;
        qint64 longestStallWithout = 0;
        for (int run = 0; run < runs; ++run) {
            JobListModel jobs;
            tree.setModel(&jobs);
            without.values << TimeAdd(jobs, paths);
            if (run == 0) {
                // The same three seconds without a probe: the list's own layout.
                StallClock stalls;
                QTest::qWait(3000);
                longestStallWithout = stalls.longest();
            }
            tree.setModel(nullptr);
        }
        qint64 longestStall = 0;
        int probedIn3s = 0;
        for (int run = 0; run < runs; ++run) {
            JobListModel jobs;
            MediaProbe probe(ProbeOptions(cache.path()));
            jobs.setMediaProbe(&probe);
            tree.setModel(&jobs);
            JobListView view(&tree, &jobs);
            view.setMediaProbe(&probe);
            with.values << TimeAdd(jobs, paths);
            if (run == 0) {
                // ffprobe at work in the background for three seconds.
                StallClock stalls;
                QTest::qWait(3000);
                longestStall = stalls.longest();
                probedIn3s = count - probe.pendingCount();
            }
            tree.setModel(nullptr);
        }
        std::printf("%d files added without the probe: %s\n", count, qPrintable(without.text("ms")));
        std::printf("%d files added with the probe:    %s\n", count, qPrintable(with.text("ms")));
        std::printf("  then 3 s of probing: %d files read, event loop kept waiting at most %lld ms "
                    "(%lld ms without the probe)\n",
                    probedIn3s, static_cast<long long>(longestStall), static_cast<long long>(longestStallWithout));

        // Every answer in the cache already.
        {
            MediaCache stored(cache.path());
            MediaInfo info;
            info.state = MediaInfo::State::Unreadable;
            info.error = QStringLiteral("Invalid data found when processing input");
            for (const QString &path : std::as_const(paths))
                stored.store(MediaKey::of(QFileInfo(path)), info);
            if (!stored.save())
                return 1;
        }
        Spread loads;
        for (int run = 0; run < runs; ++run) {
            MediaCache stored(cache.path());
            QElapsedTimer t;
            t.start();
            stored.find(MediaKey::of(QFileInfo(paths.first())));
            loads.values << t.nsecsElapsed() / 1e6;
        }
        std::printf("%d answers read back from the cache file: %s\n", count, qPrintable(loads.text("ms")));
        Spread drained, stalls;
        for (int run = 0; run < runs; ++run) {
            JobListModel jobs;
            MediaProbe probe(ProbeOptions(cache.path()));
            jobs.setMediaProbe(&probe);
            tree.setModel(&jobs);
            int answered = 0;
            QObject::connect(&probe, &MediaProbe::probed, [&] { ++answered; });
            StallClock stall;
            QElapsedTimer t;
            t.start();
            jobs.AddJobFiles(paths);
            while (answered < count && t.elapsed() < 120000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            drained.values << t.nsecsElapsed() / 1e6;
            stalls.values << double(stall.longest());
            if (probe.processesStarted() != 0)
                std::fprintf(stderr, "%d ffprobe runs despite the cache\n", probe.processesStarted());
            tree.setModel(nullptr);
        }
        std::printf("%d files all in the cache, added and answered: %s\n", count, qPrintable(drained.text("ms")));
        std::printf("  event loop kept waiting at most: %s\n", qPrintable(stalls.text("ms")));
        std::fflush(stdout);
    }
    return 0;
}
