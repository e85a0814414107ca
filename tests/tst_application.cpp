// The application object's lifetime: the forms and the toolkit are gone when Run returns, the
// program's reference to its main form is cleared with it, and Run without a form ends at once.
// The test makes and ends the toolkit itself, as the program does.
#include "ui/Unit1.h"

#include "forms/tapplication.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

class tst_Application : public QObject
{
    Q_OBJECT

private slots:
    void runEndsWhenTheMainFormCloses();
    void runWithoutAFormEndsAtOnce();
};

void tst_Application::runEndsWhenTheMainFormCloses()
{
    Application.Initialize();
    QVERIFY(QCoreApplication::instance());
    // The program's icon, for its windows and for the system.
    const QImage icon(u":/application/icon.xpm"_s);
    QCOMPARE(icon.size(), QSize(32, 32));
    QCOMPARE(
        QApplication::windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32),
        icon.convertToFormat(QImage::Format_ARGB32));
    Application.CreateForm<TForm1>(Form1);
    QVERIFY(Form1);
    QCOMPARE(Form1->windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
    QPointer<QWidget> list = Form1->ListBox1;
    bool shown = false;
    QTimer::singleShot(0, Form1, [&shown] {
        shown = Form1->isVisible();
        Form1->BitBtn1->click();
    });
    Application.Run();
    QVERIFY(shown);
    QCOMPARE(Form1, nullptr);
    QVERIFY(list.isNull()); // the controls went with their form
    QCOMPARE(QCoreApplication::instance(), nullptr);
}

void tst_Application::runWithoutAFormEndsAtOnce()
{
    Application.Initialize();
    QVERIFY(QCoreApplication::instance());
    Application.Run();
    QCOMPARE(QCoreApplication::instance(), nullptr);
}

QTEST_APPLESS_MAIN(tst_Application)
#include "tst_application.moc"
