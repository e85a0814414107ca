// The horoscope's window as its user meets it: its layout, texts, fonts and colours, the choice of
// a sign by mouse, navigation keys and type-ahead, and the ways to close it.
#include "ui/Unit1.h"

#include "day_text.h"
#include "horoscope/day_texts.h"

#include <QAbstractEventDispatcher>
#include <QAccessible>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

// Qt's switch for accelerators from underlined letters, off on macOS.
Q_GUI_EXPORT void qt_set_sequence_auto_mnemonic(bool on);

namespace {

#include "forms/controls/close.xpm"
#include "ui/horoscope.xpm"

const QStringList SubstituteFamilies = {u"MS Sans Serif"_s, u"Liberation Sans"_s};

} // namespace

class tst_Unit1 : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void window();
    void controls_data();
    void controls();
    void signList();
    void pictures();
    void startsWithNothingChosen();
    void resizingKeepsPlaces();

    void mouseChoosesEachSign_data();
    void mouseChoosesEachSign();
    void navigationKeys_data();
    void navigationKeys();
    void typeAhead_data();
    void typeAhead();
    void typeAheadByKeyTimes_data();
    void typeAheadByKeyTimes();
    void typeAheadByInputMethod_data();
    void typeAheadByInputMethod();
    void altKeysTakeNoInputMethodText_data();
    void altKeysTakeNoInputMethodText();
    void onlyTheLeftButtonChooses_data();
    void onlyTheLeftButtonChooses();
    void altWithACyrillicLetterTypesNothing();
    void screenReadersHearTheDays_data();
    void screenReadersHearTheDays();
    void screenReadersHearTheListAlone();
    void noTextLeavesTheLabel();
    void keysThatDoNothing();

    void closing_data();
    void closing();

private:
    void ClickRow(int row);

    std::unique_ptr<TForm1> form;
};

void tst_Unit1::init()
{
    QTest::failOnWarning(QRegularExpression(u".*"_s)); // the description loads cleanly
    form = TForm::Create<TForm1>();
    form->show();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
}

void tst_Unit1::cleanup()
{
    form.reset();
}

void tst_Unit1::window()
{
    QCOMPARE(form->windowTitle(), u"\"гороскоп\""_s);
    QCOMPARE(form->windowTitle().size(), 10);
    QCOMPARE(form->frameGeometry(), QRect(178, 116, 599, 459)); // the frame included
    QCOMPARE(form->ClientArea()->palette().color(QPalette::Window), QColor(255, 255, 0));
    QCOMPARE(form->font().pixelSize(), 11);
    QVERIFY(SubstituteFamilies.contains(QFontInfo(form->font()).family()));
    QVERIFY(form->toolTip().isEmpty());
    const Qt::WindowFlags frame = form->windowFlags();
    QCOMPARE(frame & Qt::WindowType_Mask, Qt::Window);
    // Resizable, with the title bar's buttons: no fixed size, no hint that takes them away.
    QVERIFY(form->minimumSize() != form->maximumSize());
    QVERIFY(form->windowHandle()->minimumSize() != form->windowHandle()->maximumSize());
    QVERIFY(!(frame & (Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint)));
    const QSize designed = form->size();
    form->resize(designed + QSize(50, 40));
    QTRY_COMPARE(form->windowHandle()->size(), designed + QSize(50, 40));
}

void tst_Unit1::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("designed");
    QTest::addColumn<bool>("sizesToText");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("fontHeight");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QString>("tooltip");
    QTest::addColumn<QString>("accessibleName"); // what a screen reader says the control is

    const QColor windowText = QApplication::palette().color(QPalette::WindowText);
    QTest::newRow("Label1") << u"Label1"_s << QRect(240, 48, 316, 20) << true
                            << u"гороскоп с 22 ноября по 23 декабря"_s << 16 << true << true
                            << QColor(255, 0, 0) << QString()
                            << u"гороскоп с 22 ноября по 23 декабря"_s;
    QTest::newRow("Label2") << u"Label2"_s << QRect(184, 128, 392, 20) << true
                            << u"Благоприятные"_s + QString(19, u' ') + u"Неблагоприятные"_s << 16
                            << true << true << QColor(128, 0, 128) << QString()
                            << u"Благоприятные"_s + QString(19, u' ') + u"Неблагоприятные"_s;
    QTest::newRow("Label3") << u"Label3"_s << QRect(240, 208, 3, 13) << true << QString() << 11
                            << false << false << windowText << QString() << QString();
    QTest::newRow("ListBox1") << u"ListBox1"_s << QRect(8, 24, 153, 313) << false << QString() << 16
                              << true << false << windowText
                              << u"выберите свой знак задиака  и нажмите Entor"_s
                              << u"Знаки зодиака"_s;
    QTest::newRow("BitBtn1") << u"BitBtn1"_s << QRect(400, 296, 75, 25) << false << u"&Close"_s
                             << 13 << false << false << windowText
                             << u"выберите Close для выхода из программы"_s << u"Close"_s;
}

