#include "lostdisplay.h"

#include <QtGui/qtgui-config.h>

#if QT_CONFIG(xcb)

#include <QByteArray>
#include <QLibraryInfo>
#include <QVersionNumber>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstring>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform::x11 {

namespace {

// What the signal handler reads: set before it is installed, never changed while it is.
std::array<char, 256> line = {};
std::size_t lineSize = 0;
// The X server's socket: a Unix socket's path (libxcb tries the same name as an abstract one
// first), or for a display on a host, the TCP port.
std::array<char, sizeof(sockaddr_un::sun_path)> serverPath = {};
std::size_t serverPathSize = 0;
in_port_t serverPort = 0;
struct sigaction previousSegv = {};
struct sigaction previousBus = {};

// The display's number and whether it is on a host, from $DISPLAY as
// "[protocol/][host]:number[.screen]"; false where it names no display.
bool parseDisplay(const QByteArray &display, unsigned &number, bool &onHost)
{
    const qsizetype colon = display.lastIndexOf(':');
    if (colon < 0)
        return false;
    QByteArray host = display.left(colon);
    const qsizetype slash = host.indexOf('/');
    const QByteArray protocol = slash < 0 ? QByteArray() : host.left(slash);
    host = host.mid(slash + 1);
    bool ok = false;
    number = display.mid(colon + 1).split('.').constFirst().toUInt(&ok);
    onHost = !host.isEmpty() && host != "unix" && protocol != "unix";
    return ok && (!onHost || number <= 65535 - 6000);
}

bool isServer(int descriptor)
{
    sockaddr_storage peer = {};
    socklen_t size = sizeof peer;
    if (::getpeername(descriptor, reinterpret_cast<sockaddr *>(&peer), &size) != 0)
        return false;
    if (serverPort) {
        if (peer.ss_family == AF_INET)
            return reinterpret_cast<const sockaddr_in &>(peer).sin_port == serverPort;
        if (peer.ss_family == AF_INET6)
            return reinterpret_cast<const sockaddr_in6 &>(peer).sin6_port == serverPort;
        return false;
    }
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

// Whether a connection to the X server has been hung up by the server.
bool serverHungUp()
{
#if defined(POLLRDHUP)
    constexpr short hungUp = POLLRDHUP | POLLHUP | POLLERR;
#else
    constexpr short hungUp = POLLHUP | POLLERR;
#endif
    for (int descriptor = 3; descriptor < 1024; ++descriptor) {
        pollfd connection = {descriptor, hungUp, 0};
        if (isServer(descriptor) && ::poll(&connection, 1, 0) > 0 && (connection.revents & hungUp))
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
    // Only for Qt's X11 platform, the first that QT_QPA_PLATFORM names or the default.
    const QByteArray qpaPlatform = qgetenv("QT_QPA_PLATFORM");
    unsigned number = 0;
    bool onHost = false;
    if (QLibraryInfo::version() >= QVersionNumber(6, 5, 3) ||
        !(qpaPlatform.isEmpty() || qpaPlatform.startsWith("xcb")) ||
        !parseDisplay(qgetenv("DISPLAY"), number, onHost))
        return;
    serverPort = onHost ? htons(in_port_t(6000 + number)) : 0;
    const QByteArray path = "/tmp/.X11-unix/X" + QByteArray::number(number);
    serverPathSize = std::size_t(path.size());
    std::memcpy(serverPath.data(), path.constData(), serverPathSize);

    const QByteArray text =
        (program + QStringLiteral(": the connection to the display was lost\n")).toUtf8();
    lineSize = std::min(std::size_t(text.size()), line.size());
    std::memcpy(line.data(), text.constData(), lineSize);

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
