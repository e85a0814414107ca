// The window on a display of twice the usual density (run with QT_SCALE_FACTOR=2): what it draws
// at that density is what it draws at the usual one, twice as large in every direction, fonts
// included.
#include "ui/Unit1.h"

#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// The smallest rectangle of `area` holding every pixel that is not the window's yellow.
QRect Ink(const QImage &image, const QRect &area)
{
    const QRgb yellow = qRgb(255, 255, 0);
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (image.pixel(x, y) != yellow)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

QRect Doubled(const QRect &r)
{
    return QRect(r.x() * 2, r.y() * 2, r.width() * 2, r.height() * 2);
}

} // namespace

class tst_HighDpi : public QObject
{
    Q_OBJECT

private slots:
    void everythingDoubles_data();
    void everythingDoubles();
};

void tst_HighDpi::everythingDoubles_data()
{
    QTest::addColumn<QString>("control");
    for (const char *name : {"Label1", "Label2", "Label3", "ListBox1", "BitBtn1"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void tst_HighDpi::everythingDoubles()
{
    QFETCH(QString, control);
    const auto form = TForm::Create<TForm1>();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QCOMPARE(form->devicePixelRatioF(), 2.0);
    form->ListBox1->SetItemIndex(7);
    form->ListBox1Click(form->ListBox1); // so that the day line has ink

    const QImage dense = form->grab().toImage();
    QCOMPARE(dense.size(), form->size() * 2);
    QImage usual(form->size(), QImage::Format_RGB32);
    usual.setDevicePixelRatio(1);
    form->render(&usual);

    auto *widget = form->property(control.toUtf8()).value<QWidget *>();
    const QRect around = widget->geometry().adjusted(-3, -3, 3, 3); // its frame or its text
    const QRect one = Ink(usual, around);
    const QRect two = Ink(dense, Doubled(around));
    QVERIFY(one.isValid());
    const QRect expected = Doubled(one);
    // Within two device pixels at each edge: text is drawn afresh at each size, not magnified.
    const int slack = 2;
    QVERIFY2(qAbs(two.left() - expected.left()) <= slack &&
                 qAbs(two.top() - expected.top()) <= slack &&
                 qAbs(two.right() - expected.right()) <= slack + 1 &&
                 qAbs(two.bottom() - expected.bottom()) <= slack + 1,
             qPrintable(u"%1 drawn at %2,%3 %4x%5 at the usual density, %6,%7 %8x%9 at twice"_s
                            .arg(control)
                            .arg(one.x())
                            .arg(one.y())
                            .arg(one.width())
                            .arg(one.height())
                            .arg(two.x())
                            .arg(two.y())
                            .arg(two.width())
                            .arg(two.height())));
}

QTEST_MAIN(tst_HighDpi)
#include "tst_highdpi.moc"
