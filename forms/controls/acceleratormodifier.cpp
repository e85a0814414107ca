#include "acceleratormodifier.h"

#include <QCoreApplication>
#include <QtGui/qtgui-config.h>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

AcceleratorModifier::AcceleratorModifier(std::function<void()> changed)
    : changed_(std::move(changed))
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

AcceleratorModifier::~AcceleratorModifier()
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeNativeEventFilter(this);
}

// On X11 a key event's state holds the modifiers down as the key went down or up; Alt is Mod1.
// Shift, the locks and Mod5 (AltGr, the third level's characters) are part of the text, and
// Ctrl and Super are where input methods have their own keys (Ctrl+Space, Super+Space), which
// must still reach them. Qt's xcb platform hands a key to the input context only after the
// native event filters have seen it.
bool AcceleratorModifier::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
#if QT_CONFIG(xcb)
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    const auto type = event->response_type & ~0x80;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto state = reinterpret_cast<const xcb_key_press_event_t *>(event)->state;
    const bool held = state & XCB_MOD_MASK_1;
    if (held != held_) {
        held_ = held;
        changed_();
    }
#else
    // Only X11 key events are read: elsewhere an input method may still take Alt keys.
    Q_UNUSED(eventType);
    Q_UNUSED(message);
#endif
    return false;
}
