#pragma once

#include <QString>

#include <functional>

class QProcess;
class QObject;

// Makes FFmpeg die with the engine, however the engine ends (SIGKILL
// included), so that no converter runs on without anyone to stop it.
void TieChildToThisProcess(QProcess &process);

// SIGTERM, SIGINT and SIGHUP stop the conversion the way "q" does instead of
// ending the engine on the spot. `onStop` runs in `context`'s thread.
void CatchStopSignals(QObject *context, std::function<void()> onStop);

// The engine writes its markers and FFmpeg's log to pipes whose reader may
// go away; a write then fails instead of ending the engine.
void IgnoreBrokenPipes();

// FFmpeg beside the engine (a portable folder may carry one), else on PATH.
QString FindFfmpeg();
