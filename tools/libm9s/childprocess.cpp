#include "childprocess.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif

void TieChildToThisProcess(QProcess &process)
{
#if defined(Q_OS_LINUX)
    const pid_t engine = getpid();
    process.setChildProcessModifier([engine] {
        // Runs in the child between fork and exec: only async-signal-safe calls.
        // The kernel kills the child when the thread that started it ends,
        // and the engine starts FFmpeg from its main thread.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The engine may have died before the line above took effect; the
        // child would then have been handed to another parent already.
        if (getppid() != engine)
            _exit(127);
    });
#elif defined(Q_OS_WIN)
    // Windows has no parent-death signal. There the child is to be started
    // suspended (setCreateProcessArgumentsModifier adding CREATE_SUSPENDED),
    // put into a job object created with JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE
    // (AssignProcessToJobObject) and then resumed. The engine holds the job's
    // only handle, which the system closes however the engine ends, and that
    // ends FFmpeg with it.
    Q_UNUSED(process);
#else
    Q_UNUSED(process);
#endif
}

#ifdef Q_OS_UNIX
namespace {
int signalPipe[2] = {-1, -1};

void OnStopSignal(int)
{
    const char byte = 1;
    // Nothing to do if the pipe is full: a stop is pending already.
    [[maybe_unused]] const ssize_t written = write(signalPipe[1], &byte, 1);
}
} // namespace
#endif

void CatchStopSignals(QObject *context, std::function<void()> onStop)
{
#ifdef Q_OS_UNIX
    if (pipe(signalPipe) != 0)
        return;
    for (int fd : signalPipe) {
        fcntl(fd, F_SETFD, FD_CLOEXEC);
        fcntl(fd, F_SETFL, O_NONBLOCK);
    }
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [onStop] {
        char bytes[16];
        while (read(signalPipe[0], bytes, sizeof bytes) > 0) {
        }
        onStop();
    });
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &action, nullptr);
#else
    // Windows: SetConsoleCtrlHandler would deliver Ctrl+C and Ctrl+Break here.
    Q_UNUSED(context);
    Q_UNUSED(onStop);
#endif
}

void IgnoreBrokenPipes()
{
#ifdef Q_OS_UNIX
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

QString FindFfmpeg()
{
    const QString beside = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"),
                                                          {QCoreApplication::applicationDirPath()});
    if (!beside.isEmpty())
        return beside;
    return QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
}
