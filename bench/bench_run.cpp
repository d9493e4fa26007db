// A whole run without a person: N clips converted by Taviro (offscreen main
// window, the end-of-run question answered here) against the same N
// conversions by FFmpeg in a shell loop, one after the other, in turns.
// Prints every time and the median ratio Taviro/direct with the lowest and
// highest; with one job at a time the target is at most 1.03. Each turn also
// runs the same jobs through "taviro --batch" (no window) and prints its
// ratio to the window's run.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_run [turns=5] [clips] [seconds] [options]
//     (video)    20 clips of 3 s, 640x480 MPEG-4 and PCM in AVI, the first profile (MP4)
//     --audio    16 clips of 30 s, WAV, converted with the "MP3 Audio" profile
//     --jobs=N   written as [setting] simultaneousJobs=N into the run's config.ini
//                (0: automatic); without it the setting is left out
//     --app=DIR  the app folder to run (default: build/app), e.g. a copy of an
//                earlier build to compare engines
// Needs ./scripts/build.sh first (it runs the app folder's engine).
#include "benchsupport.h"
#include "app/tfrmcommon.h"
#include "app/tfrmmain.h"
#include "base/errorhandler.h"
#include "base/messagebox.h"
#include "conversion/conversionsession.h"
#include "engine/jobcommand.h"
#include "engine/tffmpeg.h"
#include "jobs/jobliststore.h"
#include "jobs/settingspanel.h"
#include "protocol/enginefiles.h"

#include <QApplication>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <sys/resource.h>
#include <cstdio>

