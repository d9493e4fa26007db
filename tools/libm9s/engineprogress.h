#pragma once

#include <QByteArray>
#include <QStringView>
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
// Only the lines that FFmpeg prints below the input's heading
// ("Input #0, avi, from '<source>':") count, so that no text of the source
// (its tags, its name) can pass for the duration line.
class LogDurationScanner
{
public:
    // sourceArgument: the source as FFmpeg was given it. FFmpeg prints it
    // in the heading as it stands, line breaks and all.
    explicit LogDurationScanner(QStringView sourceArgument = {});

    // The duration in hundredths of a second, the first time it is seen.
    std::optional<qint64> feed(const QByteArray &bytes);

private:
    std::optional<qint64> readLine(const QByteArray &line);

    QByteArray pending_;
    qsizetype nameLineBreaks_ = 0;
    qsizetype nameLinesLeft_ = 0;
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
    QByteArray feed(const QByteArray &bytes);
    // What is still kept back, at the end of the log.
    QByteArray flush();

private:
    QByteArray held_;
};

// The duration marker, "hh:mm:ss.ff" between its texts, and a line break.
QByteArray DurationMarker(qint64 centiseconds);
// The time marker, "<seconds>.<hundredths>" between its texts, and a line break.
QByteArray TimeMarker(qint64 microseconds);
