"""Reads the day-list texts from horoscope/day_texts.h, for the tests and scripts that need them
as the program's table holds them."""
import os
import re

HEADER = os.path.join("horoscope", "day_texts.h")


def entries(lines):
    """(line index, text) of each entry of the table DayTexts, from the header's lines."""
    inside = False
    for number, line in enumerate(lines):
        if "DayTexts = {" in line:
            inside = True
        elif inside and line.startswith("};"):
            return
        elif inside:
            match = re.match(r'\s*"([^"]*)"', line)
            if match:
                yield number, match.group(1)


def day_texts(source):
    """The texts of the table in the source tree `source`, in the list's order."""
    with open(os.path.join(source, HEADER), encoding="utf-8") as header:
        return [text for _, text in entries(header)]
