#include "sessionbus.h"

#include <QtGlobal>

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)

#include "timeleft.h"
#include "x11/atspibus.h"
#include "x11/toolkitplatform.h"

#include <QByteArray>
#include <QFile>
#include <QStandardPaths>

#include <dbus/dbus.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace Qt::Literals::StringLiterals;

template <auto release> struct Releaser
{
    template <typename T> void operator()(T *object) const { release(object); }
};

void closeAndRelease(DBusConnection *connection)
{
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
}

using Connection = std::unique_ptr<DBusConnection, Releaser<closeAndRelease>>;
using Message = std::unique_ptr<DBusMessage, Releaser<dbus_message_unref>>;
using PendingCall = std::unique_ptr<DBusPendingCall, Releaser<dbus_pending_call_unref>>;
using Text = std::unique_ptr<char, Releaser<dbus_free>>;

// What is awaited: the session bus; the accessibility bus named by its variable or, on X11, by
// the display; the accessibility launcher on the session bus and the bus it names; the input
// method's bus.
enum Part { SessionBus, AccessibilityBus, AccessibilityLauncher, InputMethodBus, PartCount };

// What the greeting threads tell the thread that waits for them: how many greetings of each part
// have decided, and until when each part is still awaited. Shared with the threads, which may
// outlive the wait.
class Board
{
public:
    // Each part is awaited for `step` from now, and for `step` after each answer its greeting
    // hears, up to `bound` from now.
    Board(std::chrono::milliseconds step, std::chrono::milliseconds bound)
        : step_(step), end_(Clock::now() + bound)
    {
        for (std::atomic<Clock::rep> &until : awaited_)
            until = std::min(Clock::now() + step_, end_).time_since_epoch().count();
        if (::pipe2(wake_.data(), O_CLOEXEC | O_NONBLOCK) != 0)
            wake_ = {-1, -1}; // then the wait lasts until the parts' times are up
    }
    ~Board()
    {
        for (const int descriptor : wake_) {
            if (descriptor >= 0)
                ::close(descriptor);
        }
    }
    Board(const Board &) = delete;
    Board &operator=(const Board &) = delete;

    // A part whose time is up stays silent: neither a decision nor an answer after it counts
    // (each part is written by the one greeting that awaits it).
    void decided(Part part)
    {
        if (Clock::now() >= awaitedUntil(part))
            return;
        ++decided_[part];
        wake();
    }
    int decisions(Part part) const { return decided_[part]; }

    // The peer that `part` waits for answered: the part has another step's time, within the bound.
    void answered(Part part)
    {
        const Clock::time_point now = Clock::now();
        if (now >= awaitedUntil(part))
            return;
        awaited_[part] = std::min(now + step_, end_).time_since_epoch().count();
        wake();
    }
    Clock::time_point awaitedUntil(Part part) const
    {
        return Clock::time_point(Clock::duration(awaited_[part]));
    }

    // Waits until each part has as many decisions as `needed` says or its time is up, whichever
    // comes first for each: a silent part does not cut short one that still answers.
    void waitUntil(const std::array<int, PartCount> &needed) const
    {
        for (;;) {
            int left = 0; // the longest time still given to a part that has not decided
            for (int part = 0; part < PartCount; ++part) {
                if (decided_[part] < needed[part])
                    left = std::max(left, platform::millisecondsUntil(awaitedUntil(Part(part))));
            }
            if (left == 0)
                return;
            pollfd watched = {wake_[0], POLLIN, 0};
            if (::poll(&watched, 1, left) > 0) {
                std::array<char, 64> bytes;
                while (::read(wake_[0], bytes.data(), bytes.size()) > 0) {
                }
            }
        }
    }

private:
    void wake() const { (void)!::write(wake_[1], "", 1); }

    const std::chrono::milliseconds step_;
    const Clock::time_point end_;
    std::array<std::atomic<int>, PartCount> decided_{};
    std::array<std::atomic<Clock::rep>, PartCount> awaited_{};
    std::array<int, 2> wake_ = {-1, -1};
};

// The parts that one greeting's waits are for, on its board: every answer it hears gives each of
// them another step.
struct Awaited
{
    Board &board;
    std::vector<Part> parts;

