// The key codes of the X keyboard, which X11 servers and Wayland compositors (through xkbcommon)
// both give keys: Linux's input layer numbers keys, and the X keyboard's code for a key is the
// input layer's number plus 8.
#pragma once

#include <QStringView>
#include <QtGlobal>

#include <optional>

namespace platform::x11 {

// The input layer's number of the key with the native scan code `nativeScanCode`, where Qt's
// platform plugin `qpaPlatform` is one that gives X keyboard key codes (xcb, wayland and its
// variants); nothing elsewhere, or for a code below the input layer's.
inline std::optional<quint32> inputCodeOfKey(quint32 nativeScanCode, QStringView qpaPlatform)
{
    constexpr quint32 offset = 8;
    if (!(qpaPlatform == u"xcb" || qpaPlatform.startsWith(u"wayland")) || nativeScanCode < offset)
        return std::nullopt;
    return nativeScanCode - offset;
}

} // namespace platform::x11