void tst_Unit1::controls()
{
    QFETCH(QString, name);
    QFETCH(QRect, designed);
    QFETCH(bool, sizesToText);
    QFETCH(QString, text);
    QFETCH(int, fontHeight);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(QColor, color);
    QFETCH(QString, tooltip);
    QFETCH(QString, accessibleName);

    auto *control = form->property(name.toUtf8()).value<QWidget *>();
    QVERIFY(control);
    QCOMPARE(control->parentWidget(), form->ClientArea());
    QCOMPARE(control->objectName(), name);

    QCOMPARE(control->pos(), designed.topLeft());
    if (sizesToText) {
        // A label is as large as its caption; the empty day line keeps the bounds that the
        // description gives it until it has one.
        const QFontMetrics metrics(control->font());
        QCOMPARE(control->size(), text.isEmpty()
                                      ? designed.size()
                                      : QSize(metrics.horizontalAdvance(text), metrics.height()));
        QCOMPARE(qobject_cast<TLabel *>(control)->Caption(), text);
        QCOMPARE(control->focusPolicy(), Qt::NoFocus);
        // Every label draws its background in the window's yellow.
        QVERIFY(control->autoFillBackground());
        QCOMPARE(control->palette().color(control->backgroundRole()), QColor(255, 255, 0));
    } else {
        QCOMPARE(control->size(), designed.size());
    }
    if (auto *button = qobject_cast<TBitBtn *>(control))
        QCOMPARE(button->text(), text);

    QCOMPARE(control->font().pixelSize(), fontHeight);
    QCOMPARE(control->font().bold(), bold);
    QCOMPARE(control->font().italic(), italic);
    QVERIFY(SubstituteFamilies.contains(QFontInfo(control->font()).family()));
    // The colour that the control's text is painted in: a list paints its rows' text in Text.
    const QPalette::ColorRole textRole =
        qobject_cast<QAbstractItemView *>(control) ? QPalette::Text : control->foregroundRole();
    QCOMPARE(control->palette().color(textRole), color);
    QCOMPARE(control->toolTip(), tooltip);

    // A screen reader says the name, then the tooltip as the description.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), accessibleName);
    QCOMPARE(accessible->text(QAccessible::Description), tooltip);
}

void tst_Unit1::signList()
{
    TListBox *list = form->ListBox1;
    QStringList names;
    for (std::string_view name : horoscope::SignNames)
        names.append(QString::fromUtf8(name.data(), qsizetype(name.size())));
    QCOMPARE(list->Items(), names);
    QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(!list->isSortingEnabled());
    QVERIFY(list->AutoComplete());
    QCOMPARE(list->palette().color(QPalette::Base), QApplication::palette().color(QPalette::Base));
    for (int row = 0; row < list->count(); ++row)
        QCOMPARE(list->visualItemRect(list->item(row)).height(), 20);
    QCOMPARE(list->toolTip().indexOf(u"задиака  и"), 19);

    // Tab order: the list, then the button, then the list again; labels never take the focus.
    QCOMPARE(QApplication::focusWidget(), list);
    QTest::keyClick(list, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form->BitBtn1);
    QTest::keyClick(form->BitBtn1, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), list);
    QTest::keyClick(list, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), form->BitBtn1);
}

