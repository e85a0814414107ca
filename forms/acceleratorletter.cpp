#include "acceleratorletter.h"

#include <QChar>
#include <Qt>

std::optional<char> forms::acceleratorLetterOfKey(std::optional<char> letterOnKey, int key,
                                                  QStringView text)
{
    // Qt names a key that types a character by that character's code, in capitals.
    const bool character = key > 0 && key < Qt::Key_Escape;
    const QChar given = character ? QChar(char32_t(key)) : (text.isEmpty() ? QChar() : text[0]);
    if (!given.isLetter() || given.script() == QChar::Script_Latin)
        return std::nullopt;
    return letterOnKey;
}
