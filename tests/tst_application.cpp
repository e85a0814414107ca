// The application object: the toolkit sees only the program's name, the forms and the toolkit are
// gone when Run returns, Run without a form ends at once, the program's icon and desktop entry
// name; and the one line that says why the toolkit could not start. The test makes and ends the
// toolkit itself, as the program does.
#include "ui/Unit1.h"

#include "forms/tapplication.h"
#include "platform/startmessages.h"

#include <QApplication>
#include <QPointer>
#include <QStyle>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace {

#include "ui/horoscope.xpm"

} // namespace

class tst_Application : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void toolkitSeesOnlyTheProgramsName_data();
    void toolkitSeesOnlyTheProgramsName();
    void iconIsTheProgramsOwn();
    void desktopEntryNameIsTheId();
    void runEndsWhenTheMainFormCloses();
    void runWithoutAFormEndsAtOnce();
    void referenceIsNotKept();
    void startFailure_data();
    void startFailure();

private:
    // As a user might start the program: arguments that the toolkit would take for its own.
    char program_[32] = "/opt/bin/horoscope";
    char platformOption_[16] = "-platform";
    char minimal_[16] = "minimal";
    char reverse_[16] = "-reverse";
    char *argv_[5] = {program_, platformOption_, minimal_, reverse_, nullptr};
};

// A test that failed half-way leaves the toolkit and its forms: they are ended here, so that the
// next test starts the toolkit anew.
void tst_Application::cleanup()
{
    if (QCoreApplication::instance()) {
        QTimer::singleShot(0, qApp, &QApplication::closeAllWindows);
        Application.Run();
    }
}

void tst_Application::toolkitSeesOnlyTheProgramsName_data()
{
    // As a user might start the program: arguments that the toolkit would take for its own.
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<QString>("name");

    QTest::newRow("words of no meaning to it")
        << QByteArrayList{"/opt/bin/horoscope", "--help", "leo"} << u"horoscope"_s;
    QTest::newRow("-platform") << QByteArrayList{"/opt/bin/horoscope", "-platform", "minimal"}
                               << u"horoscope"_s;
    QTest::newRow("-reverse") << QByteArrayList{"/opt/bin/horoscope", "-reverse"} << u"horoscope"_s;
    QTest::newRow("-style") << QByteArrayList{"/opt/bin/horoscope", "-style", "windows"}
                            << u"horoscope"_s;
    QTest::newRow("all of them, another name")
        << QByteArrayList{"./other", "-platform", "minimal", "-reverse", "-style", "windows"}
        << u"other"_s;
}

void tst_Application::toolkitSeesOnlyTheProgramsName()
{
    QFETCH(QByteArrayList, arguments);
    QFETCH(QString, name);
    std::vector<char *> argv;
    for (QByteArray &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    Application.Initialize(int(arguments.size()), argv.data(), "org.example.test", horoscope_icon);
    QVERIFY(QCoreApplication::instance());
    QCOMPARE(QCoreApplication::arguments(), QStringList{QString::fromLocal8Bit(arguments[0])});
    QCOMPARE(QCoreApplication::applicationName(), name);
    QCOMPARE(QGuiApplication::platformName(), u"offscreen"_s);
    QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    QCOMPARE_NE(QApplication::style()->name(), u"windows"_s);
    QCOMPARE(Application.Run(), 0);
}

void tst_Application::iconIsTheProgramsOwn()
{
    Application.Initialize(4, argv_, "org.example.test", horoscope_icon);
    // The icon it was given, for the program's windows and for the system.
    const QImage icon(horoscope_icon);
    QCOMPARE(icon.size(), QSize(32, 32));
    QCOMPARE(
        QApplication::windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32),
        icon.convertToFormat(QImage::Format_ARGB32));
    TForm1 *form = nullptr;
    Application.CreateForm<TForm1>(form);
    QCOMPARE(form->windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
    QTimer::singleShot(0, form, &QWidget::close);
    QCOMPARE(Application.Run(), 0);
}

void tst_Application::desktopEntryNameIsTheId()
{
    Application.Initialize(4, argv_, "org.example.test", horoscope_icon);
    // The id it was given, as the desktop entry's name that desktops match its windows with.
    QCOMPARE(QGuiApplication::desktopFileName(), u"org.example.test"_s);
    QCOMPARE(Application.Run(), 0);
}

void tst_Application::runEndsWhenTheMainFormCloses()
{
    Application.Initialize(4, argv_, "org.example.test", horoscope_icon);
    Application.CreateForm<TForm1>(Form1);
    QVERIFY(Form1);
    const QPointer<TForm1> form = Form1;
    const QPointer<QWidget> list = Form1->ListBox1;
    bool shown = false;
    QTimer::singleShot(0, Form1, [&shown] {
        shown = Form1->isVisible();
        Form1->BitBtn1->click();
    });
    QCOMPARE(Application.Run(), 0);
    QVERIFY(shown);
    QVERIFY(form.isNull());
    QVERIFY(list.isNull()); // the controls went with their form
    QCOMPARE(QCoreApplication::instance(), nullptr);
}

void tst_Application::runWithoutAFormEndsAtOnce()
{
    Application.Initialize(1, argv_, "org.example.test", horoscope_icon);
    QVERIFY(QCoreApplication::instance());
    QCOMPARE(Application.Run(), 0);
    QCOMPARE(QCoreApplication::instance(), nullptr);
}

// The reference may be any pointer, here one that is gone before the form is destroyed (under
// AddressSanitizer, a write to it after its scope would end the test).
void tst_Application::referenceIsNotKept()
{
    Application.Initialize(1, argv_, "org.example.test", horoscope_icon);
    QPointer<TForm1> form;
    {
        TForm1 *local = nullptr;
        Application.CreateForm<TForm1>(local);
        QVERIFY(local);
        form = local;
    }
    QTimer::singleShot(0, form, &QWidget::close);
    QCOMPARE(Application.Run(), 0);
    QVERIFY(form.isNull());
}

// The toolkit's messages as Qt 6.4 gives them, up to and including the fatal one.
void tst_Application::startFailure_data()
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

void tst_Application::startFailure()
{
    QFETCH(QStringList, said);
    QFETCH(QString, display);
    QFETCH(QString, wayland);
    QList<platform::StartMessages::Message> messages;
    for (qsizetype i = 0; i + 1 < said.size(); i += 2)
        messages.append({said[i], said[i + 1]});
    QTEST(platform::StartMessages::failure(messages, display, wayland), "line");
}

QTEST_APPLESS_MAIN(tst_Application)
#include "tst_application.moc"