    void answered() const
    {
        for (const Part part : parts)
            board.answered(part);
    }
    Clock::time_point until() const { return board.awaitedUntil(parts.front()); }
};

// A connection opened through libdbus as the toolkit opens it. A private one, unlike the shared
// one of dbus_bus_get, does not end the program when it is lost. Opening it connects the socket,
// the greeting's first step, and the peer's taking the call is its first answer.
Connection open(const QByteArray &addresses, const Awaited &awaited)
{
    DBusError error = DBUS_ERROR_INIT;
    Connection connection(dbus_connection_open_private(addresses.constData(), &error));
    dbus_error_free(&error);
    if (connection)
        awaited.answered();
    return connection;
}

// `message` sent to be answered; none where it is not, or the connection is already lost.
PendingCall send(DBusConnection *connection, const Message &message)
{
    DBusPendingCall *sent = nullptr;
    // No timeout of libdbus's own: it would end the call with an error reply of its making.
    if (!message ||
        !dbus_connection_send_with_reply(connection, message.get(), &sent, DBUS_TIMEOUT_INFINITE))
        return {};
    return PendingCall(sent);
}

Message hello()
{
    return Message(dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS,
                                                DBUS_INTERFACE_DBUS, "Hello"));
}

enum class Heard {
    Answer,  // the call was answered, and the connection still stands on what came with it
    Lost,    // the connection was lost before the answer
    Broken,  // the answer came, and the connection was lost on what came with it
    Nothing, // the peer said nothing for a step's time, or the bound was reached
};

// The watches through which libdbus says what it waits for on a connection: reading, writing.
class Watches
{
public:
    explicit Watches(DBusConnection *connection) : connection_(connection)
    {
        dbus_connection_set_watch_functions(connection_, added, removed, nullptr, this, nullptr);
    }
    ~Watches()
    {
        dbus_connection_set_watch_functions(connection_, nullptr, nullptr, nullptr, nullptr,
                                            nullptr);
    }
    Watches(const Watches &) = delete;
    Watches &operator=(const Watches &) = delete;

    // Waits up to `timeout` milliseconds for what libdbus waits for, and hands it what came;
    // whether the peer sent anything (or hung up).
    bool handle(int timeout)
    {
        std::vector<pollfd> watched;
        std::vector<DBusWatch *> enabled;
        for (DBusWatch *watch : watches_) {
            if (!dbus_watch_get_enabled(watch))
                continue;
            const unsigned flags = dbus_watch_get_flags(watch);
            const auto events = short(((flags & DBUS_WATCH_READABLE) ? POLLIN : 0) |
                                      ((flags & DBUS_WATCH_WRITABLE) ? POLLOUT : 0));
            watched.push_back({dbus_watch_get_unix_fd(watch), events, 0});
            enabled.push_back(watch);
        }
        bool answered = false;
        if (::poll(watched.data(), watched.size(), timeout) <= 0)
            return false;
        for (std::size_t i = 0; i < watched.size(); ++i) {
            const short got = watched[i].revents;
            const unsigned flags = ((got & POLLIN) ? DBUS_WATCH_READABLE : 0) |
                                   ((got & POLLOUT) ? DBUS_WATCH_WRITABLE : 0) |
                                   ((got & POLLHUP) ? DBUS_WATCH_HANGUP : 0) |
                                   ((got & POLLERR) ? DBUS_WATCH_ERROR : 0);
            answered = answered || (got & (POLLIN | POLLHUP | POLLERR));
            if (flags)
                dbus_watch_handle(enabled[i], flags);
        }
        return answered;
    }

private:
    static dbus_bool_t added(DBusWatch *watch, void *data)
    {
        static_cast<Watches *>(data)->watches_.push_back(watch);
        return true;
    }
    static void removed(DBusWatch *watch, void *data)
    {
        std::vector<DBusWatch *> &watches = static_cast<Watches *>(data)->watches_;
        watches.erase(std::remove(watches.begin(), watches.end(), watch), watches.end());
    }

    DBusConnection *connection_;
    std::vector<DBusWatch *> watches_;
};

