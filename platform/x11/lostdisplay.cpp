#include "lostdisplay.h"

#include "toolkitplatform.h"

#include <QtGui/qtgui-config.h>

#if QT_CONFIG(xcb)

#include <QByteArray>
#include <QLibraryInfo>
#include <QVersionNumber>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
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
// Those open when the guard was made: inherited or the program's own from before the toolkit.
// The toolkit's connection to the X server is none of them.
std::array<bool, descriptorLimit> openBefore = {};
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

// Whether the X server has hung up a connection to it that the process opened since the guard
// was made: the toolkit's.
bool serverHungUp()
{
#if defined(POLLRDHUP)
    constexpr short hungUp = POLLRDHUP | POLLHUP | POLLERR;
#else
    constexpr short hungUp = POLLHUP | POLLERR;
#endif
    for (int descriptor = 0; descriptor < descriptorCount; ++descriptor) {
        pollfd connection = {descriptor, hungUp, 0};
        if (!openBefore[std::size_t(descriptor)] && isServer(descriptor) &&
            ::poll(&connection, 1, 0) > 0 && (connection.revents & hungUp))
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
    // Only for Qt's X11 platform.
    if (QLibraryInfo::version() >= QVersionNumber(6, 5, 3) || !toolkitStartsX11())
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

    const QByteArray text =
        (program + QStringLiteral(": the connection to the display was lost\n")).toUtf8();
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
    for (int descriptor = 0; descriptor < descriptorCount; ++descriptor)
        openBefore[std::size_t(descriptor)] =
            !(descriptors[std::size_t(descriptor)].revents & POLLNVAL);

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

} // namespace platform::x11

#else

namespace platform::x11 {

// Elsewhere the toolkit does not lose its display so.
LostDisplay::LostDisplay(const QString &) {}
LostDisplay::~LostDisplay() {}

} // namespace platform::x11

#endif
