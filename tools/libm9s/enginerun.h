#pragma once

#include "enginecommand.h"
#include "engineprogress.h"
#include "enginereason.h"
#include "stdinwatcher.h"

#include <chrono>
#include <optional>
#include <string>

// One conversion: FFmpeg as a child process, its log relayed to the engine's
// standard error, its progress turned into markers on standard output, and a
// graceful stop on request. One thread, one loop waiting on FFmpeg's pipes,
// the engine's standard input and its signals.
//
// Pause: SIGTSTP stops FFmpeg (SIGSTOP) while the engine runs on, so that it
// still takes a stop; SIGCONT continues FFmpeg. While paused no time marker
// is written and no time-based step (marker ticks, the stop's grace) counts
// the paused time. A stop while paused continues FFmpeg first; once a stop
// is under way, a pause is not taken any more, so the stop ends in time.
class EngineRun
{
public:
    EngineRun(std::string ffmpeg, const FfmpegCommand &command);

    // Runs FFmpeg to its end; returns the engine's exit status (protocol/engineexit.h).
    int exec();
    // Why the run failed, once exec() returned a status other than 0.
    const std::string &reason() const { return reason_; }
    // Whether a stop was asked for (the output then ends early).
    bool stopRequested() const { return stopRequested_; }
    // Added to every time marker: the output continues a kept part this long.
    void setTimeOffset(long long microseconds) { timeOffset_ = microseconds; }

private:
    std::string WithoutSourceName(const std::string &cause) const;
    using Clock = std::chrono::steady_clock;

    void requestStop();
    void pause();
    void resume();
    void childEnded(int status);
    void readProgress();
    void readLog();
    void readInput();
    void printTime();
    void escalate();
    void relayLog(std::string_view text);
    int fail(int status, std::string reason);
    int finish(int status);

    std::string ffmpeg_;
    ArgumentList arguments_;
    std::string sourceArgument_;
    int pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    int log_ = -1;
    bool inputOpen_ = true;
    // A stop ends the job as unfinished (no input to ask for it: -nostdin).
    bool stopFails_ = false;
    ProgressReader progress_;
    FfmpegLogReader logReader_;
    LogDurationScanner duration_;
    StdinWatcher stdin_;
    Clock::time_point nextTick_;
    std::optional<Clock::time_point> escalation_;
    std::optional<Clock::time_point> pausedSince_;
    std::optional<int> childStatus_;
    bool stopRequested_ = false;
    bool terminated_ = false;
    bool killed_ = false;
    std::string reason_;
    long long timeOffset_ = 0;
};
