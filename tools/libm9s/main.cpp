// libm9s.exe: Taviro's conversion engine. Takes one job in the switch
// language of Taviro's command builder, runs FFmpeg on it and reports
// progress in the markers that Taviro reads. README.md beside this file
// describes it.
//
// Plain C++ and POSIX, without Qt: the engine starts once per job, and a
// batch of short files should not wait for a library to load each time.

#include "childprocess.h"
#include "enginecommand.h"
#include "enginelog.h"
#include "enginereason.h"
#include "enginerun.h"
#include "resumejoin.h"
#include "streamcopy.h"
#include "protocol/engineexit.h"

#include "protocol/enginefiles.h"
#include "protocol/fileinuse.h"
#include "protocol/partfile.h"
#include "protocol/progressmarkers.h"
#include "protocol/samefile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

const char kUsage[] =
    "usage: %s -i <source> [-y] [-f <format>] [-t <duration>] [-ss <start>] [switches...] <target>\n"
    "Converts one file with FFmpeg. The switches are Taviro's engine switches (-b, -ab, -vcodec,\n"
    "-acodec, -s, -r, -ar, -ac, -vn, -vtag, ...). Progress markers go to standard output;\n"
    "a line \"q\" or \"quit\" on standard input, or its end, stops the conversion.\n";

void Say(const std::string &text)
{
    WriteLog("libm9s: " + text + '\n');
}

// A standard stream that was closed at start would otherwise be taken by
// the first pipe the engine makes. Closed, it reads as empty (a stop) and
// swallows what is written.
void OpenClosedStandardStreams()
{
#ifndef _WIN32
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1)
            open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    }
#endif
}

// Our part file is held while we write it (protocol/fileinuse.h), so that
// whoever clears leftovers leaves it alone, also once the program that made
// it has gone. The program makes its part files; an exported job's engine
// makes its own, where -y allows FFmpeg to write over it.
FileInUse HoldOutput(const FfmpegCommand &command)
{
    const std::string name = std::filesystem::path(command.target).filename().string();
    if (!IsPartFileName(name))
        return FileInUse();
    FileInUse held = FileInUse::Hold(command.target);
    if (!held.IsHeld() && command.overwrite) {
        int error = 0;
        held = FileInUse::CreateExclusive(command.target, &error);
    }
    return held;
}

// A failure says why, once, last of all the markers.
[[noreturn]] void End(int code, const std::string &reason = {})
{
    FlushLog();
    if (code != ExitConverted) {
        const std::string marker = ReasonMarker(reason);
        std::fwrite(marker.data(), 1, marker.size(), stdout);
    }
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

// One of the engine's own failures: its line in the log, and its reason.
[[noreturn]] void Fail(int code, const std::string &text)
{
    Say(text);
    End(code, text);
}

} // namespace

// Arguments are taken as the system passes them: bytes on Linux, so any file
// name reaches FFmpeg unchanged. (A Windows build would take wmain's wide
// arguments and convert them to UTF-8, which FFmpeg expects there.)
int main(int argc, char *argv[])
{
    OpenClosedStandardStreams();
    const ArgumentList arguments(argv + 1, argv + argc);
    // Markers must leave in one write each, whatever the buffer size is.
    std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);

    if (arguments.empty() || arguments == ArgumentList{"-h"} || arguments == ArgumentList{"--help"}) {
        std::fprintf(stderr, kUsage, kEngineFileName);
        End(arguments.empty() ? ExitRefusedCommand : ExitConverted, "refused: no command was given");
    }

    const ParsedCommand parsed = ParseEngineCommandLine(arguments);
    if (!parsed.ok())
        Fail(ExitRefusedCommand, "refused: " + parsed.error);
    if (IsSameFile(std::filesystem::path(parsed.command.source), std::filesystem::path(parsed.command.target)))
        Fail(ExitRefusedCommand, "refused: the output would overwrite the source " + parsed.command.source);

    const std::string ffmpeg = FindFfmpeg(argc > 0 ? argv[0] : nullptr);
    if (ffmpeg.empty())
        Fail(ExitFfmpegNotFound, "ffmpeg was not found beside the engine or on the PATH; "
                                 "install FFmpeg (on Debian: apt install ffmpeg)");

    FfmpegCommand command = parsed.command;
    if (command.streamCopy) {
        // Which streams the container takes is known once the source's are.
        std::vector<SourceStream> streams;
        std::string error;
        if (ProbeSourceStreams(ffmpeg, command.source, &streams, &error)) {
            const StreamCopyPlan plan = PlanStreamCopy(command.outputFormat, streams);
            if (!plan.refusal.empty())
                Fail(ExitRefusedCommand, "refused: " + plan.refusal);
            for (const std::string &note : plan.notes)
                Say(note);
            AddStreamCopy(command, &plan);
        } else {
            // FFmpeg then copies what it chooses, and names what fails.
            Say("the source's streams could not be listed (" + error + "); copying FFmpeg's choice");
            AddStreamCopy(command, nullptr);
        }
    }

    // Held until the engine ends, which lets it go.
    const FileInUse output = HoldOutput(command);
    if (!command.resumeFrom.empty()) {
        std::string why, reason;
        const int status = RunResume(ffmpeg, command, &why, &reason);
        if (status >= 0)
            End(status, reason);
        // Whoever shows the job says that it began again, and why.
        Say("the job is converted from its start: " + why);
        const std::string marker = std::string(kRestartOpen) + ReasonLine(why) + kRestartClose + '\n';
        std::fwrite(marker.data(), 1, marker.size(), stdout);
        std::fflush(stdout);
    }
    EngineRun run(ffmpeg, command);
    const int status = run.exec();
    End(status, run.reason());
}
