// The buses settled before the toolkit starts (the session bus, the accessibility bus and the
// input method's): which addresses are tried, how, and what the program is left with, against a
// real bus and against peers of the test's own that answer wrongly, partly, late or not at all;
// and the program's deadline held from both sides.
#include "platform/sessionbus.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDevice>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <deque>
#include <list>
#include <optional>
#include <thread>
#include <tuple>
#include <utility>

#include <dbus/dbus.h>

#include <csignal>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;
using platform::settleBuses;
using platform::Settled;

Q_DECLARE_METATYPE(platform::Settled)

namespace {

constexpr auto timeout = 1s;
// What the program promises: its buses decided within about a second.
constexpr auto promised = 1000ms;
// The time given where the peer that the program dials itself never answers: the peer is left
// when the time is up whatever its length, and the connection shown closed again; deadline()
// holds the whole second from both sides. A peer reached through another (the launcher's bus)
// has the whole second, so that the first answers in time also on a busy machine.
constexpr auto silentPeersTime = promised / 4;

enum class Peer {
    Silent,        // takes the call and says nothing
    QueueFull,     // takes no more calls: its queue is full
    Endless,       // sends bytes without end and no line end
    Authenticates, // authenticates the caller and says nothing more
    Trickles,      // sends a byte now and then without end, and no line end
    Bus,           // a real bus, dbus-daemon
    LateBus,       // a real bus that answers only after half the program's deadline
    SlowBus,       // a real bus each of whose answers comes 0.6 of the deadline late
    LateQueue,     // a real bus behind a full queue of calls, freed 1.5 deadlines late
    BrokenBus,     // a real bus whose reply to the Hello is followed by bytes that are no message
};

// Whether a real bus is behind the peer.
bool isBus(Peer peer)
{
    return peer == Peer::Bus || peer == Peer::LateBus || peer == Peer::SlowBus ||
           peer == Peer::LateQueue || peer == Peer::BrokenBus;
}

// A socket that listens at `name` (an abstract one where it starts with '@', TCP on the loopback
// at a port of the system's choice where it is "tcp") and, in a thread of its own, takes one
// connection and answers as `peer` says, until it is destroyed; a slow or a broken bus passes
// the bytes between the caller and the bus that listens at the path `bus`.
class Listener
{
public:
    Listener(const QByteArray &name, Peer peer, const QByteArray &bus = {}) : bus_(bus)
    {
        const bool tcp = name == "tcp";
        socket_ = ::socket(tcp ? AF_INET : AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Of a listener whose queue takes nothing, one call that the test makes fills it.
        const bool full = peer == Peer::QueueFull || peer == Peer::LateQueue;
        const int backlog = full ? 0 : 4;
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
        if (full) {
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
        if (peer == Peer::LateQueue) {
            // The queue freed after a deadline and a half: the caller held in it gets through.
            ready(-1, 0, int(std::chrono::milliseconds(promised * 3 / 2).count()));
            const int filler = ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
            if (filler >= 0)
                ::close(filler);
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
        } else if (peer == Peer::Trickles) {
            while (!ready(connection, 0, 100) && ::send(connection, "x", 1, MSG_NOSIGNAL) > 0) {
            }
        } else if (peer == Peer::Authenticates) {
            authenticate(connection);
        } else if (peer == Peer::SlowBus || peer == Peer::LateQueue || peer == Peer::BrokenBus) {
            relay(connection, peer);
        }
        hungUp_ = ready(connection, POLLRDHUP);
        ::close(connection);
    }

    // Passes bytes between the caller and the bus: each answer of a slow bus held back for 0.6 of
    // the deadline (all late by as much, not one after the other); of a broken bus, its first
    // after the caller's authentication (the Hello's reply) followed by bytes that are no
    // message. Until either side hangs up.
    void relay(int caller, Peer peer) const
    {
        const int bus = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, bus_.constData(), bus_.size());
        if (bus < 0 ||
            ::connect(bus, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
            if (bus >= 0)
                ::close(bus);
            return;
        }
        using Clock = std::chrono::steady_clock;
        std::deque<std::pair<Clock::time_point, QByteArray>> held;
        QByteArray said; // by the caller, until its authentication ends
        bool begun = false;
        bool broken = false;
        std::array<char, 4096> buffer = {};
        for (;;) {
            const int wait =
                held.empty() ? -1
                             : int(std::max<qint64>(0, std::chrono::ceil<std::chrono::milliseconds>(
                                                           held.front().first - Clock::now())
                                                           .count()));
            std::array<pollfd, 3> watched = {
                {{caller, POLLIN, 0}, {bus, POLLIN, 0}, {stop_[0], POLLIN, 0}}};
            if (::poll(watched.data(), watched.size(), wait) < 0 || watched[2].revents)
                break;
            if (watched[0].revents) {
                const ssize_t got = ::recv(caller, buffer.data(), buffer.size(), 0);
                if (got <= 0)
                    break;
                if (!begun) {
                    said.append(buffer.data(), got);
                    begun = said.contains("BEGIN\r\n");
                }
                ::send(bus, buffer.data(), size_t(got), MSG_NOSIGNAL);
            }
            if (watched[1].revents) {
                const ssize_t got = ::recv(bus, buffer.data(), buffer.size(), 0);
                if (got <= 0)
                    break;
                QByteArray answer(buffer.data(), got);
                if (peer == Peer::BrokenBus && begun && !broken) {
                    answer.append(QByteArray(16, '\xff'));
                    broken = true;
                }
                held.emplace_back(
                    Clock::now() + (peer == Peer::SlowBus ? promised * 3 / 5 : Clock::duration()),
                    answer);
            }
            while (!held.empty() && held.front().first <= Clock::now()) {
                ::send(caller, held.front().second.constData(), held.front().second.size(),
                       MSG_NOSIGNAL);
                held.pop_front();
            }
        }
        ::close(bus);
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

    QByteArray bus_;
    int socket_ = -1;
    int filler_ = -1;
    std::array<int, 2> stop_ = {-1, -1};
    bool bound_ = false;
    int port_ = 0;
    std::atomic<bool> hungUp_ = false;
    std::thread thread_;
};

// A session bus of dbus-daemon's at `address`, ended when this is destroyed. A late one is stopped
// (SIGSTOP) until half the program's deadline after lateFrom() was called: it takes the calls
// and answers them then.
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
        if (late_.joinable())
            late_.join(); // continues it
        daemon_.terminate();
        daemon_.waitForFinished(20000); // else QProcess's destructor kills it
    }
    Bus(const Bus &) = delete;
    Bus &operator=(const Bus &) = delete;

    bool listening() { return daemon_.canReadLine(); }
    QByteArray address() { return daemon_.peek(4096).trimmed(); }

    void lateFrom(std::chrono::steady_clock::time_point start)
    {
        const pid_t daemon = pid_t(daemon_.processId());
        ::kill(daemon, SIGSTOP);
        late_ = std::thread([daemon, start] {
            std::this_thread::sleep_until(start + promised / 2);
            ::kill(daemon, SIGCONT);
        });
    }

private:
    QProcess daemon_;
    std::thread late_;
};

// The accessibility launcher's part on a session bus, in a thread of its own: it owns the name
// org.a11y.Bus and answers GetAddress with `address`, or takes the call and never answers where
// `address` is empty.
class Launcher
{
public:
    Launcher(const QByteArray &bus, const QByteArray &address) : address_(address)
    {
        DBusError error = DBUS_ERROR_INIT;
        connection_ = dbus_connection_open_private(bus.constData(), &error);
        if (connection_ && dbus_bus_register(connection_, &error) &&
            dbus_bus_request_name(connection_, "org.a11y.Bus", DBUS_NAME_FLAG_DO_NOT_QUEUE,
                                  &error) == DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER)
            thread_ = std::thread([this] { serve(); });
        dbus_error_free(&error);
    }
    ~Launcher()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (connection_) {
            dbus_connection_close(connection_);
            dbus_connection_unref(connection_);
        }
    }
    Launcher(const Launcher &) = delete;
    Launcher &operator=(const Launcher &) = delete;

