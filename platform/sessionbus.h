// The D-Bus session bus that the toolkit is to use (for the screen reader's accessibility bus and
// the desktop's settings), settled before the toolkit starts, so that the program neither
// launches a bus of its own nor waits without end for one that does not answer.
#pragma once

#include <chrono>

namespace platform {

enum class SessionBus {
    Unchanged, // a bus answered, or libdbus fails at once on its address
    Absent,    // no bus is set or at its standard place: connecting is disabled
    Silent,    // the bus did not answer in time: connecting is disabled for this run
};

// Where no bus address is set and no bus is at its standard place (libdbus's rule: a socket, not
// a link to one, at $XDG_RUNTIME_DIR/bus, owned by this user), connecting is disabled (the
// address "disabled:"): libdbus would otherwise launch a bus for the display, which writes into
// HOME and outlives the program. Where the bus, opened through libdbus as the toolkit opens it
// (every entry of the address list, every transport), does not answer its Hello within
// `timeout`, connecting is disabled too. Either way the program runs without the bus's services.
SessionBus settleSessionBus(std::chrono::milliseconds timeout);

} // namespace platform
