/*
 * Writes timing lines to the standard error, and only when the environment variable is set.
 * StartMark prints at once, while MarkFirstPaint leaves an event filter on the widget that calls
 * StartMark later. Between StartStallWatch and StopStallWatch a shared timer object gathers the
 * gaps between its ticks, and the stop prints the longest.
 */
#include "startmarks.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>

namespace {

qint64 Now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class FirstPaintWatch : public QObject
{
public:
    // The widget owns the watch, so one never painted takes it along. The phase is kept as a
    // pointer, not copied, and must last until the mark.
    FirstPaintWatch(QWidget *widget, const char *phase) : QObject(widget), phase_(phase)
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            // Removed before the mark is queued, so a second paint cannot queue another.
            watched->removeEventFilter(this);
            // Queued behind the paint, so the mark tells when it was done.
            QTimer::singleShot(0, this, [this] {
                StartMark(phase_);
                deleteLater();
            });
        }
        return false;
    }

private:
    const char *phase_;
};

class StallWatch : public QObject
{
public:
    StallWatch()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(5);
        connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
        clock_.start();
        timer_.start();
    }
    // Ticks at 5, 10 and 48 ms leave longest_ at 38 and longestEnd_ at 48; an equal later gap
    // changes nothing.
    void tick()
    {
        const qint64 now = clock_.elapsed();
        if (now - last_ > longest_) {
            longest_ = now - last_;
            longestEnd_ = now;
        }
        last_ = now;
    }
    void report(const char *phase)
    {
        // Counts the stretch since the last timeout too, else a stall lasting up to the stop would
        // be missed.
        tick();
        std::fprintf(stderr, "taviro-stall %s %lld %lld\n", phase, static_cast<long long>(longest_),
                     static_cast<long long>(longestEnd_));
        std::fflush(stderr);
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
    qint64 longestEnd_ = 0;
};

// Becomes null when the watch is deleted, so a second stop prints nothing and a new start can
// follow.
QPointer<StallWatch> stallWatch;

} // namespace

bool StartMarksEnabled()
{
    static const bool enabled = qEnvironmentVariableIsSet("TAVIRO_START_MARKS");
    return enabled;
}

void StartMark(const char *phase)
{
    if (!StartMarksEnabled())
        return;
    std::fprintf(stderr, "taviro-start %s %lld\n", phase, static_cast<long long>(Now()));
    std::fflush(stderr);
}

void MarkFirstPaint(QWidget *widget, const char *phase)
{
    if (StartMarksEnabled() && widget)
        new FirstPaintWatch(widget, phase);
}

void StartStallWatch()
{
    if (StartMarksEnabled() && !stallWatch)
        stallWatch = new StallWatch;
}

void StopStallWatch(const char *phase)
{
    if (!stallWatch)
        return;
    stallWatch->report(phase);
    delete stallWatch;
}
