// The letter of the accelerator that Alt with a key stands for where the active layout's own
// character for the key cannot be one, so that accelerators such as Alt+C work in layouts
// without Latin letters, a Russian one included.
#pragma once

#include <QStringView>

#include <optional>

namespace forms {

// The letter on the key (`letterOnKey`, found from its position) where the layout gives the key a
// letter of another script (Cyrillic, Greek, ...); nothing where it gives a Latin letter (the
// layout's letter is the accelerator's, as on Dvorak, where the key marked C types j), nor where
// it gives no letter at all (a digit or punctuation, as the key marked M does in AZERTY). `key`
// and `text` are what the layout gives the key (QKeyEvent::key() and text()).
std::optional<char> acceleratorLetterOfKey(std::optional<char> letterOnKey, int key,
                                           QStringView text);

} // namespace forms
