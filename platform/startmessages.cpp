#include "startmessages.h"

#include "x11/lostdisplay.h"

#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <utility>

#if defined(Q_OS_UNIX)
#include <cerrno>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace platform {

namespace {

struct Held
{
    QtMsgType type;
    QByteArray category;
    QString text;
};

QtMessageHandler previous = nullptr;
QString programName;
const x11::LostDisplay *lostDisplay = nullptr;
QList<Held> held;
StartMessages::Surroundings met;

QString firstLine(const QString &text)
{
    return text.section(u'\n', 0, 0).trimmed();
}

void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // What the process meets just as the toolkit says something: a reason it does not name.
    met.displayLost = met.displayLost || lostDisplay->hungUp();
    if (met.descriptorLimit == 0)
        met.descriptorLimit = StartMessages::descriptorLimitReached();
    held.append({type, QByteArray(context.category), text});
    if (type != QtFatalMsg)
        return;
    QList<StartMessages::Message> messages;
    for (const Held &message : std::as_const(held))
        messages.append({QString::fromUtf8(message.category), message.text});
    met.display = qEnvironmentVariable("DISPLAY");
    met.waylandDisplay = qEnvironmentVariable("WAYLAND_DISPLAY");
    const QString line = StartMessages::failure(messages, met);
    std::fprintf(stderr, "%s: %s\n", qUtf8Printable(programName), qUtf8Printable(line));
    std::fflush(stderr);
    // Returning would abort the process; nothing of the toolkit has been made that needs ending.
    std::exit(EXIT_FAILURE);
}

// The platform plugin that a message of Qt's plugin loader names ("Could not find the Qt platform
// plugin "xcb" in ..." or "Could not load ..."), empty for another message. In the loader's
// category Qt 6.5 and later also say which library the xcb plugin needs, naming no plugin.
QString pluginOf(const StartMessages::Message &message)
{
    return message.category == u"qt.qpa.plugin" ? message.text.section(u'"', 1, 1) : QString();
}

// "the Qt platform plugin "xcb"", or for several "the Qt platform plugins "wayland" and "xcb"".
QString pluginsNamed(const QStringList &plugins)
{
    QStringList quoted;
    for (const QString &plugin : plugins)
        quoted << u'"' + plugin + u'"';
    const QString last = quoted.takeLast();
    return quoted.isEmpty()
               ? u"the Qt platform plugin "_s + last
               : u"the Qt platform plugins "_s + quoted.join(u", ") + u" and "_s + last;
}

} // namespace

StartMessages::StartMessages(const QString &program, const x11::LostDisplay &display)
{
    programName = program;
    lostDisplay = &display;
    met = {};
    previous = qInstallMessageHandler(handle);
}

StartMessages::~StartMessages()
{
    qInstallMessageHandler(previous);
    const QList<Held> messages = std::exchange(held, {});
    if (!previous)
        return;
    for (const Held &message : messages) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        previous(message.type, context, message.text);
    }
}

qint64 StartMessages::descriptorLimitReached()
{
#if defined(Q_OS_UNIX)
    // Standard error is open, as the program's start made sure.
    const int spare = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (spare >= 0) {
        ::close(spare);
        return 0;
    }
    rlimit limit = {};
    if (errno != EMFILE || ::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 0;
    return qint64(std::min<rlim_t>(limit.rlim_cur, rlim_t(std::numeric_limits<qint64>::max())));
#else
    return 0;
#endif
}

// Qt's plugin loader says which platform plugin it could not use, and whether it found it at all,
// for each one it tried; a plugin that was found and could not start said why just before. When
// none could start, Qt ends with a fatal message that says so.
QString StartMessages::failure(const QList<Message> &messages, const Surroundings &surroundings)
{
    if (messages.isEmpty())
        return u"the toolkit could not start"_s;
    QString fatal = firstLine(messages.constLast().text);
    QList<qsizetype> loaders;
    for (qsizetype i = 0; i < messages.size(); ++i) {
        if (!pluginOf(messages[i]).isEmpty())
            loaders << i;
    }
    if (loaders.isEmpty() || !fatal.contains(u"no Qt platform plugin could be initialized"))
        return fatal;

    QStringList plugins;
    bool allFound = true;
    for (const qsizetype loader : std::as_const(loaders)) {
        plugins << pluginOf(messages[loader]);
        allFound = allFound && !messages[loader].text.startsWith(u"Could not find");
    }
    if (surroundings.descriptorLimit > 0)
        return u"%1 cannot start: the process has no file descriptor left (its limit is %2)"_s.arg(
            pluginsNamed(plugins), QString::number(surroundings.descriptorLimit));
    if (surroundings.displayLost)
        return x11::lostDisplayLine;
    if (allFound && surroundings.display.isEmpty() && surroundings.waylandDisplay.isEmpty())
        return u"no display: neither DISPLAY nor WAYLAND_DISPLAY is set"_s;

    // One clause for each plugin tried, with the reason the plugin gave since the one before
    // it. What the loader adds of its own is no reason (from Qt 6.5 on it names a library that
    // the xcb plugin needs whenever that plugin fails, present or not), nor what it says of the
    // plugin files it reads (qt.core.plugin.*), another plugin's among them.
    QStringList clauses;
    qsizetype since = 0;
    for (const qsizetype loader : std::as_const(loaders)) {
        const Message &message = messages[loader];
        QString clause = u'"' + pluginOf(message) + u'"';
        QString reason;
        for (qsizetype i = since; i < loader; ++i) {
            if (messages[i].category != message.category &&
                !messages[i].category.startsWith(u"qt.core.plugin."))
                reason = firstLine(messages[i].text);
        }
        if (message.text.startsWith(u"Could not find"))
            clause += u" is not installed"_s;
        else if (reason.isEmpty())
            clause += u" was found and cannot be loaded"_s;
        else
            clause += u" cannot start: "_s + reason;
        clauses << clause;
        since = loader + 1;
    }
    QString line = u"the Qt platform plugin "_s + clauses.join(u", and "_s);
    const QString available = messages.constLast().text.trimmed().section(u'\n', -1);
    if (!allFound && available.startsWith(u"Available"))
        line += u"; "_s + available.front().toLower() + available.mid(1);
    return line;
}

} // namespace platform
