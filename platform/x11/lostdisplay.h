// The X server lost while the toolkit starts. Qt ends the process with status 1 when it finds its
// X connection broken, but its X11 platform reads some of the replies it asks for as it starts
// without checking that they came: when the server goes away just then, that is a segmentation
// fault. Qt 6.4 does so with its atoms and its screens' colour profile, Qt 6.8 and 6.11 with the
// colour profile (QXcbScreen::updateColorSpaceAndEdid), and their own messages say other things
// of a connection that broke (e2e_surroundings holds each Qt met to this).
#pragma once

#include <QString>

namespace platform::x11 {

// The line that says so, after the program's name.
inline constexpr QLatin1String lostDisplayLine("the connection to the display was lost");

class LostDisplay
{
public:
    // From now on until destroyed, a segmentation or bus fault at a moment when the X server of
    // $DISPLAY (read as libxcb reads it) has hung up a connection to it that the process opened
    // since, the toolkit's, ends the program with one line on stderr and status 1. A descriptor
    // open before, among them any the process inherited, is never taken for that connection
    // while it stays open; a number closed since and opened again is a new descriptor. A fault
    // of the program's own at such a moment cannot be told from the toolkit's, and ends so too.
    // Any other fault, and such a signal sent by another process, goes to the handler that was
    // there before, and so crashes as it would have. Nothing is installed where the toolkit's
    // platform is not X11. `program` names the program in the line.
    explicit LostDisplay(const QString &program);
    // Restores the handlers that were there before.
    ~LostDisplay();

    LostDisplay(const LostDisplay &) = delete;
    LostDisplay &operator=(const LostDisplay &) = delete;

    // Whether the X server has hung up the toolkit's connection by now, as the guard finds it.
    bool hungUp() const;

private:
    bool installed_ = false;
};

} // namespace platform::x11
