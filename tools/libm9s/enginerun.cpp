#include "enginerun.h"

#include "childprocess.h"
#include "enginelog.h"
#include "protocol/engineexit.h"
#include "protocol/enginestop.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#ifndef _WIN32
#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using namespace std::chrono_literals;

// Markers go out whole, one write each, so that a reader that splits the
// output into lines or reads it in chunks never sees half a marker.
void WriteMarker(const std::string &marker)
{
    std::fwrite(marker.data(), 1, marker.size(), stdout);
    std::fflush(stdout);
}

// Four times a second, as often as FFmpeg reports; Taviro's progress bar
// expects twice a second at least.
constexpr auto kMarkerInterval = 250ms;
// The bounds of a stop (protocol/enginestop.h): Taviro waits longer for a
// stopped engine, so the engine gives up first and still reports it.
constexpr auto kStopGrace = kEngineStopGrace;
constexpr auto kTerminateGrace = kEngineTerminateGrace;

bool HoldsLineBreak(const std::string &name)
{
    return name.find_first_of("\r\n") != std::string::npos;
}

} // namespace

EngineRun::EngineRun(std::string ffmpeg, const FfmpegCommand &command)
    : ffmpeg_(std::move(ffmpeg)), arguments_(command.ffmpegArguments()),
      sourceArgument_(LocalFileArgument(command.source)),
      logReader_(!HoldsLineBreak(command.source) && !HoldsLineBreak(command.target)), duration_(sourceArgument_)
{
    // Each line of FFmpeg's log names its level, so that the engine finds
    // the one that says why a conversion failed (see FfmpegLogReader).
    arguments_.insert(arguments_.begin(), {"-loglevel", command.debugLog ? "level+debug" : "level+info"});
    inputOpen_ = command.watchInput;
    // Without a caller on the input nobody but the runner knows of a stop;
    // a cut-short file must not pass for a finished one there.
    stopFails_ = !command.watchInput;
}

// The engine's own reason goes to the log as well, as its own line.
int EngineRun::fail(int status, std::string reason)
{
    WriteLog("libm9s: " + reason + '\n');
    reason_ = std::move(reason);
    return status;
}

#ifndef _WIN32

int EngineRun::exec()
{
    const int events = CatchEngineSignals();
    // FFmpeg's own statistics stay in the log; its machine-readable progress
    // comes on its standard output, which nothing else uses.
    ArgumentList args{"-hide_banner", "-progress", "pipe:1", "-stats_period", "0.25"};
    args.insert(args.end(), arguments_.begin(), arguments_.end());
    WriteLog("libm9s: " + DisplayCommandLine(ffmpeg_, args) + '\n');
    std::string error;
    const ChildProcess child = StartChild(ffmpeg_, args, &error);
    if (child.pid < 0 || events < 0)
        return fail(ExitFfmpegNotStarted, "ffmpeg could not be started (" + ffmpeg_ + "): "
                                              + (error.empty() ? std::string("no signal pipe") : error));
    pid_ = child.pid;
    input_ = child.input;
    output_ = child.output;
    log_ = child.error;
    nextTick_ = Clock::now() + kMarkerInterval;

    while (!childStatus_) {
        // While paused nothing is due: the loop only waits for events.
        int timeoutMs = -1;
        if (!pausedSince_) {
            Clock::time_point due = nextTick_;
            if (escalation_ && *escalation_ < due)
                due = *escalation_;
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now()).count();
            timeoutMs = int(std::max<long long>(left, 0));
        }
        pollfd fds[4] = {{events, POLLIN, 0}, {output_, POLLIN, 0}, {log_, POLLIN, 0},
                         {inputOpen_ ? 0 : -1, POLLIN, 0}};
        const int ready = poll(fds, 4, timeoutMs);
        if (ready < 0 && errno != EINTR) {
            WriteLog("libm9s: cannot wait for ffmpeg: " + std::string(std::strerror(errno)) + '\n');
            kill(pid_, SIGKILL);
        }
        if (ready > 0) {
            if (fds[1].revents)
                readProgress();
            if (fds[2].revents)
                readLog();
            if (fds[3].revents)
                readInput();
            if (fds[0].revents) {
                char bytes[64];
                ssize_t got;
                while ((got = read(events, bytes, sizeof bytes)) > 0) {
                    for (ssize_t i = 0; i < got; ++i) {
                        switch (EngineEvent(bytes[i])) {
                        case EngineEvent::Stop: requestStop(); break;
                        case EngineEvent::Pause: pause(); break;
                        case EngineEvent::Resume: resume(); break;
                        case EngineEvent::ChildEnded: break; // reaped below
                        }
                    }
                }
            }
        }
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            childEnded(status);
            break;
        }
        if (pausedSince_)
            continue;
        const Clock::time_point now = Clock::now();
        if (now >= nextTick_) {
            printTime();
            nextTick_ += kMarkerInterval;
            if (nextTick_ <= now) // the loop was held up; no burst to catch up
                nextTick_ = now + kMarkerInterval;
        }
        if (escalation_ && now >= *escalation_)
            escalate();
    }
    return finish(*childStatus_);
}

void EngineRun::requestStop()
{
    if (stopRequested_ || childStatus_)
        return;
    stopRequested_ = true;
    // A stopped FFmpeg reads no "q": it continues first.
    resume();
    // FFmpeg reads single keys; "q" makes it finish the file it writes.
    [[maybe_unused]] const ssize_t written = write(input_, "q", 1);
    escalation_ = Clock::now() + kStopGrace;
}

void EngineRun::pause()
{
    if (pausedSince_ || stopRequested_ || childStatus_)
        return;
    kill(pid_, SIGSTOP);
    pausedSince_ = Clock::now();
}

