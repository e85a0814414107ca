// What the day line must show for a row: the table's text, or nothing for a row outside it.
#pragma once

#include "horoscope/day_texts.h"

#include <QString>

inline QString DayText(int row)
{
    const auto text = horoscope::DayTextFor(row);
    return text ? QString::fromLatin1(text->data(), qsizetype(text->size())) : QString();
}