void tst_Unit1::pictures()
{
    const QImage icon(horoscope_icon);
    QCOMPARE(icon.size(), QSize(32, 32));
    QVERIFY(icon.colorCount() <= 16 + 1); // sixteen colours and the transparent outside
    // The close picture is drawn at 18 by 18 and shown at its own size.
    const QImage close(close_picture);
    QCOMPARE(close.size(), QSize(18, 18));
    QCOMPARE(form->BitBtn1->iconSize(), QSize(18, 18));
    QCOMPARE(form->BitBtn1->icon().availableSizes(), QList<QSize>{QSize(18, 18)});
    QCOMPARE(form->BitBtn1->icon().pixmap(18, 18).toImage().convertToFormat(QImage::Format_ARGB32),
             close.convertToFormat(QImage::Format_ARGB32));
}

void tst_Unit1::startsWithNothingChosen()
{
    // The list has the focus, yet no row is chosen, none is current, and the day line is empty.
    QCOMPARE(QApplication::focusWidget(), form->ListBox1);
    QCOMPARE(form->ListBox1->ItemIndex(), -1);
    QVERIFY(!form->ListBox1->currentIndex().isValid());
    QVERIFY(form->Label3->Caption().isEmpty());

    // Going to the button and back chooses nothing either.
    QSignalSpy clicks(form->ListBox1, &TListBox::OnClick);
    QTest::keyClick(form->ListBox1, Qt::Key_Tab);
    QTest::keyClick(form->BitBtn1, Qt::Key_Tab);
    QCOMPARE(form->ListBox1->ItemIndex(), -1);
    QCOMPARE(clicks.count(), 0);
    QVERIFY(form->Label3->Caption().isEmpty());
}

void tst_Unit1::resizingKeepsPlaces()
{
    const auto places = [this] {
        QList<QRect> rects;
        for (QWidget *control :
             form->ClientArea()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            rects.append(control->geometry());
        return rects;
    };
    const QList<QRect> designed = places();
    QCOMPARE(designed.size(), 5);
    QVERIFY(!form->horizontalScrollBar()->isVisible());
    QVERIFY(!form->verticalScrollBar()->isVisible());

    form->resize(900, 700);
    QTRY_COMPARE(form->ClientArea()->size(), form->viewport()->size());
    QCOMPARE(places(), designed);

    // Smaller than its controls: scroll bars reach the rest, and the controls stay in place.
    form->resize(300, 200);
    QTRY_VERIFY(form->horizontalScrollBar()->isVisible());
    QVERIFY(form->verticalScrollBar()->isVisible());
    QCOMPARE(places(), designed);
    form->horizontalScrollBar()->setValue(form->horizontalScrollBar()->maximum());
    const QPoint buttonRight = form->BitBtn1->mapTo(form.get(), QPoint(form->BitBtn1->width(), 0));
    QVERIFY(buttonRight.x() <= form->viewport()->width());
}

void tst_Unit1::ClickRow(int row)
{
    TListBox *list = form->ListBox1;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(row)).center());
}

void tst_Unit1::mouseChoosesEachSign_data()
{
    QTest::addColumn<int>("row");
    for (int row = 0; row < int(horoscope::SignCount); ++row)
        QTest::addRow("%d", row) << row;
}

void tst_Unit1::mouseChoosesEachSign()
{
    QFETCH(int, row);
    ClickRow(3); // a choice made before, to be replaced
    ClickRow(row);
    QCOMPARE(form->ListBox1->ItemIndex(), row);
    QCOMPARE(form->Label3->Caption(), DayText(row));
    QCOMPARE(form->Label3->pos(), QPoint(240, 208));
    QCOMPARE(form->Label3->width(), form->Label3->fontMetrics().horizontalAdvance(DayText(row)));

    // The same sign again shows the same text; a Ctrl+click does not take the choice away.
    ClickRow(row);
    QTest::mouseClick(form->ListBox1->viewport(), Qt::LeftButton, Qt::ControlModifier,
                      form->ListBox1->visualItemRect(form->ListBox1->item(row)).center());
    QCOMPARE(form->ListBox1->ItemIndex(), row);
    QCOMPARE(form->Label3->Caption(), DayText(row));
}

