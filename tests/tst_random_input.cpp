// Random input to the window through the real event path (keys, letters Cyrillic and Latin,
// clicks and drags anywhere, resizes), checking after every event that the day line shows the
// chosen sign's text, or nothing before any choice, and that the window is open unless the event
// was one that closes it. Every key carries a time stamp of the test's own clock, which moves on by
// a random 0 to 1000 ms before every event, so that typed letters both extend a prefix and start
// a new one, and a run replays exactly. The seed is printed; set HOROSCOPE_SEED to replay a run,
// and HOROSCOPE_EVENTS to change how many events are sent.
#include "ui/Unit1.h"

#include "day_text.h"
#include "horoscope/day_texts.h"

#include <QRandomGenerator>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString Letters = u"абвгдеёжзийклмнопрстуфхцчшщъыьэюяАБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯ"
                        u"abcdefghijklmnopqrstuvwxyzC0123456789 ,-"_s;

const Qt::Key Keys[] = {Qt::Key_Backspace, Qt::Key_Up,     Qt::Key_Down,    Qt::Key_Left,
                        Qt::Key_Right,     Qt::Key_Home,   Qt::Key_End,     Qt::Key_PageUp,
                        Qt::Key_PageDown,  Qt::Key_Tab,    Qt::Key_Backtab, Qt::Key_Return,
                        Qt::Key_Enter,     Qt::Key_Escape, Qt::Key_Space};

} // namespace

class tst_RandomInput : public QObject
{
    Q_OBJECT

protected:
    // Stamps every key event with the test's clock, as the platform stamps the keys it sends.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)
            static_cast<QKeyEvent *>(event)->setTimestamp(quint64(now.count()));
        return QObject::eventFilter(watched, event);
    }

private slots:
    void randomEvents();

private:
    void Open();
    QPoint AnyPoint();
    bool OverButton(QPoint windowPoint) const;
    bool OnButton(QPoint windowPoint) const;
    QString Send(bool &closes);

    std::unique_ptr<TForm1> form;
    QRandomGenerator random;
    std::chrono::milliseconds now{1000}; // the keys' clock; 0 would be no stamp
    std::chrono::milliseconds lastLetter{-TListBox::TypeAheadPause};
    int lettersAfterAPause = 0;
    int lettersWithinThePause = 0;
    int lettersThatChose = 0;
};

void tst_RandomInput::Open()
{
    form = TForm::Create<TForm1>();
    form->show();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
}

// A point in the window or just outside it. Never (0,0): QTest takes the null point for the
// window's centre, and would click elsewhere than the test thinks.
QPoint tst_RandomInput::AnyPoint()
{
    QPoint point;
    while (point.isNull()) {
        point =
            QPoint(random.bounded(-5, form->width() + 5), random.bounded(-5, form->height() + 5));
    }
    return point;
}

// Whether a point of the window lies on the part of the Close button that can be seen.
bool tst_RandomInput::OverButton(QPoint windowPoint) const
{
    const QRect viewport(form->viewport()->mapTo(form.get(), QPoint()), form->viewport()->size());
    const QRect button(form->BitBtn1->mapTo(form.get(), QPoint()), form->BitBtn1->size());
    return viewport.intersected(button).contains(windowPoint);
}

// Whether a point of the window lies on the Close button, also on a part that a scroll bar
// hides: a button that took the press has the release wherever it comes, and counts it as a
// click where it falls inside the button.
bool tst_RandomInput::OnButton(QPoint windowPoint) const
{
    return QRect(form->BitBtn1->mapTo(form.get(), QPoint()), form->BitBtn1->size())
        .contains(windowPoint);
}

