#include "sessionbus.h"

#include <QtGlobal>

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)

#include <QByteArray>

#include <dbus/dbus.h>

#include <cstdlib>
#include <future>
#include <memory>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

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

// Whether the bus at `addresses` has decided by `deadline`: it answered the Hello that every
// client says first, or libdbus could not open any entry of the list or lost the connection
// (then the toolkit's own connection fails as fast). libdbus's blocking calls keep no deadline
// while authenticating, so the Hello is a pending call driven here with the time that remains.
bool decidesBy(const QByteArray &addresses, Clock::time_point deadline)
{
    DBusError error = DBUS_ERROR_INIT;
    // A private connection, unlike the shared one of dbus_bus_get, does not end the program
    // when it is lost.
    const Connection connection(dbus_connection_open_private(addresses.constData(), &error));
    dbus_error_free(&error);
    if (!connection)
        return true;
    const Message hello(dbus_message_new_method_call(DBUS_SERVICE_DBUS, DBUS_PATH_DBUS,
                                                     DBUS_INTERFACE_DBUS, "Hello"));
    DBusPendingCall *sent = nullptr;
    // No timeout of libdbus's own: it would end the call with an error reply of its making.
    if (!hello || !dbus_connection_send_with_reply(connection.get(), hello.get(), &sent,
                                                   DBUS_TIMEOUT_INFINITE))
        return true;
    const PendingCall reply(sent); // none where the connection is already lost
    while (reply && !dbus_pending_call_get_completed(reply.get())) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left <= 0ms)
            return false;
        if (!dbus_connection_read_write_dispatch(connection.get(), int(left.count())))
            return true;
    }
    return true;
}

// Opening a connection blocks in connect() where the bus's queue of calls is full (a Unix
// socket) or its host does not take the call (TCP), beyond any deadline: the greeting runs in a
// thread of its own, which is left to end by itself, its connection closed, if it outlasts
// `timeout`.
bool decidesWithin(const QByteArray &addresses, std::chrono::milliseconds timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    std::promise<bool> decided;
    std::future<bool> decision = decided.get_future();
    std::thread greeting([addresses, deadline, decided = std::move(decided)]() mutable {
        decided.set_value(decidesBy(addresses, deadline));
    });
    if (decision.wait_until(deadline) != std::future_status::ready) {
        greeting.detach();
        return false;
    }
    greeting.join();
    return decision.get();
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

void disableConnecting()
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}

} // namespace

platform::SessionBus platform::settleSessionBus(std::chrono::milliseconds timeout)
{
    // The program sets what SIGPIPE does; libdbus would set it ignored where it cannot send
    // without the signal.
    dbus_connection_set_change_sigpipe(false);
    // An empty address is no address, to libdbus as here.
    QByteArray address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (address.isEmpty())
        address = standardBus();
    if (address.isEmpty()) {
        disableConnecting();
        return SessionBus::Absent;
    }
    if (!decidesWithin(address, timeout)) {
        disableConnecting();
        return SessionBus::Silent;
    }
    return SessionBus::Unchanged;
}

#else

// Elsewhere the toolkit does not use D-Bus.
platform::SessionBus platform::settleSessionBus(std::chrono::milliseconds)
{
    return SessionBus::Unchanged;
}

#endif
