// What the events that Qt's X11 platform hands to native event filters say, for the filters of
// this library. Where Qt has no X11 platform, no event says anything.
#pragma once

#include <QByteArray>
#include <QWindow>

#include <optional>

namespace platform::x11 {

// For a key press or release, whether Alt is held with it; for any other event, nothing.
std::optional<bool> altHeldWithKey(const QByteArray &eventType, const void *message);

// For a DestroyNotify, the window it reports destroyed; for any other event, nothing.
std::optional<WId> destroyedWindow(const QByteArray &eventType, const void *message);

} // namespace platform::x11
