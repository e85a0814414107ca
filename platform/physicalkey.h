// The Latin letter printed on a letter key of a standard keyboard, found from the key's position
// rather than from the character the active layout gives it, so that accelerators such as Alt+C
// work in layouts without Latin letters, a Russian one included.
#pragma once

#include <QStringView>
#include <QtGlobal>

#include <optional>

class QKeyEvent;

namespace platform {

// The letter ('A' to 'Z') on the key that `event` reports, on the window system the toolkit runs
// on; nothing for other keys, or where that window system's codes for keys are not known.
std::optional<char> latinLetterOfKey(const QKeyEvent &event);

// The same for the native scan code `nativeScanCode` as Qt's platform plugin `qpaPlatform`
// (QGuiApplication::platformName()) reports it.
std::optional<char> latinLetterOfKey(quint32 nativeScanCode, QStringView qpaPlatform);

} // namespace platform
