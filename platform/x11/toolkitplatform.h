// Which platform the toolkit will start, as far as the program can tell before it starts it.
#pragma once

#include <QByteArray>

namespace platform::x11 {

// The platform plugin that the toolkit will start, by Qt's rule (Qt 6.4, 6.8 and 6.11 alike, as
// Debian builds them; tst_platform holds the running Qt to it): it tries the plugins that
// QT_QPA_PLATFORM names, in order, or where it names none, "wayland" and then "xcb" where
// WAYLAND_DISPLAY is set or XDG_SESSION_TYPE is "wayland" (whatever the desktop), else "xcb"; and
// it starts the first that can: a Wayland plugin where its compositor takes a connection, xcb
// where DISPLAY is set (one that does not open is not foreseen), any other plugin. Empty where
// none can. Qt's -platform argument is not looked at.
QByteArray toolkitPlatform();

// Whether that is its X11 platform.
inline bool toolkitStartsX11()
{
    return toolkitPlatform() == "xcb";
}

} // namespace platform::x11
