// The toolkit's messages while it starts. When it cannot start its platform (no display, a
// display that cannot be opened or that went away, a platform plugin that cannot be found or
// loaded, no descriptor left to open) it says so in several lines ending with advice to
// reinstall, and aborts. Held here instead, they become one line that names the real reason, and
// the program ends with a failed status. The messages of a toolkit that started are passed on as
// they came.
#pragma once

#include <QList>
#include <QString>

namespace platform {

namespace x11 {
class LostDisplay;
}

class StartMessages
{
public:
    // Holds the messages from now on; `program` names the program in the line of explanation,
    // `display` tells whether the X server has hung up the toolkit's connection. Both outlive
    // this.
    StartMessages(const QString &program, const x11::LostDisplay &display);
    // Passes the held messages on to the handler that was installed before, and restores it.
    ~StartMessages();

    StartMessages(const StartMessages &) = delete;
    StartMessages &operator=(const StartMessages &) = delete;

    // A message of the toolkit's: its category and text.
    struct Message
    {
        QString category;
        QString text;
    };
    // What the process met while the messages came.
    struct Surroundings
    {
        QString display;        // $DISPLAY
        QString waylandDisplay; // $WAYLAND_DISPLAY
        // As a message came, the X server had hung up the toolkit's connection.
        bool displayLost = false;
        // As a message came, the process could open no more descriptors: its limit of them.
        // 0 where it could.
        qint64 descriptorLimit = 0;
    };
    // The one line that explains why the platform could not start, from the toolkit's messages
    // in the order they came, up to and including the fatal one.
    static QString failure(const QList<Message> &messages, const Surroundings &surroundings);
    // The process's limit of open descriptors where it has reached it, else 0: what a message
    // that comes now adds to the surroundings.
    static qint64 descriptorLimitReached();
};

} // namespace platform
