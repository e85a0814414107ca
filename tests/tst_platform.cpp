// The surroundings' pieces that can be shown without them: the one line that says why the
// toolkit could not start, from the messages Qt gives; the letter on a key from each window
// system's key codes; and the window destroyed by another program, from the X11 event that says
// so, handed to the event filters as Qt's xcb platform hands it.
#include "platform/destroyedfromoutside.h"
#include "platform/physicalkey.h"
#include "platform/startmessages.h"

#include <QAbstractEventDispatcher>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <QtGui/qtgui-config.h>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

using namespace Qt::Literals::StringLiterals;

class tst_Platform : public QObject
{
    Q_OBJECT

private slots:
    void startFailure_data();
    void startFailure();
    void latinLetterOfKey_data();
    void latinLetterOfKey();
    void destroyedFromOutside_data();
    void destroyedFromOutside();
};

// The toolkit's messages as Qt 6.4 gives them, up to and including the fatal one.
void tst_Platform::startFailure_data()
{
    QTest::addColumn<QStringList>("said"); // category, then text, for each message
    QTest::addColumn<QString>("display");
    QTest::addColumn<QString>("wayland");
    QTest::addColumn<QString>("line");

    const QString fatal = u"This application failed to start because no Qt platform plugin could "
                          "be initialized. Reinstalling the application may fix this problem.\n\n"
                          "Available platform plugins are: offscreen, wayland, xcb.\n"_s;
    const QString xcbFound = u"Could not load the Qt platform plugin \"xcb\" in \"\" even though "
                             "it was found."_s;
    QTest::newRow("no display set")
        << QStringList{u"qt.qpa.xcb"_s,    u"could not connect to display "_s,
                       u"qt.qpa.plugin"_s, xcbFound,
                       u"default"_s,       fatal}
        << QString() << QString() << u"no display: neither DISPLAY nor WAYLAND_DISPLAY is set"_s;
    QTest::newRow("a display that cannot be opened")
        << QStringList{u"qt.qpa.xcb"_s,    u"could not connect to display :77"_s,
                       u"qt.qpa.plugin"_s, xcbFound,
                       u"default"_s,       fatal}
        << u":77"_s << QString()
        << u"the Qt platform plugin \"xcb\" cannot start: could not connect to display :77"_s;
    QTest::newRow("a Wayland display that cannot be opened")
        << QStringList{QString(),
                       u"Failed to create wl_display (No such file or directory)"_s,
                       u"qt.qpa.plugin"_s,
                       u"Could not load the Qt platform plugin \"wayland\" in \"\" even though it "
                       "was found."_s,
                       u"default"_s,
                       fatal}
        << QString() << u"wayland-9"_s
        << u"the Qt platform plugin \"wayland\" cannot start: Failed to create wl_display (No "
           "such file or directory)"_s;
    const QStringList notFound = {
        u"qt.qpa.plugin"_s, u"Could not find the Qt platform plugin \"nonexistent\" in \"\""_s,
        u"default"_s, fatal};
    const QString notInstalled = u"the Qt platform plugin \"nonexistent\" is not installed; "
                                 "available platform plugins are: offscreen, wayland, xcb."_s;
    QTest::newRow("no such plugin, with a display")
        << notFound << u":77"_s << QString() << notInstalled;
    QTest::newRow("no such plugin, nor a display")
        << notFound << QString() << QString() << notInstalled;
    QTest::newRow("found, and could not load")
        << QStringList{u"qt.qpa.plugin"_s, xcbFound, u"default"_s, fatal} << u":77"_s << QString()
        << xcbFound;
    QTest::newRow("a fatal message of another kind")
        << QStringList{u"default"_s, u"QXcbConnection: no screens available"_s} << u":77"_s
        << QString() << u"QXcbConnection: no screens available"_s;
}

void tst_Platform::startFailure()
{
    QFETCH(QStringList, said);
    QFETCH(QString, display);
    QFETCH(QString, wayland);
    QList<platform::StartMessages::Message> messages;
    for (qsizetype i = 0; i + 1 < said.size(); i += 2)
        messages.append({said[i], said[i + 1]});
    QTEST(platform::StartMessages::failure(messages, display, wayland), "line");
}

void tst_Platform::latinLetterOfKey_data()
{
    QTest::addColumn<QString>("qpaPlatform");
    QTest::addColumn<quint32>("scanCode");
    QTest::addColumn<QString>("letter"); // empty for none

    QTest::newRow("X11 C") << u"xcb"_s << 54u << u"C"_s;
    QTest::newRow("X11 Q") << u"xcb"_s << 24u << u"Q"_s;
    QTest::newRow("X11 M") << u"xcb"_s << 58u << u"M"_s;
    QTest::newRow("X11 Escape") << u"xcb"_s << 9u << QString();
    QTest::newRow("X11 below the codes") << u"xcb"_s << 0u << QString();
    QTest::newRow("Wayland C") << u"wayland"_s << 54u << u"C"_s;
    QTest::newRow("Wayland with EGL C") << u"wayland-egl"_s << 54u << u"C"_s;
    QTest::newRow("Windows C") << u"windows"_s << 0x2Eu << u"C"_s;
    QTest::newRow("Windows A") << u"windows"_s << 0x1Eu << u"A"_s;
    QTest::newRow("Windows digit 1") << u"windows"_s << 0x02u << QString();
    QTest::newRow("macOS: codes unknown") << u"cocoa"_s << 54u << QString();
    QTest::newRow("offscreen: codes unknown") << u"offscreen"_s << 54u << QString();
}

void tst_Platform::latinLetterOfKey()
{
    QFETCH(QString, qpaPlatform);
    QFETCH(quint32, scanCode);
    QFETCH(QString, letter);
    const auto found = platform::latinLetterOfKey(scanCode, qpaPlatform);
    QCOMPARE(found ? QString(QChar::fromLatin1(*found)) : QString(), letter);
}

void tst_Platform::destroyedFromOutside_data()
{
    QTest::addColumn<bool>("native");  // whether the watched window has its native window
    QTest::addColumn<int>("reported"); // the window destroyed: 0 its own, 1 another
    QTest::addColumn<int>("status");   // the event loop's end: 1 ended by the watch, 0 not

    QTest::newRow("its own native window") << true << 0 << 1;
    QTest::newRow("another window") << true << 1 << 0;
    // Not yet shown, or its native window already destroyed by the toolkit: another program
    // cannot have destroyed it, and asking its id would make one.
    QTest::newRow("no native window") << false << 1 << 0;
}

void tst_Platform::destroyedFromOutside()
{
#if QT_CONFIG(xcb)
    QFETCH(bool, native);
    QFETCH(int, reported);
    QWindow window;
    if (native)
        window.create();
    const platform::DestroyedFromOutside watch(&window);
    xcb_destroy_notify_event_t event = {};
    event.response_type = XCB_DESTROY_NOTIFY;
    event.window = native ? xcb_window_t(window.winId()) + xcb_window_t(reported) : 1;

    QObject row; // its timers go with it
    QTimer::singleShot(0, &row, [&event, &row] {
        qintptr result = 0;
        QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", &event,
                                                                &result);
        // Where the watch did not end the event loop, nothing else will.
        QTimer::singleShot(50, &row, [] { QCoreApplication::exit(0); });
    });
    QTEST(QCoreApplication::exec(), "status");
    QCOMPARE(window.handle() != nullptr, native);
#else
    QSKIP("Qt has no X11 platform here");
#endif
}

QTEST_MAIN(tst_Platform)
#include "tst_platform.moc"
