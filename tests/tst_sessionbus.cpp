// The session bus settled before the toolkit starts: which addresses are tried, how, and what the
// program is left with, against a real bus and against peers of the test's own that answer
// wrongly, partly or not at all.
#include "platform/sessionbus.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using platform::SessionBus;
using platform::settleSessionBus;

Q_DECLARE_METATYPE(platform::SessionBus)

namespace {

constexpr auto timeout = 1s; // the program's own

enum class Peer {
    Silent,        // takes the call and says nothing
    QueueFull,     // takes no more calls: its queue is full
    Endless,       // sends bytes without end and no line end
    Authenticates, // authenticates the caller and says nothing more
    Bus,           // a real bus, dbus-daemon
};

// A socket that listens at `name` (an abstract one where it starts with '@', TCP on the loopback
// at a port of the system's choice where it is "tcp") and, in a thread of its own, takes one
// connection and answers as `peer` says, until it is destroyed.
class Listener
{
public:
    Listener(const QByteArray &name, Peer peer)
    {
        const bool tcp = name == "tcp";
        socket_ = ::socket(tcp ? AF_INET : AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Of a listener whose queue takes nothing, one call that the test makes fills it.
        const int backlog = peer == Peer::QueueFull ? 0 : 4;
        if (::pipe2(stop_.data(), O_CLOEXEC) != 0 || socket_ < 0)
            return;
        sockaddr_storage address = {};
        socklen_t size = 0;
        if (tcp) {
            auto &inet = reinterpret_cast<sockaddr_in &>(address);
            inet.sin_family = AF_INET;
            inet.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            size = sizeof inet;
        } else {
            auto &local = reinterpret_cast<sockaddr_un &>(address);
            local.sun_family = AF_UNIX;
            std::memcpy(local.sun_path, name.constData(), name.size());
            const bool abstract = name.startsWith('@');
            if (abstract)
                local.sun_path[0] = '\0';
            // An abstract name is as long as the size says; a path ends with a null.
            size = socklen_t(offsetof(sockaddr_un, sun_path) + name.size() + (abstract ? 0 : 1));
        }
        if (::bind(socket_, reinterpret_cast<sockaddr *>(&address), size) != 0 ||
            ::listen(socket_, backlog) != 0 ||
            ::getsockname(socket_, reinterpret_cast<sockaddr *>(&address), &size) != 0)
            return;
        if (tcp)
            port_ = ntohs(reinterpret_cast<const sockaddr_in &>(address).sin_port);
        if (peer == Peer::QueueFull) {
            filler_ = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (::connect(filler_, reinterpret_cast<sockaddr *>(&address), size) != 0)
                return;
        }
        bound_ = true;
        thread_ = std::thread([this, peer] { serve(peer); });
    }
    ~Listener()
    {
        if (stop_[1] >= 0)
            ::close(stop_[1]); // wakes the thread
        if (thread_.joinable())
            thread_.join();
        for (const int descriptor : {socket_, filler_, stop_[0]}) {
            if (descriptor >= 0)
                ::close(descriptor);
        }
    }
    Listener(const Listener &) = delete;
    Listener &operator=(const Listener &) = delete;

    bool bound() const { return bound_; }
    int port() const { return port_; }
    // Whether the caller has closed the connection it was given.
    bool hungUp() const { return hungUp_; }

private:
    // Whether `descriptor` is ready for `events` before the listener is destroyed and within
    // `timeout` milliseconds, if any.
    bool ready(int descriptor, short events, int timeout = -1) const
    {
        std::array<pollfd, 2> watched = {{{descriptor, events, 0}, {stop_[0], POLLIN, 0}}};
        int got = 0;
        while ((got = ::poll(watched.data(), watched.size(), timeout)) < 0) {
        }
        return got > 0 && watched[1].revents == 0;
    }

    void serve(Peer peer)
    {
        if (peer == Peer::QueueFull) {
            // Then it refuses a caller held in the queue, which fails the test rather than
            // leaving it to wait for good.
            ready(-1, 0, 10000);
            ::close(socket_);
            socket_ = -1;
            return;
        }
        if (!ready(socket_, POLLIN))
            return;
        const int connection = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0)
            return;
        if (peer == Peer::Endless) {
            const QByteArray bytes(4096, 'x');
            while (ready(connection, POLLOUT) &&
                   ::send(connection, bytes.constData(), bytes.size(), MSG_NOSIGNAL) > 0) {
            }
        } else if (peer == Peer::Authenticates) {
            authenticate(connection);
        }
        hungUp_ = ready(connection, POLLRDHUP);
        ::close(connection);
    }

