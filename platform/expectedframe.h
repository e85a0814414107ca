// The frame around a top-level window: the one that the window manager will put around it, known
// before the window is first shown where the window system tells it, so that the window can then
// be shown at the size it must have inside the frame for the frame to have its size; and the
// frame of a shown window as a user sees it.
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

// The frame around `window`, in its device-independent pixels, as a user sees it: the toolkit's
// frame margins (QWindow::frameMargins) without the shadow that the toolkit draws around a frame
// of its own (Qt's title bar on Wayland, where the compositor draws none), which the compositor
// does not count as part of the window. Nothing while the program does not know the frame:
// before it is drawn, and on Wayland where the compositor draws it.
QMargins visibleFrameMargins(const QWindow *window);

} // namespace platform