// What was heard on `call`. libdbus's blocking calls keep no time while authenticating, so the
// connection is driven here, on what libdbus's watches say it waits for: whatever the peer sends
// (a line of the authentication, a message) is an answer, which gives the greeting another step.
// A peer that breaks the protocol after answering (bytes that are no message) makes libdbus drop
// the connection, where the toolkit's own connection would end the program: it is left out as a
// silent one is.
Heard heard(DBusConnection *connection, DBusPendingCall *call, const Awaited &awaited)
{
    if (!call)
        return Heard::Lost;
    Watches watches(connection);
    for (;;) {
        // What was read is handled: a reply completes its call.
        while (dbus_connection_dispatch(connection) == DBUS_DISPATCH_DATA_REMAINS) {
        }
        const bool connected = dbus_connection_get_is_connected(connection);
        if (dbus_pending_call_get_completed(call))
            return connected ? Heard::Answer : Heard::Broken;
        if (!connected)
            return Heard::Lost;
        const int left = platform::millisecondsUntil(awaited.until());
        if (left == 0)
            return Heard::Nothing;
        if (watches.handle(left))
            awaited.answered();
    }
}

// Whether the bus at `addresses` has decided: it answered the Hello that every client says
// first, or libdbus could not open any entry of the list or lost the connection before an answer
// (the toolkit's own connection fails as fast).
bool decidesBy(const QByteArray &addresses, const Awaited &awaited)
{
    const Connection connection = open(addresses, awaited);
    if (!connection)
        return true;
    const PendingCall reply = send(connection.get(), hello());
    const Heard answer = heard(connection.get(), reply.get(), awaited);
    return answer == Heard::Answer || answer == Heard::Lost;
}

// The string that a method returned; empty for an error, no answer or anything else.
QByteArray returnedString(DBusPendingCall *call)
{
    const Message reply(call && dbus_pending_call_get_completed(call)
                            ? dbus_pending_call_steal_reply(call)
                            : nullptr);
    const char *text = nullptr;
    if (!reply || dbus_message_get_type(reply.get()) != DBUS_MESSAGE_TYPE_METHOD_RETURN ||
        !dbus_message_get_args(reply.get(), nullptr, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID))
        return {};
    return text;
}

// The session bus greeted; with `askLauncher`, the accessibility launcher on it asked for its
// bus, as the toolkit asks, and that bus greeted too. A launcher that is not running is not
// started for the question (the toolkit starts none either), and its absence decides at once.
void greetSessionBus(const QByteArray &addresses, bool askLauncher, Board &board)
{
    Awaited awaited{board, {SessionBus}};
    if (askLauncher)
        awaited.parts.push_back(AccessibilityLauncher);
    const Connection connection = open(addresses, awaited);
    if (!connection) {
        for (const Part part : awaited.parts)
            board.decided(part);
        return;
    }
    const PendingCall greeted = send(connection.get(), hello());
    PendingCall address;
    if (askLauncher) {
        const Message question(dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus",
                                                            "org.a11y.Bus", "GetAddress"));
        if (question)
            dbus_message_set_auto_start(question.get(), false);
        address = send(connection.get(), question); // queued after the Hello, as a bus wants
    }
    const Heard greeting = heard(connection.get(), greeted.get(), awaited);
    if (greeting == Heard::Lost) {
        for (const Part part : awaited.parts)
            board.decided(part);
        return;
    }
    if (greeting != Heard::Answer)
        return;
    board.decided(SessionBus);
    if (!askLauncher)
        return;
    const Awaited launcher{board, {AccessibilityLauncher}};
    if (heard(connection.get(), address.get(), launcher) != Heard::Answer)
        return;
    const QByteArray named = returnedString(address.get());
    if (named.isEmpty() || decidesBy(named, launcher))
        board.decided(AccessibilityLauncher);
}

// The bus at the standard place, as libdbus looks for it where no address is set
// (_dbus_lookup_user_bus in libdbus 1.14): $XDG_RUNTIME_DIR/bus where that variable is set at
// all, itself a socket (a symbolic link to one is not taken) and this user's. Empty where none.
QByteArray standardBus()
{
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime)
        return {};
    const QByteArray path = QByteArray(runtime) + "/bus";
    struct stat status = {};
    if (::lstat(path.constData(), &status) != 0 || status.st_uid != ::getuid() ||
        !S_ISSOCK(status.st_mode))
        return {};
    const Text escaped(dbus_address_escape_value(path.constData()));
    return escaped ? "unix:path=" + QByteArray(escaped.get()) : QByteArray();
}

