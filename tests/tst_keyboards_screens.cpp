// The forms layer's decisions that depend on the user's desktop, over tables of what desktops
// give: which accelerator Alt with a key stands for in each keyboard layout, and where the window
// opens on screens of each size and density.
#include "forms/acceleratorletter.h"
#include "forms/screenplacement.h"
#include "platform/physicalkey.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class tst_KeyboardsScreens : public QObject
{
    Q_OBJECT

private slots:
    void acceleratorLetterOfKey_data();
    void acceleratorLetterOfKey();
    void placeOnScreen_data();
    void placeOnScreen();
    void placeAmongScreens_data();
    void placeAmongScreens();
};

void tst_KeyboardsScreens::acceleratorLetterOfKey_data()
{
    // A key pressed with Alt, by its X11 key code, and what the layout gives it (Qt's key code
    // and text, as Qt's xcb platform reports them); the letter whose accelerator the key stands
    // for beyond the one Qt matches by the key itself, or nothing.
    QTest::addColumn<QString>("qpaPlatform");
    QTest::addColumn<quint32>("code");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("letter"); // empty for none

    const QString x11 = u"xcb"_s;
    // Latin layouts: the layout's letter is the accelerator's, which Qt matches itself.
    QTest::newRow("us, key C") << x11 << 54u << int(Qt::Key_C) << u"c"_s << QString();
    QTest::newRow("us, key M") << x11 << 58u << int(Qt::Key_M) << u"m"_s << QString();
    QTest::newRow("Dvorak, key C types j") << x11 << 54u << int(Qt::Key_J) << u"j"_s << QString();
    QTest::newRow("Dvorak, key I types c") << x11 << 31u << int(Qt::Key_C) << u"c"_s << QString();
    QTest::newRow("Dvorak, key E types .")
        << x11 << 26u << int(Qt::Key_Period) << u"."_s << QString();
    QTest::newRow("Colemak, key Y types j") << x11 << 29u << int(Qt::Key_J) << u"j"_s << QString();
    QTest::newRow("Colemak, key C types c") << x11 << 54u << int(Qt::Key_C) << u"c"_s << QString();
    QTest::newRow("de, key Z types y") << x11 << 52u << int(Qt::Key_Y) << u"y"_s << QString();
    QTest::newRow("de, key Y types z") << x11 << 29u << int(Qt::Key_Z) << u"z"_s << QString();
    QTest::newRow("fr AZERTY, key Q types a")
        << x11 << 24u << int(Qt::Key_A) << u"a"_s << QString();
    QTest::newRow("fr AZERTY, key M types ,")
        << x11 << 58u << int(Qt::Key_Comma) << u","_s << QString();
    QTest::newRow("fr AZERTY, key ; types m")
        << x11 << 47u << int(Qt::Key_M) << u"m"_s << QString();
    // Layouts without Latin letters: the letter on the key.
    QTest::newRow("ru, key C types с") << x11 << 54u << 0x421 << u"с"_s << u"C"_s;
    QTest::newRow("ru, key Q types й") << x11 << 24u << 0x419 << u"й"_s << u"Q"_s;
    QTest::newRow("ru, key M types ь") << x11 << 58u << 0x42C << u"ь"_s << u"M"_s;
    QTest::newRow("ru, key / types .") << x11 << 61u << int(Qt::Key_Period) << u"."_s << QString();
    QTest::newRow("ru, Escape") << x11 << 9u << int(Qt::Key_Escape) << QString() << QString();
    QTest::newRow("ru, key text only") << x11 << 54u << int(Qt::Key_unknown) << u"с"_s << u"C"_s;
    QTest::newRow("us+ru on ru, key C") << x11 << 54u << 0x421 << u"с"_s << u"C"_s;
    QTest::newRow("us+ru on us, key C") << x11 << 54u << int(Qt::Key_C) << u"c"_s << QString();
    QTest::newRow("gr, key C types ψ") << x11 << 54u << 0x3A8 << u"ψ"_s << u"C"_s;
    QTest::newRow("Wayland, ru, key C") << u"wayland"_s << 54u << 0x421 << u"с"_s << u"C"_s;
    QTest::newRow("Windows, ru, key C") << u"windows"_s << 0x2Eu << 0x421 << u"с"_s << u"C"_s;
    QTest::newRow("offscreen: codes unknown")
        << u"offscreen"_s << 54u << 0x421 << u"с"_s << QString();
}

void tst_KeyboardsScreens::acceleratorLetterOfKey()
{
    QFETCH(QString, qpaPlatform);
    QFETCH(quint32, code);
    QFETCH(int, key);
    QFETCH(QString, text);
    QFETCH(QString, letter);
    const auto found =
        forms::acceleratorLetterOfKey(platform::latinLetterOfKey(code, qpaPlatform), key, text);
    QCOMPARE(found ? QString(QChar::fromLatin1(*found)) : QString(), letter);
}