    bool serving() const { return thread_.joinable(); }

private:
    void serve()
    {
        while (!stop_ && dbus_connection_read_write(connection_, 50)) {
            while (DBusMessage *call = dbus_connection_pop_message(connection_)) {
                if (!address_.isEmpty() &&
                    dbus_message_is_method_call(call, "org.a11y.Bus", "GetAddress")) {
                    DBusMessage *reply = dbus_message_new_method_return(call);
                    const char *text = address_.constData();
                    dbus_message_append_args(reply, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID);
                    dbus_connection_send(connection_, reply, nullptr);
                    dbus_message_unref(reply);
                }
                dbus_message_unref(call);
            }
        }
    }

    QByteArray address_;
    DBusConnection *connection_ = nullptr;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

// Each test's folder, with the places the buses are looked for in it, and the variables the
// settle reads set to them; no display, so no display's accessibility bus.
class Folder
{
public:
    Folder()
    {
        if (!folder_.isValid() || !QDir(folder_.path()).mkdir(u"runtime"_s) ||
            !QDir(folder_.path()).mkdir(u"home"_s))
            return;
        for (const char *name :
             {"DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS", "QT_IM_MODULE", "IBUS_ADDRESS_FILE",
              "IBUS_USE_PORTAL", "DISPLAY", "WAYLAND_DISPLAY"})
            qunsetenv(name);
        qputenv("XDG_RUNTIME_DIR", path() + "/runtime");
        qputenv("HOME", path() + "/home"); // where libdbus's own launcher would write
        made_ = true;
    }

