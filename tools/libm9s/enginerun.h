#pragma once

#include "enginecommand.h"
#include "engineprogress.h"

#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QTimer>

// One conversion: FFmpeg as a child process, its log relayed to the engine's
// standard error, its progress turned into markers on standard output, and a
// graceful stop on request.
class EngineRun : public QObject
{
    Q_OBJECT
public:
    EngineRun(QString ffmpeg, const FfmpegCommand &command, QObject *parent = nullptr);

    void start();
    // Asks FFmpeg to finish with what it has ("q"), so the output is
    // finalised; if it will not, it is terminated, then killed.
    void requestStop();

signals:
    void finished(int exitCode);

private:
    void onStarted();
    void onProgressOutput();
    void onLogOutput();
    void onFinished(int exitCode, QProcess::ExitStatus status);
    void onErrorOccurred(QProcess::ProcessError error);
    void onEscalate();
    void printTime();
    void finish(int exitCode);

    QString ffmpeg_;
    QStringList arguments_;
    QProcess process_;
    QTimer ticker_;
    QTimer escalation_;
    ProgressReader progress_;
    LogDurationScanner duration_;
    bool stopRequested_ = false;
    bool terminated_ = false;
    bool done_ = false;
};
