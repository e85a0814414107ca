// How fast the window answers a key in the sign list, and whether its memory stays level over
// many choices. Run on the offscreen platform: QT_QPA_PLATFORM=offscreen bench_reaction
#include "resident_memory.h"
#include "ui/Unit1.h"

#include <QTest>

#include <memory>

namespace {

// Counts the paint events of one widget.
class PaintCounter : public QObject
{
public:
    int paints = 0;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class bench_Reaction : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup() { form.reset(); }
    void keyToRepaint();
    void steadyStateMemory();

private:
    // Moves the selection one row, down to the last row and then back up, and waits until the day
    // line has been drawn anew.
    void ChangeSelection();

    std::unique_ptr<TForm1> form;
    PaintCounter counter;
    int step = 1;
};

void bench_Reaction::init()
{
    form = TForm::Create<TForm1>();
    form->show();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    form->Label3->installEventFilter(&counter);
    QTest::keyClick(form->ListBox1, Qt::Key_Down);
    QTRY_VERIFY(counter.paints > 0);
}

void bench_Reaction::ChangeSelection()
{
    const int row = form->ListBox1->ItemIndex();
    if (row + step < 0 || row + step >= form->ListBox1->count())
        step = -step;
    const int before = counter.paints;
    QTest::keyClick(form->ListBox1, step > 0 ? Qt::Key_Down : Qt::Key_Up);
    while (counter.paints == before)
        QCoreApplication::processEvents();
}

void bench_Reaction::keyToRepaint()
{
    QBENCHMARK
    {
        ChangeSelection();
    }
}

void bench_Reaction::steadyStateMemory()
{
    for (int i = 0; i < 100; ++i)
        ChangeSelection();
    const long early = ResidentKilobytes();
    for (int i = 0; i < 100000; ++i)
        ChangeSelection();
    const long late = ResidentKilobytes();
    qInfo("resident memory after 100 changes of selection: %ld kB; after 100,100: %ld kB", early,
          late);
    QVERIFY2(late <= early, "memory grew with the number of choices");
}

QTEST_MAIN(bench_Reaction)
#include "bench_reaction.moc"
