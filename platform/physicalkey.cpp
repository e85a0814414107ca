#include "physicalkey.h"

#include "x11/keycodes.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <array>
#include <utility>

std::optional<char> platform::latinLetterOfKey(const QKeyEvent &event)
{
    return latinLetterOfKey(event.nativeScanCode(), QGuiApplication::platformName());
}

std::optional<char> platform::latinLetterOfKey(quint32 nativeScanCode, QStringView qpaPlatform)
{
    // The letter keys' scan codes in the PC keyboard's set 1, which Windows reports as they are
    // and Linux's input layer numbers alike.
    static constexpr std::array<std::pair<quint32, char>, 26> letters = {{
        {0x10, 'Q'}, {0x11, 'W'}, {0x12, 'E'}, {0x13, 'R'}, {0x14, 'T'}, {0x15, 'Y'}, {0x16, 'U'},
        {0x17, 'I'}, {0x18, 'O'}, {0x19, 'P'}, {0x1E, 'A'}, {0x1F, 'S'}, {0x20, 'D'}, {0x21, 'F'},
        {0x22, 'G'}, {0x23, 'H'}, {0x24, 'J'}, {0x25, 'K'}, {0x26, 'L'}, {0x2C, 'Z'}, {0x2D, 'X'},
        {0x2E, 'C'}, {0x2F, 'V'}, {0x30, 'B'}, {0x31, 'N'}, {0x32, 'M'},
    }};
    const std::optional<quint32> scanCode = qpaPlatform == u"windows"
                                                ? nativeScanCode
                                                : x11::inputCodeOfKey(nativeScanCode, qpaPlatform);
    if (!scanCode)
        return std::nullopt;
    for (const auto &[code, letter] : letters) {
        if (code == *scanCode)
            return letter;
    }
    return std::nullopt;
}
