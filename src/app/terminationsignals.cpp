/*
 * Carries a signal out of its handler, where very little may be called, into the event loop.
 * OnSignal writes the number as one byte to g_pipe[1]; the notifier on g_pipe[0] reads it back and
 * emits received. The state is file-wide because a handler is given no object.
 */
#include "terminationsignals.h"

#include <QSocketNotifier>

#include <iterator>
#include <utility>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX
int g_pipe[2] = {-1, -1};
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_before[std::size(kSignals)];
bool g_replaced[std::size(kSignals)] = {};

void OnSignal(int signalNumber)
{
    // The write may change errno while the interrupted code has yet to look at its own.
    const int saved = errno;
    const char byte = char(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}
#endif

} // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent)
{
#ifdef Q_OS_UNIX
    // An open pair belongs to another object; this one then stays without a notifier, which makes
    // its destructor leave everything alone.
    if (g_pipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0)
        return;
    // The handler never waits: a full socket only loses a repeated signal.
    ::fcntl(g_pipe[1], F_SETFL, ::fcntl(g_pipe[1], F_GETFL) | O_NONBLOCK);
    notifier_ = std::make_unique<QSocketNotifier>(g_pipe[0], QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        if (::read(g_pipe[0], &byte, 1) == 1)
            emit received(byte);
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        // Queried without setting anything, so an ignored signal is not caught even briefly.
        if (sigaction(kSignals[i], nullptr, &g_before[i]) != 0 || g_before[i].sa_handler == SIG_IGN)
            continue;
        g_replaced[i] = sigaction(kSignals[i], &action, nullptr) == 0;
    }
#endif
}

TerminationSignals::~TerminationSignals()
{
#ifdef Q_OS_UNIX
    if (!notifier_)
        return;
    // The handlers go before the socket, so none writes into a closed one.
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        if (std::exchange(g_replaced[i], false))
            sigaction(kSignals[i], &g_before[i], nullptr);
    }
    // The notifier goes before its descriptor is closed, so it never watches a closed one.
    notifier_.reset();
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
#endif
}
