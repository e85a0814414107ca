#include "toolkit.h"

#include "sessionbus.h"
#include "standarddescriptors.h"
#include "startmessages.h"
#include "x11/lostdisplay.h"

#include <QApplication>

#include <csignal>
#include <cstdio>

using namespace std::chrono_literals;

namespace platform {

QApplication *startToolkit(int &argc, char **argv)
{
    // First, before anything keeps a descriptor open (the libraries' initialisers that ran before
    // main open files only to read them, and close them again).
    openStandardDescriptors();
    // Nothing of the program's needs a pipe; a standard error whose reader has gone must not end
    // it when the toolkit warns of something. Writes to it that fail are lost.
#if defined(SIGPIPE)
    std::signal(SIGPIPE, SIG_IGN);
#endif
    const QString name = QString::fromLocal8Bit(argv[0]).section(u'/', -1);
    if (settleSessionBus(1s) == SessionBus::Silent) {
        std::fprintf(stderr,
                     "%s: the session bus did not answer within a second; going on "
                     "without it, so without screen reader support\n",
                     qUtf8Printable(name));
    }
    const x11::LostDisplay lostDisplay(name);
    const StartMessages messages(name);
    return new QApplication(argc, argv);
}

} // namespace platform