    // The server's side of D-Bus's authentication, line by line, until the client begins to
    // speak D-Bus itself.
    void authenticate(int connection) const
    {
        QByteArray received;
        std::array<char, 512> buffer = {};
        for (;;) {
            const qsizetype end = received.indexOf("\r\n");
            if (end < 0) {
                const ssize_t got = ready(connection, POLLIN)
                                        ? ::recv(connection, buffer.data(), buffer.size(), 0)
                                        : 0;
                if (got <= 0)
                    return;
                received.append(buffer.data(), got);
                continue;
            }
            const QByteArray line = received.left(end);
            received.remove(0, end + 2);
            if (line == "BEGIN")
                return;
            const QByteArray reply = line.contains("AUTH ")
                                         ? "OK 0123456789abcdef0123456789abcdef\r\n"_ba
                                     : line == "NEGOTIATE_UNIX_FD" ? "AGREE_UNIX_FD\r\n"_ba
                                                                   : "ERROR\r\n"_ba;
            ::send(connection, reply.constData(), reply.size(), MSG_NOSIGNAL);
        }
    }

    int socket_ = -1;
    int filler_ = -1;
    std::array<int, 2> stop_ = {-1, -1};
    bool bound_ = false;
    int port_ = 0;
    std::atomic<bool> hungUp_ = false;
    std::thread thread_;
};

// A session bus of dbus-daemon's at `address`, ended when this is destroyed.
class Bus
{
public:
    explicit Bus(const QByteArray &address)
    {
        daemon_.start(u"dbus-daemon"_s,
                      {u"--session"_s, u"--nofork"_s, u"--nopidfile"_s,
                       u"--address="_s + QString::fromUtf8(address), u"--print-address=1"_s});
        // Ready once it prints the address it listens at; a machine under load may be slow.
        while (daemon_.waitForReadyRead(20000) && !daemon_.canReadLine()) {
        }
    }
    ~Bus()
    {
        daemon_.terminate();
        daemon_.waitForFinished(20000); // else QProcess's destructor kills it
    }
    Bus(const Bus &) = delete;
    Bus &operator=(const Bus &) = delete;

    bool listening() { return daemon_.canReadLine(); }

private:
    QProcess daemon_;
};

} // namespace

class tst_SessionBus : public QObject
{
    Q_OBJECT

private slots:
    void settled_data();
    void settled();
};