    bool made() const { return made_; }
    QByteArray path() const { return QFile::encodeName(folder_.path()); }
    QByteArray place(QByteArray text) const { return text.replace("%1", path()); }
    // Nothing of libdbus's own launcher.
    bool homeEmpty() const
    {
        return QDir(folder_.filePath(u"home"_s))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
            .isEmpty();
    }

    // ibus as Qt's plugin finds it: the daemon's program on the PATH, and its file with the bus's
    // address and the process id of a daemon that runs (this one).
    bool ibusAt(const QByteArray &address) const
    {
        QFile daemon(folder_.filePath(u"ibus-daemon"_s));
        QFile file(folder_.filePath(u"ibus-address"_s));
        if (!daemon.open(QFile::WriteOnly) || daemon.write("#!/bin/sh\n") < 0 ||
            !daemon.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner) ||
            !file.open(QFile::WriteOnly) ||
            file.write("# ibus\nIBUS_ADDRESS=" + address +
                       "\nIBUS_DAEMON_PID=" + QByteArray::number(::getpid()) + "\n") < 0)
            return false;
        qputenv("PATH", path() + ':' + qgetenv("PATH"));
        qputenv("IBUS_ADDRESS_FILE", path() + "/ibus-address");
        qputenv("QT_IM_MODULE", "ibus");
        return true;
    }

private:
    QTemporaryDir folder_;
    bool made_ = false;
};

bool haveBus()
{
    return !QStandardPaths::findExecutable(u"dbus-daemon"_s).isEmpty();
}

// Whether TCP on the loopback works: not where its interface is down (a build without network),
// where a connection to a port that listens there fails.
bool loopbackUp()
{
    const int listening = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int calling = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    auto *generic = reinterpret_cast<sockaddr *>(&address);
    const bool up = listening >= 0 && calling >= 0 && ::bind(listening, generic, size) == 0 &&
                    ::listen(listening, 1) == 0 && ::getsockname(listening, generic, &size) == 0 &&
                    ::connect(calling, generic, size) == 0;
    for (const int descriptor : {listening, calling}) {
        if (descriptor >= 0)
            ::close(descriptor);
    }
    return up;
}

// Starts `peer` at `where`: a bus address for a real bus, else where the listener listens.
bool startPeer(Peer peer, const QByteArray &where, std::optional<Listener> &listener,
               std::optional<Bus> &bus)
{
    if (peer == Peer::Bus || peer == Peer::LateBus) {
        bus.emplace(where.contains(':') ? where : "unix:path=" + where);
        return bus->listening();
    }
    const QByteArray behind = isBus(peer) ? where + "-bus" : QByteArray();
    if (isBus(peer)) {
        bus.emplace("unix:path=" + behind);
        if (!bus->listening())
            return false;
    }
    listener.emplace(where, peer, behind);
    return listener->bound();
}

} // namespace

