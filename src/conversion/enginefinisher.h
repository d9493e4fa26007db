#pragma once

#include "joboutput.h"
#include "protocol/enginestop.h"
#include "base/timedprocess.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// How long a stopped engine may take to finish its file. Encoders that hold
// many frames (large pictures, look-ahead) need seconds to flush them.
struct FinishLimits {
    // Killed when it neither prints nor grows its file for this long.
    int stallMs = 5000;
    // Killed when this long has passed since the stop, progress or not: the
    // engine's own bounds and a margin (protocol/enginestop.h).
    int totalMs = int(kProgramFinishBound.count());
};

// Sees a stopped engine to its end apart from the run, so that the window is
// free at once and a new run may start meanwhile: the engine finishes its
// file, and when it has ended the job's files are settled as for any stopped
// job (JobOutput::SettleStopped). An engine that stops making progress or
// outlasts the limit is killed, and its unfinished file is removed.
class EngineFinisher : public QObject
{
    Q_OBJECT
public:
    // Takes the engine over (it has been asked to stop already; it may still
    // be starting); stoppedAt is when, the total limit counts from there.
    EngineFinisher(TimedProcess *engine, JobOutput output, FinishLimits limits, QElapsedTimer stoppedAt,
                   QObject *parent = nullptr);
    // Kills and reaps an engine that is still running, and removes its file.
    ~EngineFinisher() override;

    // Blocks until the engine has ended and its files are settled, within the
    // limits; for closing the program, when no window is left to serve.
    void WaitForEnd();
    // Ends the engine now, as a passed limit does: its unfinished file goes.
    void EndNow() { kill(); }
    bool IsDone() const { return done_; }
    // Once done: whether the engine's file was kept at the target.
    bool OutputKept() const { return kept_; }
    qint64 ProcessId() const;

signals:
    // Once, after the files are settled. error is empty, or names the file
    // that could not be put in place.
    void finished(const QString &error);

private:
    void onOutput();
    void check();
    void kill();
    void settle();

    TimedProcess *engine_;
    JobOutput output_;
    FinishLimits limits_;
    QElapsedTimer sinceStop_;
    QElapsedTimer sinceProgress_;
    QTimer poll_;
    qint64 lastSize_ = -1;
    bool done_ = false;
    bool kept_ = false;
};
