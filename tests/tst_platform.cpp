// The surroundings' pieces that can be shown without them: the letter on a key from each window
// system's key codes.
#include "platform/physicalkey.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

class tst_Platform : public QObject
{
    Q_OBJECT

private slots:
    void latinLetterOfKey_data();
    void latinLetterOfKey();
};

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

QTEST_APPLESS_MAIN(tst_Platform)
#include "tst_platform.moc"
