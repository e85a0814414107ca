// The frame that the X window manager will put around a window, asked before the window is mapped
// (EWMH's _NET_REQUEST_FRAME_EXTENTS), so that the window can be mapped at the size it must have
// inside that frame.
#pragma once

#include <QMargins>
#include <QWindow>

#include <chrono>
#include <optional>

namespace platform::x11 {

// The frame (in the X server's pixels) that the window manager says it will draw around
// `window`, a top-level window of the toolkit's X connection that is created but not yet mapped.
// Nothing where the toolkit is not on X11, where no running manager supports the request, and
// where the manager has not answered within `wait`.
std::optional<QMargins> requestedFrameExtents(WId window, std::chrono::milliseconds wait);

} // namespace platform::x11