// Whether the toolkit will run on X11 and has a display to dial.
bool onX11()
{
    return platform::x11::toolkitStartsX11() && !qgetenv("DISPLAY").isEmpty();
}

// The file in which ibus leaves its bus's address for this display, where Qt's ibus plugin
// looks: $IBUS_ADDRESS_FILE, else ibus/bus/MACHINE-HOST-DISPLAY in the user's settings folder.
QString ibusAddressFile()
{
    if (qEnvironmentVariableIsSet("IBUS_ADDRESS_FILE"))
        return QFile::decodeName(qgetenv("IBUS_ADDRESS_FILE"));
    const bool wayland = qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    const QByteArray display = qgetenv(wayland ? "WAYLAND_DISPLAY" : "DISPLAY");
    QByteArray host = "unix";
    QByteArray number = display;
    if (!wayland) {
        qsizetype colon = display.indexOf(':');
        if (colon > 0)
            host = display.left(colon);
        ++colon;
        const qsizetype dot = display.indexOf('.', colon);
        number = dot > 0 ? display.mid(colon, dot - colon) : display.mid(colon);
    }
    DBusError error = DBUS_ERROR_INIT;
    const Text machine(dbus_try_get_local_machine_id(&error));
    dbus_error_free(&error);
    if (!machine)
        return {};
    return QStandardPaths::writableLocation(QStandardPaths::ConfigLocation) + u"/ibus/bus/"_s +
           QString::fromLatin1(machine.get()) + u'-' + QString::fromLocal8Bit(host) + u'-' +
           QString::fromLocal8Bit(number);
}

struct InputMethod
{
    QByteArray address; // of a bus of its own, which the toolkit dials
    bool onSessionBus = false;
};

// The input method that QT_IM_MODULE names, and how the toolkit's plugin for it reaches it.
// ibus's plugin dials the bus in the daemon's file where that daemon runs, or the session bus
// where it goes through its portal; fcitx5's always goes through the session bus.
InputMethod inputMethod()
{
    const QByteArray module = qgetenv("QT_IM_MODULE").split(':').constFirst().toLower();
    if (module == "fcitx" || module == "fcitx5")
        return {{}, true};
    if (module != "ibus" || QStandardPaths::findExecutable(u"ibus-daemon"_s).isEmpty())
        return {};
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!qgetenv("IBUS_USE_PORTAL").isNull() ||
        (!runtime.isEmpty() && ::access((runtime + "/flatpak-info").constData(), F_OK) == 0))
        return {{}, true};
    QFile file(ibusAddressFile());
    if (file.fileName().isEmpty() || !file.open(QFile::ReadOnly))
        return {};
    QByteArray address;
    int daemon = -1;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.startsWith("IBUS_ADDRESS="))
            address = line.mid(sizeof "IBUS_ADDRESS=" - 1);
        else if (line.startsWith("IBUS_DAEMON_PID="))
            daemon = line.mid(sizeof "IBUS_DAEMON_PID=" - 1).toInt();
    }
    // The plugin dials only a daemon that runs.
    if (address.isEmpty() || daemon < 0 || ::kill(daemon, 0) != 0)
        return {};
    return {address, false};
}

// Each greeting runs in a thread of its own, since opening a connection blocks in connect()
// where the bus's queue of calls is full (a Unix socket) or its host does not take the call
// (TCP), beyond any deadline, and libxcb waits for the X server without one. A greeting that
// outlasts its time is left to end by itself, its connection closed then. With a peer whose
// queue is full it does not end: connect() on a Unix socket waits for good (on TCP it gives up
// after the system's retries, about two minutes), and the greeting holds one thread and one
// descriptor for the run, beside the pipe (two descriptors) that all greetings share.
class Greetings
{
public:
    explicit Greetings(std::shared_ptr<Board> board) : board_(std::move(board)) {}
    ~Greetings()
    {
        for (Greeting &greeting : greetings_) {
            if (*greeting.ended)
                greeting.thread.join();
            else
                greeting.thread.detach();
        }
    }
    Greetings(const Greetings &) = delete;
    Greetings &operator=(const Greetings &) = delete;

