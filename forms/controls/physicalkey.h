// The Latin letter printed on a letter key of a standard keyboard, found from the key's position
// rather than from the character the active layout gives it, so that accelerators such as Alt+C
// work in layouts without Latin letters, a Russian one included.
#pragma once

#include <QStringView>
#include <QtGlobal>

#include <optional>

namespace Forms {

// The letter ('A' to 'Z') on the key with the platform's native scan code `scanCode`, on the
// platform named `platform` (QGuiApplication::platformName()); nothing for other keys, or where
// the platform's scan codes are not known.
std::optional<char> latinLetterOfKey(quint32 scanCode, QStringView platform);

// The letter of the accelerator that a key with Alt stands for where the layout's own character
// for it cannot be one: the letter on the key where the layout gives it a letter of another
// script (Cyrillic, Greek, ...), and nothing where it gives a Latin letter (the layout's letter
// is the accelerator's, as on Dvorak, where the key marked C types j), nor where it gives no
// letter at all (a digit or punctuation, as the key marked M does in AZERTY). `key` and `text`
// are what the layout gives the key (QKeyEvent::key() and text()).
std::optional<char> acceleratorLetterOfKey(quint32 scanCode, QStringView platform, int key,
                                           QStringView text);

} // namespace Forms
