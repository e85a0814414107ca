// The module that reads the shadow around the toolkit's own frame on Wayland: loaded by
// decorationshadow.cpp where the toolkit's platform is Wayland, and so linked to the toolkit's
// Wayland client library, which the toolkit's Wayland platform plugin has loaded by then.
#include "decorationshadow.h"

// The toolkit tells where the shadow ends only in its private API: its Wayland window's margins
// outside the geometry it gives the compositor, in the platform's pixels.
#include <QtGui/private/qhighdpiscaling_p.h>
#include <QtWaylandClient/private/qwaylandwindow_p.h>

extern "C" Q_DECL_EXPORT void horoscope_decoration_shadow(const QWindow *window, QMargins *shadow)
{
    const auto *surface = dynamic_cast<const QtWaylandClient::QWaylandWindow *>(window->handle());
    *shadow =
        surface ? QHighDpi::fromNativePixels(surface->windowContentMargins(), window) : QMargins();
}
