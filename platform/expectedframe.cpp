#include "expectedframe.h"

#include "wayland/decorationshadow.h"
#include "x11/frameextents.h"

#include <chrono>

namespace platform {

std::optional<QMargins> expectedFrameMargins(QWindow *window)
{
    // Managers answer at once, while they run; the wait bounds what one that is busy or stopped
    // costs the program's start, which then fits the window to the frame once it is drawn.
    constexpr std::chrono::milliseconds wait(200);
    const std::optional<QMargins> extents = x11::requestedFrameExtents(window->winId(), wait);
    if (!extents)
        return std::nullopt;
    const qreal ratio = window->devicePixelRatio();
    return QMargins(qRound(extents->left() / ratio), qRound(extents->top() / ratio),
                    qRound(extents->right() / ratio), qRound(extents->bottom() / ratio));
}

QMargins visibleFrameMargins(const QWindow *window)
{
    return window->frameMargins() - wayland::decorationShadow(window);
}

} // namespace platform