class tst_SessionBus : public QObject
{
    Q_OBJECT

private slots:
    void init() { path_ = qgetenv("PATH"); }
    void cleanup() { qputenv("PATH", path_); }
    void settled_data();
    void settled();
    void otherBuses_data();
    void otherBuses();
    void deadline_data();
    void deadline();

private:
    QByteArray path_;
};

void tst_SessionBus::settled_data()
{
    // %1 is the test's folder, PORT the TCP listener's port; the standard place is %1/runtime/bus.
    QTest::addColumn<QByteArray>("address"); // the bus address set, if any
    QTest::addColumn<QByteArray>("socket");  // where the test's socket listens, if anywhere
    QTest::addColumn<Peer>("peer");
    QTest::addColumn<bool>("linked"); // whether the standard place is a link to the socket
    QTest::addColumn<Settled>("result");
    QTest::addColumn<QByteArray>("left"); // the address the toolkit is left with

    const QByteArray none, standard = "%1/runtime/bus"_ba, path = "unix:path=%1/bus"_ba;
    QTest::newRow("unset, none at the standard place")
        << none << none << Peer::Silent << false << Settled::Absent << "disabled:"_ba;
    QTest::newRow("unset, a silent one at the standard place")
        << none << standard << Peer::Silent << false << Settled::Silent << "disabled:"_ba;
    QTest::newRow("unset, a bus at the standard place")
        << none << standard << Peer::Bus << false << Settled::Unchanged << none;
    // libdbus does not take a link, and would launch a bus of its own.
    QTest::newRow("unset, a link to a bus at the standard place")
        << none << "%1/bus"_ba << Peer::Bus << true << Settled::Absent << "disabled:"_ba;
    QTest::newRow("a path that takes the call and says nothing")
        << path << "%1/bus"_ba << Peer::Silent << false << Settled::Silent << "disabled:"_ba;
    QTest::newRow("a path whose queue of calls is full")
        << path << "%1/bus"_ba << Peer::QueueFull << false << Settled::Silent << "disabled:"_ba;
    QTest::newRow("a path that authenticates and says nothing more")
        << path << "%1/bus"_ba << Peer::Authenticates << false << Settled::Silent << "disabled:"_ba;
    // libdbus hangs up at once, and the toolkit's own connection fails as fast.
    QTest::newRow("a path that sends bytes without end and no line end")
        << path << "%1/bus"_ba << Peer::Endless << false << Settled::Unchanged << path;
    QTest::newRow("a path with a bus")
        << path << "%1/bus"_ba << Peer::Bus << false << Settled::Unchanged << path;
    // Each answer within the deadline, all of them together well beyond it.
    QTest::newRow("a path with a bus slow in every answer")
        << path << "%1/bus"_ba << Peer::SlowBus << false << Settled::Unchanged << path;
    // The toolkit's own connection would end the program on those bytes.
    QTest::newRow("a path with a bus that breaks off after the Hello")
        << path << "%1/bus"_ba << Peer::BrokenBus << false << Settled::Silent << "disabled:"_ba;
    QTest::newRow("a path escaped as D-Bus escapes it")
        << "unix:path=%1/b%2cus"_ba
        << "%1/b,us"_ba << Peer::Silent << false << Settled::Silent << "disabled:"_ba;
    QTest::newRow("nothing at the path: libdbus fails at once")
        << path << none << Peer::Silent << false << Settled::Unchanged << path;
    QTest::newRow("an abstract name that says nothing")
        << "unix:guid=0123,abstract=%1/bus"_ba
        << "@%1/bus"_ba << Peer::Silent << false << Settled::Silent << "disabled:"_ba;
    QTest::newRow("an abstract name with a bus")
        << "unix:abstract=%1/bus"_ba << none << Peer::Bus << false << Settled::Unchanged
        << "unix:abstract=%1/bus"_ba;
    QTest::newRow("a list whose first entry is dead, then a bus")
        << "unix:path=%1/dead;unix:path=%1/bus"_ba
        << "%1/bus"_ba << Peer::Bus << false << Settled::Unchanged
        << "unix:path=%1/dead;unix:path=%1/bus"_ba;
    QTest::newRow("a list whose first entry takes the call and says nothing")
        << "unix:path=%1/bus;unix:path=/nowhere"_ba
        << "%1/bus"_ba << Peer::Silent << false << Settled::Silent << "disabled:"_ba;
    QTest::newRow("a TCP port that takes the call and says nothing")
        << "tcp:host=127.0.0.1,port=PORT"_ba
        << "tcp"_ba << Peer::Silent << false << Settled::Silent << "disabled:"_ba;
    QTest::newRow("a TCP port whose queue of calls is full")
        << "tcp:host=127.0.0.1,port=PORT"_ba
        << "tcp"_ba << Peer::QueueFull << false << Settled::Silent << "disabled:"_ba;
    QTest::newRow("a TCP port where nothing listens: libdbus fails at once")
        << "tcp:host=127.0.0.1,port=1"_ba << none << Peer::Silent << false << Settled::Unchanged
        << "tcp:host=127.0.0.1,port=1"_ba;
}

