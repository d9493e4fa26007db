// libm9s.exe: Taviro's conversion engine. Takes one job in the switch
// language of Taviro's command builder, runs FFmpeg on it and reports
// progress in the markers that Taviro reads. README.md beside this file
// describes it.

#include "childprocess.h"
#include "enginecommand.h"
#include "enginelog.h"
#include "enginerun.h"
#include "exitcodes.h"
#include "stdinwatcher.h"

#include "protocol/enginefiles.h"
#include "protocol/samefile.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>

namespace {

const char kUsage[] =
    "usage: %s -i <source> [-y] [-f <format>] [-t <duration>] [-ss <start>] [switches...] <target>\n"
    "Converts one file with FFmpeg. The switches are Taviro's engine switches (-b, -ab, -vcodec,\n"
    "-acodec, -s, -r, -ar, -ac, -vn, -vtag, ...). Progress markers go to standard output;\n"
    "a line \"q\" or \"quit\" on standard input, or its end, stops the conversion.\n";

void Say(const QString &text)
{
    WriteLog("libm9s: " + text.toLocal8Bit() + '\n');
}

// Ends without running destructors: the input thread may still be reading,
// and FFmpeg has ended (or was never started) whenever we get here.
[[noreturn]] void End(int code)
{
    FlushLog();
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // Markers must leave in one write each, whatever the buffer size is.
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);

    if (arguments.isEmpty() || arguments == QStringList{QStringLiteral("-h")}
        || arguments == QStringList{QStringLiteral("--help")}) {
        std::fprintf(stderr, kUsage, kEngineFileName);
        End(arguments.isEmpty() ? ExitRefusedCommand : ExitConverted);
    }

    const ParsedCommand parsed = ParseEngineCommandLine(arguments);
    if (!parsed.ok()) {
        Say(QStringLiteral("refused: %1").arg(parsed.error));
        End(ExitRefusedCommand);
    }
    if (IsSameFile(QFileInfo(parsed.command.source).filesystemFilePath(),
                   QFileInfo(parsed.command.target).filesystemFilePath())) {
        Say(QStringLiteral("refused: the output would overwrite the source %1").arg(parsed.command.source));
        End(ExitRefusedCommand);
    }

    QCoreApplication app(argc, argv);
    const QString ffmpeg = FindFfmpeg();
    if (ffmpeg.isEmpty()) {
        Say(QStringLiteral("ffmpeg was not found beside the engine or on the PATH; "
                           "install FFmpeg (on Debian: apt install ffmpeg)"));
        End(ExitFfmpegNotFound);
    }

    IgnoreBrokenPipes();
    EngineRun run(ffmpeg, parsed.command);
    QObject::connect(&run, &EngineRun::finished, &app, [](int code) { End(code); });
    QObject::connect(StdinWatcher::Start(), &StdinWatcher::stopRequested, &run, &EngineRun::requestStop);
    CatchStopSignals(&run, [&run] { run.requestStop(); });
    run.start();
    return app.exec();
}
