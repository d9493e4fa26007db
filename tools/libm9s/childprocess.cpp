/*
 * Finds the FFmpeg program and, on systems other than Windows, runs child processes and turns
 * signals into bytes on a pipe. StartChild hands its caller a process id and three descriptors,
 * which the caller must close, and a process it must wait for; CaptureChild does all this itself
 * for a helper that runs to its end. The signal handler and CatchEngineSignals share one
 * process-wide pipe, and StartChild undoes the same list of signals in the child before the new
 * program runs.
 */
#include "childprocess.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
constexpr char kFfmpegName[] = "ffmpeg.exe";
constexpr char kPathSeparator = ';';
#else
constexpr char kFfmpegName[] = "ffmpeg";
constexpr char kPathSeparator = ':';
#endif

// A folder may carry the execute permission too, so the file type is tested first. The error_code
// form makes a missing or unreadable path a plain false instead of an exception.
bool IsProgram(const fs::path &path)
{
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return false;
#ifndef _WIN32
    return access(path.c_str(), X_OK) == 0;
#else
    return true;
#endif
}

// An empty result means the folder is unknown; FindFfmpeg then goes straight to PATH.
fs::path EngineFolder(const char *argv0)
{
    std::error_code error;
#ifdef __linux__
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (!error)
        return self.parent_path();
#endif
    // Elsewhere argv[0] names the engine when Taviro starts it (with its path).
    const fs::path given = argv0 ? fs::path(argv0) : fs::path();
    // A bare name carries no folder. Made absolute, it would wrongly name the current one.
    if (!given.has_parent_path())
        return {};
    const fs::path absolute = fs::absolute(given, error);
    return error ? fs::path() : absolute.parent_path();
}

} // namespace

std::string FindFfmpeg(const char *argv0)
{
    const fs::path folder = EngineFolder(argv0);
    if (!folder.empty() && IsProgram(folder / kFfmpegName))
        return (folder / kFfmpegName).string();
    const char *path = std::getenv("PATH");
    const std::string_view entries = path ? path : "";
    // For "/a:/b" the entries are cut at 0 to 2 and 3 to 5; start then becomes 6, past the size of
    // 5, and the loop ends. Without the min() a missing separator would leave end at npos, and end
    // + 1 would wrap to 0.
    for (std::size_t start = 0; start <= entries.size();) {
        const std::size_t end = std::min(entries.find(kPathSeparator, start), entries.size());
        const std::string_view entry = entries.substr(start, end - start);
        start = end + 1;
        // Only absolute entries: an empty or relative one would make the
        // current folder's files programs.
        const fs::path dir(entry);
        if (dir.is_absolute() && IsProgram(dir / kFfmpegName))
            return (dir / kFfmpegName).lexically_normal().string();
    }
    return {};
}

#ifndef _WIN32

namespace {

// Reading end first, writing end second. It is global because a signal handler gets nothing but
// the signal's number.
int eventPipe[2] = {-1, -1};

void OnSignal(int sig)
{
    // The handler may interrupt code that has yet to read errno, and write() can change it.
    const int savedErrno = errno;
    const EngineEvent event = sig == SIGTSTP ? EngineEvent::Pause
                              : sig == SIGCONT ? EngineEvent::Resume
                              : sig == SIGCHLD ? EngineEvent::ChildEnded
                                               : EngineEvent::Stop;
    // Nothing to do if the pipe is full: the loop has a backlog of events to read.
    [[maybe_unused]] const ssize_t written = write(eventPipe[1], &event, 1);
    errno = savedErrno;
}

// Used both to install the handler and to reset it in a child. A signal added here counts as Stop
// until OnSignal tells it apart.
constexpr int kCaught[] = {SIGTERM, SIGINT, SIGHUP, SIGTSTP, SIGCONT, SIGCHLD};

// Close-on-exec keeps stray copies of the pipe ends out of started programs; a copy of a writing
// end would hold back the end of file its reader waits for.
bool MakePipe(int fds[2])
{
    if (pipe(fds) != 0)
        return false;
    fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    return true;
}

void SetNonBlocking(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

} // namespace

int CatchEngineSignals()
{
    std::signal(SIGPIPE, SIG_IGN);
    if (!MakePipe(eventPipe))
        return -1;
    // The writing end must not block either, or a full pipe would hang the engine inside its own
    // handler.
    SetNonBlocking(eventPipe[0]);
    SetNonBlocking(eventPipe[1]);
    struct sigaction action = {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // SA_NOCLDSTOP: FFmpeg stopped for a pause is no FFmpeg that ended.
    action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    for (int sig : kCaught)
        sigaction(sig, &action, nullptr);
    return eventPipe[0];
}

// The program is started by its path as given; execv does not search PATH. A failed exec is
// reported back over a fourth pipe, so the caller learns of it here and not from an exit code.
ChildProcess StartChild(const std::string &program, const ArgumentList &arguments, std::string *error)
{
    // Built before the fork because allocating memory is not allowed in the child. The pointers
    // refer to the caller's strings, and execv needs the closing null.
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &arg : arguments)
        argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);

