#include "lostdisplay.h"

#include "toolkitplatform.h"

#include <QtGui/qtgui-config.h>

#if QT_CONFIG(xcb)

#include <QByteArray>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace platform::x11 {

namespace {

// What the signal handler reads: set before it is installed, never changed while it is.
std::array<char, 256> line = {};
std::size_t lineSize = 0;
// The descriptors looked at: those below the usual limit of open files, 1024, and below the
// process's own limit, where that is lower.
constexpr int descriptorLimit = 1024;
int descriptorCount = 0;
// Those open when the guard was made, inherited or the program's own from before the toolkit, by
// what each is open on: the toolkit's connection to the X server is none of them. A number that
// one of them gave up since (a greeting left in its thread closes its connection when it ends)
// may be the toolkit's now, on another socket.
struct Opened
{
    bool open = false;
    dev_t device = 0;
    ino_t inode = 0;
};
std::array<Opened, descriptorLimit> openBefore = {};
// The places where libxcb connects for the display: its Unix socket's path (libxcb tries the
// same name as an abstract one first) and its TCP port, for a display on a host or where the
// Unix socket is missing.
std::array<char, sizeof(sockaddr_un::sun_path)> serverPath = {};
std::size_t serverPathSize = 0;
in_port_t serverPort = 0;
struct sigaction previousSegv = {};
struct sigaction previousBus = {};

bool isServer(int descriptor)
{
    sockaddr_storage peer = {};
    socklen_t size = sizeof peer;
    if (::getpeername(descriptor, reinterpret_cast<sockaddr *>(&peer), &size) != 0)
        return false;
    if (peer.ss_family == AF_INET)
        return reinterpret_cast<const sockaddr_in &>(peer).sin_port == serverPort;
    if (peer.ss_family == AF_INET6)
        return reinterpret_cast<const sockaddr_in6 &>(peer).sin6_port == serverPort;
    if (peer.ss_family != AF_UNIX || size <= offsetof(sockaddr_un, sun_path))
        return false;
    // An abstract name starts with a null byte and is as long as the size says; a path ends at
    // its null byte, or where the size ends.
    const auto &address = reinterpret_cast<const sockaddr_un &>(peer);
    const std::size_t bytes =
        std::min(size - offsetof(sockaddr_un, sun_path), sizeof address.sun_path);
    const bool abstract = address.sun_path[0] == '\0';
    const char *name = address.sun_path + (abstract ? 1 : 0);
    const std::size_t length = abstract ? bytes - 1 : ::strnlen(name, bytes);
    return length == serverPathSize && std::memcmp(name, serverPath.data(), length) == 0;
}

// Whether the descriptor is open on something other than what it was open on, if anything, when
// the guard was made.
bool openedSince(int descriptor)
{
    struct stat status = {};
    if (::fstat(descriptor, &status) != 0)
        return false;
    const Opened &before = openBefore[std::size_t(descriptor)];
    return !before.open || status.st_dev != before.device || status.st_ino != before.inode;
}

// Whether the X server has hung up a connection to it that the process opened since the guard
// was made: the toolkit's. Only async-signal-safe calls.
bool serverHungUp()
{
#if defined(POLLRDHUP)
    constexpr short hungUp = POLLRDHUP | POLLHUP | POLLERR;
#else
    constexpr short hungUp = POLLHUP | POLLERR;
#endif
    // All in one call: a descriptor that is not open polls as invalid.
    std::array<pollfd, descriptorLimit> descriptors = {};
    for (int descriptor = 0; descriptor < descriptorCount; ++descriptor)
        descriptors[std::size_t(descriptor)] = {descriptor, hungUp, 0};
    if (::poll(descriptors.data(), nfds_t(descriptorCount), 0) <= 0)
        return false;
    for (int descriptor = 0; descriptor < descriptorCount; ++descriptor) {
        if ((descriptors[std::size_t(descriptor)].revents & hungUp) && openedSince(descriptor) &&
            isServer(descriptor))
            return true;
    }
    return false;
}

// Runs as a signal handler: only async-signal-safe calls.
void onFault(int signal, siginfo_t *info, void *)
{
    const bool sent = info->si_code <= 0; // by kill, tgkill or sigqueue
    if (!sent && serverHungUp()) {
        (void)!::write(STDERR_FILENO, line.data(), lineSize);
        ::_exit(1);
    }
    // Not ours: it goes where it went before. A fault happens again on return; a signal sent by
    // another process is raised again.
    ::sigaction(signal, signal == SIGSEGV ? &previousSegv : &previousBus, nullptr);
    if (sent)
        ::raise(signal);
}

} // namespace

LostDisplay::LostDisplay(const QString &program)
{
    // Only for Qt's X11 platform, on every Qt: each one met has a reply it reads unchecked.
    if (!toolkitStartsX11())
        return;
    // The display's number as libxcb reads it from $DISPLAY for the toolkit's connection.
    char *host = nullptr;
    int number = 0;
    if (!::xcb_parse_display(nullptr, &host, &number, nullptr))
        return;
    std::free(host);
    serverPort = htons(in_port_t(6000 + number));
    const QByteArray path = "/tmp/.X11-unix/X" + QByteArray::number(number);
    serverPathSize = std::size_t(path.size());
    std::memcpy(serverPath.data(), path.constData(), serverPathSize);

    const QByteArray text = program.toUtf8() + ": " + lostDisplayLine.latin1() + '\n';
    lineSize = std::min(std::size_t(text.size()), line.size());
    std::memcpy(line.data(), text.constData(), lineSize);

    // All in one call: a descriptor that is not open polls as invalid.
    rlimit limit = {};
    descriptorCount = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < descriptorLimit
                          ? int(limit.rlim_cur)
                          : descriptorLimit;
    std::array<pollfd, descriptorLimit> descriptors = {};
    for (int descriptor = 0; descriptor < descriptorCount; ++descriptor)
        descriptors[std::size_t(descriptor)].fd = descriptor;
    if (::poll(descriptors.data(), nfds_t(descriptorCount), 0) < 0)
        return;
    for (int descriptor = 0; descriptor < descriptorCount; ++descriptor) {
        struct stat status = {};
        openBefore[std::size_t(descriptor)] =
            !(descriptors[std::size_t(descriptor)].revents & POLLNVAL) &&
                    ::fstat(descriptor, &status) == 0
                ? Opened{true, status.st_dev, status.st_ino}
                : Opened{};
    }

    struct sigaction action = {};
    action.sa_sigaction = onFault;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGSEGV, &action, &previousSegv);
    ::sigaction(SIGBUS, &action, &previousBus);
    installed_ = true;
}

LostDisplay::~LostDisplay()
{
    if (!installed_)
        return;
    ::sigaction(SIGSEGV, &previousSegv, nullptr);
    ::sigaction(SIGBUS, &previousBus, nullptr);
}

bool LostDisplay::hungUp() const
{
    return installed_ && serverHungUp();
}

} // namespace platform::x11

#else

namespace platform::x11 {

// Elsewhere the toolkit does not lose its display so.
LostDisplay::LostDisplay(const QString &) {}
LostDisplay::~LostDisplay() {}
bool LostDisplay::hungUp() const
{
    return false;
}

} // namespace platform::x11

#endif
