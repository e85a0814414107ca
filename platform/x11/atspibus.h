// The accessibility bus's address as its launcher leaves it on an X11 display, for programs that
// cannot reach the launcher itself.
#pragma once

#include <QByteArray>

namespace platform::x11 {

// The AT_SPI_BUS property of the root window of $DISPLAY's screen, read as the toolkit's X11
// platform reads it (a STRING, at most 512 bytes); empty where there is no display or no such
// property. Waits for the X server's answers without end: the caller bounds it.
QByteArray accessibilityBusAddress();

} // namespace platform::x11
