#include "atspibus.h"

#include <QtGui/qtgui-config.h>

#if QT_CONFIG(xcb)

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include <dlfcn.h>

namespace {

// libxcb's functions that the property is read with. libxcb is opened here, at a scope of its
// own, rather than linked: a library linked to the program is searched in every symbol lookup
// of its start (some 600,000 instructions for libxcb), while the toolkit's X11 platform, which
// loads it too, opens it at a scope of its own. Once opened it stays, for the toolkit.
struct Xcb
{
    Xcb()
    {
        void *library = ::dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);
        ok = library && resolve(library, connect, "xcb_connect") &&
             resolve(library, disconnect, "xcb_disconnect") &&
             resolve(library, hasError, "xcb_connection_has_error") &&
             resolve(library, setup, "xcb_get_setup") &&
             resolve(library, roots, "xcb_setup_roots_iterator") &&
             resolve(library, nextScreen, "xcb_screen_next") &&
             resolve(library, internAtom, "xcb_intern_atom") &&
             resolve(library, internAtomReply, "xcb_intern_atom_reply") &&
             resolve(library, getProperty, "xcb_get_property") &&
             resolve(library, getPropertyReply, "xcb_get_property_reply") &&
             resolve(library, value, "xcb_get_property_value") &&
             resolve(library, valueLength, "xcb_get_property_value_length");
    }

    template <typename Function>
    static bool resolve(void *library, Function *&function, const char *name)
    {
        function = reinterpret_cast<Function *>(::dlsym(library, name));
        return function != nullptr;
    }

    bool ok = false;
    decltype(xcb_connect) *connect = nullptr;
    decltype(xcb_disconnect) *disconnect = nullptr;
    decltype(xcb_connection_has_error) *hasError = nullptr;
    decltype(xcb_get_setup) *setup = nullptr;
    decltype(xcb_setup_roots_iterator) *roots = nullptr;
    decltype(xcb_screen_next) *nextScreen = nullptr;
    decltype(xcb_intern_atom) *internAtom = nullptr;
    decltype(xcb_intern_atom_reply) *internAtomReply = nullptr;
    decltype(xcb_get_property) *getProperty = nullptr;
    decltype(xcb_get_property_reply) *getPropertyReply = nullptr;
    decltype(xcb_get_property_value) *value = nullptr;
    decltype(xcb_get_property_value_length) *valueLength = nullptr;
};

struct Freeing
{
    void operator()(void *reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, Freeing>;

} // namespace

QByteArray platform::x11::accessibilityBusAddress()
{
    const Xcb xcb;
    if (!xcb.ok)
        return {};
    int screen = 0;
    const auto disconnect = [&xcb](xcb_connection_t *connection) { xcb.disconnect(connection); };
    const std::unique_ptr<xcb_connection_t, decltype(disconnect)> connection(
        xcb.connect(nullptr, &screen), disconnect);
    if (xcb.hasError(connection.get()))
        return {};
    xcb_screen_iterator_t screens = xcb.roots(xcb.setup(connection.get()));
    for (; screen > 0 && screens.rem > 0; --screen)
        xcb.nextScreen(&screens);
    if (screens.rem <= 0)
        return {};
    const char name[] = "AT_SPI_BUS";
    const Reply<xcb_intern_atom_reply_t> atom(xcb.internAtomReply(
        connection.get(), xcb.internAtom(connection.get(), true, std::strlen(name), name),
        nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return {};
    const Reply<xcb_get_property_reply_t> property(
        xcb.getPropertyReply(connection.get(),
                             xcb.getProperty(connection.get(), false, screens.data->root,
                                             atom->atom, XCB_ATOM_STRING, 0, 128),
                             nullptr));
    if (!property)
        return {};
    return QByteArray(static_cast<const char *>(xcb.value(property.get())),
                      xcb.valueLength(property.get()));
}

#else

QByteArray platform::x11::accessibilityBusAddress()
{
    return {};
}

#endif