void EngineRun::resume()
{
    if (!pausedSince_)
        return;
    kill(pid_, SIGCONT);
    // The paused time counts for nothing that waits.
    const Clock::duration paused = Clock::now() - *pausedSince_;
    pausedSince_.reset();
    nextTick_ += paused;
    if (escalation_)
        *escalation_ += paused;
}

void EngineRun::readProgress()
{
    char buffer[4096];
    ssize_t got;
    while ((got = read(output_, buffer, sizeof buffer)) > 0) {
        const bool ended = progress_.ended();
        progress_.feed(std::string_view(buffer, std::size_t(got)));
        if (!ended && progress_.ended())
            printTime(); // the final figure, without waiting for the next tick
    }
    if (got == 0 || (errno != EAGAIN && errno != EINTR)) { // FFmpeg closed it; it ends soon
        close(output_);
        output_ = -1;
    }
}

void EngineRun::readLog()
{
    char buffer[4096];
    ssize_t got;
    while ((got = read(log_, buffer, sizeof buffer)) > 0)
        relayLog(logReader_.feed(std::string_view(buffer, std::size_t(got))));
    if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        close(log_);
        log_ = -1;
    }
}

// The log as FFmpeg writes it without its level tags: the usual log, in
// which the duration is found as it always was.
void EngineRun::relayLog(std::string_view text)
{
    WriteLog(text);
    if (const auto duration = duration_.feed(text))
        WriteMarker(DurationMarker(*duration));
}

void EngineRun::readInput()
{
    char buffer[256];
    const ssize_t got = read(0, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (got > 0) {
        if (stdin_.feed(std::string_view(buffer, std::size_t(got))))
            requestStop();
        return;
    }
    // The end of the input, or an input that cannot be read: nobody is left
    // to stop us, so we stop.
    inputOpen_ = false;
    requestStop();
}

void EngineRun::printTime()
{
    // FFmpeg's first times may lie before the output's start (a sound
    // encoder's lead-in): the progress never goes back behind it, nor behind
    // the kept part a resumed job goes on from.
    WriteMarker(TimeMarker(std::max(0LL, (long long)progress_.outTimeMicroseconds()) + timeOffset_));
}

void EngineRun::escalate()
{
    if (!terminated_) {
        terminated_ = true;
        WriteLog("libm9s: ffmpeg did not stop; terminating it\n");
        kill(pid_, SIGTERM);
        escalation_ = Clock::now() + kTerminateGrace;
    } else {
        WriteLog("libm9s: ffmpeg did not end; killing it\n");
        kill(pid_, SIGKILL);
        killed_ = true;
        escalation_.reset();
    }
}

void EngineRun::childEnded(int status)
{
    childStatus_ = status;
    // What FFmpeg wrote before it ended is still in the pipes.
    if (output_ >= 0)
        readProgress();
    if (log_ >= 0)
        readLog();
    relayLog(logReader_.flush());
}


std::string EngineRun::WithoutSourceName(const std::string &cause) const
{
    // FFmpeg leads a source's errors with its name ("clip.avi: Invalid data
    // found when processing input"); whoever shows the reason names the file.
    const std::string lead = sourceArgument_ + ": ";
    if (cause.size() > lead.size() && cause.compare(0, lead.size(), lead) == 0)
        return cause.substr(lead.size());
    return cause;
}

int EngineRun::finish(int status)
{
    if (!progress_.ended())
        printTime(); // FFmpeg ended without its final report
    if (WIFSIGNALED(status)) {
        if (killed_)
            return fail(ExitFfmpegCrashed, "ffmpeg did not end when it was asked to stop, and was killed");
        return fail(ExitFfmpegCrashed, "ffmpeg ended abnormally (signal " + std::to_string(WTERMSIG(status)) + ')');
    }
    const int code = WEXITSTATUS(status);
    if (code != 0) {
        if (terminated_)
            reason_ = "ffmpeg did not stop within " + std::to_string(kStopGrace.count() / 1000)
                      + " seconds of being asked to, and was terminated";
        else if (!logReader_.cause().empty())
            reason_ = WithoutSourceName(logReader_.cause());
        else
            reason_ = "ffmpeg ended with status " + std::to_string(code) + " without naming the cause";
        return code;
    }
    if (progress_.frames() == 0 && progress_.outTimeMicroseconds() == 0) {
        // FFmpeg calls this a success, yet the output holds nothing: a file
        // without a stream, which no player opens, is no result to keep.
        return fail(ExitNothingConverted,
                    stopRequested_ ? "stopped before anything was converted: the output holds nothing"
                                   : "nothing was converted: the output holds no picture and no sound "
                                     "(does the start time lie beyond the end of the source?)");
    }
    if (stopRequested_ && stopFails_)
        return fail(ExitStopped, "stopped before the end; the output is cut short");
    return ExitConverted;
}

#else

// Windows, to be built: CreateProcessW with CREATE_SUSPENDED and pipes for
// the three streams, the process put into a job object created with
// JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE (its only handle held by the engine, so
// FFmpeg ends with the engine however it ends), then ResumeThread. Reading
// the pipes and the console input takes a thread each, or overlapped I/O
// with WaitForMultipleObjects. Ctrl+C and Ctrl+Break arrive through
// SetConsoleCtrlHandler and stop as "q" does. Windows has no SIGTSTP: a
// pause there suspends every thread of the processes in the job
// (SuspendThread over a Toolhelp snapshot, or NtSuspendProcess), asked for
// through a named event the program signals, and ResumeThread undoes it.
int EngineRun::exec()
{
    return fail(ExitFfmpegNotStarted, "this build of the engine cannot start ffmpeg on Windows yet");
}

#endif