void tst_Unit1::navigationKeys_data()
{
    QTest::addColumn<int>("start"); // the row chosen first by mouse, or -1 for none
    QTest::addColumn<QList<QKeyCombination>>("keys");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("clicks");

    using K = QList<QKeyCombination>;
    QTest::newRow("Down from nothing") << -1 << K{Qt::Key_Down} << 0 << 1;
    QTest::newRow("Up from nothing") << -1 << K{Qt::Key_Up} << 0 << 1;
    QTest::newRow("End from nothing") << -1 << K{Qt::Key_End} << 11 << 1;
    QTest::newRow("Down twice") << -1 << K{Qt::Key_Down, Qt::Key_Down} << 1 << 2;
    QTest::newRow("Down") << 3 << K{Qt::Key_Down} << 4 << 1;
    QTest::newRow("Up") << 3 << K{Qt::Key_Up} << 2 << 1;
    QTest::newRow("Up at the top") << 0 << K{Qt::Key_Up} << 0 << 0;
    QTest::newRow("Down at the bottom") << 11 << K{Qt::Key_Down} << 11 << 0;
    QTest::newRow("Home") << 7 << K{Qt::Key_Home} << 0 << 1;
    QTest::newRow("End") << 2 << K{Qt::Key_End} << 11 << 1;
    QTest::newRow("Page Down") << 0 << K{Qt::Key_PageDown} << 11 << 1; // the whole list shows
    QTest::newRow("Page Up") << 9 << K{Qt::Key_PageUp} << 0 << 1;
    QTest::newRow("Right") << 3 << K{Qt::Key_Right} << 4 << 1;
    QTest::newRow("Left") << 3 << K{Qt::Key_Left} << 2 << 1;
    QTest::newRow("Right from nothing") << -1 << K{Qt::Key_Right} << 0 << 1;
    QTest::newRow("Right twice") << -1 << K{Qt::Key_Right, Qt::Key_Right} << 1 << 2;
    QTest::newRow("Left at the top") << 0 << K{Qt::Key_Left} << 0 << 0;
    QTest::newRow("Right at the bottom") << 11 << K{Qt::Key_Right} << 11 << 0;
    QTest::newRow("Ctrl+Down selects too") << 5 << K{Qt::ControlModifier | Qt::Key_Down} << 6 << 1;
}

void tst_Unit1::navigationKeys()
{
    QFETCH(int, start);
    QFETCH(QList<QKeyCombination>, keys);
    QFETCH(int, row);
    QFETCH(int, clicks);

    if (start >= 0)
        ClickRow(start);
    QSignalSpy spy(form->ListBox1, &TListBox::OnClick);
    for (QKeyCombination key : keys)
        QTest::keyClick(form->ListBox1, key.key(), key.keyboardModifiers());
    QCOMPARE(form->ListBox1->ItemIndex(), row);
    QCOMPARE(form->Label3->Caption(), DayText(row)); // at once, without Enter
    QCOMPARE(spy.count(), clicks);
}

void tst_Unit1::typeAhead_data()
{
    // Keys typed into the list, each with the time it is typed at; "\b" stands for Backspace.
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QList<int>>("times");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("clicks");

    using T = QList<int>;
    QTest::newRow("first letter") << QStringList{u"с"_s} << T{0} << 7 << 1;
    QTest::newRow("capital") << QStringList{u"С"_s} << T{0} << 7 << 1;
    QTest::newRow("prefix grows") << QStringList{u"с"_s, u"т"_s} << T{0, 100} << 8 << 2;
    QTest::newRow("499 ms apart") << QStringList{u"с"_s, u"т"_s} << T{0, 499} << 8 << 2;
    QTest::newRow("500 ms apart: new prefix") << QStringList{u"с"_s, u"т"_s} << T{0, 500} << 1 << 2;
    QTest::newRow("first of two matches") << QStringList{u"в"_s} << T{0} << 6 << 1;
    QTest::newRow("second letter decides") << QStringList{u"в"_s, u"о"_s} << T{0, 10} << 10 << 2;
    QTest::newRow("Backspace on nothing") << QStringList{u"\b"_s} << T{0} << 0 << 1;
    QTest::newRow("Backspace shortens")
        << QStringList{u"с"_s, u"т"_s, u"\b"_s} << T{0, 10, 20} << 7 << 3;
    QTest::newRow("Backspace to empty") << QStringList{u"р"_s, u"\b"_s} << T{0, 10} << 0 << 2;
    QTest::newRow("Backspace after a pause")
        << QStringList{u"с"_s, u"т"_s, u"\b"_s} << T{0, 10, 600} << 0 << 3;
    QTest::newRow("no match from nothing") << QStringList{u"ы"_s} << T{0} << -1 << 0;
    QTest::newRow("no match keeps the row") << QStringList{u"р"_s, u"ю"_s} << T{0, 10} << 3 << 1;
    QTest::newRow("repeat, no match") << QStringList{u"с"_s, u"с"_s} << T{0, 10} << 7 << 1;
    QTest::newRow("same row clicks again")
        << QStringList{u"р"_s, u"ы"_s, u"б"_s, u"ы"_s, u" "_s} << T{0, 10, 20, 30, 40} << 11 << 5;
    QTest::newRow("Latin letters match nothing") << QStringList{u"c"_s} << T{0} << -1 << 0;
}

