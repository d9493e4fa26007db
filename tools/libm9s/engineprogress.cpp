#include "engineprogress.h"

#include <QList>

#include <cstdio>

namespace {

// A line longer than this is no line FFmpeg writes for us; dropping it keeps
// a runaway log from growing the buffer.
constexpr qsizetype kMaxLine = 64 * 1024;

template <typename Reader>
void SplitLines(QByteArray &pending, const QByteArray &bytes, Reader &&read)
{
    pending += bytes;
    qsizetype start = 0;
    for (qsizetype i = 0; i < pending.size(); ++i) {
        const char c = pending.at(i);
        // FFmpeg ends its statistics line with a carriage return only.
        if (c == '\n' || c == '\r') {
            read(pending.mid(start, i - start));
            start = i + 1;
        }
    }
    pending.remove(0, start);
    if (pending.size() > kMaxLine)
        pending.clear();
}

bool ReadInt64(const QByteArray &text, qint64 *value)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (ok)
        *value = v;
    return ok;
}

} // namespace

void ProgressReader::feed(const QByteArray &bytes)
{
    SplitLines(pending_, bytes, [this](const QByteArray &line) { readLine(line); });
}

void ProgressReader::readLine(const QByteArray &line)
{
    const qsizetype eq = line.indexOf('=');
    if (eq <= 0)
        return;
    const QByteArray key = line.left(eq);
    const QByteArray value = line.mid(eq + 1);
    qint64 number = 0;
    if (key == "out_time_us") {
        // "N/A" before the first packet; a negative start of an audio stream.
        if (ReadInt64(value, &number) && number > outTimeUs_)
            outTimeUs_ = number;
    } else if (key == "frame") {
        if (ReadInt64(value, &number) && number > frames_)
            frames_ = number;
    } else if (key == "progress") {
        if (value.trimmed() == "end")
            ended_ = true;
    }
}

std::optional<qint64> LogDurationScanner::feed(const QByteArray &bytes)
{
    if (done_)
        return std::nullopt;
    std::optional<qint64> found;
    SplitLines(pending_, bytes, [this, &found](const QByteArray &line) {
        if (!done_ && !found)
            found = readLine(line);
    });
    if (found)
        done_ = true;
    if (done_)
        pending_.clear();
    return found;
}

std::optional<qint64> LogDurationScanner::readLine(const QByteArray &line)
{
    // The input's own line has exactly two leading blanks; tags that happen
    // to be called "duration" stand deeper and in another form.
    static const QByteArray prefix = "  Duration: ";
    if (line.startsWith("Stream mapping:") || line.startsWith("Output #")) {
        done_ = true; // the input has been described without a duration
        return std::nullopt;
    }
    if (!line.startsWith(prefix))
        return std::nullopt;
    const QByteArray rest = line.mid(prefix.size());
    const qsizetype comma = rest.indexOf(',');
    const QByteArray value = comma >= 0 ? rest.left(comma) : rest;
    const QList<QByteArray> hms = value.split(':');
    if (hms.size() != 3)
        return std::nullopt; // "N/A": no duration known
    const QList<QByteArray> secondsParts = hms.at(2).split('.');
    qint64 hours = 0, minutes = 0, seconds = 0, hundredths = 0;
    if (!ReadInt64(hms.at(0), &hours) || !ReadInt64(hms.at(1), &minutes)
        || !ReadInt64(secondsParts.at(0), &seconds) || hours < 0 || minutes < 0 || seconds < 0)
        return std::nullopt;
    if (secondsParts.size() > 1) {
        const QByteArray fraction = (secondsParts.at(1) + "00").left(2);
        if (!ReadInt64(fraction, &hundredths) || hundredths < 0)
            return std::nullopt;
    }
    done_ = true;
    return ((hours * 60 + minutes) * 60 + seconds) * 100 + hundredths;
}

QByteArray DurationMarker(qint64 centiseconds)
{
    const qint64 cs = qMax<qint64>(centiseconds, 0);
    char text[96];
    std::snprintf(text, sizeof text, "ffmpeg_release_duration=%02lld:%02lld:%02lld.%02lld=ffmpeg_release_duration\n",
                  static_cast<long long>(cs / 360000), static_cast<long long>(cs / 6000 % 60),
                  static_cast<long long>(cs / 100 % 60), static_cast<long long>(cs % 100));
    return QByteArray(text);
}

QByteArray TimeMarker(qint64 microseconds)
{
    const qint64 cs = qMax<qint64>(microseconds, 0) / 10000;
    char text[80];
    std::snprintf(text, sizeof text, "ffmpeg_release_time=%lld.%02lld=ffmpeg_release_time\n",
                  static_cast<long long>(cs / 100), static_cast<long long>(cs % 100));
    return QByteArray(text);
}
