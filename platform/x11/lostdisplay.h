// The X server lost while the toolkit starts. Qt ends the process with status 1 when it finds its
// X connection broken, but before 6.5.3 its X11 platform reads the replies to the atoms it asks
// for as it starts without checking that they came (qtbase's fix for QTBUG-115599, in 6.5.3 and
// 6.2.10): when the server goes away just then, that is a segmentation fault.
#pragma once

#include <QString>

namespace platform::x11 {

class LostDisplay
{
public:
    // From now on until destroyed, a segmentation or bus fault at a moment when the X server of
    // $DISPLAY (read as libxcb reads it) has hung up a connection to it that the process opened
    // since, the toolkit's, ends the program with one line on stderr and status 1. Descriptors
    // open before, among them any the process inherited, are never taken for that connection.
    // A fault of the program's own at such a moment cannot be told from the toolkit's, and ends
    // so too. Any other fault, and such a signal sent by another process, goes to the handler
    // that was there before, and so crashes as it would have. Nothing is installed where the
    // toolkit's platform is not X11 or its Qt has not the fault. `program` names the program in
    // the line.
    explicit LostDisplay(const QString &program);
    // Restores the handlers that were there before.
    ~LostDisplay();

    LostDisplay(const LostDisplay &) = delete;
    LostDisplay &operator=(const LostDisplay &) = delete;

private:
    bool installed_ = false;
};

} // namespace platform::x11