namespace {

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Processor seconds this process (the window, not the engines) has used.
double ownCpuSeconds()
{
    return cpuSeconds(RUSAGE_SELF);
}

// Processor seconds of the ended child processes, theirs included: the
// engines and their FFmpeg, or the shell loop and its FFmpeg. On a shared
// machine this is the steadier figure; the wall clock is the target.
double childrenCpuSeconds()
{
    return cpuSeconds(RUSAGE_CHILDREN);
}

bool run(const QString &program, const QStringList &args, QByteArray *err = nullptr)
{
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAllStandardError().constData());
        return false;
    }
    if (err)
        *err = p.readAllStandardError();
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStringList args;
    bool audio = false;
    QString jobs;
    QString built = QCoreApplication::applicationDirPath() + QStringLiteral("/../app");
    for (const QString &arg : app.arguments()) {
        if (arg == u"--audio")
            audio = true;
        else if (arg.startsWith(u"--jobs="))
            jobs = arg.mid(7);
        else if (arg.startsWith(u"--app="))
            built = arg.mid(6);
        else
            args << arg;
    }
    const int turns = args.value(1, "5").toInt();
    const int clips = args.value(2, audio ? "16" : "20").toInt();
    const QString seconds = args.value(3, audio ? "30" : "3");
    const QString sourceExtension = audio ? QStringLiteral("wav") : QStringLiteral("avi");

    QTemporaryDir work;
    const QString appDir = work.filePath("app");
    CopyTree(built, appDir);
    QFile::remove(appDir + "/config.ini");
    QDir().mkpath(work.filePath("clips"));
    QStringList sources;
    for (int i = 0; i < clips; ++i) {
        const QString path = work.filePath(
            QStringLiteral("clips/clip%1.%2").arg(i, 2, 10, QLatin1Char('0')).arg(sourceExtension));
        const QString sine = QStringLiteral("sine=frequency=%1:sample_rate=44100:duration=%2").arg(300 + i).arg(seconds);
        const QStringList make = audio ? QStringList{"-v", "error", "-y", "-f", "lavfi", "-i", sine, "-ac", "2",
                                                     "-c:a", "pcm_s16le", path}
                                       : QStringList{"-v", "error", "-y", "-f", "lavfi", "-i",
                                                     QStringLiteral("testsrc2=size=640x480:rate=25:duration=%1").arg(seconds),
                                                     "-f", "lavfi", "-i", sine, "-ac", "2", "-c:v", "mpeg4", "-q:v", "3",
                                                     "-c:a", "pcm_s16le", path};
        if (!run("ffmpeg", make))
            return 1;
        sources << path;
    }

    const QString taviroOut = work.filePath("taviro-out");
    const QString directOut = work.filePath("direct-out");
    QDir().mkpath(taviroOut);
    QFile config(appDir + "/config.ini");
    config.open(QIODevice::WriteOnly);
    config.write("[setting]\ndisplayHelpDialog=0\nlogfile=0\noutputFolder=" + taviroOut.toUtf8() + "\n");
    if (!jobs.isEmpty())
        config.write("simultaneousJobs=" + jobs.toUtf8() + "\n");
    config.close();
    // Each measure starts from an empty list, not the last one's clips.
    QFile::remove(appDir + QLatin1Char('/') + QLatin1String(JobListStore::kFileName));

    SetMessageBoxResponder([](const QString &, QMessageBox::StandardButtons) { return QMessageBox::No; });
    SetErrorSink([](const QString &text) { std::fprintf(stderr, "error: %s\n", qPrintable(text)); });
    TfrmCommon common(appDir);
    TfrmMain main(common);
    main.CreateDialogs();
    main.show();
    if (!QTest::qWaitFor([&] { return main.FirstPaintDone(); }, 5000))
        return 1;
    for (const QString &source : sources)
        main.AddJobFile(source);
    main.session()->runDriver()->setOverwriteChoice(4); // later turns overwrite the earlier outputs
    if (audio) {
        auto *formats = main.findChild<QComboBox *>("ComboBoxFormatSelect");
        const int mp3 = formats->findText(QStringLiteral("MP3 Audio"), Qt::MatchStartsWith);
        if (mp3 < 0) {
            std::fprintf(stderr, "no \"MP3 Audio\" profile\n");
            return 1;
        }
        // As a person chooses it.
        formats->setCurrentIndex(mp3);
        emit formats->activated(mp3);
    }
    const QString targetExtension = audio ? QStringLiteral(".mp3") : QStringLiteral(".mp4");

    // The same conversions by hand: what the engine gave FFmpeg for the first
    // job, with each job's paths, minus the engine's own progress switches.
    QDir().mkpath(directOut);
    std::printf("profile: %s\n", qPrintable(main.findChild<QComboBox *>("ComboBoxFormatSelect")->currentText()));
    QString script = QStringLiteral("set -e\n");
    for (const QString &source : sources) {
        const QString target = directOut + u'/' + QFileInfo(source).completeBaseName() + targetExtension;
        script += QStringLiteral("ffmpeg -nostdin -v error -y -i '%1' OUTPUT_SWITCHES '%2'\n").arg(source, target);
    }
    // The output switches FFmpeg got from the engine for the profile's defaults.
    QProcess probe;
    {
        const ChosenSettings settings = main.findChild<SettingsPanel *>("settingsPanel")->chosenSettings();
        TFFMpeg ffmpeg;
        const QStringList jobArgs =
            AssembleJobCommand(ffmpeg,
                               MakeJobCommandInput(settings, appDir + u'/', sources.first(),
                                                   directOut + "/probe" + targetExtension,
                                                   QStringLiteral("00:00:00"), {}),
                               false, {})
                .arguments();
        probe.setStandardInputFile(QProcess::nullDevice());
        probe.start(appDir + u'/' + QLatin1StringView(kEngineFileName), jobArgs);
        probe.waitForFinished(-1);
    }
    const QString firstLine = QString::fromUtf8(probe.readAllStandardError()).section(u'\n', 0, 0);
    // "libm9s: ffmpeg <global switches> -i <source> <output switches> <target>"
    const QString afterInput = firstLine.section(QStringLiteral(" -i ") + sources.first() + u' ', 1);
    const QString outputSwitches = afterInput.section(u' ' + directOut, 0, 0);
    if (outputSwitches.isEmpty()) {
        std::fprintf(stderr, "cannot read the engine's FFmpeg command: %s\n", qPrintable(firstLine));
        return 1;
    }
    std::printf("direct: ffmpeg -y -i <clip> %s <out>\n", qPrintable(outputSwitches));
    // Each switch quoted for the shell: a filter's parentheses are no syntax.
    QStringList quoted;
    for (QString word : outputSwitches.split(u' ', Qt::SkipEmptyParts))
        quoted << u'\'' + word.replace(u'\'', QStringLiteral("'\\''")) + u'\'';
    script.replace(QStringLiteral("OUTPUT_SWITCHES"), quoted.join(u' '));

    // The batch: the same profile, engines and config.ini, no window.
    const QString batchOut = work.filePath("batch-out");
    QStringList batchArgs{"--batch", "--overwrite", "overwrite", "--output", batchOut, "--profile",
                          main.findChild<QComboBox *>("ComboBoxFormatSelect")->currentData().toString()};
    if (!jobs.isEmpty())
        batchArgs << "--jobs" << jobs;
    batchArgs << sources;

    QList<double> ratios;
    QList<double> cpuRatios;
    QList<double> batchRatios;
    for (int turn = 1; turn <= turns; ++turn) {
        QElapsedTimer clock;
        const double cpuBefore = ownCpuSeconds();
        const double childrenBefore = childrenCpuSeconds();
        clock.start();
        QEventLoop waitForEnd;
        QObject::connect(main.session()->runDriver(), &RunDriver::runEnded, &waitForEnd, &QEventLoop::quit);
        main.findChild<QAction *>("ActionConvertNow")->trigger();
        if (main.session()->runDriver()->IsRunActive())
            waitForEnd.exec();
        const double taviro = clock.nsecsElapsed() / 1e9;
        const double windowCpu = ownCpuSeconds() - cpuBefore;
        const double taviroCpu = windowCpu + childrenCpuSeconds() - childrenBefore;
        if (QDir(taviroOut).entryList(QDir::Files).size() != clips) {
            std::fprintf(stderr, "Taviro did not convert every clip\n");
            return 1;
        }

        const double directChildrenBefore = childrenCpuSeconds();
        clock.restart();
        if (!run("bash", {"-c", script}))
            return 1;
        const double direct = clock.nsecsElapsed() / 1e9;
        const double directCpu = childrenCpuSeconds() - directChildrenBefore;
        clock.restart();
        if (!run(appDir + "/taviro", batchArgs))
            return 1;
        const double batch = clock.nsecsElapsed() / 1e9;
        if (QDir(batchOut).entryList(QDir::Files).size() != clips) {
            std::fprintf(stderr, "the batch did not convert every clip\n");
            return 1;
        }
        ratios << taviro / direct;
        cpuRatios << taviroCpu / directCpu;
        batchRatios << batch / taviro;
        std::printf("turn %d: taviro %.3fs (cpu %.3fs, window %.3fs)  direct %.3fs (cpu %.3fs)  ratio %.4f (cpu %.4f)"
                    "  batch %.3fs (batch/window %.4f)\n",
                    turn, taviro, taviroCpu, windowCpu, direct, directCpu, taviro / direct, taviroCpu / directCpu,
                    batch, batch / taviro);
        std::fflush(stdout);
    }
    std::sort(ratios.begin(), ratios.end());
    std::sort(cpuRatios.begin(), cpuRatios.end());
    std::printf("%s, %d clips of %s s, simultaneousJobs %s: median ratio taviro/direct over %d turns: %.4f "
                "(min %.4f, max %.4f)\n",
                audio ? "audio" : "video", clips, qPrintable(seconds), jobs.isEmpty() ? "unset" : qPrintable(jobs),
                turns, median(ratios), ratios.first(), ratios.last());
    std::printf("processor time, engines and FFmpeg included: median ratio %.4f (min %.4f, max %.4f)\n",
                median(cpuRatios), cpuRatios.first(), cpuRatios.last());
    std::sort(batchRatios.begin(), batchRatios.end());
    std::printf("batch without the window: median ratio batch/window %.4f (min %.4f, max %.4f)\n",
                median(batchRatios), batchRatios.first(), batchRatios.last());
    return 0;
}
