#include "atspibus.h"

#include <QtGui/qtgui-config.h>

#if QT_CONFIG(xcb)

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string_view>

namespace {

struct Freeing
{
    void operator()(void *reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, Freeing>;

struct Disconnecting
{
    void operator()(xcb_connection_t *connection) const { xcb_disconnect(connection); }
};

} // namespace

QByteArray platform::x11::accessibilityBusAddress()
{
    int screen = 0;
    const std::unique_ptr<xcb_connection_t, Disconnecting> connection(
        xcb_connect(nullptr, &screen));
    if (xcb_connection_has_error(connection.get()))
        return {};
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    for (; screen > 0 && screens.rem > 0; --screen)
        xcb_screen_next(&screens);
    if (screens.rem <= 0)
        return {};
    constexpr std::string_view name = "AT_SPI_BUS";
    const Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        connection.get(), xcb_intern_atom(connection.get(), true, name.size(), name.data()),
        nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return {};
    const Reply<xcb_get_property_reply_t> property(
        xcb_get_property_reply(connection.get(),
                               xcb_get_property(connection.get(), false, screens.data->root,
                                                atom->atom, XCB_ATOM_STRING, 0, 128),
                               nullptr));
    if (!property)
        return {};
    return {static_cast<const char *>(xcb_get_property_value(property.get())),
            xcb_get_property_value_length(property.get())};
}

#else

QByteArray platform::x11::accessibilityBusAddress()
{
    return {};
}

#endif
