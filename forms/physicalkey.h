// The Latin letter printed on a letter key of a standard keyboard, found from the key's position
// rather than from the character the active layout gives it, so that accelerators such as Alt+C
// work in every layout, a Russian one included.
#pragma once

#include <QStringView>
#include <QtGlobal>

#include <optional>

// The letter ('A' to 'Z') on the key with the platform's native scan code `scanCode`, on the
// platform named `platform` (QGuiApplication::platformName()); nothing for other keys, or where
// the platform's scan codes are not known.
std::optional<char> LatinLetterOfKey(quint32 scanCode, QStringView platform);
