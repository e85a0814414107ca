#include "destroyedfromoutside.h"

#include "x11/events.h"

#include <QCoreApplication>

#include <cstdlib>

namespace platform {

DestroyedFromOutside::DestroyedFromOutside(QWindow *window) : window_(window)
{
    QCoreApplication::instance()->installNativeEventFilter(this);
}

DestroyedFromOutside::~DestroyedFromOutside()
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->removeNativeEventFilter(this);
}

bool DestroyedFromOutside::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    // A window without a native window of its own (not yet made, or destroyed by the toolkit,
    // whose report comes after) has not been destroyed by another program; asked for its id
    // without one, winId() would make one.
    const std::optional<WId> destroyed = x11::destroyedWindow(eventType, message);
    if (destroyed && window_ && window_->handle() && window_->winId() == *destroyed)
        QCoreApplication::exit(EXIT_FAILURE);
    return false;
}

} // namespace platform
