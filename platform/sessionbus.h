// The D-Bus buses that the toolkit dials as it starts (the session bus, the screen reader's
// accessibility bus, the input method's bus), settled before the toolkit starts, so that the
// program neither launches a bus of its own nor waits without end for one that does not answer.
#pragma once

#include <chrono>

namespace platform {

// The time each bus has to answer each step of its greeting (taking the call, each line of the
// authentication, each reply): a second, as the program's lines say. A bus that is silent for
// that long is left out; one that keeps answering is waited for.
inline constexpr std::chrono::milliseconds busDeadline{1000};
// The time a greeting that keeps answering has in all. The longest greeting needs seven answers
// (on the session bus the authentication's two lines and the Hello's reply, then the launcher's
// GetAddress; on the bus it names its authentication's two and its Hello), so a bus that gives
// each within the second is kept, with a second to spare; and a peer that trickles bytes
// without end holds the start no longer than this, well within the 25 s that the toolkit waits
// for each of its own calls.
inline constexpr std::chrono::milliseconds busBound{8000};

enum class Settled {
    Unchanged, // it answered, or libdbus fails at once on its address, or nothing is dialled
    Absent,    // the session bus only: none is set or at its standard place; connecting disabled
    Silent,    // it fell silent for a step's time, ran past the bound, or broke off after it
               // answered: the toolkit does not dial it in this run
};

struct Buses
{
    Settled session = Settled::Unchanged;
    Settled accessibility = Settled::Unchanged;
    Settled inputMethod = Settled::Unchanged;
    // Whether the toolkit reaches the accessibility bus through the session bus (where
    // AT_SPI_BUS_ADDRESS does not name it), and so goes without it where the session bus goes.
    bool accessibilityOnSessionBus = false;
    // Whether the toolkit's input method is reached over the session bus (fcitx5, ibus through
    // its portal), and so goes with it.
    bool inputMethodOnSessionBus = false;
};

// Every bus the toolkit would dial is greeted at once, each in a thread of its own. A greeting
// is kept waiting while its bus answers each step within `step`, up to `bound` in all: a silent
// bus is decided `step` after its last answer (all silent ones together within one `step`), one
// that answers slowly but steadily is kept as the toolkit alone would keep it, and one that
// breaks the protocol after answering (bytes that are no message) is left out as a silent one:
// - the session bus: where no address is set and no bus is at its standard place (libdbus's
//   rule: a socket, not a link to one, at $XDG_RUNTIME_DIR/bus, owned by this user), connecting
//   is disabled (the address "disabled:"): libdbus would otherwise launch a bus for the display,
//   which writes into HOME and outlives the program. Where the bus, opened through libdbus as
//   the toolkit opens it (every entry of the address list, every transport), does not answer its
//   Hello so, connecting is disabled too.
// - the accessibility bus, found as the toolkit finds it: $AT_SPI_BUS_ADDRESS; else the address
//   that the accessibility launcher (org.a11y.Bus on the session bus, not started for this) gives
//   and, on X11, the one in the root window's AT_SPI_BUS property, also without a session bus
//   (GTK's accessibility bridge, which the toolkit's GTK 3 theme brings, reads it then too).
//   Where the launcher or a bus it names does not answer so, the toolkit is pointed at none
//   (AT_SPI_BUS_ADDRESS "disabled:", which libdbus refuses at once).
// - the input method's bus, where QT_IM_MODULE is ibus: the address in ibus's file for this
//   display, read as the toolkit reads it. Where it does not answer so, the toolkit's own
//   input handling is used (QT_IM_MODULE "compose").
// The program then runs without the services left out.
Buses settleBuses(std::chrono::milliseconds step = busDeadline,
                  std::chrono::milliseconds bound = busBound);

} // namespace platform
