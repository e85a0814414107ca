#include "commandmodifiers.h"

#include <QCoreApplication>

#include <xcb/xcb.h>

CommandModifiers::CommandModifiers(std::function<void()> changed) : changed_(std::move(changed))
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

CommandModifiers::~CommandModifiers()
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeNativeEventFilter(this);
}

// On X11 a key event's state holds the modifiers down as the key went down or up: Control,
// Mod1 (Alt) and Mod4 (Super, Qt's Meta) are commands; Shift, the locks and Mod5 (AltGr, which
// types the third level's characters) are part of the text. Qt hands the key to the input
// context only after the native event filters have seen it.
bool CommandModifiers::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    const auto type = event->response_type & ~0x80;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto state = reinterpret_cast<const xcb_key_press_event_t *>(event)->state;
    const bool held = state & (XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4);
    if (held != held_) {
        held_ = held;
        changed_();
    }
    return false;
}