void tst_SessionBus::settled()
{
    QFETCH(QByteArray, address);
    QFETCH(QByteArray, socket);
    QFETCH(Peer, peer);
    QFETCH(bool, linked);
    QFETCH(Settled, result);
    QFETCH(QByteArray, left);
    const Folder folder;
    QVERIFY(folder.made());
    if (isBus(peer) && !haveBus())
        QSKIP("dbus-daemon is not installed");
    if (socket == "tcp" && !loopbackUp())
        QSKIP("the loopback interface is down: no TCP peer of the test's own");
    int port = 0;
    const auto place = [&folder, &port](const QByteArray &text) {
        return folder.place(text).replace("PORT", QByteArray::number(port));
    };

    std::optional<Listener> listener;
    std::optional<Bus> bus;
    if (isBus(peer) || !socket.isEmpty()) {
        QVERIFY(startPeer(peer, socket.isEmpty() ? place(address) : place(socket), listener, bus));
        port = listener ? listener->port() : 0;
    }
    if (linked)
        QVERIFY(QFile::link(QFile::decodeName(place(socket)),
                            QFile::decodeName(folder.path() + "/runtime/bus")));
    if (!address.isEmpty())
        qputenv("DBUS_SESSION_BUS_ADDRESS", place(address));

    QElapsedTimer clock;
    clock.start();
    QCOMPARE(settleBuses(result == Settled::Silent ? silentPeersTime : timeout).session, result);
    // Decided about when the time was up, or at once; the bound leaves room for a busy machine.
    QCOMPARE_LT(clock.elapsed(), 3000);
    QCOMPARE(qgetenv("DBUS_SESSION_BUS_ADDRESS"), place(left));
    // The connection that the program opened is closed again, though no answer came.
    if (listener && peer != Peer::QueueFull)
        QTRY_VERIFY_WITH_TIMEOUT(listener->hungUp(), 3000);
    QVERIFY(folder.homeEmpty());
}

enum class Service {
    AccessibilityByVariable, // the bus that AT_SPI_BUS_ADDRESS names
    AccessibilityLauncher,   // the bus that the launcher on the session bus names
    SilentLauncher,          // a launcher that takes the question and never answers
    NoLauncher,              // a session bus without one
    InputMethod,             // ibus's bus, by the address in its file
};

