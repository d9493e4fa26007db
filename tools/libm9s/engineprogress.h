#pragma once

#include <optional>
#include <string>
#include <string_view>

// What the engine learns from FFmpeg while it converts, and the markers in
// which it passes that on to Taviro.

// Reads the key=value blocks that FFmpeg writes with "-progress".
class ProgressReader
{
public:
    void feed(std::string_view bytes);

    // The largest output time reported so far; never below 0 (audio encoders
    // report a slightly negative time before their first packet).
    long long outTimeMicroseconds() const { return outTimeUs_; }
    long long frames() const { return frames_; }
    bool ended() const { return ended_; }

private:
    void readLine(std::string_view line);

    std::string pending_;
    long long outTimeUs_ = 0;
    long long frames_ = 0;
    bool ended_ = false;
};

// Finds the source's duration in FFmpeg's log, in the line that describes
// the input ("  Duration: 00:03:25.40, start: 0.000000, bitrate: ...").
// Only the lines that FFmpeg prints below the input's heading
// ("Input #0, avi, from '<source>':") count, so that no text of the source
// (its tags, its name) can pass for the duration line.
class LogDurationScanner
{
public:
    // sourceArgument: the source as FFmpeg was given it. FFmpeg prints it
    // in the heading as it stands, line breaks and all.
    explicit LogDurationScanner(std::string_view sourceArgument = {});

    // The duration in hundredths of a second, the first time it is seen.
    std::optional<long long> feed(std::string_view bytes);

private:
    std::optional<long long> readLine(std::string_view line);

    std::string pending_;
    std::size_t nameLineBreaks_ = 0;
    std::size_t nameLinesLeft_ = 0;
    bool headingSeen_ = false;
    bool done_ = false;
};

// Relays log text so that no marker text in it reaches Taviro: every marker
// stem becomes its neutral form (protocol/progressmarkers.h), which Taviro's
// scanner does not take for a marker and a person still reads. A chunk that
// ends in what may be the start of a marker text keeps that end back until
// the next chunk shows what it is, so a marker text cut between two chunks
// is caught as well.
class MarkerNeutraliser
{
public:
    std::string feed(std::string_view bytes);
    // What is still kept back, at the end of the log.
    std::string flush();

private:
    std::string held_;
};

// The duration marker, "hh:mm:ss.ff" between its texts, and a line break.
std::string DurationMarker(long long centiseconds);
// The time marker, "<seconds>.<hundredths>" between its texts, and a line break.
std::string TimeMarker(long long microseconds);
