// A watched folder's latency: from a file's completion (its last write, the
// copy closing it) to its conversion's start (the progress line of its job's
// start, which the watch writes as it starts the engine). Runs the built
// program as "taviro --watch" on a folder of its own and copies a small clip
// in, in pieces, once per turn, each turn after the last one's conversion
// has ended. Prints every turn, then the median, lowest and highest latency
// and the settle time's share of the median.
//
//   build/bench/bench_watch [turns=5] [settle-ms=3000] [--app=<app folder>]
// Needs ./scripts/build.sh first; the app folder is build/app unless given.
#include "benchsupport.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace {

// Reads the watch's standard error until it holds text after from; the
// time it was read, or -1.
qint64 WaitFor(QProcess &watch, QByteArray &err, qsizetype from, const QByteArray &text,
               const QElapsedTimer &clock, int timeoutMs = 120000)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (err.indexOf(text, from) < 0) {
        if (deadline.hasExpired() || watch.state() == QProcess::NotRunning)
            return -1;
        watch.waitForReadyRead(5);
        err += watch.readAllStandardError();
    }
    return clock.elapsed();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString built = QCoreApplication::applicationDirPath() + QStringLiteral("/../app");
    for (qsizetype i = args.size() - 1; i >= 0; --i) {
        if (args.at(i).startsWith(QStringLiteral("--app=")))
            built = args.takeAt(i).mid(6);
    }
    const int turns = args.value(0, QStringLiteral("5")).toInt();
    const int settleMs = args.value(1, QStringLiteral("3000")).toInt();

    QTemporaryDir work;
    const QString appDir = work.filePath(QStringLiteral("app"));
    CopyTree(built, appDir);
    QFile config(appDir + QStringLiteral("/config.ini"));
    if (!config.open(QIODevice::WriteOnly) || config.write("[setting]\nlogfile=0\nsimultaneousJobs=1\n") < 0)
        return 1;
    config.close();
    const QString clip = work.filePath(QStringLiteral("clip.avi"));
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2",
                  "-c:v", "mpeg4", clip});
    if (!ffmpeg.waitForFinished(60000) || ffmpeg.exitCode() != 0) {
        std::fprintf(stderr, "bench_watch: ffmpeg cannot make the clip\n");
        return 1;
    }
    QFile clipFile(clip);
    if (!clipFile.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray bytes = clipFile.readAll();
    const QString in = work.filePath(QStringLiteral("in")), out = work.filePath(QStringLiteral("out"));
    QDir().mkpath(in);

    QProcess watch;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TAVIRO_WATCH_SETTLE_MS"), QString::number(settleMs));
    watch.setProcessEnvironment(env);
    watch.start(appDir + QStringLiteral("/taviro"), {"--watch", in, "--output", out});
    watch.waitForStarted();
    QElapsedTimer clock;
    clock.start();
    QByteArray err;
    if (WaitFor(watch, err, 0, "Watching ", clock) < 0) {
        std::fprintf(stderr, "bench_watch: the watch did not start:\n%s\n", err.constData());
        return 1;
    }
    QList<qint64> latencies;
    for (int turn = 0; turn < turns; ++turn) {
        const QString name = QStringLiteral("clip%1.avi").arg(turn);
        const qsizetype from = err.size();
        // Copied in four pieces, a tenth of a second apart.
        QFile file(in + u'/' + name);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        const qsizetype piece = bytes.size() / 4 + 1;
        for (qsizetype at = 0; at < bytes.size(); at += piece) {
            file.write(bytes.mid(at, piece));
            file.flush();
            if (at + piece < bytes.size())
                QThread::msleep(100);
        }
        file.close();
        const qint64 completed = clock.elapsed();
        const qint64 started = WaitFor(watch, err, from, " 0/1 " + name.toUtf8(), clock);
        if (started < 0 || WaitFor(watch, err, from, name.toUtf8() + ": Converted", clock) < 0) {
            std::fprintf(stderr, "bench_watch: %s was not converted:\n%s\n", qPrintable(name),
                         err.mid(from).constData());
            return 1;
        }
        latencies << started - completed;
        std::printf("turn %d: %lld ms from the last write to the conversion's start\n", turn + 1,
                    static_cast<long long>(started - completed));
    }
    watch.terminate();
    watch.waitForFinished(60000);
    std::sort(latencies.begin(), latencies.end());
    const qint64 median = latencies.at(latencies.size() / 2);
    std::printf("latency over %d turns, settle time %d ms: median %lld ms, min %lld, max %lld; "
                "the settle time is %.0f%% of the median\n",
                turns, settleMs, static_cast<long long>(median),
                static_cast<long long>(latencies.first()), static_cast<long long>(latencies.last()),
                median > 0 ? 100.0 * settleMs / double(median) : 0.0);
    return 0;
}
