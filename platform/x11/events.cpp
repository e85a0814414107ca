#include "events.h"

#include <QtGui/qtgui-config.h>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace platform::x11 {

#if QT_CONFIG(xcb)

namespace {

// The event's type, without the bit that marks one sent by another client; nothing for events
// of another platform.
std::optional<quint8> typeOf(const QByteArray &eventType, const void *message)
{
    if (eventType != "xcb_generic_event_t")
        return std::nullopt;
    return static_cast<const xcb_generic_event_t *>(message)->response_type & 0x7f;
}

} // namespace

// A key event's state holds the modifiers down as the key went down or up; Alt is Mod1. Shift,
// the locks and Mod5 (AltGr, the third level's characters) are part of the text, and Ctrl and
// Super are where input methods have their own keys (Ctrl+Space, Super+Space), which must still
// reach them. Qt's xcb platform hands a key to the input context only after the native event
// filters have seen it.
std::optional<bool> altHeldWithKey(const QByteArray &eventType, const void *message)
{
    const auto type = typeOf(eventType, message);
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return std::nullopt;
    return (static_cast<const xcb_key_press_event_t *>(message)->state & XCB_MOD_MASK_1) != 0;
}

std::optional<WId> destroyedWindow(const QByteArray &eventType, const void *message)
{
    if (typeOf(eventType, message) != XCB_DESTROY_NOTIFY)
        return std::nullopt;
    return static_cast<const xcb_destroy_notify_event_t *>(message)->window;
}

#else

std::optional<bool> altHeldWithKey(const QByteArray &, const void *)
{
    return std::nullopt;
}

std::optional<WId> destroyedWindow(const QByteArray &, const void *)
{
    return std::nullopt;
}

#endif

} // namespace platform::x11
