#pragma once

#include "enginecommand.h"

#include <chrono>
#include <string>

// FFmpeg beside the engine (a portable folder may carry one), else on PATH;
// empty when there is none. `argv0` is the engine's own argv[0], used where
// the system cannot tell the engine's path.
std::string FindFfmpeg(const char *argv0);

#ifndef _WIN32

// The engine's signals, turned into events of its run loop: a handler only
// writes a byte to a pipe that the loop reads.
//   SIGTERM, SIGINT, SIGHUP   stop the conversion the way "q" does
//   SIGTSTP                   pause: FFmpeg is stopped, the engine goes on
//   SIGCONT                   resume
//   SIGCHLD                   FFmpeg has ended
// SIGPIPE is ignored: the engine writes to pipes whose reader may go away,
// and a write then fails instead of ending the engine.
enum class EngineEvent : char { Stop = 's', Pause = 'p', Resume = 'c', ChildEnded = 'x' };
// The pipe's reading end, non-blocking; -1 when it could not be made.
int CatchEngineSignals();

struct ChildProcess
{
    int pid = -1;
    int input = -1;   // FFmpeg's standard input, for its "q"
    int output = -1;  // its progress reports
    int error = -1;   // its log
};

// Starts the program with its standard streams on pipes to the engine
// (non-blocking on the engine's side) and ties it to the engine's life:
// FFmpeg dies with the engine however the engine ends, SIGKILL included,
// stopped or not, so that no converter is left behind without anyone to
// stop it. On failure returns a child with pid -1 and the reason in `error`.
ChildProcess StartChild(const std::string &program, const ArgumentList &arguments, std::string *error);

// A helper program run to its end (ffprobe, a joining FFmpeg), its standard
// output kept up to a size, its log's last line kept for the reason.
struct CapturedRun
{
    bool started = false;     // false: lastLogLine says why it could not start
    bool timedOut = false;    // killed at the time limit
    int exitCode = -1;        // -1 when it ended by a signal
    std::string output;
    std::string lastLogLine;
};
CapturedRun CaptureChild(const std::string &program, const ArgumentList &arguments,
                         std::chrono::milliseconds limit, std::size_t maxOutput);

#endif