    int input[2], output[2], log[2], exec[2];
    if (!MakePipe(input) || !MakePipe(output) || !MakePipe(log) || !MakePipe(exec)) {
        *error = std::strerror(errno);
        return {};
    }
    // No handler of ours may run in the child before exec: it would write
    // into the engine's event pipe.
    sigset_t all, previous;
    sigfillset(&all);
    sigprocmask(SIG_SETMASK, &all, &previous);
    const pid_t engine = getpid();
    const pid_t pid = fork();
    if (pid == 0) {
        // Between fork and exec: only async-signal-safe calls.
        struct sigaction byDefault = {};
        byDefault.sa_handler = SIG_DFL;
        sigemptyset(&byDefault.sa_mask);
        for (int sig : kCaught)
            sigaction(sig, &byDefault, nullptr);
        // An ignored signal stays ignored across exec, so SIGPIPE has to be set back by hand.
        sigaction(SIGPIPE, &byDefault, nullptr);
#ifdef __linux__
        // The kernel kills the child when the thread that started it ends;
        // the engine has only its main thread. SIGKILL ends a stopped
        // (paused) FFmpeg as well.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The engine may have died before the line above took effect; the
        // child would then have been handed to another parent already.
        if (getppid() != engine)
            _exit(127);
#endif
        // The mask survives exec as well: left full, it would keep SIGTERM and the others from the
        // new program. It is lifted only now that the handlers are gone.
        sigprocmask(SIG_SETMASK, &previous, nullptr);
        // The copies made by dup2 do not inherit close-on-exec, so they stay open in the program
        // while the originals close.
        dup2(input[0], 0);
        dup2(output[1], 1);
        dup2(log[1], 2);
        execv(argv[0], argv.data());
        const int reason = errno;
        [[maybe_unused]] const ssize_t written = write(exec[1], &reason, sizeof reason);
        _exit(127);
    }
    // Saved at once, since the calls that follow may change errno.
    const int forkErrno = errno;
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    // The child's ends must be closed here: with exec[1] still open in the engine, the read below
    // would never see the end of the pipe.
    for (int fd : {input[0], output[1], log[1], exec[1]})
        close(fd);
    int reason = pid < 0 ? forkErrno : 0;
    if (pid > 0) {
        // The exec pipe closes on a successful exec; otherwise it brings the reason.
        ssize_t got;
        do
            got = read(exec[0], &reason, sizeof reason);
        while (got < 0 && errno == EINTR);
        // No bytes means the pipe closed without a report, which counts as started; a whole int is
        // the errno of the failed exec.
        if (got != ssize_t(sizeof reason))
            reason = 0;
    }
    close(exec[0]);
    if (reason != 0) {
        if (pid > 0)
            waitpid(pid, nullptr, 0);
        for (int fd : {input[1], output[0], log[0]})
            close(fd);
        *error = std::strerror(reason);
        return {};
    }
    // Only the engine's ends change; the two ends of a pipe have separate flags, so the child's
    // streams still block as programs expect.
    for (int fd : {input[1], output[0], log[0]})
        SetNonBlocking(fd);
    return {pid, input[1], output[0], log[0]};
}

// Reads both streams in turn, so that the child cannot stall on a full pipe, until both close, the
// time is up or the output grows too large.
CapturedRun CaptureChild(const std::string &program, const ArgumentList &arguments,
                         std::chrono::milliseconds limit, std::size_t maxOutput)
{
    CapturedRun run;
    std::string error;
    const ChildProcess child = StartChild(program, arguments, &error);
    if (child.pid < 0) {
        run.lastLogLine = error;
        return run;
    }
    run.started = true;
    // A helper that reads its standard input finds its end at once instead of waiting.
    close(child.input);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + limit;
    std::string log;
    bool outputOpen = true, logOpen = true;
    while (outputOpen || logOpen) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        // poll() skips a descriptor of -1; a closed stream left in the list would report a hang-up
        // each time and keep the loop spinning.
        pollfd fds[2] = {{outputOpen ? child.output : -1, POLLIN, 0}, {logOpen ? child.error : -1, POLLIN, 0}};
        if (poll(fds, 2, int(std::min<long long>(left, 1 << 30))) < 0 && errno != EINTR)
            break;
        char buffer[4096];
        for (int i = 0; i < 2; ++i) {
            if (!fds[i].revents)
                continue;
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                std::string &into = i == 0 ? run.output : log;
                into.append(buffer, std::size_t(got));
                // Only the log's end is wanted.
                if (i == 1 && log.size() > 8192)
                    log.erase(0, log.size() - 4096);
            } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                (i == 0 ? outputOpen : logOpen) = false;
            }
        }
        // Tested after the append, so the output can exceed the limit by up to one buffer. Leaving
        // here with a stream still open kills the child and sets timedOut, just as the deadline
        // does.
        if (run.output.size() > maxOutput)
            break;
    }
    run.timedOut = outputOpen || logOpen;
    if (run.timedOut)
        kill(child.pid, SIGKILL);
    int status = 0;
    // Waiting also removes the ended process from the system's table; a signal may interrupt it,
    // hence the repeat.
    while (waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    close(child.output);
    close(child.error);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    while (!log.empty() && (log.back() == '\n' || log.back() == '\r'))
        log.pop_back();
    // With the trailing line ends gone, "a\nb\n" gives "b"; a log of one line is taken whole.
    run.lastLogLine = log.substr(log.rfind('\n') == std::string::npos ? 0 : log.rfind('\n') + 1);
    return run;
}

#endif