void tst_SessionBus::otherBuses_data()
{
    QTest::addColumn<Service>("service");
    QTest::addColumn<Peer>("peer"); // at the address that the service is reached by
    QTest::addColumn<Settled>("result");

    const std::array<std::pair<const char *, Service>, 3> services = {{
        {"AT_SPI_BUS_ADDRESS", Service::AccessibilityByVariable},
        {"the launcher's", Service::AccessibilityLauncher},
        {"ibus's", Service::InputMethod},
    }};
    const std::array<std::tuple<const char *, Peer, Settled>, 7> peers = {{
        {"takes the call and says nothing", Peer::Silent, Settled::Silent},
        {"authenticates and says nothing more", Peer::Authenticates, Settled::Silent},
        {"has a full queue of calls", Peer::QueueFull, Settled::Silent},
        {"is a bus", Peer::Bus, Settled::Unchanged},
        {"is a bus that answers late, within the deadline", Peer::LateBus, Settled::Unchanged},
        {"is a bus slow in every answer", Peer::SlowBus, Settled::Unchanged},
        {"is a bus that breaks off after the Hello", Peer::BrokenBus, Settled::Silent},
    }};
    for (const auto &[by, service] : services) {
        for (const auto &[what, peer, result] : peers)
            QTest::addRow("%s bus %s", by, what) << service << peer << result;
    }
    QTest::newRow("a launcher that never answers")
        << Service::SilentLauncher << Peer::Bus << Settled::Silent;
    // Nor is one started for the question, though the session bus could start one.
    QTest::newRow("no launcher") << Service::NoLauncher << Peer::Bus << Settled::Unchanged;
}

void tst_SessionBus::otherBuses()
{
    QFETCH(Service, service);
    QFETCH(Peer, peer);
    QFETCH(Settled, result);
    const Folder folder;
    QVERIFY(folder.made());
    const bool onSession =
        service != Service::AccessibilityByVariable && service != Service::InputMethod;
    if ((onSession || isBus(peer)) && !haveBus())
        QSKIP("dbus-daemon is not installed");
    const QByteArray address = folder.place("unix:path=%1/peer"_ba);
    std::optional<Listener> listener;
    std::optional<Bus> bus;
    if (service != Service::SilentLauncher && service != Service::NoLauncher)
        QVERIFY(startPeer(peer, folder.place("%1/peer"_ba), listener, bus));
    std::optional<Bus> session;
    std::optional<Launcher> launcher;
    if (onSession) {
        session.emplace(folder.place("unix:path=%1/session"_ba));
        QVERIFY(session->listening());
        qputenv("DBUS_SESSION_BUS_ADDRESS", session->address());
        if (service != Service::NoLauncher) {
            launcher.emplace(session->address(),
                             service == Service::SilentLauncher ? QByteArray() : address);
            QVERIFY(launcher->serving());
        }
    } else if (service == Service::AccessibilityByVariable) {
        qputenv("AT_SPI_BUS_ADDRESS", address);
    } else {
        QVERIFY(folder.ibusAt(address));
    }

    if (peer == Peer::LateBus)
        bus->lateFrom(std::chrono::steady_clock::now());
    const platform::Buses buses =
        settleBuses(!onSession && result == Settled::Silent ? silentPeersTime : timeout);
    const bool input = service == Service::InputMethod;
    QCOMPARE(input ? buses.inputMethod : buses.accessibility, result);
    QCOMPARE(input ? buses.accessibility : buses.inputMethod, Settled::Unchanged);
    QCOMPARE(buses.session, onSession ? Settled::Unchanged : Settled::Absent);
    // What the toolkit is left with: pointed at no accessibility bus, or its own input handling.
    const bool silent = result == Settled::Silent;
    QCOMPARE(qgetenv("AT_SPI_BUS_ADDRESS"), !input && silent ? "disabled:"_ba
                                            : service == Service::AccessibilityByVariable
                                                ? address
                                                : QByteArray());
    QCOMPARE(qgetenv("QT_IM_MODULE"), !input ? QByteArray() : silent ? "compose"_ba : "ibus"_ba);
    if (service == Service::NoLauncher) {
        DBusError error = DBUS_ERROR_INIT;
        DBusConnection *asking = dbus_connection_open_private(session->address(), &error);
        QVERIFY(asking);
        const bool registered = dbus_bus_register(asking, &error);
        const bool started = registered && dbus_bus_name_has_owner(asking, "org.a11y.Bus", &error);
        dbus_error_free(&error);
        dbus_connection_close(asking);
        dbus_connection_unref(asking);
        QVERIFY(registered);
        QVERIFY(!started);
    }
    if (listener && peer != Peer::QueueFull)
        QTRY_VERIFY_WITH_TIMEOUT(listener->hungUp(), 3000);
}

