// The frame that the window manager will put around a top-level window, known before the window
// is first shown, where the window system tells it: the window can then be shown at the size it
// must have inside the frame for the frame to have its size.
#pragma once

#include <QMargins>
#include <QWindow>

#include <optional>

namespace platform {

// The frame around `window`, in its device-independent pixels, as the window manager says it
// will draw it: asked of the manager with a short wait, so before the window is shown for the
// first time. Nothing where the manager does not answer in time, where none runs, and where the
// window system leaves the frame unknown to the program until it is drawn (Wayland, the
// offscreen platform). The window must be created (`QWindow::create()`, `QWidget::winId()`).
std::optional<QMargins> expectedFrameMargins(QWindow *window);

} // namespace platform
