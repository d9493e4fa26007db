/*
 * Turns ffprobe's raw output into the values the program keeps and shows. ParseProbeOutput walks
 * the streams of a JSON answer, takes picture size and stream kinds from them, and settles on one
 * length with the help of DurationMs and QuarterTurned. ProbeErrorText serves the other outcome, a
 * failed run, by cutting the reason out of the error output. The functions share no state and
 * depend on their arguments alone.
 */
#include "mediainfo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace {

// ffprobe writes durations as "12.345000" strings, "N/A" when unknown.
qint64 DurationMs(const QJsonValue &value)
{
    // A missing value, or one that is not a JSON string, gives an empty string here, which fails
    // to parse and ends as -1 like "N/A".
    bool ok = false;
    const double seconds = value.toString().toDouble(&ok); // QString::toDouble is C-locale
    // The text "nan" parses as a number and is not below zero, so the finite check is what keeps
    // it out of the rounding.
    if (!ok || !std::isfinite(seconds) || seconds < 0)
        return -1;
    return qRound64(seconds * 1000.0);
}

// A picture turned by a quarter (phones filming upright) is shown with its
// sides exchanged.
bool QuarterTurned(const QJsonObject &stream)
{
    for (const QJsonValue &side : stream.value(QLatin1String("side_data_list")).toArray()) {
        const QJsonValue rotation = side.toObject().value(QLatin1String("rotation"));
        // Both directions count: -90 becomes 90, and 270 % 180 is 90, while 180 leaves 0 and keeps
        // the sides.
        if (!rotation.isUndefined() && std::abs(rotation.toInt()) % 180 == 90)
            return true;
    }
    // The rotation can also stand in a "rotate" tag, as text. It is looked at when no side data
    // showed a quarter turn.
    bool ok = false;
    const int tagged = stream.value(QLatin1String("tags")).toObject().value(QLatin1String("rotate"))
                           .toString().toInt(&ok);
    return ok && std::abs(tagged) % 180 == 90;
}

} // namespace

MediaInfo ParseProbeOutput(const QByteArray &json)
{
    MediaInfo info;
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        info.state = MediaInfo::State::Unreadable;
        info.error = QStringLiteral("ffprobe gave no readable answer");
        return info;
    }
    const QJsonObject root = doc.object();
    qint64 longestStream = -1;
    for (const QJsonValue &value : root.value(QLatin1String("streams")).toArray()) {
        const QJsonObject stream = value.toObject();
        const QString type = stream.value(QLatin1String("codec_type")).toString();
        if (type == QLatin1String("audio")) {
            info.hasAudio = true;
        } else if (type == QLatin1String("video")) {
            // Cover art of a music file is a video stream of one picture.
            if (stream.value(QLatin1String("disposition")).toObject()
                    .value(QLatin1String("attached_pic")).toInt() == 1)
                continue;
            // The first video stream that is not cover art sets the picture size; later ones add
            // no more than their length.
            if (!info.hasVideo) {
                info.hasVideo = true;
                info.width = stream.value(QLatin1String("width")).toInt();
                info.height = stream.value(QLatin1String("height")).toInt();
                if (QuarterTurned(stream))
                    std::swap(info.width, info.height);
            }
        } else {
            continue;
        }
        // Reached by audio and real video streams, so a long subtitle track or a cover picture
        // cannot stretch the length.
        longestStream = qMax(longestStream, DurationMs(stream.value(QLatin1String("duration"))));
    }
    if (!info.hasAudio && !info.hasVideo) {
        info.state = MediaInfo::State::Unreadable;
        info.error = QStringLiteral("no audio or video stream");
        return info;
    }
    info.state = MediaInfo::State::Ok;
    info.durationMs = DurationMs(root.value(QLatin1String("format")).toObject()
                                     .value(QLatin1String("duration")));
    // Without a length for the whole file the longest stream decides: audio of 12000 ms and video
    // of 12500 ms give 12500. If no stream states one either, it stays -1.
    if (info.durationMs < 0)
        info.durationMs = longestStream;
    return info;
}

QString ProbeErrorText(const QByteArray &standardError, const QString &input)
{
    // Demuxers log details first ("[mov,mp4,... @ 0x...] moov atom not
    // found"); the last line is ffprobe's own verdict.
    const QString all = QString::fromUtf8(standardError).trimmed();
    // With a single line lastIndexOf gives -1, so the text is taken from position 0. The trim
    // before it keeps a closing line break from making the last line empty.
    QString text = all.mid(all.lastIndexOf(QLatin1Char('\n')) + 1).trimmed();
    // Input has to be the argument exactly as ffprobe got it, "file:" included, or the prefix is
    // not recognised and stays in the text.
    const QString prefix = input + QStringLiteral(": ");
    if (text.startsWith(prefix))
        text = text.mid(prefix.size());
    return text.isEmpty() ? QStringLiteral("ffprobe cannot read the file") : text;
}

QString FormatMediaLength(qint64 durationMs)
{
    if (durationMs < 0)
        return {};
    // Rounds to the nearest second: 83499 ms gives 00:01:23 and 83500 ms gives 00:01:24. Hours do
    // not wrap, so 100 hours show as 100:00:00.
    const qint64 seconds = (durationMs + 500) / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}