    // Whether the greeting started. One whose thread cannot be made (the system's or the user's
    // limit of threads reached) is not awaited: its bus is left to the toolkit as it finds it,
    // as the toolkit alone would have it. Greeting it here instead, in the waiting thread, could
    // block in connect() beyond any deadline, and leaving it out would drop a bus that may well
    // answer for want of a thread that has nothing to do with it.
    bool start(std::function<void(Board &)> greet)
    {
        auto ended = std::make_shared<std::atomic<bool>>(false);
        try {
            greetings_.push_back({std::thread([board = board_, greet = std::move(greet), ended] {
                                      greet(*board);
                                      *ended = true;
                                  }),
                                  ended});
        } catch (const std::system_error &) {
            return false;
        }
        return true;
    }

private:
    struct Greeting
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };
    std::shared_ptr<Board> board_;
    std::vector<Greeting> greetings_;
};

} // namespace

platform::Buses platform::settleBuses(std::chrono::milliseconds step,
                                      std::chrono::milliseconds bound)
{
    // libdbus makes its global locks on first use, unguarded: greetings that open their first
    // connections at once would race to make them. Made here, once, before any greeting starts
    // (later calls, as the toolkit's own, do nothing).
    dbus_threads_init_default();
    // The program sets what SIGPIPE does; libdbus would set it ignored where it cannot send
    // without the signal.
    dbus_connection_set_change_sigpipe(false);
    Buses buses;
    // An empty address is no address, to libdbus and to the toolkit as here.
    QByteArray session = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (session.isEmpty())
        session = standardBus();
    const QByteArray accessibility = qgetenv("AT_SPI_BUS_ADDRESS");
    // Where that variable is set, the toolkit dials that bus alone; else it asks the launcher on
    // the session bus (and with no session bus gives up), and on X11 also dials the display's.
    buses.accessibilityOnSessionBus = accessibility.isEmpty();
    const InputMethod method = inputMethod();
    buses.inputMethodOnSessionBus = method.onSessionBus;

    const auto board = std::make_shared<Board>(step, bound);
    std::array<int, PartCount> needed = {};
    {
        Greetings greetings(board);
        if (!session.isEmpty() &&
            greetings.start([session, ask = buses.accessibilityOnSessionBus](Board &b) {
                greetSessionBus(session, ask, b);
            })) {
            needed[SessionBus] = 1;
            needed[AccessibilityLauncher] = buses.accessibilityOnSessionBus ? 1 : 0;
        }
        // The display's bus is dialled with or without a session bus: GTK's accessibility
        // bridge, which the toolkit's GTK 3 theme brings (GNOME, Xfce), reads it without one.
        if ((!accessibility.isEmpty() || onX11()) && greetings.start([accessibility](Board &b) {
                const Awaited awaited{b, {AccessibilityBus}};
                QByteArray address = accessibility;
                if (address.isEmpty()) {
                    address = x11::accessibilityBusAddress();
                    awaited.answered(); // the display's
                }
                if (address.isEmpty() || decidesBy(address, awaited))
                    b.decided(AccessibilityBus);
            }))
            needed[AccessibilityBus] = 1;
        if (!method.address.isEmpty() && greetings.start([address = method.address](Board &b) {
                if (decidesBy(address, {b, {InputMethodBus}}))
                    b.decided(InputMethodBus);
            }))
            needed[InputMethodBus] = 1;
        board->waitUntil(needed);
    }
    const auto silent = [&board, &needed](Part part) {
        return board->decisions(part) < needed[part];
    };

    if (session.isEmpty())
        buses.session = Settled::Absent;
    else if (silent(SessionBus))
        buses.session = Settled::Silent;
    if (buses.session != Settled::Unchanged)
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    // Without the session bus the toolkit asks no launcher.
    const bool sessionUsed = buses.session == Settled::Unchanged;
    if (silent(AccessibilityBus) || (sessionUsed && silent(AccessibilityLauncher))) {
        buses.accessibility = Settled::Silent;
        qputenv("AT_SPI_BUS_ADDRESS", "disabled:");
    }
    if (silent(InputMethodBus)) {
        buses.inputMethod = Settled::Silent;
        qputenv("QT_IM_MODULE", "compose");
    }
    return buses;
}

#else

// Elsewhere the toolkit does not use D-Bus.
platform::Buses platform::settleBuses(std::chrono::milliseconds, std::chrono::milliseconds)
{
    return {};
}

#endif