// A key typed at `stamp` on the platform's clock, pressed and let go; "\b" is Backspace.
static void TypeKey(QWidget *widget, const QString &key, quint64 stamp)
{
    const bool backspace = key == u"\b";
    const auto code = backspace ? Qt::Key_Backspace : Qt::Key_unknown;
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent event(type, code, Qt::NoModifier, key);
        event.setTimestamp(stamp);
        QApplication::sendEvent(widget, &event);
    }
}

void tst_Unit1::typeAhead()
{
    QFETCH(QStringList, keys);
    QFETCH(QList<int>, times);
    QFETCH(int, row);
    QFETCH(int, clicks);

    QSignalSpy spy(form->ListBox1, &TListBox::OnClick);
    for (qsizetype i = 0; i < keys.size(); ++i)
        TypeKey(form->ListBox1, keys[i], 1000 + times[i]);
    QCOMPARE(form->ListBox1->ItemIndex(), row);
    QCOMPARE(form->Label3->Caption(), DayText(row));
    QCOMPARE(spy.count(), clicks);
}

void tst_Unit1::typeAheadByKeyTimes_data()
{
    // Two keys delivered as a busy machine hands them over: each carries the time it was typed
    // at, while the second is handled some time after the first.
    QTest::addColumn<QList<quint32>>("typed"); // the keys' own times
    QTest::addColumn<int>("handledAfter");     // milliseconds between handling the two
    QTest::addColumn<int>("row");

    using S = QList<quint32>;
    QTest::newRow("typed 0.1 s apart, handled 0.8 s apart") << S{5000, 5100} << 800 << 8;
    QTest::newRow("typed 0.8 s apart, handled together") << S{5000, 5800} << 0 << 1;
    QTest::newRow("typed 499 ms apart") << S{5000, 5499} << 0 << 8;
    QTest::newRow("typed 500 ms apart") << S{5000, 5500} << 0 << 1;
    QTest::newRow("the platform's clock wraps") << S{0xFFFFFFC0u, 0x20u} << 900 << 8;
}

void tst_Unit1::typeAheadByKeyTimes()
{
    QFETCH(QList<quint32>, typed);
    QFETCH(int, handledAfter);
    QFETCH(int, row);

    TypeKey(form->ListBox1, u"с"_s, typed[0]);
    QTest::qSleep(handledAfter);
    TypeKey(form->ListBox1, u"т"_s, typed[1]);
    QCOMPARE(form->ListBox1->ItemIndex(), row);
    QCOMPARE(form->Label3->Caption(), DayText(row));
}

void tst_Unit1::typeAheadByInputMethod_data()
{
    // What reaches the list, in turn: an input method's "commit:" or "preedit:" text, a key
    // with its text ("key:", "\b" for Backspace), or a pause longer than type-ahead's.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("clicks");

    QTest::newRow("one letter") << QStringList{u"commit:с"_s} << 7 << 1;
    QTest::newRow("single letters") << QStringList{u"commit:р"_s, u"commit:ы"_s} << 11 << 2;
    QTest::newRow("a two-letter commit") << QStringList{u"commit:ст"_s} << 8 << 1;
    QTest::newRow("commit then key") << QStringList{u"commit:р"_s, u"key:ы"_s} << 11 << 2;
    QTest::newRow("key then commit") << QStringList{u"key:в"_s, u"commit:о"_s} << 10 << 2;
    QTest::newRow("commits, then Backspace")
        << QStringList{u"commit:с"_s, u"commit:т"_s, u"key:\b"_s} << 7 << 3;
    QTest::newRow("a pause between commits")
        << QStringList{u"commit:с"_s, u"pause"_s, u"commit:т"_s} << 1 << 2;
    QTest::newRow("pre-edit only") << QStringList{u"preedit:р"_s} << -1 << 0;
    QTest::newRow("pre-edit, then its commit")
        << QStringList{u"preedit:р"_s, u"commit:р"_s} << 3 << 1;
    QTest::newRow("Latin commit matches nothing") << QStringList{u"commit:c"_s} << -1 << 0;
}

