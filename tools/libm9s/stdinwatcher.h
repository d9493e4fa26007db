#pragma once

#include <QObject>

// Reads the engine's standard input on a thread of its own (a blocking read
// works alike on every platform and for pipes, files and consoles) and tells
// the event loop when a stop is asked for: a line "q" or "quit", or the end
// of the input, since a caller that has gone away can no longer stop us.
// Every other line is ignored: FFmpeg is fed nothing but its "q".
class StdinWatcher : public QObject
{
    Q_OBJECT
public:
    // The reading thread cannot be interrupted, so the watcher is never
    // destroyed: the engine ends its process while the thread may still wait.
    static StdinWatcher *Start();

    static bool IsStopLine(const QByteArray &line);

signals:
    void stopRequested();

private:
    StdinWatcher() = default;
};
