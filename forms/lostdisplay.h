// The display lost under the toolkit, at a moment it does not expect. Qt ends the process with
// status 1 when it finds its X connection broken, but while it connects it reads replies from the
// server without checking that they came (Qt 6.4's atoms, read as the X11 platform starts): when
// the server goes away just then, that is a segmentation fault.
#pragma once

#include <QString>

// From now on, a segmentation or bus fault while one of the process's connections has been hung
// up by its other end (a lost display) ends the program with one line on stderr and status 1.
// Any other fault goes on to the handler that was there before, and so crashes as it would have.
// `program` names the program in the line.
void endFaultsOfALostDisplay(const QString &program);
