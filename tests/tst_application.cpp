// The application object: the toolkit sees only the program's name, the forms and the toolkit are
// gone when Run returns, Run without a form ends at once, the program's icon and desktop entry
// name. The test makes and ends the toolkit itself, as the program does.
#include "ui/Unit1.h"

#include "forms/tapplication.h"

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

QTEST_APPLESS_MAIN(tst_Application)
#include "tst_application.moc"