void tst_Unit1::typeAheadByInputMethod()
{
    QFETCH(QStringList, steps);
    QFETCH(int, row);
    QFETCH(int, clicks);

    // An input method sends its text to the focus object when that takes text.
    TListBox *list = form->ListBox1;
    QCOMPARE(QGuiApplication::focusObject(), list);
    QVERIFY(list->testAttribute(Qt::WA_InputMethodEnabled));
    QVERIFY(list->inputMethodQuery(Qt::ImEnabled).toBool());
    QVERIFY(list->rect().contains(list->inputMethodQuery(Qt::ImCursorRectangle).toRect()));

    QSignalSpy spy(list, &TListBox::OnClick);
    quint64 stamp = 5000;
    for (const QString &step : steps) {
        const QString text = step.section(u':', 1);
        if (step == u"pause") {
            QTest::qSleep(int(TListBox::TypeAheadPause.count()) + 100);
        } else if (step.startsWith(u"key:")) {
            TypeKey(list, text, stamp += 10);
        } else {
            const bool commit = step.startsWith(u"commit:");
            QInputMethodEvent event(commit ? QString() : text, {});
            if (commit)
                event.setCommitString(text);
            QApplication::sendEvent(list, &event);
        }
    }
    QCOMPARE(list->ItemIndex(), row);
    QCOMPARE(form->Label3->Caption(), DayText(row));
    QCOMPARE(spy.count(), clicks);
}

#if QT_CONFIG(xcb)
void tst_Unit1::altKeysTakeNoInputMethodText_data()
{
    // The modifiers an X11 key event reports as held; whether the list then takes text from an
    // input method, which on X11 sees the key only after the native event filters.
    QTest::addColumn<quint16>("state");
    QTest::addColumn<bool>("takesText");

    QTest::newRow("no modifier") << quint16(0) << true;
    QTest::newRow("Shift") << quint16(XCB_MOD_MASK_SHIFT) << true;
    QTest::newRow("Caps Lock") << quint16(XCB_MOD_MASK_LOCK) << true;
    QTest::newRow("Num Lock") << quint16(XCB_MOD_MASK_2) << true;
    QTest::newRow("AltGr") << quint16(XCB_MOD_MASK_5) << true;
    // Input methods' own keys: fcitx5's Ctrl+Space, ibus's Super+Space.
    QTest::newRow("Ctrl") << quint16(XCB_MOD_MASK_CONTROL) << true;
    QTest::newRow("Super") << quint16(XCB_MOD_MASK_4) << true;
    QTest::newRow("Alt") << quint16(XCB_MOD_MASK_1) << false;
    QTest::newRow("Alt with Num Lock") << quint16(XCB_MOD_MASK_1 | XCB_MOD_MASK_2) << false;
    QTest::newRow("Alt+Shift") << quint16(XCB_MOD_MASK_1 | XCB_MOD_MASK_SHIFT) << false;
    QTest::newRow("Ctrl+Alt") << quint16(XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1) << false;
}

namespace {

// Counts the times an input method asks the watched object whether it takes its text.
class ImEnabledQueries : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::InputMethodQuery &&
            (static_cast<QInputMethodQueryEvent *>(event)->queries() & Qt::ImEnabled))
            ++count;
        return QObject::eventFilter(watched, event);
    }
};

// Whether the focus object takes an input method's text, asked as an input method asks it.
bool FocusTakesInputMethodText()
{
    QInputMethodQueryEvent query(Qt::ImEnabled);
    QApplication::sendEvent(QGuiApplication::focusObject(), &query);
    return query.value(Qt::ImEnabled).toBool();
}

// An X11 key event with the modifiers `state`, passed to the native event filters as Qt's xcb
// platform passes it before it hands the key on; true where a filter took it.
bool FilterKeyEvent(uint8_t type, quint16 state)
{
    xcb_key_press_event_t event{};
    event.response_type = type;
    event.detail = 54; // the key marked C
    event.state = state;
    qintptr result = 0;
    return QAbstractEventDispatcher::instance()->filterNativeEvent("xcb_generic_event_t", &event,
                                                                   &result);
}

} // namespace