void tst_SessionBus::settled_data()
{
    // %1 is the test's folder, PORT the TCP listener's port; the standard place is %1/runtime/bus.
    QTest::addColumn<QByteArray>("address"); // the bus address set, if any
    QTest::addColumn<QByteArray>("socket");  // where the test's socket listens, if anywhere
    QTest::addColumn<Peer>("peer");
    QTest::addColumn<bool>("linked"); // whether the standard place is a link to the socket
    QTest::addColumn<SessionBus>("result");
    QTest::addColumn<QByteArray>("left"); // the address the toolkit is left with

    const QByteArray none, standard = "%1/runtime/bus"_ba, path = "unix:path=%1/bus"_ba;
    QTest::newRow("unset, none at the standard place")
        << none << none << Peer::Silent << false << SessionBus::Absent << "disabled:"_ba;
    QTest::newRow("unset, a silent one at the standard place")
        << none << standard << Peer::Silent << false << SessionBus::Silent << "disabled:"_ba;
    QTest::newRow("unset, a bus at the standard place")
        << none << standard << Peer::Bus << false << SessionBus::Unchanged << none;
    // libdbus does not take a link, and would launch a bus of its own.
    QTest::newRow("unset, a link to a bus at the standard place")
        << none << "%1/bus"_ba << Peer::Bus << true << SessionBus::Absent << "disabled:"_ba;
    QTest::newRow("a path that takes the call and says nothing")
        << path << "%1/bus"_ba << Peer::Silent << false << SessionBus::Silent << "disabled:"_ba;
    QTest::newRow("a path whose queue of calls is full")
        << path << "%1/bus"_ba << Peer::QueueFull << false << SessionBus::Silent << "disabled:"_ba;
    QTest::newRow("a path that authenticates and says nothing more")
        << path << "%1/bus"_ba << Peer::Authenticates << false << SessionBus::Silent
        << "disabled:"_ba;
    // libdbus hangs up at once, and the toolkit's own connection fails as fast.
    QTest::newRow("a path that sends bytes without end and no line end")
        << path << "%1/bus"_ba << Peer::Endless << false << SessionBus::Unchanged << path;
    QTest::newRow("a path with a bus")
        << path << "%1/bus"_ba << Peer::Bus << false << SessionBus::Unchanged << path;
    QTest::newRow("a path escaped as D-Bus escapes it")
        << "unix:path=%1/b%2cus"_ba
        << "%1/b,us"_ba << Peer::Silent << false << SessionBus::Silent << "disabled:"_ba;
    QTest::newRow("nothing at the path: libdbus fails at once")
        << path << none << Peer::Silent << false << SessionBus::Unchanged << path;
    QTest::newRow("an abstract name that says nothing")
        << "unix:guid=0123,abstract=%1/bus"_ba
        << "@%1/bus"_ba << Peer::Silent << false << SessionBus::Silent << "disabled:"_ba;
    QTest::newRow("an abstract name with a bus")
        << "unix:abstract=%1/bus"_ba << none << Peer::Bus << false << SessionBus::Unchanged
        << "unix:abstract=%1/bus"_ba;
    QTest::newRow("a list whose first entry is dead, then a bus")
        << "unix:path=%1/dead;unix:path=%1/bus"_ba
        << "%1/bus"_ba << Peer::Bus << false << SessionBus::Unchanged
        << "unix:path=%1/dead;unix:path=%1/bus"_ba;
    QTest::newRow("a list whose first entry takes the call and says nothing")
        << "unix:path=%1/bus;unix:path=/nowhere"_ba
        << "%1/bus"_ba << Peer::Silent << false << SessionBus::Silent << "disabled:"_ba;
    QTest::newRow("a TCP port that takes the call and says nothing")
        << "tcp:host=127.0.0.1,port=PORT"_ba
        << "tcp"_ba << Peer::Silent << false << SessionBus::Silent << "disabled:"_ba;
    QTest::newRow("a TCP port whose queue of calls is full")
        << "tcp:host=127.0.0.1,port=PORT"_ba
        << "tcp"_ba << Peer::QueueFull << false << SessionBus::Silent << "disabled:"_ba;
    QTest::newRow("a TCP port where nothing listens: libdbus fails at once")
        << "tcp:host=127.0.0.1,port=1"_ba << none << Peer::Silent << false << SessionBus::Unchanged
        << "tcp:host=127.0.0.1,port=1"_ba;
}

void tst_SessionBus::settled()
{
    QFETCH(QByteArray, address);
    QFETCH(QByteArray, socket);
    QFETCH(Peer, peer);
    QFETCH(bool, linked);
    QFETCH(QByteArray, left);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray path = QFile::encodeName(folder.path());
    QVERIFY(QDir(folder.path()).mkdir(u"runtime"_s));
    QVERIFY(QDir(folder.path()).mkdir(u"home"_s));
    qputenv("XDG_RUNTIME_DIR", path + "/runtime");
    qputenv("HOME", path + "/home"); // where libdbus's own launcher would write
    int port = 0;
    const auto place = [&path, &port](QByteArray text) {
        return text.replace("%1", path).replace("PORT", QByteArray::number(port));
    };

    std::optional<Listener> listener;
    std::optional<Bus> bus;
    if (peer == Peer::Bus) {
        if (QStandardPaths::findExecutable(u"dbus-daemon"_s).isEmpty())
            QSKIP("dbus-daemon is not installed");
        bus.emplace(socket.isEmpty() ? place(address) : "unix:path=" + place(socket));
        QVERIFY2(bus->listening(), "dbus-daemon did not start");
    } else if (!socket.isEmpty()) {
        listener.emplace(place(socket), peer);
        QVERIFY(listener->bound());
        port = listener->port();
    }
    if (linked)
        QVERIFY(QFile::link(QFile::decodeName(place(socket)), folder.filePath(u"runtime/bus"_s)));
    if (address.isEmpty())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", place(address));

    QElapsedTimer clock;
    clock.start();
    QTEST(settleSessionBus(timeout), "result");
    // Decided about when the time was up, or at once; the bound leaves room for a busy machine.
    QCOMPARE_LT(clock.elapsed(), 3000);
    QCOMPARE(qgetenv("DBUS_SESSION_BUS_ADDRESS"), place(left));
    // The connection that the program opened is closed again, though no answer came.
    if (listener && peer != Peer::QueueFull)
        QTRY_VERIFY_WITH_TIMEOUT(listener->hungUp(), 3000);
    QCOMPARE(QDir(folder.filePath(u"home"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
}

QTEST_GUILESS_MAIN(tst_SessionBus)
#include "tst_sessionbus.moc"
