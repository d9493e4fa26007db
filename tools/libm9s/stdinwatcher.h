#pragma once

#include <string>
#include <string_view>

// Watches what arrives on the engine's standard input for a stop: a line "q"
// or "quit", or the end of the input, since a caller that has gone away can
// no longer stop us. Every other line is ignored: FFmpeg is fed nothing but
// its "q". The run loop reads the input and hands it over here.
class StdinWatcher
{
public:
    // True when the bytes complete a stop line.
    bool feed(std::string_view bytes);

    static bool IsStopLine(std::string_view line);

private:
    std::string line_;
};
