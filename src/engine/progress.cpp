#include "progress.h"

#include "jobs/joblistmodel.h"
#include "shell/errors.h"
#include "shell/formattext.h"

#include <QLocale>

#include <cmath>
#include <limits>

QString ExtractMarkedValue(QStringView open, QStringView close, QStringView text)
{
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

QStringList SplitText(QStringView text, QStringView separator)
{
    QStringList parts;
    if (separator.isEmpty()) {
        if (!text.isEmpty())
            parts.append(text.toString());
        return parts;
    }
    for (const QStringView part : text.tokenize(separator, Qt::SkipEmptyParts))
        parts.append(part.toString());
    return parts;
}

QString TrimBlanks(QStringView text)
{
    qsizetype begin = 0, end = text.size();
    while (begin < end && text[begin].unicode() <= 32)
        ++begin;
    while (end > begin && text[end - 1].unicode() <= 32)
        --end;
    return text.sliced(begin, end - begin).toString();
}

namespace {

// A signed 32-bit decimal integer: an optional sign and digits, nothing else.
qint64 ToInteger(QStringView text)
{
    const qsizetype digitsAt = !text.isEmpty() && (text[0] == u'-' || text[0] == u'+') ? 1 : 0;
    bool ok = text.size() > digitsAt;
    qint64 value = 0;
    for (qsizetype i = digitsAt; ok && i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        ok = c >= u'0' && c <= u'9' && value <= std::numeric_limits<qint32>::max();
        value = value * 10 + (c - u'0');
    }
    if (digitsAt == 1 && text[0] == u'-')
        value = -value;
    if (!ok || value > std::numeric_limits<qint32>::max() || value < std::numeric_limits<qint32>::min())
        throw TaviroError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

// A decimal number with "." as the point, rounded to the nearest whole
// number, halfway to the even neighbour.
qint64 ToRoundedSeconds(QStringView text)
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
        throw TaviroError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return static_cast<qint64>(rounded);
}

} // namespace

qint64 TimeTextToSeconds(QStringView text)
{
    const QStringList halves = SplitText(text, u".");
    if (halves.size() != 2)
        return 0;
    const QStringList hms = SplitText(halves.at(0), u":");
    if (hms.size() != 3)
        return 0;
    const qint64 hours = ToInteger(hms.at(0));
    const qint64 minutes = ToInteger(hms.at(1));
    const qint64 seconds = ToInteger(hms.at(2));
    ToInteger(halves.at(1)); // the fraction must be a number, its value is not used
    // 64 bits: large hours must not wrap round into a negative duration.
    return hours * 3600 + minutes * 60 + seconds;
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

    try {
        const QString duration = TrimBlanks(ExtractMarkedValue(kDurationOpen, kDurationClose, output));
        if (!duration.isEmpty())
            result.state.sourceDuration = TimeTextToSeconds(duration);

        qint64 engineTime = result.state.maxEngineTime;
        const QString time = TrimBlanks(ExtractMarkedValue(kTimeOpen, kTimeClose, output));
        if (!time.isEmpty()) {
            engineTime = ToRoundedSeconds(time);
            if (engineTime > result.state.maxEngineTime)
                result.state.maxEngineTime = engineTime;
        }

        const qint64 start = TimeTextToSeconds(selectedRow->start + QStringLiteral(".0"));
        qint64 length = selectedRow->duration.isEmpty()
                            ? result.state.sourceDuration - start
                            : TimeTextToSeconds(selectedRow->duration + QStringLiteral(".0"));
        if (length == 0)
            length = 1;
        const QString endText = SecondsToTimeText(start + length);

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
    } catch (const TaviroError &e) {
        result.display.reset();
        result.error = e.text();
    }
    return result;
}
