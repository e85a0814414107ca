#include "frameextents.h"

#include <QtGui/qtgui-config.h>

#if QT_CONFIG(xcb)
#include <QGuiApplication>

#include "platform/timeleft.h"
#include "xcbowned.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <poll.h>
#endif

namespace platform::x11 {

#if QT_CONFIG(xcb)

namespace {

// Whether the manager names `atom` among what it supports, on the root window.
bool supportedByManager(xcb_connection_t *connection, xcb_window_t root, xcb_atom_t atom)
{
    const xcb_atom_t supported = existingAtom(connection, "_NET_SUPPORTED");
    if (supported == XCB_NONE)
        return false;
    const Owned<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, false, root, supported, XCB_ATOM_ATOM, 0, 4096),
        nullptr));
    if (!reply || reply->format != 32)
        return false;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    const auto *end = atoms + xcb_get_property_value_length(reply.get()) / 4;
    return std::find(atoms, end, atom) != end;
}

// Waits until the server reports a new value of `property` on `window`, or `wait` has passed.
bool propertyChanged(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property,
                     std::chrono::milliseconds wait)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (!xcb_connection_has_error(connection)) {
        while (const Owned<xcb_generic_event_t> event{xcb_poll_for_event(connection)}) {
            if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                continue;
            const auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(event.get());
            if (change->window == window && change->atom == property &&
                change->state == XCB_PROPERTY_NEW_VALUE)
                return true;
        }
        const int left = millisecondsUntil(deadline);
        if (left == 0)
            return false;
        pollfd socket = {xcb_get_file_descriptor(connection), POLLIN, 0};
        if (::poll(&socket, 1, left) < 0 && errno != EINTR)
            return false;
    }
    return false;
}

} // namespace

std::optional<QMargins> requestedFrameExtents(WId window, std::chrono::milliseconds wait)
{
    // Qt's offscreen platform gives the same interface where it can draw through an X display,
    // without a connection of xcb's.
    const auto *toolkit =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *const toolkitConnection = toolkit ? toolkit->connection() : nullptr;
    if (!toolkitConnection)
        return std::nullopt;
    // Whether the manager will answer, asked on the toolkit's connection: a reply is awaited
    // there as the toolkit awaits its own. This round trip also has the server make the window
    // before another connection names it.
    const auto id = xcb_window_t(window);
    const Owned<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(
        toolkitConnection, xcb_get_geometry(toolkitConnection, id), nullptr));
    const xcb_atom_t request = existingAtom(toolkitConnection, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = existingAtom(toolkitConnection, "_NET_FRAME_EXTENTS");
    if (!geometry || request == XCB_NONE || extents == XCB_NONE ||
        !supportedByManager(toolkitConnection, geometry->root, request))
        return std::nullopt;
    // The toolkit reads the events of its connection on a thread of its own, for its event
    // loop, so the answer is awaited on a connection of this function's own to the same server:
    // $DISPLAY's, which the toolkit connects to as it is started with no arguments (toolkit.h).
    // Atoms and windows are the server's, the same on every connection.
    const OwnedConnection owned(xcb_connect(nullptr, nullptr));
    xcb_connection_t *connection = owned.get();
    if (xcb_connection_has_error(connection))
        return std::nullopt;

    // The manager answers by setting the window's _NET_FRAME_EXTENTS; this connection hears of
    // that once it listens to the window's property changes, which it does before it asks.
    const std::uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection, id, XCB_CW_EVENT_MASK, &events);
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = id;
    message.type = request;
    xcb_send_event(connection, false, geometry->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(connection);
    if (!propertyChanged(connection, id, extents, wait))
        return std::nullopt;

    const Owned<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, false, id, extents, XCB_ATOM_CARDINAL, 0, 4),
        nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16)
        return std::nullopt;
    // left, right, top, bottom
    const auto *sides = static_cast<const std::uint32_t *>(xcb_get_property_value(reply.get()));
    return QMargins(int(sides[0]), int(sides[2]), int(sides[1]), int(sides[3]));
}

#else

std::optional<QMargins> requestedFrameExtents(WId, std::chrono::milliseconds)
{
    return std::nullopt;
}

#endif

} // namespace platform::x11
