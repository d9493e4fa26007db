#include "jobrow.h"

#include "progress.h"
#include "base/errors.h"

JobTimes ReadJobTimes(const QString &start, const QString &duration)
{
    JobTimes times;
    // Whole seconds of "hh:mm:ss": the texts carry no fraction. Each is read
    // on its own; the error is the first text's that is no time.
    try {
        times.start = TimeTextToSeconds(start + QStringLiteral(".0"));
    } catch (const TaviroError &e) {
        times.error = e.text();
    }
    if (!duration.isEmpty()) {
        try {
            times.duration = TimeTextToSeconds(duration + QStringLiteral(".0"));
        } catch (const TaviroError &e) {
            if (times.error.isEmpty())
                times.error = e.text();
        }
    }
    return times;
}

JobRow::JobRow(QString path_, QString start_, QString duration_, JobState state_)
    : path(std::move(path_)), state(std::move(state_))
{
    SetTimes(start_, duration_);
}

void JobRow::SetTimes(const QString &startText, const QString &durationText)
{
    start = startText;
    duration = durationText;
    times = ReadJobTimes(start, duration);
}
