#include "toolkitplatform.h"

#include <QList>
#include <QtGlobal>
#include <QtGui/qtgui-config.h>

#if QT_CONFIG(xcb)
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace platform::x11 {

namespace {

// The plugins the toolkit tries, in order, without their arguments ("xcb:arguments").
QList<QByteArray> pluginsTried()
{
    const QByteArray named = qgetenv("QT_QPA_PLATFORM");
    QList<QByteArray> plugins;
    for (const QByteArray &plugin : named.split(';')) {
        if (!plugin.isEmpty())
            plugins << plugin.split(':').constFirst();
    }
#if QT_CONFIG(xcb)
    if (named.isEmpty()) {
        if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") ||
            qgetenv("XDG_SESSION_TYPE") == "wayland")
            plugins << "wayland";
        plugins << "xcb";
    }
#endif
    return plugins;
}

#if QT_CONFIG(xcb)

// Whether the Wayland compositor that libwayland dials takes a connection: at WAYLAND_DISPLAY
// (wayland-0 where it is not set), a path of its own or a name in XDG_RUNTIME_DIR.
bool compositorAnswers()
{
    QByteArray path = qgetenv("WAYLAND_DISPLAY");
    if (path.isEmpty())
        path = "wayland-0";
    if (!path.startsWith('/')) {
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        if (runtime.isEmpty())
            return false;
        path = runtime + '/' + path;
    }
    sockaddr_un address = {};
    if (std::size_t(path.size()) >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    const int peer = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (peer < 0)
        return false;
    const bool answers =
        ::connect(peer, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(peer);
    return answers;
}

bool canStart(const QByteArray &plugin)
{
    if (plugin.startsWith("wayland"))
        return compositorAnswers();
    if (plugin == "xcb")
        return !qEnvironmentVariableIsEmpty("DISPLAY");
    return true;
}

#else

// Where Qt has no X11 platform, no Wayland one of Debian's builds either: what is named starts.
bool canStart(const QByteArray &)
{
    return true;
}

#endif

} // namespace

QByteArray toolkitPlatform()
{
    for (const QByteArray &plugin : pluginsTried()) {
        if (canStart(plugin))
            return plugin;
    }
    return {};
}

} // namespace platform::x11