void tst_SessionBus::deadline_data()
{
    QTest::addColumn<QByteArrayList>("silent"); // the buses that never answer as a bus
    QTest::addColumn<Peer>("peer");             // at each of them
    QTest::addColumn<QByteArrayList>("slow");   // the buses slow in every answer, beside them
    const QByteArrayList none;
    QTest::newRow("the session bus") << QByteArrayList{"session"} << Peer::Silent << none;
    QTest::newRow("the accessibility bus")
        << QByteArrayList{"accessibility"} << Peer::Silent << none;
    QTest::newRow("the input method's bus") << QByteArrayList{"input"} << Peer::Silent << none;
    QTest::newRow("all three at once: one deadline for all")
        << QByteArrayList{"session", "accessibility", "input"} << Peer::Silent << none;
    QTest::newRow("a session bus that trickles bytes without end: the bound")
        << QByteArrayList{"session"} << Peer::Trickles << none;
    // Each on its own time: the silent one does not cut the slow one short.
    QTest::newRow("a silent session bus beside an input method's bus slow in every answer")
        << QByteArrayList{"session"} << Peer::Silent << QByteArrayList{"input"};
    // Held in a full queue for more than its second, then answering at once while the slow one
    // is still awaited: it stays silent, its time is not given back.
    QTest::newRow("a session bus that takes the call after its second, beside a slow one")
        << QByteArrayList{"session"} << Peer::LateQueue << QByteArrayList{"input"};
}

// The program's own deadline, from both sides: a bus that never answers is left no sooner than
// the promised second and not much later, also where every bus is silent; one that answers late
// within it is kept (the rows of a late and a slow bus above). A peer that keeps sending without
// ever answering as a bus is left at the bound, no sooner and not much later.
void tst_SessionBus::deadline()
{
    QFETCH(QByteArrayList, silent);
    QFETCH(Peer, peer);
    QFETCH(QByteArrayList, slow);
    const Folder folder;
    QVERIFY(folder.made());
    if ((!slow.isEmpty() || isBus(peer)) && !haveBus())
        QSKIP("dbus-daemon is not installed");
    std::list<Listener> listeners;
    std::list<Bus> buses;
    for (const QByteArray &bus : silent + slow) {
        const Peer kind = slow.contains(bus) ? Peer::SlowBus : peer;
        if (isBus(kind)) {
            buses.emplace_back(folder.place("unix:path=%1/"_ba + bus + "-bus"));
            QVERIFY(buses.back().listening());
        }
        listeners.emplace_back(folder.place("%1/"_ba + bus), kind,
                               isBus(kind) ? folder.place("%1/"_ba + bus + "-bus") : QByteArray());
        QVERIFY(listeners.back().bound());
        const QByteArray address = folder.place("unix:path=%1/"_ba + bus);
        if (bus == "session")
            qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        else if (bus == "accessibility")
            qputenv("AT_SPI_BUS_ADDRESS", address);
        else
            QVERIFY(folder.ibusAt(address));
    }
    QElapsedTimer clock;
    clock.start();
    const platform::Buses settled = settleBuses();
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(settled.session, silent.contains("session") ? Settled::Silent : Settled::Absent);
    QCOMPARE(settled.accessibility,
             silent.contains("accessibility") ? Settled::Silent : Settled::Unchanged);
    QCOMPARE(settled.inputMethod, silent.contains("input") ? Settled::Silent : Settled::Unchanged);
    // A slow bus's three answers (the authentication's two, the Hello's reply) come 0.6 of the
    // deadline late each.
    const auto held = peer == Peer::Trickles ? platform::busBound
                      : slow.isEmpty()       ? promised
                                             : promised * 3 * 3 / 5;
    QCOMPARE_GE(elapsed, qint64(held.count()));
    // Half a deadline of room for a busy machine: a deadline more is caught.
    QCOMPARE_LT(elapsed, qint64((held + promised / 2).count()));
}

QTEST_GUILESS_MAIN(tst_SessionBus)
#include "tst_sessionbus.moc"
