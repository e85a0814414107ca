#include "physicalkey.h"

#include <array>
#include <utility>

std::optional<char> Forms::latinLetterOfKey(quint32 scanCode, QStringView platform)
{
    // The letter keys' scan codes in the PC keyboard's set 1, which Windows reports as they are
    // and Linux's input layer numbers alike; X11 and Wayland key codes are those numbers plus 8.
    static constexpr std::array<std::pair<quint32, char>, 26> letters = {{
        {0x10, 'Q'}, {0x11, 'W'}, {0x12, 'E'}, {0x13, 'R'}, {0x14, 'T'}, {0x15, 'Y'}, {0x16, 'U'},
        {0x17, 'I'}, {0x18, 'O'}, {0x19, 'P'}, {0x1E, 'A'}, {0x1F, 'S'}, {0x20, 'D'}, {0x21, 'F'},
        {0x22, 'G'}, {0x23, 'H'}, {0x24, 'J'}, {0x25, 'K'}, {0x26, 'L'}, {0x2C, 'Z'}, {0x2D, 'X'},
        {0x2E, 'C'}, {0x2F, 'V'}, {0x30, 'B'}, {0x31, 'N'}, {0x32, 'M'},
    }};
    quint32 offset = 0;
    if (platform == u"xcb" || platform.startsWith(u"wayland"))
        offset = 8;
    else if (platform != u"windows")
        return std::nullopt;
    if (scanCode < offset)
        return std::nullopt;
    for (const auto &[code, letter] : letters) {
        if (code == scanCode - offset)
            return letter;
    }
    return std::nullopt;
}

std::optional<char> Forms::acceleratorLetterOfKey(quint32 scanCode, QStringView platform, int key,
                                                  QStringView text)
{
    // Qt names a key that types a character by that character's code, in capitals.
    const bool character = key > 0 && key < Qt::Key_Escape;
    const QChar given = character ? QChar(char32_t(key)) : (text.isEmpty() ? QChar() : text[0]);
    if (!given.isLetter() || given.script() == QChar::Script_Latin)
        return std::nullopt;
    return latinLetterOfKey(scanCode, platform);
}
