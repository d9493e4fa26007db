#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

// What ffprobe told about one source file.
struct MediaInfo {
    enum class State {
        Unknown,   // not read yet (queued, or no ffprobe to read it with)
        Probing,   // ffprobe is reading it now
        Ok,
        Unreadable // error says why
    };
    State state = State::Unknown;
    qint64 durationMs = -1; // -1 when the file states no length
    int width = 0;          // the picture as shown (a quarter turn swaps the sides)
    int height = 0;
    bool hasVideo = false;  // a moving picture; cover art does not count
    bool hasAudio = false;
    QString error;

    bool operator==(const MediaInfo &) const = default;
};
Q_DECLARE_METATYPE(MediaInfo)

// Reads ffprobe's answer to "-print_format json -show_format -show_streams".
// Numbers are read in the C locale. A file without any audio or video stream
// is unreadable for us.
MediaInfo ParseProbeOutput(const QByteArray &json);

// ffprobe's verdict (its last line) without the "<input>: " it puts in
// front; a generic reason when it said nothing.
QString ProbeErrorText(const QByteArray &standardError, const QString &input);

// "00:01:23", as the job times are written; empty for an unknown length.
QString FormatMediaLength(qint64 durationMs);
