#include "acceleratormodifier.h"

#include "x11/events.h"

#include <QCoreApplication>

namespace platform {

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

bool AcceleratorModifier::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    const std::optional<bool> held = x11::altHeldWithKey(eventType, message);
    if (held && *held != held_) {
        held_ = *held;
        changed_();
    }
    return false;
}

} // namespace platform
