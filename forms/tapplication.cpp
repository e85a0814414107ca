#include "tapplication.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QPixmap>

#include <array>
#include <cstdio>
#include <cstdlib>

#if defined(__GLIBC__)
#include <cerrno> // program_invocation_name
#endif

TApplication Application;

namespace {

// The program's own name as it was started, which the toolkit shows where the program is named
// outside its window. Windows and macOS find it without the command line.
char *ProgramName()
{
#if defined(__GLIBC__)
    return program_invocation_name;
#else
    static char unnamed[] = "";
    return unnamed;
#endif
}

QString ShortProgramName()
{
    const QString name = QString::fromLocal8Bit(ProgramName());
    const QString file = name.mid(name.lastIndexOf(u'/') + 1);
    return file.isEmpty() ? QStringLiteral("horoscope") : file;
}

// The toolkit's messages while it starts. When it cannot open the display it says so in several
// lines, ending with advice to reinstall, and aborts; the program says instead in one line what
// is missing and ends with a failed status. Other messages are passed on once it has started.
struct StartMessages
{
    static inline QtMessageHandler previous = nullptr;
    static inline QList<std::tuple<QtMsgType, QString, QString>> held;

    static void Handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type != QtFatalMsg) {
            held.append({type, QString::fromUtf8(context.category), message});
            return;
        }
        const QByteArray display = qgetenv("DISPLAY");
        const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
        QString reason;
        if (display.isEmpty() && wayland.isEmpty())
            reason = QStringLiteral("no display: neither DISPLAY nor WAYLAND_DISPLAY is set");
        else if (!display.isEmpty())
            reason = QStringLiteral("the display %1 cannot be opened").arg(display);
        else
            reason = QStringLiteral("the Wayland display %1 cannot be opened").arg(wayland);
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(ShortProgramName()),
                     qUtf8Printable(reason));
        std::fflush(stderr);
        std::_Exit(EXIT_FAILURE);
    }

    static void Release()
    {
        qInstallMessageHandler(previous);
        if (!previous)
            return;
        for (const auto &[type, category, message] : std::as_const(held)) {
            const QByteArray name = category.toUtf8();
            const QMessageLogContext context(nullptr, 0, nullptr, name.constData());
            previous(type, context, message);
        }
        held.clear();
    }
};

// Set while the event loop runs. The toolkit ends the process with exit() from inside the loop
// when it loses its display (the X server ends, the window's client is killed, the Wayland
// compositor goes away). Destroying the forms then, with the toolkit half torn down under them,
// would crash; the process ends at once instead, with a failed status.
bool inEventLoop = false;

void EndIfLeftFromTheLoop()
{
    if (inEventLoop)
        std::_Exit(EXIT_FAILURE);
}

} // namespace

TApplication::TApplication() = default;

TApplication::~TApplication()
{
    Finish();
}

void TApplication::Initialize()
{
    static int argc = 1;
    static std::array<char *, 2> argv = {ProgramName(), nullptr};
    StartMessages::previous = qInstallMessageHandler(StartMessages::Handle);
    application_ = std::make_unique<QApplication>(argc, argv.data());
    StartMessages::Release();
    std::atexit(EndIfLeftFromTheLoop);

    // Read as the XPM it is: left to guess, the toolkit would first load every installed image
    // format to ask whether the picture is theirs.
    QImageReader reader(QStringLiteral(":/application/icon.xpm"), "XPM");
    reader.setAutoDetectImageFormat(false);
    const QImage icon = reader.read();
    if (!icon.isNull())
        QApplication::setWindowIcon(QIcon(QPixmap::fromImage(icon)));
}

void TApplication::Run()
{
    if (application_ && !forms_.empty()) {
        TForm *main = forms_.front().form.get();
        main->show(); // closing it, the only window, ends the event loop
        // Active from the start, so that the keys reach the list at once even where no window
        // manager activates new windows.
        main->activateWindow();
        inEventLoop = true;
        QApplication::exec();
        inEventLoop = false;
    }
    Finish();
}

// Destroys the forms, the last created first, while the toolkit still runs, and then the toolkit.
void TApplication::Finish()
{
    while (!forms_.empty()) {
        OwnedForm owned = std::move(forms_.back());
        forms_.pop_back();
        owned.forget();
        owned.form.reset();
    }
    application_.reset();
}
