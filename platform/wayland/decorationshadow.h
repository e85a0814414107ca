// The shadow that the toolkit draws around a window frame of its own on Wayland, where the
// compositor draws none: part of the window's surface and of the frame margins the toolkit
// reports, but outside the window as the compositor knows it and as a user sees it. The toolkit
// tells where the shadow ends only through its Wayland client library, which its Wayland platform
// plugin loads: the code that asks it is a module of its own (shadowmodule.cpp), loaded where the
// toolkit's platform is Wayland, so that the program does not load that library everywhere else.
#pragma once

#include <QMargins>
#include <QWindow>

namespace platform::wayland {

// The shadow around the frame that the toolkit draws for `window`, in its device-independent
// pixels: what the toolkit's Wayland platform leaves outside the window's geometry as it tells
// the compositor (xdg-shell's window geometry). Nothing where the window is not on Wayland,
// where the compositor draws the frame, and where the toolkit's frame has no shadow; nothing
// either where the module is missing or cannot be loaded (said once on standard error).
QMargins decorationShadow(const QWindow *window);

} // namespace platform::wayland

// What the module exports, resolved by its name: writes the shadow around `window`'s frame to
// `shadow`, as decorationShadow() returns it where the window is on Wayland. Not linked to: the
// program reaches it only through the loaded module.
extern "C" void horoscope_decoration_shadow(const QWindow *window, QMargins *shadow);
