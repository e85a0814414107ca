// The toolkit's messages while it starts. When it cannot start its platform (no display, a
// display that cannot be opened, a platform plugin that cannot be found or loaded) it says so in
// several lines ending with advice to reinstall, and aborts. Held here instead, they become one
// line that names the real reason, and the program ends with a failed status. The messages of a
// toolkit that started are passed on as they came.
#pragma once

#include <QString>

namespace platform {

class StartMessages
{
public:
    // Holds the messages from now on; `program` names the program in the line of explanation.
    explicit StartMessages(const QString &program);
    // Passes the held messages on to the handler that was installed before, and restores it.
    ~StartMessages();

    StartMessages(const StartMessages &) = delete;
    StartMessages &operator=(const StartMessages &) = delete;

    // The one line that explains why the platform could not start, from the toolkit's messages
    // (category and text, in the order they came) and the displays named in the environment.
    struct Message
    {
        QString category;
        QString text;
    };
    static QString failure(const QList<Message> &messages, const QString &display,
                           const QString &waylandDisplay);
};

} // namespace platform
