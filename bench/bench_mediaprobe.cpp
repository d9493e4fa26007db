// Adding many files to the job list with the media probe attached: the time
// to add them without and with the probe, how long the event loop is kept
// waiting while ffprobe works through them, and a list whose every answer is
// in the cache already (read back, then all rows answered).
// Usage: bench_mediaprobe [--runs N] [file counts...]   (default 5 runs, 50000)
#include "jobs/joblistmodel.h"
#include "jobs/joblistview.h"
#include "jobs/mediacache.h"
#include "jobs/mediaprobe.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdio>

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

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int runs = 5;
    QList<int> counts;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QStringLiteral("--runs") && i + 1 < argc)
            runs = QString::fromLocal8Bit(argv[++i]).toInt();
        else
            counts << arg.toInt();
    }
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
