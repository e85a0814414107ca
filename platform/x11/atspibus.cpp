#include "atspibus.h"

#include <QtGui/qtgui-config.h>

#if QT_CONFIG(xcb)

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string_view>

#include <dlfcn.h>

namespace {

// libxcb's functions that the property is read with, each under its own name. libxcb is opened
// here, at a scope of its own, rather than linked: a library linked to the program is searched
// in every symbol lookup of its start (some 600,000 instructions for libxcb), while the toolkit's
// X11 platform, which loads it too, opens it at a scope of its own. Once opened it stays, for
// the toolkit.
#define HOROSCOPE_XCB_FUNCTIONS(use)                                                               \
    use(xcb_connect) use(xcb_disconnect) use(xcb_connection_has_error) use(xcb_get_setup)          \
        use(xcb_setup_roots_iterator) use(xcb_screen_next) use(xcb_intern_atom)                    \
            use(xcb_intern_atom_reply) use(xcb_get_property) use(xcb_get_property_reply)           \
                use(xcb_get_property_value) use(xcb_get_property_value_length)

struct Xcb
{
// A declarator cannot be put in parentheses (GCC warns of them).
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define HOROSCOPE_DECLARE(name) decltype(::name) *name = nullptr;
    HOROSCOPE_XCB_FUNCTIONS(HOROSCOPE_DECLARE)
#undef HOROSCOPE_DECLARE
    bool ok = false;

    Xcb()
    {
        void *const library = ::dlopen("libxcb.so.1", RTLD_LAZY | RTLD_LOCAL);
        ok = library != nullptr;
#define HOROSCOPE_RESOLVE(name) ok = ok && resolve(library, (name), #name);
        HOROSCOPE_XCB_FUNCTIONS(HOROSCOPE_RESOLVE)
#undef HOROSCOPE_RESOLVE
    }

    template <typename Function>
    static bool resolve(void *library, Function *&function, const char *name)
    {
        function = reinterpret_cast<Function *>(::dlsym(library, name));
        return function != nullptr;
    }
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
    const auto disconnect = [&xcb](xcb_connection_t *connection) {
        xcb.xcb_disconnect(connection);
    };
    const std::unique_ptr<xcb_connection_t, decltype(disconnect)> connection(
        xcb.xcb_connect(nullptr, &screen), disconnect);
    if (xcb.xcb_connection_has_error(connection.get()))
        return {};
    xcb_screen_iterator_t screens =
        xcb.xcb_setup_roots_iterator(xcb.xcb_get_setup(connection.get()));
    for (; screen > 0 && screens.rem > 0; --screen)
        xcb.xcb_screen_next(&screens);
    if (screens.rem <= 0)
        return {};
    constexpr std::string_view name = "AT_SPI_BUS";
    const Reply<xcb_intern_atom_reply_t> atom(xcb.xcb_intern_atom_reply(
        connection.get(), xcb.xcb_intern_atom(connection.get(), true, name.size(), name.data()),
        nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return {};
    const Reply<xcb_get_property_reply_t> property(
        xcb.xcb_get_property_reply(connection.get(),
                                   xcb.xcb_get_property(connection.get(), false, screens.data->root,
                                                        atom->atom, XCB_ATOM_STRING, 0, 128),
                                   nullptr));
    if (!property)
        return {};
    return {static_cast<const char *>(xcb.xcb_get_property_value(property.get())),
            xcb.xcb_get_property_value_length(property.get())};
}

#else

QByteArray platform::x11::accessibilityBusAddress()
{
    return {};
}

#endif
