// The session bus settled before the toolkit starts: which addresses are tried, how, and what the
// program is left with, against sockets of the test's own that answer, or do not.
#include "platform/sessionbus.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <cstddef>
#include <cstring>
#include <optional>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

Q_DECLARE_METATYPE(SessionBus)

namespace {

enum class Server { None, Silent, Greets, Answers };

// A Unix socket that listens at `name` (an abstract one where it starts with '@') and, in a
// thread of its own, takes one connection and answers as `server` says.
class Listener
{
public:
    Listener(const QByteArray &name, Server server) : socket_(::socket(AF_UNIX, SOCK_STREAM, 0))
    {
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, name.constData(), name.size());
        const bool abstract = name.startsWith('@');
        if (abstract)
            address.sun_path[0] = '\0';
        // An abstract name is as long as the size says; a path ends with a null.
        const auto size =
            socklen_t(offsetof(sockaddr_un, sun_path) + name.size() + (abstract ? 0 : 1));
        bound_ = ::bind(socket_, reinterpret_cast<sockaddr *>(&address), size) == 0 &&
                 ::listen(socket_, 4) == 0;
        if (bound_ && server != Server::Silent)
            thread_ = std::thread([this, server] { serve(server); });
    }
    ~Listener()
    {
        ::shutdown(socket_, SHUT_RDWR); // wakes the thread
        if (thread_.joinable())
            thread_.join();
        ::close(socket_);
    }
    Listener(const Listener &) = delete;
    Listener &operator=(const Listener &) = delete;

    bool bound() const { return bound_; }

private:
    void serve(Server server)
    {
        const int connection = ::accept(socket_, nullptr, nullptr);
        if (connection < 0)
            return;
        QByteArray received;
        std::array<char, 512> buffer = {};
        while (!received.contains("\r\n")) {
            const ssize_t got = ::recv(connection, buffer.data(), buffer.size(), 0);
            if (got <= 0)
                break;
            received.append(buffer.data(), got);
        }
        const QByteArray ok = "OK 0123456789abcdef0123456789abcdef\r\n"_ba;
        ::send(connection, ok.constData(), ok.size(), MSG_NOSIGNAL);
        if (server == Server::Answers)
            ::send(connection, "l\2\1\1", 4, MSG_NOSIGNAL);  // the start of Hello's reply
        ::recv(connection, buffer.data(), buffer.size(), 0); // until the caller hangs up
        ::close(connection);
    }

    int socket_;
    bool bound_ = false;
    std::thread thread_;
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
    QTest::addColumn<QByteArray>("address"); // %1 is the test's folder
    QTest::addColumn<QByteArray>("socket");  // where the test's socket listens, if anywhere
    QTest::addColumn<int>("server");
    QTest::addColumn<SessionBus>("result");
    QTest::addColumn<QByteArray>("left"); // the address the toolkit is left with

    const int none = int(Server::None), silent = int(Server::Silent), greets = int(Server::Greets),
              answers = int(Server::Answers);
    QTest::newRow("unset, none at the standard place")
        << QByteArray() << QByteArray() << none << SessionBus::Absent << "disabled:"_ba;
    QTest::newRow("unset, a silent one at the standard place")
        << QByteArray() << "%1/runtime/bus"_ba << silent << SessionBus::Silent << "disabled:"_ba;
    QTest::newRow("unset, one that answers at the standard place")
        << QByteArray() << "%1/runtime/bus"_ba << answers << SessionBus::Unchanged << QByteArray();
    QTest::newRow("a path that takes the call and says nothing")
        << "unix:path=%1/bus"_ba
        << "%1/bus"_ba << silent << SessionBus::Silent << "disabled:"_ba;
    QTest::newRow("a path that authenticates and says nothing more")
        << "unix:path=%1/bus"_ba
        << "%1/bus"_ba << greets << SessionBus::Silent << "disabled:"_ba;
    QTest::newRow("a path that answers")
        << "unix:path=%1/bus,guid=0123"_ba
        << "%1/bus"_ba << answers << SessionBus::Unchanged << "unix:path=%1/bus,guid=0123"_ba;
    QTest::newRow("a path escaped as D-Bus escapes it")
        << "unix:path=%1/b%2cus"_ba
        << "%1/b,us"_ba << silent << SessionBus::Silent << "disabled:"_ba;
    QTest::newRow("an abstract name that says nothing")
        << "unix:guid=0123,abstract=%1/bus"_ba
        << "@%1/bus"_ba << silent << SessionBus::Silent << "disabled:"_ba;
    QTest::newRow("the first of a list is the one tried")
        << "unix:path=%1/bus;unix:path=/nowhere"_ba
        << "%1/bus"_ba << silent << SessionBus::Silent << "disabled:"_ba;
    QTest::newRow("nothing at the path: libdbus fails at once")
        << "unix:path=%1/bus"_ba << QByteArray() << none << SessionBus::Unchanged
        << "unix:path=%1/bus"_ba;
    QTest::newRow("another transport is left alone")
        << "tcp:host=localhost,port=1"_ba << QByteArray() << none << SessionBus::Unchanged
        << "tcp:host=localhost,port=1"_ba;
}

void tst_SessionBus::settled()
{
    QFETCH(QByteArray, address);
    QFETCH(QByteArray, socket);
    QFETCH(int, server);
    QFETCH(QByteArray, left);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray path = QFile::encodeName(folder.path());
    QVERIFY(QDir(folder.path()).mkdir(u"runtime"_s));
    qputenv("XDG_RUNTIME_DIR", path + "/runtime");
    const auto place = [&path](QByteArray text) { return text.replace("%1", path); };
    std::optional<Listener> listener;
    if (!socket.isEmpty()) {
        listener.emplace(place(socket), Server(server));
        QVERIFY(listener->bound());
    }
    if (address.isEmpty())
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", place(address));

    QTEST(settleSessionBus(200ms), "result");
    QCOMPARE(qgetenv("DBUS_SESSION_BUS_ADDRESS"), place(left));
}

QTEST_APPLESS_MAIN(tst_SessionBus)
#include "tst_sessionbus.moc"
