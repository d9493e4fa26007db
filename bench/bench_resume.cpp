// Finishing a stopped job: going on from its kept part (-resumefrom) against
// converting it again from the start, for a 60-second 640x480 clip into MP4
// H.264/AAC stopped at 50 % and at 90 %. The kept part is what the engine
// writes for the first 30 or 54 seconds. The two ways run in turns, so that
// the machine's load falls on both alike; prints the median and the lowest
// and highest time of each.
//
//   build/bench/bench_resume [turns=3]
// Needs ./scripts/build.sh first (it runs the built app folder's engine).
#include "benchsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

const QStringList kSettings = {"-y", "-f", "mp4", "-vcodec", "h264", "-acodec", "aac"};

bool run(const QString &program, const QStringList &arguments, const QString &what)
{
    QProcess process;
    // The engine's standard input held open: its end would stop it.
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(what), process.readAllStandardError().right(800).constData());
        return false;
    }
    return true;
}

double timed(const QString &program, const QStringList &arguments, const QString &what)
{
    QElapsedTimer clock;
    clock.start();
    return run(program, arguments, what) ? clock.nsecsElapsed() / 1e9 : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int turns = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const QString engine = QCoreApplication::applicationDirPath() + "/../app/libm9s.exe";
    QTemporaryDir dir;
    const QString source = dir.filePath("source.avi");
    if (!run("ffmpeg",
             {"-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", "testsrc2=size=640x480:rate=25:duration=60", "-f",
              "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=60", "-ac", "2", "-c:v", "mpeg4", "-q:v",
              "3", "-c:a", "pcm_s16le", source},
             "making the source"))
        return 1;
    for (const int percent : {50, 90}) {
        const QString kept = dir.filePath(QStringLiteral("kept%1.mp4").arg(percent));
        if (!run(engine, QStringList{"-i", source, "-t", QString::number(60 * percent / 100)} + kSettings << kept,
                 "making the kept part"))
            return 1;
        QList<double> resumed, again;
        for (int turn = 0; turn < turns; ++turn) {
            const QString target = dir.filePath("target.mp4");
            resumed << timed(engine, QStringList{"-i", source} + kSettings << target << "-resumefrom" << kept, "resume");
            again << timed(engine, QStringList{"-i", source} + kSettings << target, "starting over");
        }
        for (const auto &[name, times] : {std::pair{"resumed", resumed}, std::pair{"started over", again}}) {
            std::printf("stopped at %d %%, %-12s median %.2f s, min %.2f s, max %.2f s (%d turns)\n", percent, name,
                        median(times), *std::min_element(times.begin(), times.end()),
                        *std::max_element(times.begin(), times.end()), turns);
        }
    }
    return 0;
}
