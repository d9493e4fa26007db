#pragma once

// How a running engine is stopped, and how long each side waits for the
// other. The engine reads these, the program's runner and finisher too, so
// that the waits fit inside one another.

#include <chrono>
#include <string_view>

// Each on a line of the engine's standard input: "q" asks it to finish the
// file it writes, "quit" is the runner's own word for the same; the engine
// takes either, in any letter case. The end of the input stops it as well.
inline constexpr std::string_view kStopWord = "q";
inline constexpr std::string_view kQuitWord = "quit";

// After a stop FFmpeg only flushes its encoders and writes the trailer; a
// large picture with a look-ahead encoder takes seconds for that. The engine
// lets it finish this long, then terminates it, and kills it this much later.
inline constexpr std::chrono::milliseconds kEngineStopGrace{12000};
inline constexpr std::chrono::milliseconds kEngineTerminateGrace{2000};

// The program waits longer than the engine's own bounds, so that the engine
// gives up first and still reports it.
inline constexpr std::chrono::milliseconds kProgramFinishMargin{1000};
inline constexpr std::chrono::milliseconds kProgramFinishBound =
    kEngineStopGrace + kEngineTerminateGrace + kProgramFinishMargin;

static_assert(kProgramFinishBound > kEngineStopGrace + kEngineTerminateGrace,
              "the program outwaits the engine's own bounds");