// Sends one random event and describes it; `closes` tells whether it must close the window.
QString tst_RandomInput::Send(bool &closes)
{
    QWindow *window = form->windowHandle();
    // Keys go to the widget with the focus, as the toolkit sends them, shortcuts first.
    QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : form.get();
    const bool buttonHasFocus = focus == form->BitBtn1;
    closes = false;
    now += std::chrono::milliseconds(random.bounded(1001));
    const int kind = random.bounded(1000);
    if (kind < 400) {
        const QString letter = Letters.at(random.bounded(int(Letters.size())));
        const bool shift = random.bounded(4) == 0;
        const int before = form->ListBox1->ItemIndex();
        QTest::sendKeyEvent(QTest::Click, focus, Qt::Key_unknown, letter,
                            shift ? Qt::ShiftModifier : Qt::NoModifier);
        if (focus == form->ListBox1) {
            ++(now - lastLetter >= TListBox::TypeAheadPause ? lettersAfterAPause
                                                            : lettersWithinThePause);
            lastLetter = now;
            lettersThatChose += form->ListBox1->ItemIndex() != before;
        }
        return u"letter %1"_s.arg(letter);
    }
    if (kind < 750) {
        const Qt::Key key = Keys[random.bounded(int(std::size(Keys)))];
        QTest::keyClick(focus, key);
        closes = buttonHasFocus &&
                 (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter);
        return u"key %1"_s.arg(QKeySequence(key).toString());
    }
    if (kind < 752) {
        QTest::keyClick(focus, Qt::Key_C, Qt::AltModifier);
        closes = true;
        return u"Alt+C"_s;
    }
    if (kind < 892) {
        const QPoint at = AnyPoint();
        closes = OverButton(at);
        QTest::mouseClick(window, Qt::LeftButton, {}, at);
        return u"click at %1,%2"_s.arg(at.x()).arg(at.y());
    }
    if (kind < 962) {
        const QPoint from = AnyPoint();
        const QPoint to = AnyPoint();
        const bool fromButton = OverButton(from); // before the press, which may scroll to it
        QTest::mousePress(window, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(window, from + (to - from) * step / 4);
        closes = fromButton && OnButton(to);
        QTest::mouseRelease(window, Qt::LeftButton, {}, to);
        return u"drag from %1,%2 to %3,%4"_s.arg(from.x()).arg(from.y()).arg(to.x()).arg(to.y());
    }
    const QSize size(random.bounded(120, 900), random.bounded(90, 700));
    form->resize(size);
    return u"resize to %1x%2"_s.arg(size.width()).arg(size.height());
}

void tst_RandomInput::randomEvents()
{
    bool seeded = false;
    const quint32 seed = qEnvironmentVariable("HOROSCOPE_SEED").toUInt(&seeded);
    const quint32 used = seeded ? seed : QRandomGenerator::global()->generate();
    random.seed(used);
    bool counted = false;
    int events = qEnvironmentVariableIntValue("HOROSCOPE_EVENTS", &counted);
    if (!counted)
        events = 100000;
    qInfo("seed %u (HOROSCOPE_SEED=%u replays this run), %d events", used, used, events);

    qApp->installEventFilter(this);
    Open();
    int closings = 0;
    for (int i = 0; i < events; ++i) {
        bool closes = false;
        const QString event = Send(closes);
        const QString where = u"event %1, %2 (seed %3)"_s.arg(i).arg(event).arg(used);
        if (closes) // a shortcut presses its button visibly first, and closes a moment later
            QVERIFY2(QTest::qWaitFor([this] { return !form->isVisible(); }), qPrintable(where));
        else
            QVERIFY2(form->isVisible(), qPrintable(where));
        const int row = form->ListBox1->ItemIndex();
        QVERIFY2(row >= -1 && row < int(horoscope::SignCount), qPrintable(where));
        QVERIFY2(form->Label3->Caption() == DayText(row), qPrintable(where));
        if (closes) {
            ++closings;
            Open();
        }
    }
    qInfo("%d events sent, the window closed %d times as it should", events, closings);
    qInfo("letters typed into the list: %d after a pause, %d within it; %d changed the row",
          lettersAfterAPause, lettersWithinThePause, lettersThatChose);
    // The run typed both kinds of letters, and type-ahead chose rows with them: a run without
    // them would have checked the day line only for the other events.
    const char *tooShort = "too few events for type-ahead (HOROSCOPE_EVENTS)";
    QVERIFY2(lettersAfterAPause > 0, tooShort);
    QVERIFY2(lettersWithinThePause > 0, tooShort);
    QVERIFY2(lettersThatChose > 0, "no letter typed into the list changed its row");
}

QTEST_MAIN(tst_RandomInput)
#include "tst_random_input.moc"
