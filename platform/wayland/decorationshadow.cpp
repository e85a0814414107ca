#include "decorationshadow.h"

#include <QtGui/qtgui-config.h>

// Qt 6.4's GUI module has no Wayland side, nor the feature that names it (QT_CONFIG would fail).
#if defined(QT_FEATURE_wayland) && QT_FEATURE_wayland > 0
#define HOROSCOPE_QT_WAYLAND
// The toolkit tells where the shadow ends only in its private API: its Wayland window's margins
// outside the geometry it gives the compositor, in the platform's pixels.
#include <QtGui/private/qhighdpiscaling_p.h>
#include <QtWaylandClient/private/qwaylandwindow_p.h>
#endif

namespace platform::wayland {

QMargins decorationShadow(const QWindow *window)
{
#ifdef HOROSCOPE_QT_WAYLAND
    if (const auto *surface =
            dynamic_cast<const QtWaylandClient::QWaylandWindow *>(window->handle()))
        return QHighDpi::fromNativePixels(surface->windowContentMargins(), window);
#else
    Q_UNUSED(window);
#endif
    return {};
}

} // namespace platform::wayland
