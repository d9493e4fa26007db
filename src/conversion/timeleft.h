#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// How long a job or a whole run still needs, from the engine's time markers
// and the wall clock. Every call takes the time it happens at, so a recorded
// sequence of markers replays exactly; the window feeds it the monotonic
// clock.
//
// Speed is media seconds done per second of work, smoothed over several
// seconds so that one slow or quick stretch does not make the figure jump.
// Paused time counts neither as work nor as waiting.
class TimeLeftEstimator
{
public:
    // Work starts (or starts again from nothing) at wallMs.
    void start(qint64 wallMs);
    // doneSeconds of media converted so far out of totalSeconds (0 or less
    // when the length is not known yet).
    void update(qint64 wallMs, double doneSeconds, double totalSeconds);
    void pause(qint64 wallMs);
    void resume(qint64 wallMs);
    bool isPaused() const { return pausedAt_.has_value(); }

    // Whole seconds left at wallMs, or nothing while there is not enough to
    // say: less than a short stretch of work seen, no progress yet, or no
    // known length.
    std::optional<qint64> secondsLeft(qint64 wallMs) const;

    // How long a stretch of work must be before a first figure.
    static constexpr qint64 kWarmUpMs = 2000;
    // The span over which the speed is averaged.
    static constexpr double kSmoothingSeconds = 8.0;

private:
    // Milliseconds of work (paused time left out) at wallMs.
    qint64 activeMs(qint64 wallMs) const;

    bool started_ = false;
    qint64 startMs_ = 0;
    qint64 pausedTotalMs_ = 0;
    std::optional<qint64> pausedAt_;
    double done_ = 0;
    double total_ = 0;
    qint64 lastSampleActiveMs_ = 0;
    double lastSampleDone_ = 0;
    qint64 doneAtActiveMs_ = 0; // work time of the latest progress
    std::optional<double> speed_; // media seconds per second of work
};

// The media length a run will have converted when it ends: the known lengths
// added up, and each unknown one counted as the mean of the known ones.
// Nothing when no length is known.
std::optional<double> ExpectedRunLength(const QList<std::optional<double>> &jobLengths);

// Unit words of a spoken duration, from the language file.
struct TimeUnits {
    QString hours = QStringLiteral("h");
    QString minutes = QStringLiteral("min");
    QString seconds = QStringLiteral("s");
};

// A time left as a person says it: rounded up to 5 s below a minute, to 10 s
// below ten minutes, to whole minutes above; "1 min 20 s", "45 s", "2 h 5 min".
QString SpokenDuration(qint64 seconds, const TimeUnits &units = {});
