// What changing the container only saves: the engine's time for one 60-second
// 720p H.264/AAC clip through the profiles that copy the streams against the
// MP4 H.264 profile that converts them, in turns, with the median and the
// lowest and highest time of each.
//
//   build/bench/bench_remux [turns=5] [profiles=01,27,26,28] [size=1280x720] [seconds=60]
// Needs ./scripts/build.sh first (it runs the built app folder's engine).
#include "benchsupport.h"
#include "engine/jobcommand.h"
#include "engine/tffmpeg.h"
#include "engine/tvideoprofile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// Runs the ffmpeg found on the PATH and blocks until it ends, with no time limit. The length goes
// into both the picture and the tone, so the two streams end together. False if ffmpeg cannot be
// started or exits with an error code.
bool makeSource(const QString &path, const QString &size, const QString &seconds)
{
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {"-v", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                  "testsrc2=size=" + size + ":rate=25:duration=" + seconds, "-f", "lavfi", "-i",
                  "sine=frequency=440:sample_rate=48000:duration=" + seconds, "-ac", "2", "-c:v", "libx264",
                  "-preset", "veryfast", "-c:a", "aac", path});
    return ffmpeg.waitForFinished(-1) && ffmpeg.exitCode() == 0;
}

// The text a job box gets from a profile's default: "-1" becomes "auto", anything else passes
// unchanged, so a default of "25" stays "25".
QString boxText(const ProfileOption &option)
{
    return option.Default == u"-1" ? QStringLiteral("auto") : option.Default;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int turns = args.value(1, "5").toInt();
    // The order matters: the first number that has a profile file becomes the reference for the
    // speed figures at the end.
    const QStringList numbers = args.value(2, "01,27,26,28").split(u',');
    const QString size = args.value(3, "1280x720");
    const QString length = args.value(4, "60");
    // Found from the program's own folder, not the current one: build/bench leads to build/app.
    const QString appDir = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../app"));
    const QString profileDir = QStringLiteral(TAVIRO_SOURCE_DIR) + QStringLiteral("/data/profile");

    QTemporaryDir work;
    const QString source = work.filePath("source.mp4");
    if (!makeSource(source, size, length)) {
        std::fprintf(stderr, "ffmpeg could not make the source clip\n");
        return 1;
    }
    std::printf("%s s of %s H.264/AAC, %d turns; seconds from the engine's start to its end\n", qPrintable(length),
                qPrintable(size), turns);

    // The map sorts by file name, so the list beside it keeps the order given on the command line.
    QMap<QString, QList<double>> times;
    QStringList files;
    for (const QString &number : numbers) {
        // A number stands for the file name up to the underscore, so 01 finds 01_*.pf. If several
        // match, the first by name is taken; a number without a match is reported and left out.
        const QStringList found = QDir(profileDir).entryList({number + "_*.pf"}, QDir::Files);
        if (found.isEmpty())
            std::fprintf(stderr, "no profile %s\n", qPrintable(number));
        else
            files << found.first();
    }
    // In turns, so that a busy moment of the machine falls on every profile alike.
    for (int turn = 0; turn < turns; ++turn) {
        for (const QString &file : std::as_const(files)) {
            TVideoProfile profile;
            profile.LoadFromFile(QDir(profileDir).filePath(file), {});
            JobCommandInput job;
            // The boxes are told apart by position alone. The fifth takes nothing from the profile
            // and is "auto" for every job.
            job.boxes = {boxText(profile.VideoCodecs()), boxText(profile.VideoBitrates()),
                         boxText(profile.FrameRates()), boxText(profile.FrameSizes()), QStringLiteral("auto"),
                         boxText(profile.AudioCodecs()), boxText(profile.AudioBitrates()),
                         boxText(profile.SampleRates()), boxText(profile.ChannelCounts())};
            job.outputFormatName = profile.FormatName();
            job.outputExtension = profile.Extension();
            job.hasVideo = profile.HasVideo();
            // cleanPath leaves no slash at the end, so one is added here.
            job.programFolder = appDir + u'/';
            job.sourcePath = source;
            job.targetPath = work.filePath(QStringLiteral("out.") + profile.Extension());
            job.startText = QStringLiteral("00:00:00");
            // Profiles with the same extension share this target name, so the result of the run
            // before is cleared first.
            QFile::remove(job.targetPath);
            TFFMpeg ffmpeg;
            const EngineCommand command = AssembleJobCommand(ffmpeg, job, false, {});
            QProcess engine;
            // Puts the engine's error output into what readAll returns for the failure message
            // below.
            engine.setProcessChannelMode(QProcess::MergedChannels);
            QElapsedTimer clock;
            // Started after the command is assembled: the time covers launching the process and
            // its whole run, but not loading the profile.
            clock.start();
            engine.start(command.program(), command.arguments());
            // One failed run ends the whole benchmark without a summary. The message shows the
            // last 2000 bytes of output.
            if (!engine.waitForFinished(-1) || engine.exitCode() != 0) {
                std::fprintf(stderr, "%s failed:\n%s\n", qPrintable(file), engine.readAll().right(2000).constData());
                return 1;
            }
            const double seconds = clock.nsecsElapsed() / 1e9;
            times[file] << seconds;
            std::printf("%-30s turn %d: %7.3f s\n", qPrintable(file), turn + 1, seconds);
            std::fflush(stdout);
        }
    }
    // The median of the first profile found. With a reference of 12 s, a profile with a median of
    // 0.5 s is shown as 24.0x faster, and the reference itself as 1.0x.
    const double reference = files.isEmpty() ? 0 : median(times.value(files.first()));
    for (const QString &file : std::as_const(files)) {
        const QList<double> &t = times[file];
        std::printf("== %-30s median %7.3f s  min %7.3f  max %7.3f  (%.1fx faster than %s)\n", qPrintable(file),
                    median(t), *std::min_element(t.begin(), t.end()), *std::max_element(t.begin(), t.end()),
                    median(t) > 0 ? reference / median(t) : 0.0, qPrintable(files.first()));
    }
    return 0;
}
