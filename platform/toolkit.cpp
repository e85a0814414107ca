#include "toolkit.h"

#include "sessionbus.h"
#include "standarddescriptors.h"
#include "startmessages.h"
#include "x11/lostdisplay.h"

#include <QApplication>
#include <QStringList>

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
#include <QDBusConnection>
#endif

#include <csignal>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace platform {

namespace {

// One line for each bus left out, with what the program goes without.
void reportLeftOut(const QString &program, const Buses &buses)
{
    const auto say = [&program](const char *bus, const QString &without) {
        std::fprintf(stderr, "%s: %s did not answer within a second; going on without %s\n",
                     qUtf8Printable(program), bus, qUtf8Printable(without));
    };
    const QString accessibility = u"accessibility"_s;
    const QString typing = u"typing through the input method"_s;
    if (buses.session == Settled::Silent) {
        QStringList lost;
        if (buses.accessibilityOnSessionBus)
            lost << accessibility;
        if (buses.inputMethodOnSessionBus)
            lost << typing;
        say("the session bus",
            lost.isEmpty() ? u"it"_s : u"it, so without "_s + lost.join(u" or "));
    }
    if (buses.accessibility == Settled::Silent)
        say("the accessibility bus or its launcher", accessibility);
    if (buses.inputMethod == Settled::Silent)
        say("the input method's bus", typing);
}

} // namespace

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
    reportLeftOut(name, settleBuses());
    // The toolkit's own connection to the session bus, made now that the bus has just answered
    // instead of later, as the toolkit starts: a bus that stops in between would hold that
    // connection without end, since libdbus keeps no time while it authenticates. Not where the
    // accessibility bus is given by address: the toolkit (6.4) then dials no session bus at all,
    // and where it does later (6.8's portal question) the greeting has just decided it.
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    if (qEnvironmentVariableIsEmpty("AT_SPI_BUS_ADDRESS") &&
        qgetenv("DBUS_SESSION_BUS_ADDRESS") != "disabled:")
        QDBusConnection::sessionBus();
#endif
    const x11::LostDisplay lostDisplay(name);
    const StartMessages messages(name, lostDisplay);
    return new QApplication(argc, argv);
}

} // namespace platform
