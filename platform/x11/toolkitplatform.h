// Which platform the toolkit will start, as far as the program can tell before it starts it.
#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace platform::x11 {

// Whether the toolkit will start its X11 platform: the first that QT_QPA_PLATFORM names, or the
// default where it names none.
inline bool toolkitStartsX11()
{
    const QByteArray qpaPlatform = qgetenv("QT_QPA_PLATFORM");
    return qpaPlatform.isEmpty() || qpaPlatform.startsWith("xcb");
}

} // namespace platform::x11
