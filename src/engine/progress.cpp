#include "progress.h"

#include "jobrow.h"
#include "base/errors.h"
#include "base/formattext.h"

#include <QLocale>

#include <cmath>
#include <limits>

QString ExtractMarkedValue(std::string_view openText, std::string_view closeText, QStringView text)
{
    const QLatin1StringView open(openText.data(), qsizetype(openText.size()));
    const QLatin1StringView close(closeText.data(), qsizetype(closeText.size()));
    if (open.isEmpty() || close.isEmpty())
        return {};
    const qsizetype closeAt = text.lastIndexOf(close);
    if (closeAt < 0)
        return {};
    // The opening text must end at or before the start of the closing text.
    const qsizetype openAt = text.first(closeAt).lastIndexOf(open);
    if (openAt < 0)
        return {};
    const qsizetype valueAt = openAt + open.size();
    return text.mid(valueAt, closeAt - valueAt).toString();
}

namespace {

// A signed 32-bit decimal integer: an optional sign and digits, nothing else.
std::optional<qint64> ReadInteger(QStringView text)
{
    const qsizetype digitsAt = !text.isEmpty() && (text[0] == u'-' || text[0] == u'+') ? 1 : 0;
    if (text.size() <= digitsAt)
        return std::nullopt;
    qint64 value = 0;
    for (qsizetype i = digitsAt; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Stopping at the first digit too many keeps the value far from overflowing.
        if (c < u'0' || c > u'9' || value > std::numeric_limits<qint32>::max())
            return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    if (digitsAt == 1 && text[0] == u'-')
        value = -value;
    if (value > std::numeric_limits<qint32>::max() || value < std::numeric_limits<qint32>::min())
        return std::nullopt;
    return value;
}

// Whole seconds of "h:m:s.fraction", 0 when the text has another form; none
// when a part is not an integer, and then *culprit (when given) names it.
// Each part holds at most 32 bits, so the sum stays far within 64.
std::optional<qint64> ReadTimeText(QStringView text, QString *culprit)
{
    const QStringList halves = SplitText(text, u".");
    if (halves.size() != 2)
        return 0;
    const QStringList hms = SplitText(halves.at(0), u":");
    if (hms.size() != 3)
        return 0;
    // The fraction must be a number, its value is not used.
    const QStringList parts{hms.at(0), hms.at(1), hms.at(2), halves.at(1)};
    qint64 values[4] = {};
    for (int i = 0; i < 4; ++i) {
        const std::optional<qint64> value = ReadInteger(parts.at(i));
        if (!value) {
            if (culprit)
                *culprit = parts.at(i);
            return std::nullopt;
        }
        values[i] = *value;
    }
    return values[0] * 3600 + values[1] * 60 + values[2];
}

// A decimal number with "." as the point, rounded to the nearest whole
// number, halfway to the even neighbour; none for another text.
std::optional<qint64> ReadRoundedSeconds(QStringView text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    bool plain = ok && std::isfinite(value);
    for (qsizetype i = 0; plain && i < text.size(); ++i) {
        const QChar c = text[i];
        plain = (c >= u'0' && c <= u'9') || c == u'.' || c == u'-' || c == u'+' || c == u'e'
                || c == u'E';
    }
    const double rounded = plain ? std::nearbyint(value) : 0.0;
    // Beyond this a whole number of seconds makes no sense and would not fit.
    constexpr double kLimit = 9.0e15;
    if (!plain || rounded > kLimit || rounded < -kLimit)
        return std::nullopt;
    return static_cast<qint64>(rounded);
}

} // namespace

qint64 TimeTextToSeconds(QStringView text)
{
    QString culprit;
    const std::optional<qint64> seconds = ReadTimeText(text, &culprit);
    if (!seconds)
        throw TaviroError(QStringLiteral("'%1' is not a valid integer value").arg(culprit));
    return *seconds;
}

QString SecondsToTimeText(qint64 seconds)
{
    // Computed on the magnitude so that a negative time reads "-00:00:05"
    // rather than mixing signs into the parts.
    const bool negative = seconds < 0;
    const quint64 total = negative ? 0 - static_cast<quint64>(seconds) : static_cast<quint64>(seconds);
    const quint64 h = total / 3600, m = total % 3600 / 60, s = total % 60;
    const auto two = [](quint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    return (negative ? QStringLiteral("-") : QString()) + two(h) + u':' + two(m) + u':' + two(s);
}

JobProgress ShowJobProgress(QStringView output, const JobRow *selectedRow, int rowPosition,
                            int rowCount, const ProgressState &state, const QString &msgStatusRun)
{
    JobProgress result;
    result.state = state;
    if (!selectedRow)
        return result;

    // A marker value that cannot be read is no marker of the engine's
    // (which writes only numbers): it is ignored, and the previous state
    // stands.
    const QString duration = TrimBlanks(ExtractMarkedValue(kDurationOpen, kDurationClose, output));
    if (!duration.isEmpty())
        result.state.sourceDuration = ReadTimeText(duration, nullptr).value_or(result.state.sourceDuration);

    qint64 engineTime = result.state.maxEngineTime;
    const QString time = TrimBlanks(ExtractMarkedValue(kTimeOpen, kTimeClose, output));
    if (const std::optional<qint64> seconds = time.isEmpty() ? std::nullopt : ReadRoundedSeconds(time)) {
        engineTime = *seconds;
        if (engineTime > result.state.maxEngineTime)
            result.state.maxEngineTime = engineTime;
    }

    const JobTimes &times = selectedRow->times;
    if (!times.error.isEmpty()) {
        result.error = times.error;
        return result;
    }
    qint64 length = times.duration.value_or(result.state.sourceDuration - times.start);
    if (length == 0)
        length = 1;
    const QString endText = SecondsToTimeText(times.start + length);

    // A negative share (a start beyond the source's end) shows as 0: the
    // bar would otherwise ignore the value and keep the previous one.
    const double share = std::nearbyint(double(engineTime) / double(length) * 100.0);
    const int percentage = share > 99.0 ? 99 : share < 0.0 ? 0 : int(share);

    const QString counter = QStringLiteral("%1/%2").arg(rowPosition).arg(rowCount);
    result.display = ProgressDisplay{
        percentage,
        FormatText(msgStatusRun, counter) + QStringLiteral(" [%1-%2] ").arg(selectedRow->start, endText)
            + selectedRow->path,
    };
    return result;
}
