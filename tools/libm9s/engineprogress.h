#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <optional>

// What the engine learns from FFmpeg while it converts, and the markers in
// which it passes that on to Taviro.

// Reads the key=value blocks that FFmpeg writes with "-progress".
class ProgressReader
{
public:
    void feed(const QByteArray &bytes);

    // The largest output time reported so far; never below 0 (audio encoders
    // report a slightly negative time before their first packet).
    qint64 outTimeMicroseconds() const { return outTimeUs_; }
    qint64 frames() const { return frames_; }
    bool ended() const { return ended_; }

private:
    void readLine(const QByteArray &line);

    QByteArray pending_;
    qint64 outTimeUs_ = 0;
    qint64 frames_ = 0;
    bool ended_ = false;
};

// Finds the source's duration in FFmpeg's log, in the line that describes
// the input ("  Duration: 00:03:25.40, start: 0.000000, bitrate: ...").
class LogDurationScanner
{
public:
    // The duration in hundredths of a second, the first time it is seen.
    std::optional<qint64> feed(const QByteArray &bytes);

private:
    std::optional<qint64> readLine(const QByteArray &line);

    QByteArray pending_;
    bool done_ = false;
};

// "ffmpeg_release_duration=hh:mm:ss.ff=ffmpeg_release_duration\n"
QByteArray DurationMarker(qint64 centiseconds);
// "ffmpeg_release_time=<seconds>.<hundredths>=ffmpeg_release_time\n"
QByteArray TimeMarker(qint64 microseconds);
