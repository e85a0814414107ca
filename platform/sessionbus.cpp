#include "sessionbus.h"

#include <QtGlobal>

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)

#include <QByteArray>
#include <QByteArrayList>
#include <QDeadlineTimer>
#include <QtEndian>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

struct UnixAddress
{
    sockaddr_un address{};
    socklen_t size = 0;
};

std::optional<UnixAddress> unixAddress(const QByteArray &name, bool abstract)
{
    UnixAddress result;
    result.address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0; // an abstract name starts with a null byte
    if (name.isEmpty() || offset + name.size() >= sizeof result.address.sun_path)
        return std::nullopt;
    std::memcpy(result.address.sun_path + offset, name.constData(), name.size());
    // A path's size counts its terminating null; an abstract name's, its leading one.
    result.size = socklen_t(offsetof(sockaddr_un, sun_path) + name.size() + 1);
    return result;
}

// The socket of the first address of a D-Bus address list, where it is a Unix socket given by its
// path or abstract name; other transports are left to libdbus.
std::optional<UnixAddress> unixSocketOf(const QByteArray &addresses)
{
    const QByteArray first = addresses.split(';').constFirst();
    if (!first.startsWith("unix:"))
        return std::nullopt;
    for (const QByteArray &pair : first.mid(5).split(',')) {
        const qsizetype equals = pair.indexOf('=');
        const QByteArray key = pair.left(equals);
        if (equals > 0 && (key == "path" || key == "abstract"))
            return unixAddress(QByteArray::fromPercentEncoding(pair.mid(equals + 1)),
                               key == "abstract");
    }
    return std::nullopt;
}

// The bus's Hello call, the first message of every client, in D-Bus's wire format.
QByteArray helloCall()
{
    QByteArray fields;
    const auto field = [&fields](char code, char type, QByteArrayView value) {
        while (fields.size() % 8 != 0)
            fields.append('\0');
        fields.append(code).append('\1').append(type).append('\0');
        const quint32 size = qToLittleEndian(quint32(value.size()));
        fields.append(reinterpret_cast<const char *>(&size), sizeof size);
        fields.append(value.data(), value.size()).append('\0');
    };
    field(1, 'o', "/org/freedesktop/DBus"); // path
    field(6, 's', "org.freedesktop.DBus");  // destination
    field(2, 's', "org.freedesktop.DBus");  // interface
    field(3, 's', "Hello");                 // member
    // Little-endian, a method call, no flags, version 1, no body, serial 1, the fields' length.
    const std::array<quint32, 4> header = {qToLittleEndian(quint32(0x0100016c)), 0,
                                           qToLittleEndian(1u),
                                           qToLittleEndian(quint32(fields.size()))};
    QByteArray message(reinterpret_cast<const char *>(header.data()), sizeof header);
    message += fields;
    while (message.size() % 8 != 0)
        message.append('\0');
    return message;
}

enum class Answer { Answered, Silent, Closed };

class Probe
{
public:
    Probe(const UnixAddress &address, std::chrono::milliseconds timeout)
        : socket_(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)),
          deadline_(timeout)
    {
        if (socket_ >= 0 && ::connect(socket_, reinterpret_cast<const sockaddr *>(&address.address),
                                      address.size) != 0) {
            // A listening socket whose queue is full is a bus that does not take the call.
            failed_ = errno == EAGAIN ? Answer::Silent : Answer::Closed;
        }
    }
    ~Probe()
    {
        if (socket_ >= 0)
            ::close(socket_);
    }
    Probe(const Probe &) = delete;
    Probe &operator=(const Probe &) = delete;

    // Authenticates as this user, as libdbus does first, and says Hello, all in one go as
    // D-Bus allows; the bus has answered when the authentication and the Hello have replies.
    Answer greet()
    {
        if (socket_ < 0)
            return Answer::Closed;
        if (failed_)
            return *failed_;
        const QByteArray uid = QByteArray::number(::getuid()).toHex();
        if (!send(QByteArray("\0AUTH EXTERNAL ", 15) + uid + "\r\nBEGIN\r\n" + helloCall()))
            return Answer::Silent;
        QByteArray reply;
        qsizetype end = -1;
        while ((end = reply.indexOf("\r\n")) < 0) {
            const Answer answer = receive(reply);
            if (answer != Answer::Answered)
                return answer;
        }
        if (!reply.startsWith("OK "))
            return Answer::Answered; // refused: libdbus hears the same at once
        while (reply.size() == end + 2) {
            const Answer answer = receive(reply);
            if (answer != Answer::Answered)
                return answer;
        }
        return Answer::Answered;
    }

private:
    bool send(const QByteArray &data)
    {
        return ::send(socket_, data.constData(), data.size(), MSG_NOSIGNAL) == data.size();
    }

    Answer receive(QByteArray &into)
    {
        pollfd readable{socket_, POLLIN, 0};
        int ready = 0;
        do {
            ready = ::poll(&readable, 1, int(deadline_.remainingTime()));
        } while (ready < 0 && errno == EINTR);
        if (ready <= 0)
            return Answer::Silent;
        std::array<char, 256> buffer;
        const ssize_t got = ::recv(socket_, buffer.data(), buffer.size(), 0);
        if (got <= 0)
            return Answer::Closed;
        into.append(buffer.data(), got);
        return Answer::Answered;
    }

    int socket_;
    QDeadlineTimer deadline_;
    std::optional<Answer> failed_;
};

} // namespace

SessionBus settleSessionBus(std::chrono::milliseconds timeout)
{
    std::optional<UnixAddress> socket;
    const QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address.isEmpty()) {
        socket = unixSocketOf(address);
    } else {
        // Where the address is not set, libdbus looks for the bus here, as we do.
        const QByteArray standard = qgetenv("XDG_RUNTIME_DIR") + "/bus";
        struct stat status = {};
        if (standard.startsWith('/') && ::stat(standard.constData(), &status) == 0 &&
            S_ISSOCK(status.st_mode)) {
            socket = unixAddress(standard, false);
        } else {
            qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
            return SessionBus::Absent;
        }
    }
    if (socket && Probe(*socket, timeout).greet() == Answer::Silent) {
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        return SessionBus::Silent;
    }
    return SessionBus::Unchanged;
}

#else

// Elsewhere the toolkit does not use D-Bus.
SessionBus settleSessionBus(std::chrono::milliseconds)
{
    return SessionBus::Unchanged;
}

#endif