void tst_Unit1::altKeysTakeNoInputMethodText()
{
    QFETCH(quint16, state);
    QFETCH(bool, takesText);

    TListBox *list = form->ListBox1;
    QCOMPARE(QGuiApplication::focusObject(), list);
    QVERIFY(FocusTakesInputMethodText());
    ImEnabledQueries queries;
    list->installEventFilter(&queries);

    // The key goes on, and where its modifiers change the answer the input method is told to
    // ask again before it sees the key.
    QVERIFY(!FilterKeyEvent(XCB_KEY_PRESS, state));
    QCOMPARE(queries.count > 0, !takesText);
    QCOMPARE(FocusTakesInputMethodText(), takesText);
    QVERIFY(!FilterKeyEvent(XCB_KEY_RELEASE, state));
    QCOMPARE(FocusTakesInputMethodText(), takesText);

    // The next key without modifiers is text again.
    queries.count = 0;
    QVERIFY(!FilterKeyEvent(XCB_KEY_PRESS, 0));
    QCOMPARE(queries.count > 0, !takesText);
    QVERIFY(FocusTakesInputMethodText());
    list->removeEventFilter(&queries);
}
#else
// Alt is read from the X11 key events, which a Qt without its xcb platform does not know.
void tst_Unit1::altKeysTakeNoInputMethodText_data()
{
    QSKIP("this Qt has no xcb platform");
}

void tst_Unit1::altKeysTakeNoInputMethodText()
{
    QSKIP("this Qt has no xcb platform");
}
#endif

void tst_Unit1::onlyTheLeftButtonChooses_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<int>("start"); // the row chosen before, or -1 for none
    QTest::newRow("right, nothing chosen") << Qt::RightButton << -1;
    QTest::newRow("right, a row chosen") << Qt::RightButton << 2;
    QTest::newRow("middle, nothing chosen") << Qt::MiddleButton << -1;
    QTest::newRow("middle, a row chosen") << Qt::MiddleButton << 2;
}

void tst_Unit1::onlyTheLeftButtonChooses()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(int, start);
    if (start >= 0)
        ClickRow(start);
    QSignalSpy spy(form->ListBox1, &TListBox::OnClick);
    TListBox *list = form->ListBox1;
    const QPoint row6 = list->visualItemRect(list->item(6)).center();
    QTest::mouseClick(list->viewport(), button, {}, row6);
    QTest::mouseDClick(list->viewport(), button, {}, row6);
    QCOMPARE(list->ItemIndex(), start);
    QCOMPARE(form->Label3->Caption(), DayText(start));
    QCOMPARE(spy.count(), 0);
    // Nor does it move the row that the keys go on from.
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->ItemIndex(), start + 1);
}

void tst_Unit1::altWithACyrillicLetterTypesNothing()
{
    // Alt with the key marked C in a Russian layout: the key gives "с", which must not be typed
    // into the list as the start of скорпион.
    QKeyEvent press(QEvent::KeyPress, Qt::Key(0x421), Qt::AltModifier, 54, 0x6d3, 0x8, u"с"_s);
    QApplication::sendEvent(form->ListBox1, &press);
    QCOMPARE(form->ListBox1->ItemIndex(), -1);
    QVERIFY(form->Label3->Caption().isEmpty());
}

void tst_Unit1::screenReadersHearTheDays_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("heard");
    QTest::newRow("овен") << 0 << u"Благоприятные 20. Неблагоприятные 24-13."_s;
    QTest::newRow("близнецы, no unfavourable days") << 2 << u"Благоприятные 12-19."_s;
    QTest::newRow("рак") << 3 << u"Благоприятные 24,30,2,6,12,16. Неблагоприятные 26,5,18."_s;
    QTest::newRow("водолей, as it stands") << 10 << u"Благоприятные 32-22."_s;
    QTest::newRow("рыбы") << 11 << u"Благоприятные 20. Неблагоприятные 1,2."_s;
}

