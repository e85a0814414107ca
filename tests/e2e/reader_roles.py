#!/usr/bin/env python3
"""Prints, a line each, the names that Orca gives the AT-SPI roles named on the command line
(LIST, PUSH_BUTTON, ...), taken where Orca takes them: from AT-SPI, or, where AT-SPI names no
roles of its own (at-spi2-core 2.46), from ATK. Run with the Python that Orca runs on, in Orca's
environment (its locale decides the language).

Usage: reader_roles.py ROLE..."""
import sys

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def name(role):
    if hasattr(Atspi, "role_get_localized_name"):
        return Atspi.role_get_localized_name(role)
    gi.require_version("Atk", "1.0")
    from gi.repository import Atk
    return Atk.role_get_localized_name(Atk.role_for_name(Atspi.role_get_name(role)))


for role in sys.argv[1:]:
    print(name(getattr(Atspi.Role, role)))
