// The horoscope's content: the twelve signs in list order and, for each, the line of favourable
// and unfavourable days for 22 November to 23 December.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace horoscope {

inline constexpr std::size_t SignCount = 12;

// The rows of the sign list, in UTF-8. The list is never sorted, so a row's position is its index
// here and in DayTexts. The last name really ends with a space. The window's list shows the rows
// of its description, ui/Unit1.dfm; the build checks that they are these (ui/formcheck.cpp).
inline constexpr std::array<std::string_view, SignCount> SignNames = {
    "овен", "телец",    "близнецы", "рак",     "лев",     "дева",
    "весы", "скорпион", "стрелец",  "козерог", "водолей", "рыбы ",
};

// One line per sign: the favourable days, a run of spaces, the unfavourable days (missing for three
// signs) and, for some, trailing spaces. The runs of spaces are content, not padding: they set the
// unfavourable days under their column heading. The fields are shown exactly as they stand and are
// never parsed.
inline constexpr std::array<std::string_view, SignCount> DayTexts = {
    "20                                                24-13 ",        // овен
    "26-4                                                 14,15,22",   // телец
    "12-19                                                       ",    // близнецы
    "24,30,2,6,12,16                                     26,5,18",     // рак
    "14,15,16,19-22                                      27,2,3",      // лев
    "31,6,7,10                                            24-26",      // дева
    "29-31,6,12,20                                              26",   // весы
    "24,29,31,2,6,12,20                                   26,28,5,18", // скорпион
    "24-30                                             5,12   ",       // стрелец
    "23-22                                                    ",       // козерог
    "32-22                                                         ",  // водолей
    "20                                                      1,2  ",   // рыбы
};

// The text of the sign at `position` (0 to 11), whole and unaltered; no text for any other
// position, -1 (no row chosen) included.
constexpr std::optional<std::string_view> DayTextFor(int position) noexcept
{
    if (position < 0 || static_cast<std::size_t>(position) >= DayTexts.size())
        return std::nullopt;
    return DayTexts[static_cast<std::size_t>(position)];
}

} // namespace horoscope