void tst_KeyboardsScreens::placeOnScreen_data()
{
    // The window's frame as designed, at 178,116 and 599 by 459 in the display's pixels, on a
    // screen of `pixels` at a `scale` (Qt's device independent pixels are the screen's divided
    // by it), with a `panel` of that height at its top where windows do not go.
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<int>("panel");
    QTest::addColumn<QRect>("placed");

    const QRect designed(178, 116, 599, 459);
    QTest::newRow("1280x1024") << QSize(1280, 1024) << 1.0 << 0 << designed;
    QTest::newRow("800x600, just fits") << QSize(800, 600) << 1.0 << 0 << designed;
    QTest::newRow("777x575, fits to the pixel") << QSize(777, 575) << 1.0 << 0 << designed;
    QTest::newRow("776x575, one pixel in")
        << QSize(776, 575) << 1.0 << 0 << QRect(177, 116, 599, 459);
    QTest::newRow("640x480") << QSize(640, 480) << 1.0 << 0 << QRect(41, 21, 599, 459);
    QTest::newRow("640x480, panel 30, taller than the area")
        << QSize(640, 480) << 1.0 << 30 << QRect(41, 30, 599, 450);
    QTest::newRow("800x600, panel 50") << QSize(800, 600) << 1.0 << 50 << QRect(178, 116, 599, 459);
    QTest::newRow("800x600, panel 150, taller than the area")
        << QSize(800, 600) << 1.0 << 150 << QRect(178, 150, 599, 450);
    // 1024 / 1.5 is 682.67, which Qt rounds to 683: the last column is not a whole pixel.
    QTest::newRow("1024x768 at 150 %") << QSize(1024, 768) << 1.5 << 0 << QRect(83, 52, 599, 459);
    QTest::newRow("1280x1024 at 150 %")
        << QSize(1280, 1024) << 1.5 << 0 << QRect(178, 116, 599, 459);
    QTest::newRow("1280x720 at 125 %, fits to the pixel")
        << QSize(1280, 720) << 1.25 << 0 << QRect(178, 116, 599, 459);
    QTest::newRow("1366x768 at 200 %, taller than the screen")
        << QSize(1366, 768) << 2.0 << 0 << QRect(84, 0, 599, 384);
    QTest::newRow("1920x1080 at 200 %")
        << QSize(1920, 1080) << 2.0 << 0 << QRect(178, 81, 599, 459);
    QTest::newRow("3840x2160 at 200 %") << QSize(3840, 2160) << 2.0 << 0 << designed;
    QTest::newRow("480x320, smaller both ways")
        << QSize(480, 320) << 1.0 << 0 << QRect(0, 0, 480, 320);
}

void tst_KeyboardsScreens::placeOnScreen()
{
    QFETCH(QSize, pixels);
    QFETCH(qreal, scale);
    QFETCH(int, panel);
    QFETCH(QRect, placed);
    const QSize screen(qRound(pixels.width() / scale), qRound(pixels.height() / scale));
    const QRect available(0, panel, screen.width(), screen.height() - panel);
    const QRect found = forms::placeOnScreen(QRect(178, 116, 599, 459), {{available, scale}});
    QCOMPARE(found, placed);
    // All of it on the screen's whole pixels.
    QVERIFY(found.right() + 1 <= pixels.width() / scale);
    QVERIFY(found.bottom() + 1 <= pixels.height() / scale);
    QVERIFY(found.top() >= panel && found.left() >= 0);
}

void tst_KeyboardsScreens::placeAmongScreens_data()
{
    // The window's frame as designed, at 178,116 and 599 by 459, centred at 477,345, among
    // screens side by side or one above another, each given by its area for windows.
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<QRect>("placed");

    const QRect designed(178, 116, 599, 459);
    const QRect small(0, 0, 800, 300);
    const QRect large(800, 0, 1920, 1080);
    QTest::newRow("800x300 left of 1920x1080: whole on the large one")
        << QList{small, large} << QRect(800, 116, 599, 459);
    QTest::newRow("the same, the large one listed first")
        << QList{large, small} << QRect(800, 116, 599, 459);
    QTest::newRow("1920x1080 left of 800x300: at its place")
        << QList{QRect(0, 0, 1920, 1080), QRect(1920, 0, 800, 300)} << designed;
    QTest::newRow("of two that it fits, the nearer")
        << QList{QRect(-1920, 0, 1920, 1080), small, QRect(800, 0, 1024, 768)}
        << QRect(800, 116, 599, 459);
    QTest::newRow("fits none: made smaller on the one under it")
        << QList{small, QRect(800, 0, 640, 300)} << QRect(178, 0, 599, 300);
    QTest::newRow("640x480 under its centre: moved in on it, not onto the larger one")
        << QList{QRect(0, 0, 640, 480), QRect(640, 0, 1920, 1080)} << QRect(41, 21, 599, 459);
    QTest::newRow("centre on the large one below the small one: all on the large one")
        << QList{small, QRect(0, 300, 1920, 1080)} << QRect(178, 300, 599, 459);
    QTest::newRow("centre on none: onto the nearest")
        << QList{QRect(0, 400, 1280, 1024), QRect(1280, 400, 1280, 1024)}
        << QRect(178, 400, 599, 459);
    QTest::newRow("no area for windows: as designed") << QList{QRect(0, 0, 640, 0)} << designed;
}

void tst_KeyboardsScreens::placeAmongScreens()
{
    QFETCH(QList<QRect>, screens);
    QFETCH(QRect, placed);
    QList<forms::ScreenArea> areas;
    for (const QRect &screen : screens)
        areas.append({screen, 1.0});
    QCOMPARE(forms::placeOnScreen(QRect(178, 116, 599, 459), areas), placed);
}

QTEST_APPLESS_MAIN(tst_KeyboardsScreens)
#include "tst_keyboards_screens.moc"
