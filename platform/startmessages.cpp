#include "startmessages.h"

#include <QList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <utility>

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
QList<Held> held;

QString firstLine(const QString &text)
{
    return text.section(u'\n', 0, 0).trimmed();
}

void handle(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    held.append({type, QByteArray(context.category), text});
    if (type != QtFatalMsg)
        return;
    QList<StartMessages::Message> messages;
    for (const Held &message : std::as_const(held))
        messages.append({QString::fromUtf8(message.category), message.text});
    const QString line = StartMessages::failure(messages, qEnvironmentVariable("DISPLAY"),
                                                qEnvironmentVariable("WAYLAND_DISPLAY"));
    std::fprintf(stderr, "%s: %s\n", qUtf8Printable(programName), qUtf8Printable(line));
    std::fflush(stderr);
    // Returning would abort the process; nothing of the toolkit has been made that needs ending.
    std::exit(EXIT_FAILURE);
}

} // namespace

StartMessages::StartMessages(const QString &program)
{
    programName = program;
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

// Qt's plugin loader says which platform plugin it could not use, and whether it found it at all;
// a plugin that was found and could not start said why just before.
QString StartMessages::failure(const QList<Message> &messages, const QString &display,
                               const QString &waylandDisplay)
{
    const auto loader = std::find_if(messages.cbegin(), messages.cend(), [](const Message &m) {
        return m.category == u"qt.qpa.plugin";
    });
    if (loader == messages.cend())
        return messages.isEmpty() ? u"the toolkit could not start"_s
                                  : firstLine(messages.constLast().text);
    const QString plugin = loader->text.section(u'"', 1, 1);
    if (loader->text.startsWith(u"Could not find")) {
        QString line = u"the Qt platform plugin \"%1\" is not installed"_s.arg(plugin);
        const QString installed = messages.constLast().text.trimmed().section(u'\n', -1);
        if (installed.startsWith(u"Available"))
            line += u"; "_s + installed.front().toLower() + installed.mid(1);
        return line;
    }
    if (display.isEmpty() && waylandDisplay.isEmpty())
        return u"no display: neither DISPLAY nor WAYLAND_DISPLAY is set"_s;
    if (loader == messages.cbegin())
        return firstLine(loader->text);
    return u"the Qt platform plugin \"%1\" cannot start: %2"_s.arg(
        plugin, firstLine(std::prev(loader)->text));
}

} // namespace platform
