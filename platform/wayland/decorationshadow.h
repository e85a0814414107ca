// The shadow that the toolkit draws around a window frame of its own on Wayland, where the
// compositor draws none: part of the window's surface and of the frame margins the toolkit
// reports, but outside the window as the compositor knows it and as a user sees it.
#pragma once

#include <QMargins>
#include <QWindow>

namespace platform::wayland {

// The shadow around the frame that the toolkit draws for `window`, in its device-independent
// pixels: what the toolkit's Wayland platform leaves outside the window's geometry as it tells
// the compositor (xdg-shell's window geometry). Nothing where the window is not on Wayland,
// where the compositor draws the frame, and where the toolkit's frame has no shadow.
QMargins decorationShadow(const QWindow *window);

} // namespace platform::wayland
