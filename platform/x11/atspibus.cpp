#include "atspibus.h"

#include <QtGui/qtgui-config.h>

#if QT_CONFIG(xcb)

#include "xcbowned.h"

QByteArray platform::x11::accessibilityBusAddress()
{
    int screen = 0;
    const OwnedConnection connection(xcb_connect(nullptr, &screen));
    if (xcb_connection_has_error(connection.get()))
        return {};
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    for (; screen > 0 && screens.rem > 0; --screen)
        xcb_screen_next(&screens);
    if (screens.rem <= 0)
        return {};
    const xcb_atom_t atom = existingAtom(connection.get(), "AT_SPI_BUS");
    if (atom == XCB_ATOM_NONE)
        return {};
    const Owned<xcb_get_property_reply_t> property(
        xcb_get_property_reply(connection.get(),
                               xcb_get_property(connection.get(), false, screens.data->root, atom,
                                                XCB_ATOM_STRING, 0, 128),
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
