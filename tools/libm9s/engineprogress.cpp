#include "engineprogress.h"

#include "protocol/progressmarkers.h"

#include <QList>

#include <cstdio>
#include <utility>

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

// One field of FFmpeg's "hh:mm:ss.ff": digits only. Nine of them are far more
// than any real duration has and keep the sum of the fields far from
// overflowing; a longer field is no duration of ours.
constexpr qsizetype kMaxFieldDigits = 9;

bool ReadField(const QByteArray &text, qint64 *value)
{
    if (text.isEmpty() || text.size() > kMaxFieldDigits)
        return false;
    qint64 v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    *value = v;
    return true;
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

LogDurationScanner::LogDurationScanner(QStringView sourceArgument)
    : nameLineBreaks_(sourceArgument.count(u'\n') + sourceArgument.count(u'\r'))
{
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
    if (line.startsWith("Stream mapping:") || line.startsWith("Output #")) {
        done_ = true; // the input has been described without a duration
        return std::nullopt;
    }
    if (!headingSeen_) {
        // "Input #0, avi, from '<source>':", the source's line breaks
        // included; the lines of the name are not FFmpeg's.
        if (line.startsWith("Input #0, ")) {
            headingSeen_ = true;
            nameLinesLeft_ = nameLineBreaks_;
        }
        return std::nullopt;
    }
    if (nameLinesLeft_ > 0) {
        --nameLinesLeft_;
        return std::nullopt;
    }
    // The input's own line has exactly two leading blanks; tags that happen
    // to be called "duration" stand deeper and in another form, and FFmpeg
    // indents every further line of a tag's value.
    static const QByteArray prefix = "  Duration: ";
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
    if (secondsParts.size() > 2 || !ReadField(hms.at(0), &hours) || !ReadField(hms.at(1), &minutes)
        || !ReadField(secondsParts.at(0), &seconds))
        return std::nullopt;
    if (secondsParts.size() > 1 && !ReadField((secondsParts.at(1) + "00").left(2), &hundredths))
        return std::nullopt;
    done_ = true;
    return ((hours * 60 + minutes) * 60 + seconds) * 100 + hundredths;
}

QByteArray MarkerNeutraliser::feed(const QByteArray &bytes)
{
    const QByteArrayView stem(kMarkerStem);
    QByteArray text = held_ + bytes;
    held_.clear();
    // Marker stems never overlap, so the neutral form never makes a new one.
    text.replace(stem, QByteArrayView(kNeutralStem));
    for (qsizetype n = qMin(text.size(), stem.size() - 1); n > 0; --n) {
        if (stem.startsWith(QByteArrayView(text).last(n))) {
            held_ = text.last(n);
            text.chop(n);
            break;
        }
    }
    return text;
}

QByteArray MarkerNeutraliser::flush()
{
    return std::exchange(held_, QByteArray());
}

QByteArray DurationMarker(qint64 centiseconds)
{
    const qint64 cs = qMax<qint64>(centiseconds, 0);
    char value[64];
    std::snprintf(value, sizeof value, "%02lld:%02lld:%02lld.%02lld", static_cast<long long>(cs / 360000),
                  static_cast<long long>(cs / 6000 % 60), static_cast<long long>(cs / 100 % 60),
                  static_cast<long long>(cs % 100));
    return kDurationOpen + QByteArray(value) + kDurationClose + '\n';
}

QByteArray TimeMarker(qint64 microseconds)
{
    const qint64 cs = qMax<qint64>(microseconds, 0) / 10000;
    char value[48];
    std::snprintf(value, sizeof value, "%lld.%02lld", static_cast<long long>(cs / 100),
                  static_cast<long long>(cs % 100));
    return kTimeOpen + QByteArray(value) + kTimeClose + '\n';
}
