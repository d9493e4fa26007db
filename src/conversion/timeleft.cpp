/*
 * Estimates the time left from media progress and puts durations into words. The estimator works
 * on a clock of its own, activeMs, which stands still between pause and resume; update feeds
 * progress into a smoothed speed and secondsLeft divides the remaining media by it. All calls must
 * take their times from the same clock.
 */
#include "timeleft.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

// Assigning a fresh object also drops an earlier pause, speed and total.
void TimeLeftEstimator::start(qint64 wallMs)
{
    *this = TimeLeftEstimator();
    started_ = true;
    startMs_ = wallMs;
}

// Started at 1000 and paused at 5000, it stays at 4000 until the resume. Resumed at 9000, it gives
// 10000 - 1000 - 4000 = 5000 at 10000.
qint64 TimeLeftEstimator::activeMs(qint64 wallMs) const
{
    const qint64 end = pausedAt_ ? *pausedAt_ : wallMs;
    return std::max<qint64>(0, end - startMs_ - pausedTotalMs_);
}

void TimeLeftEstimator::pause(qint64 wallMs)
{
    if (started_ && !pausedAt_)
        pausedAt_ = wallMs;
}

void TimeLeftEstimator::resume(qint64 wallMs)
{
    if (!pausedAt_)
        return;
    pausedTotalMs_ += std::max<qint64>(0, wallMs - *pausedAt_);
    pausedAt_.reset();
}

void TimeLeftEstimator::update(qint64 wallMs, double doneSeconds, double totalSeconds)
{
    if (!started_)
        start(wallMs);
    total_ = totalSeconds;
    const qint64 active = activeMs(wallMs);
    // Progress only rises; a marker that repeats or falls back changes nothing here.
    if (doneSeconds > done_) {
        done_ = doneSeconds;
        doneAtActiveMs_ = active;
    }
    if (active < kWarmUpMs || done_ <= 0)
        return;
    if (!speed_) {
        // The first figure: the mean speed of the stretch so far.
        speed_ = done_ / (active / 1000.0);
    } else {
        // Later ones: each new stretch of at least half a second pulls the
        // speed towards its own, the more the longer it lasted.
        const qint64 span = active - lastSampleActiveMs_;
        if (span < 500)
            return;
        // Shorter stretches returned above without moving the sample, so they add up. After 2 s
        // the weight is 1 - exp(-2/8), about 0.22, so a speed of 2 meeting a stretch at 4 becomes
        // about 2.44.
        const double stretchSpeed = (done_ - lastSampleDone_) / (span / 1000.0);
        const double weight = 1.0 - std::exp(-(span / 1000.0) / kSmoothingSeconds);
        *speed_ += weight * (stretchSpeed - *speed_);
    }
    lastSampleActiveMs_ = active;
    lastSampleDone_ = done_;
}

std::optional<qint64> TimeLeftEstimator::secondsLeft(qint64 wallMs) const
{
    if (!speed_ || *speed_ <= 0 || total_ <= 0)
        return std::nullopt;
    // With 60 media seconds left at speed 2 this is 30; after 5 s of work without a marker, 25 is
    // returned.
    const double remaining = std::max(0.0, total_ - done_) / *speed_;
    // Between markers the figure keeps counting down.
    const double since = (activeMs(wallMs) - doneAtActiveMs_) / 1000.0;
    return static_cast<qint64>(std::ceil(std::max(0.0, remaining - since)));
}

std::optional<double> ExpectedRunLength(const QList<std::optional<double>> &jobLengths)
{
    double known = 0;
    int knownCount = 0;
    for (const std::optional<double> &length : jobLengths) {
        if (length) {
            known += *length;
            ++knownCount;
        }
    }
    if (knownCount == 0)
        return std::nullopt;
    const qsizetype unknown = jobLengths.size() - knownCount;
    // Lengths of 60, unknown and 120 give 180 + 1 * 90 = 270.
    return known + unknown * (known / knownCount);
}

QString SpokenDuration(qint64 seconds, const TimeUnits &units)
{
    seconds = std::max<qint64>(0, seconds);
    const auto roundUp = [](qint64 value, qint64 step) { return (value + step - 1) / step * step; };
    // The step is chosen before rounding, so 61 becomes "1 min 10 s", 595 becomes "10 min" and 0
    // becomes "5 s".
    if (seconds < 60)
        seconds = std::max<qint64>(5, roundUp(seconds, 5));
    else if (seconds < 600)
        seconds = roundUp(seconds, 10);
    else
        seconds = roundUp(seconds, 60);
    const qint64 h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    QStringList parts;
    if (h > 0)
        parts << QStringLiteral("%1 %2").arg(h).arg(units.hours);
    if (m > 0)
        parts << QStringLiteral("%1 %2").arg(m).arg(units.minutes);
    if (s > 0 || parts.isEmpty())
        parts << QStringLiteral("%1 %2").arg(s).arg(units.seconds);
    return parts.join(u' ');
}
