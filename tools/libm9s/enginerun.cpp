#include "enginerun.h"

#include "childprocess.h"
#include "enginelog.h"
#include "exitcodes.h"

#include <cstdio>

namespace {

// Markers go out whole, one write each, so that a reader that splits the
// output into lines or reads it in chunks never sees half a marker.
void WriteMarker(const QByteArray &marker)
{
    std::fwrite(marker.constData(), 1, size_t(marker.size()), stdout);
    std::fflush(stdout);
}

// Twice a second at least, as Taviro's progress bar expects; FFmpeg itself
// reports as often.
constexpr int kMarkerIntervalMs = 250;
// After "q" FFmpeg only flushes its encoders and writes the trailer; with a
// large picture and a look-ahead encoder that takes several seconds on a slow
// machine. Taviro waits up to 15 seconds for a stopped engine, so the engine
// gives up first and still reports it.
constexpr int kStopGraceMs = 12000;
constexpr int kTerminateGraceMs = 2000;

} // namespace

EngineRun::EngineRun(QString ffmpeg, const FfmpegCommand &command, QObject *parent)
    : QObject(parent), ffmpeg_(std::move(ffmpeg)), arguments_(command.ffmpegArguments()),
      duration_(LocalFileArgument(command.source))
{
    ticker_.setInterval(kMarkerIntervalMs);
    escalation_.setSingleShot(true);
    connect(&ticker_, &QTimer::timeout, this, &EngineRun::printTime);
    connect(&escalation_, &QTimer::timeout, this, &EngineRun::onEscalate);
    connect(&process_, &QProcess::started, this, &EngineRun::onStarted);
    connect(&process_, &QProcess::readyReadStandardOutput, this, &EngineRun::onProgressOutput);
    connect(&process_, &QProcess::readyReadStandardError, this, &EngineRun::onLogOutput);
    connect(&process_, &QProcess::finished, this, &EngineRun::onFinished);
    connect(&process_, &QProcess::errorOccurred, this, &EngineRun::onErrorOccurred);
}

void EngineRun::start()
{
    // FFmpeg's own statistics stay in the log; its machine-readable progress
    // comes on its standard output, which nothing else uses.
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-progress"), QStringLiteral("pipe:1"),
                     QStringLiteral("-stats_period"), QStringLiteral("0.25")};
    args << arguments_;
    WriteLog("libm9s: " + DisplayCommandLine(ffmpeg_, args).toLocal8Bit() + '\n');
    TieChildToThisProcess(process_);
    process_.setProgram(ffmpeg_);
    process_.setArguments(args);
    process_.start(QIODevice::ReadWrite);
}

void EngineRun::requestStop()
{
    if (stopRequested_ || done_)
        return;
    stopRequested_ = true;
    // FFmpeg reads single keys; "q" makes it finish the file it writes.
    process_.write("q");
    escalation_.start(kStopGraceMs);
}

void EngineRun::onStarted()
{
    ticker_.start();
}

void EngineRun::onProgressOutput()
{
    const bool ended = progress_.ended();
    progress_.feed(process_.readAllStandardOutput());
    if (!ended && progress_.ended())
        printTime(); // the final figure, without waiting for the next tick
}

void EngineRun::onLogOutput()
{
    const QByteArray log = process_.readAllStandardError();
    WriteLog(log);
    if (const auto duration = duration_.feed(log))
        WriteMarker(DurationMarker(*duration));
}

void EngineRun::printTime()
{
    WriteMarker(TimeMarker(progress_.outTimeMicroseconds()));
}

void EngineRun::onEscalate()
{
    if (done_)
        return;
    if (!terminated_) {
        terminated_ = true;
        WriteLog("libm9s: ffmpeg did not stop; terminating it\n");
        process_.terminate();
        escalation_.start(kTerminateGraceMs);
    } else {
        WriteLog("libm9s: ffmpeg did not end; killing it\n");
        process_.kill();
    }
}

void EngineRun::onFinished(int exitCode, QProcess::ExitStatus status)
{
    const bool ended = progress_.ended();
    onProgressOutput();
    onLogOutput();
    if (!ended && !progress_.ended())
        printTime(); // FFmpeg ended without its final report
    if (status == QProcess::CrashExit) {
        WriteLog("libm9s: ffmpeg ended abnormally\n");
        finish(ExitFfmpegCrashed);
    } else if (exitCode != 0) {
        finish(exitCode);
    } else if (!stopRequested_ && progress_.frames() == 0 && progress_.outTimeMicroseconds() == 0) {
        // FFmpeg calls this a success, yet the output holds nothing.
        WriteLog("libm9s: nothing was converted: the output holds no picture and no sound "
                 "(does the start time lie beyond the end of the source?)\n");
        finish(ExitNothingConverted);
    } else {
        finish(ExitConverted);
    }
}

void EngineRun::onErrorOccurred(QProcess::ProcessError error)
{
    if (error != QProcess::FailedToStart)
        return; // the end itself is reported by finished()
    WriteLog("libm9s: ffmpeg could not be started (" + ffmpeg_.toLocal8Bit() + "): "
             + process_.errorString().toLocal8Bit() + '\n');
    finish(ExitFfmpegNotStarted);
}

void EngineRun::finish(int exitCode)
{
    if (done_)
        return;
    done_ = true;
    ticker_.stop();
    escalation_.stop();
    emit finished(exitCode);
}
