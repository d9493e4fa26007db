#pragma once

// Pausing a running engine, for the program and the engine alike.
//
// POSIX: the program sends SIGTSTP to the engine's process (the pid of the
// process it started, e.g. QProcess::processId()) to pause the conversion
// and SIGCONT to resume it. The engine stops its FFmpeg and continues it; it
// keeps running itself, so a stop ("q", the end of its input, SIGTERM) still
// works while paused. It writes nothing about a pause: no time marker
// arrives while paused. Both signals may be sent again without harm.
//
// Windows has no such signals; there the engine's FFmpeg is to be suspended
// through its job object (see tools/libm9s/enginerun.cpp), and these
// functions report that they did nothing.

// True when the signal was sent. `pid` is the engine's process id.
bool PauseEngineProcess(long long pid);
bool ResumeEngineProcess(long long pid);

#ifndef _WIN32
#include <csignal>
inline constexpr int kEnginePauseSignal = SIGTSTP;
inline constexpr int kEngineResumeSignal = SIGCONT;
#endif
