// The D-Bus session bus that the toolkit is to use (for the screen reader's accessibility bus and
// the desktop's settings), settled before the toolkit starts, so that the program neither
// launches a bus of its own nor waits without end for one that does not answer.
#pragma once

#include <chrono>

enum class SessionBus {
    Unchanged, // a bus answered, or its address is left to libdbus, which fails at once
    Absent,    // no bus is set or at its standard place: connecting is disabled
    Silent,    // the bus did not answer in time: connecting is disabled for this run
};

// Where no bus address is set and no bus is at its standard place ($XDG_RUNTIME_DIR/bus),
// connecting is disabled (the address "disabled:"): libdbus would otherwise launch a bus for the
// display, which writes into HOME and outlives the program. Where the bus at a Unix socket does
// not finish its greeting (authentication and Hello) within `timeout`, connecting is disabled
// too. Either way the program runs without the bus's services.
SessionBus settleSessionBus(std::chrono::milliseconds timeout);
