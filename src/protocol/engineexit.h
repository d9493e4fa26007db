#pragma once

// The engine's exit status, as both the engine and the program read it.
// Between 1 and 125 (and 255) it is FFmpeg's own status; the codes below are
// the engine's. tools/libm9s/README.md lists them.
enum EngineExit : int {
    ExitConverted = 0,
    ExitRefusedCommand = 64,  // the command line was refused; nothing was started
    ExitNothingConverted = 65, // FFmpeg succeeded but wrote no picture and no sound
    ExitStopped = 66,          // -nostdin: stopped by a signal before the end; the output is cut short
    ExitFfmpegCrashed = 125,   // FFmpeg died of a signal (or was killed when it would not stop)
    ExitFfmpegNotStarted = 126, // FFmpeg was found but could not be started
    ExitFfmpegNotFound = 127,
};

// Whether a status is one of the engine's own (else it is FFmpeg's).
constexpr bool IsEngineOwnExit(int status)
{
    switch (status) {
    case ExitRefusedCommand:
    case ExitNothingConverted:
    case ExitStopped:
    case ExitFfmpegCrashed:
    case ExitFfmpegNotStarted:
    case ExitFfmpegNotFound: return true;
    default: return false;
    }
}
