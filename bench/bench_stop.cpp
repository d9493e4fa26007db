// How long a stopped engine takes to finish its file: from the "q" on its
// standard input to its end, for shipped profiles at 1080p and 4K. Each job
// converts a 60-second 640x480 clip and is stopped after a few seconds, when
// the encoder holds a full backlog of frames. Prints every stop, then per
// profile and size the median, the lowest and highest time and how many
// stopped files Taviro keeps: the engine ended with success and ffprobe
// reads a duration. (An engine that had to terminate FFmpeg ends with a
// failure status even where FFmpeg still wrote a readable file; Taviro
// removes such a file.)
//
//   build/bench/bench_stop [turns=3] [stop-after-seconds=6] [profiles=01,02,05,03,04,07]
//                          [sizes=1920x1080,3840x2160]
// Needs ./scripts/build.sh first (it runs the built app folder's engine).
#include "benchsupport.h"
#include "engine/jobcommand.h"
#include "engine/tffmpeg.h"
#include "engine/tvideoprofile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

bool makeSource(const QString &path)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i", "testsrc2=size=640x480:rate=25:duration=60",
                  "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=60", "-ac", "2", "-c:v",
                  "mpeg4", "-q:v", "3", "-c:a", "pcm_s16le", path});
    return ffmpeg.waitForFinished(-1) && ffmpeg.exitCode() == 0;
}

// The playable length ffprobe reads, or a negative number when it cannot.
double probedSeconds(const QString &path)
{
    QProcess ffprobe;
    ffprobe.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_format", "-of", "json", path});
    if (!ffprobe.waitForFinished(60000) || ffprobe.exitCode() != 0)
        return -1;
    const QJsonObject format = QJsonDocument::fromJson(ffprobe.readAllStandardOutput()).object().value("format").toObject();
    bool ok = false;
    const double seconds = format.value("duration").toString().toDouble(&ok);
    return ok ? seconds : -1;
}

QString boxText(const ProfileOption &option)
{
    return option.Default == u"-1" ? QStringLiteral("auto") : option.Default;
}

struct Stop {
    double seconds = 0;    // "q" to the engine's end
    bool finished = false; // exit status 0 and ffprobe reads a duration
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int turns = args.value(1, "3").toInt();
    const int stopAfterMs = int(args.value(2, "6").toDouble() * 1000);
    const QStringList profiles = args.value(3, "01,02,05,03,04,07").split(u',');
    const QStringList sizes = args.value(4, "1920x1080,3840x2160").split(u',');
    const QString appDir = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../app"));
    const QString profileDir = QStringLiteral(TAVIRO_SOURCE_DIR) + QStringLiteral("/data/profile");

    QTemporaryDir work;
    const QString source = work.filePath("source.avi");
    if (!makeSource(source)) {
        std::fprintf(stderr, "ffmpeg could not make the source clip\n");
        return 1;
    }
    std::printf("stop after %.1f s, %d turns; seconds from \"q\" to the engine's end\n", stopAfterMs / 1000.0, turns);

    for (const QString &number : profiles) {
        const QStringList files = QDir(profileDir).entryList({number + "_*.pf"}, QDir::Files);
        if (files.isEmpty()) {
            std::fprintf(stderr, "no profile %s\n", qPrintable(number));
            continue;
        }
        TVideoProfile profile;
        profile.LoadFromFile(QDir(profileDir).filePath(files.first()), {});
        for (const QString &size : sizes) {
            QList<Stop> stops;
            for (int turn = 0; turn < turns; ++turn) {
                JobCommandInput job;
                job.boxes = {boxText(profile.VideoCodecs()), boxText(profile.VideoBitrates()),
                             boxText(profile.FrameRates()), size, QStringLiteral("auto"),
                             boxText(profile.AudioCodecs()), boxText(profile.AudioBitrates()),
                             boxText(profile.SampleRates()), boxText(profile.ChannelCounts())};
                job.outputFormatName = profile.FormatName();
                job.outputExtension = profile.Extension();
                job.hasVideo = profile.HasVideo();
                job.programFolder = appDir + u'/';
                job.sourcePath = source;
                job.targetPath = work.filePath(QStringLiteral("out.") + profile.Extension());
                job.startText = QStringLiteral("00:00:00");
                QFile::remove(job.targetPath);
                TFFMpeg ffmpeg;
                const EngineCommand command = AssembleJobCommand(ffmpeg, job, false, {});

                QProcess engine;
                engine.setProcessChannelMode(QProcess::MergedChannels);
                engine.start(command.program(), command.arguments());
                if (!engine.waitForStarted(10000)) {
                    std::fprintf(stderr, "cannot start %s\n", qPrintable(command.program()));
                    return 1;
                }
                if (engine.waitForFinished(stopAfterMs)) {
                    std::printf("%s %s: ended before the stop\n", qPrintable(files.first()), qPrintable(size));
                    continue;
                }
                QElapsedTimer clock;
                clock.start();
                engine.write("q\n");
                engine.waitForFinished(60000);
                Stop stop;
                stop.seconds = clock.nsecsElapsed() / 1e9;
                const double playable = probedSeconds(job.targetPath);
                stop.finished = engine.exitStatus() == QProcess::NormalExit && engine.exitCode() == 0 && playable > 0;
                stops << stop;
                std::printf("%-26s %-9s turn %d: %6.3f s  exit %d  file %s\n", qPrintable(files.first()),
                            qPrintable(size), turn + 1, stop.seconds, engine.exitCode(),
                            playable > 0 ? qPrintable(QStringLiteral("reads as %1 s").arg(playable, 0, 'f', 2))
                                         : "unreadable");
                std::fflush(stdout);
            }
            QList<double> seconds;
            int finished = 0;
            for (const Stop &stop : stops) {
                seconds << stop.seconds;
                finished += stop.finished;
            }
            if (seconds.isEmpty())
                continue;
            std::printf("== %-26s %-9s median %.3f s  min %.3f  max %.3f  kept %d/%lld\n",
                        qPrintable(files.first()), qPrintable(size), median(seconds),
                        *std::min_element(seconds.begin(), seconds.end()),
                        *std::max_element(seconds.begin(), seconds.end()), finished, qlonglong(stops.size()));
            std::fflush(stdout);
        }
    }
    return 0;
}