void tst_Unit1::screenReadersHearTheDays()
{
    QFETCH(int, row);
    QFETCH(QString, heard);
    ClickRow(row);
    // The row's description, which a screen reader says after the row's name; the day line
    // itself keeps its text as it is.
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(form->ListBox1);
    QVERIFY(list);
    QAccessibleInterface *item = list->child(row);
    QVERIFY(item);
    QCOMPARE(item->text(QAccessible::Name), form->ListBox1->item(row)->text());
    QCOMPARE(item->text(QAccessible::Description), heard);
    QCOMPARE(form->Label3->Caption(), DayText(row));
}

void tst_Unit1::screenReadersHearTheListAlone()
{
    // A row that becomes current while the list has the focus takes the focus for a screen
    // reader, which then says the row. As the window opens and as the list takes the focus back,
    // no row becomes current, not even for a moment, until the user chooses one.
    form = TForm::Create<TForm1>();
    QSignalSpy current(form->ListBox1->selectionModel(), &QItemSelectionModel::currentChanged);
    form->show();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QCOMPARE(QApplication::focusWidget(), form->ListBox1);
    QTest::keyClick(form->ListBox1, Qt::Key_Tab);
    QTest::keyClick(form->BitBtn1, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), form->ListBox1);
    QCOMPARE(current.count(), 0);
    QTest::keyClick(form->ListBox1, Qt::Key_Down);
    QCOMPARE(current.count(), 1);
    QCOMPARE(current.first().first().toModelIndex().row(), 0);
    QCOMPARE(form->ListBox1->ItemIndex(), 0);
}

void tst_Unit1::noTextLeavesTheLabel()
{
    ClickRow(3);
    form->ListBox1->SetItemIndex(-1); // no row: the handler finds no text and leaves the label
    form->ListBox1Click(form->ListBox1);
    QCOMPARE(form->Label3->Caption(), DayText(3));
}

void tst_Unit1::keysThatDoNothing()
{
    ClickRow(5);
    QSignalSpy spy(form->ListBox1, &TListBox::OnClick);
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        QTest::keyClick(form->ListBox1, key);
        QTest::keyClick(form->ListBox1, Qt::Key_Tab);
        QTest::keyClick(form->BitBtn1, Qt::Key_Escape); // Esc on the button does nothing either
        QTest::keyClick(form->BitBtn1, Qt::Key_Tab);
    }
    QVERIFY(form->isVisible());
    QCOMPARE(form->ListBox1->ItemIndex(), 5);
    QCOMPARE(form->Label3->Caption(), DayText(5));
    QCOMPARE(spy.count(), 0);
}

void tst_Unit1::closing_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("mouse") << u"mouse"_s;
    QTest::newRow("Space on the button") << u"space"_s;
    QTest::newRow("Enter on the button") << u"enter"_s;
    QTest::newRow("Alt+C in the list") << u"alt+c"_s;
    QTest::newRow("Alt+C on the button") << u"alt+c on the button"_s;
    QTest::newRow("Alt+C without underlined accelerators") << u"alt+c, no mnemonics"_s;
}

void tst_Unit1::closing()
{
    QFETCH(QString, how);
    const bool mnemonics = how != u"alt+c, no mnemonics";
    const auto restore = qScopeGuard([] { qt_set_sequence_auto_mnemonic(true); });
    if (!mnemonics) {
        // As on macOS, where Qt makes no accelerators of underlined letters.
        qt_set_sequence_auto_mnemonic(false);
        QVERIFY(QKeySequence::mnemonic(u"&Close"_s).isEmpty());
        form = TForm::Create<TForm1>();
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
    TBitBtn *button = form->BitBtn1;
    if (how == u"mouse") {
        QTest::mouseClick(button, Qt::LeftButton);
    } else if (how == u"space") {
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Space);
    } else if (how == u"enter") {
        button->setFocus();
        QTest::keyClick(button, Qt::Key_Return);
    } else if (how == u"alt+c on the button") {
        button->setFocus();
        QTest::keyClick(button, Qt::Key_C, Qt::AltModifier);
    } else {
        QCOMPARE(QApplication::focusWidget(), form->ListBox1);
        QTest::keyClick(form->ListBox1, Qt::Key_C, Qt::AltModifier);
        QCOMPARE(form->ListBox1->ItemIndex(), -1); // not taken for type-ahead
    }
    QTRY_VERIFY(!form->isVisible());
}

QTEST_MAIN(tst_Unit1)
#include "tst_unit1.moc"
