#include "toolkit.h"

#include "sessionbus.h"
#include "startmessages.h"
#include "x11/lostdisplay.h"

#include <QApplication>

#include <csignal>
#include <cstdio>

using namespace std::chrono_literals;

namespace platform {

QApplication *startToolkit(int &argc, char **argv)
{
    // Nothing of the program's needs a pipe; a closed standard error must not end it when the
    // toolkit warns of something. Writes to it that fail are lost.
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
