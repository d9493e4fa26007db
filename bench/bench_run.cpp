// A whole run without a person: N clips converted by Taviro (offscreen main
// window, the end-of-run question answered here) against the same N
// conversions by FFmpeg in a shell loop, in turns. Prints every time and the
// median ratio Taviro/direct (with the turns' spread); the target is at most
// 1.05 with one job at a time.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_run [--jobs=N] [--audio] [turns=5] [clips=20] [seconds=3]
//
// --jobs=N runs Taviro with N simultaneous conversions (0 automatic; the
// shell loop stays one at a time); --audio converts WAV clips with the MP3
// profile instead of video clips with the default profile.
// Needs ./scripts/build.sh first (it runs the built app folder's engine).
#include "app/tfrmcommon.h"
#include "app/tfrmmain.h"
#include "base/errorhandler.h"
#include "base/messagebox.h"
#include "conversion/conversionsession.h"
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

// Processor seconds this process (the window, not the engines) has used.
double ownCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void copyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (const QFileInfo &entry : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString target = to + u'/' + entry.fileName();
        if (entry.isDir())
            copyTree(entry.filePath(), target);
        else
            QFile::copy(entry.filePath(), target);
    }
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

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QStringList args;
    int jobs = 1;
    bool audio = false;
    for (const QString &arg : app.arguments()) {
        if (arg.startsWith(QStringLiteral("--jobs=")))
            jobs = arg.mid(7).toInt();
        else if (arg == QStringLiteral("--audio"))
            audio = true;
        else
            args << arg;
    }
    const int turns = args.value(1, "5").toInt();
    const int clips = args.value(2, "20").toInt();
    const QString seconds = args.value(3, "3");
    const QString built = QCoreApplication::applicationDirPath() + QStringLiteral("/../app");

    QTemporaryDir work;
    const QString appDir = work.filePath("app");
    copyTree(built, appDir);
    QFile::remove(appDir + "/config.ini");
    QDir().mkpath(work.filePath("clips"));
    QStringList sources;
    for (int i = 0; i < clips; ++i) {
        const QString path = work.filePath(QStringLiteral("clips/clip%1.%2")
                                               .arg(i, 2, 10, QLatin1Char('0'))
                                               .arg(audio ? "wav" : "avi"));
        const QStringList sine = {"-f", "lavfi", "-i",
                                  QStringLiteral("sine=frequency=%1:duration=%2").arg(300 + i).arg(seconds)};
        const QStringList make = audio
                                     ? QStringList{"-v", "error", "-y"} + sine
                                           + QStringList{"-ac", "2", "-c:a", "pcm_s16le", path}
                                     : QStringList{"-v", "error", "-y", "-f", "lavfi", "-i",
                                                   QStringLiteral("testsrc2=size=640x480:rate=25:duration=%1")
                                                       .arg(seconds)}
                                           + sine
                                           + QStringList{"-ac", "2", "-c:v", "mpeg4", "-q:v", "3", "-c:a",
                                                         "pcm_s16le", path};
        if (!run("ffmpeg", make))
            return 1;
        sources << path;
    }

    const QString taviroOut = work.filePath("taviro-out");
    const QString directOut = work.filePath("direct-out");
    QDir().mkpath(taviroOut);
    QFile config(appDir + "/config.ini");
    config.open(QIODevice::WriteOnly);
    config.write("[setting]\ndisplayHelpDialog=0\nlogfile=0\nsimultaneousJobs=" + QByteArray::number(jobs)
                 + "\noutputFolder=" + taviroOut.toUtf8() + "\n");
    config.close();

    SetMessageBoxResponder([](const QString &, QMessageBox::StandardButtons) { return QMessageBox::No; });
    SetErrorSink([](const QString &text) { std::fprintf(stderr, "error: %s\n", qPrintable(text)); });
    TfrmCommon common(appDir);
    TfrmMain main(common);
    main.CreateDialogs();
    main.show();
    if (!QTest::qWaitFor([&] { return main.FirstPaintDone(); }, 5000))
        return 1;
    auto *panel = main.findChild<SettingsPanel *>("settingsPanel");
    if (audio) {
        auto *formats = main.findChild<QComboBox *>("ComboBoxFormatSelect");
        for (int i = 0; i < formats->count(); ++i)
            if (formats->itemData(i).toString().endsWith(QStringLiteral("17_mp3_audio.pf")))
                formats->setCurrentIndex(i);
        panel->ComboBoxFormatSelectChange();
    }
    const QString extension = panel->OutputExtension();
    for (const QString &source : sources)
        main.AddJobFile(source);
    main.session()->runDriver()->setOverwriteChoice(4); // later turns overwrite the earlier outputs

    // The same conversions by hand: what the engine gave FFmpeg for the first
    // job, with each job's paths, minus the engine's own progress switches.
    QDir().mkpath(directOut);
    std::printf("profile: %s, simultaneous jobs setting %d\n",
                qPrintable(main.findChild<QComboBox *>("ComboBoxFormatSelect")->currentText()), jobs);
    QString script = QStringLiteral("set -e\n");
    for (const QString &source : sources) {
        const QString target = directOut + u'/' + QFileInfo(source).completeBaseName() + u'.' + extension;
        script += QStringLiteral("ffmpeg -nostdin -v error -y -i '%1' OUTPUT_SWITCHES '%2'\n").arg(source, target);
    }
    // The output switches FFmpeg got from the engine for the profile's defaults.
    QProcess probe;
    {
        const ChosenSettings settings = main.findChild<SettingsPanel *>("settingsPanel")->chosenSettings();
        const QStringList jobArgs = main.session()
                                        ->AssembleJobCommand(settings, sources.first(),
                                                             directOut + "/probe." + extension, "00:00:00", {})
                                        .arguments;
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
    script.replace(QStringLiteral("OUTPUT_SWITCHES"), outputSwitches);

    QList<double> ratios;
    for (int turn = 1; turn <= turns; ++turn) {
        QElapsedTimer clock;
        const double cpuBefore = ownCpuSeconds();
        clock.start();
        QEventLoop waitForEnd;
        QObject::connect(main.session()->runDriver(), &RunDriver::runEnded, &waitForEnd, &QEventLoop::quit);
        main.findChild<QAction *>("ActionConvertNow")->trigger();
        if (main.session()->runDriver()->IsRunActive())
            waitForEnd.exec();
        const double taviro = clock.nsecsElapsed() / 1e9;
        const double windowCpu = ownCpuSeconds() - cpuBefore;
        if (QDir(taviroOut).entryList(QDir::Files).size() != clips) {
            std::fprintf(stderr, "Taviro did not convert every clip\n");
            return 1;
        }

        clock.restart();
        if (!run("bash", {"-c", script}))
            return 1;
        const double direct = clock.nsecsElapsed() / 1e9;
        ratios << taviro / direct;
        std::printf("turn %d: taviro %.3fs (window cpu %.3fs)  direct %.3fs  ratio %.4f\n", turn, taviro,
                    windowCpu, direct, taviro / direct);
        std::fflush(stdout);
    }
    std::printf("median ratio taviro/direct over %d turns: %.4f (min %.4f, max %.4f)\n", turns,
                median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()));
    return 0;
}
