#include "lostdisplay.h"

#if defined(Q_OS_UNIX)

#include <algorithm>
#include <array>
#include <csignal>
#include <cstring>

#include <poll.h>
#include <unistd.h>

namespace {

std::array<char, 256> line = {};
std::size_t lineSize = 0;
struct sigaction previousSegv = {};
struct sigaction previousBus = {};

// Whether a descriptor above the standard three is a connection whose other end has gone.
bool aConnectionHungUp()
{
#if defined(POLLRDHUP)
    constexpr short hungUp = POLLRDHUP | POLLHUP | POLLERR;
#else
    constexpr short hungUp = POLLHUP | POLLERR;
#endif
    std::array<pollfd, 64> some = {};
    for (int first = 3; first < 1024; first += int(some.size())) {
        for (std::size_t i = 0; i < some.size(); ++i)
            some[i] = {first + int(i), hungUp, 0};
        if (::poll(some.data(), some.size(), 0) > 0) {
            for (const pollfd &descriptor : some) {
                if (descriptor.revents & hungUp)
                    return true;
            }
        }
    }
    return false;
}

// Runs as a signal handler: only async-signal-safe calls.
void onFault(int signal)
{
    if (aConnectionHungUp()) {
        (void)!::write(STDERR_FILENO, line.data(), lineSize);
        ::_exit(1);
    }
    // Not ours: it goes where it went before, as the fault happens again on return (or, for a
    // signal sent by another process, as it is raised again).
    ::sigaction(signal, signal == SIGSEGV ? &previousSegv : &previousBus, nullptr);
    ::raise(signal);
}

} // namespace

void endFaultsOfALostDisplay(const QString &program)
{
    const QByteArray text =
        (program + QStringLiteral(": the connection to the display was lost\n")).toUtf8();
    lineSize = std::min(std::size_t(text.size()), line.size());
    std::memcpy(line.data(), text.constData(), lineSize);

    struct sigaction action = {};
    action.sa_handler = onFault;
    sigemptyset(&action.sa_mask);
    struct sigaction current = {};
    ::sigaction(SIGSEGV, nullptr, &current);
    if (current.sa_handler == onFault)
        return; // already so
    ::sigaction(SIGSEGV, &action, &previousSegv);
    ::sigaction(SIGBUS, &action, &previousBus);
}

#else

// Elsewhere the toolkit does not lose its display so.
void endFaultsOfALostDisplay(const QString &) {}

#endif
