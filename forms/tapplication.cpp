#include "tapplication.h"

#include "lostdisplay.h"
#include "sessionbus.h"
#include "startmessages.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

using namespace std::chrono_literals;

TApplication Application;

namespace {

#if QT_CONFIG(xcb)
// Ends the event loop with status 1 when another X client destroys the window (xdotool
// windowclose does): the toolkit is not told, and would go on with no window for ever.
class DestroyedFromOutside : public QAbstractNativeEventFilter
{
public:
    explicit DestroyedFromOutside(WId window) : window_(window) {}

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr * /*result*/) override
    {
        if (type == "xcb_generic_event_t") {
            const auto *event = static_cast<const xcb_destroy_notify_event_t *>(message);
            if ((event->response_type & 0x7f) == XCB_DESTROY_NOTIFY && event->window == window_)
                QCoreApplication::exit(EXIT_FAILURE);
        }
        return false;
    }

private:
    WId window_;
};
#endif

// The program's icon, an XPM in the resources, decoded from its strings as a picture compiled in
// would be: an image reader, even told the format, first loads every installed image format's
// plugin. Nothing where the strings are fewer than the picture's first line says.
QImage applicationIcon()
{
    QFile file(QStringLiteral(":/application/icon.xpm"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray text = file.readAll();
    std::vector<const char *> strings;
    for (qsizetype open = text.indexOf('"'); open >= 0; open = text.indexOf('"', open + 1)) {
        const qsizetype close = text.indexOf('"', open + 1);
        if (close < 0)
            break;
        text[close] = '\0';
        strings.push_back(text.constData() + open + 1);
        open = close;
    }
    int width = 0, height = 0, colours = 0, perPixel = 0;
    if (strings.empty() ||
        std::sscanf(strings.front(), "%d %d %d %d", &width, &height, &colours, &perPixel) != 4 ||
        width <= 0 || height <= 0 || colours <= 0 || perPixel <= 0 ||
        strings.size() < 1 + std::size_t(colours) + std::size_t(height))
        return {};
    const std::size_t firstRow = 1 + std::size_t(colours);
    for (std::size_t row = firstRow; row < firstRow + std::size_t(height); ++row) {
        if (std::strlen(strings[row]) < std::size_t(width) * std::size_t(perPixel))
            return {};
    }
    return QImage(strings.data());
}

} // namespace

void TApplication::Initialize(int argc, char **argv)
{
    // Nothing of the program's needs a pipe; a closed standard error must not end it when the
    // toolkit warns of something. Writes to it that fail are lost.
#if defined(SIGPIPE)
    std::signal(SIGPIPE, SIG_IGN);
#endif
    static std::array<char, 1> unnamed = {};
    argv_ = {argc > 0 && argv[0] ? argv[0] : unnamed.data(), nullptr};
    argc_ = 1;
    const QString name = QString::fromLocal8Bit(argv_[0]).section(u'/', -1);

    if (settleSessionBus(1s) == SessionBus::Silent) {
        std::fprintf(stderr,
                     "%s: the session bus did not answer within a second; going on "
                     "without it, so without screen reader support\n",
                     qUtf8Printable(name));
    }
    endFaultsOfALostDisplay(name);
    {
        const StartMessages messages(name);
        application_ = new QApplication(argc_, argv_.data());
    }

    const QImage icon = applicationIcon();
    if (!icon.isNull())
        QApplication::setWindowIcon(QIcon(QPixmap::fromImage(icon)));
    // The desktop entry's name, which desktops match the program's windows with.
    QFile id(QStringLiteral(":/application/id"));
    if (id.open(QIODevice::ReadOnly))
        QGuiApplication::setDesktopFileName(QString::fromUtf8(id.readAll()).trimmed());
}

int TApplication::Run()
{
    int status = EXIT_SUCCESS;
    if (application_ && !forms_.empty()) {
        TForm *main = forms_.front();
        main->show(); // closing it, the only window, ends the event loop
        // Active from the start, so that the keys reach the list at once even where no window
        // manager activates new windows.
        main->activateWindow();
#if QT_CONFIG(xcb)
        DestroyedFromOutside watch(main->winId());
        application_->installNativeEventFilter(&watch);
#endif
        status = QApplication::exec();
    }
    while (!forms_.empty()) {
        delete forms_.back();
        forms_.pop_back();
    }
    delete application_;
    application_ = nullptr;
    return status;
}
