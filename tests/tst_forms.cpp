// The forms layer on its own: reading descriptions, building a form from one and reporting what it
// cannot build, and the label's sizing.
#include "forms/controls/controlcolors.h"
#include "forms/controls/tlabel.h"
#include "forms/controls/tlistbox.h"
#include "forms/description/formbuilder.h"
#include "forms/description/formdescription.h"
#include "forms/tform.h"

#include <QLoggingCategory>
#include <QProcess>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::Literals::StringLiterals;

// A form with one field and one handler, to build small descriptions onto.
class TFixtureForm : public TForm
{
    Q_OBJECT
    Q_PROPERTY(TListBox *List MEMBER List)
    Q_PROPERTY(TLabel *Quiet MEMBER Quiet)
    Q_PROPERTY(TListBox *Early READ EarlyList WRITE SetEarly)

public:
    TListBox *List = nullptr;
    TLabel *Quiet = nullptr;
    TListBox *Early = nullptr;
    int clicks = 0;

    // A field that fires its list's event as soon as it is set: no handler must hear it yet.
    TListBox *EarlyList() const { return Early; }
    void SetEarly(TListBox *list)
    {
        Early = list;
        emit list->OnClick(list);
    }

public slots:
    void ListClick(QObject *) { ++clicks; }
};

// A control of the test's own that handles events of its own, as a control may need to.
class TFixtureControl : public QLabel
{
    Q_OBJECT

public:
    FORMS_CONTROL()

    explicit TFixtureControl(QWidget *parent = nullptr) : QLabel(parent) {}

    int polishes = 0; // still in the public section that FORMS_CONTROL() stands in

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::Polish)
            ++polishes;
        return QLabel::event(event);
    }

private:
    forms::ControlProperties control_{this,
                                      {QPalette::Window},
                                      QPalette::WindowText,
                                      forms::ControlColors::FormTextAndBackground};
};

// A form whose description, built into this test, is broken.
class TBrokenForm : public TForm
{
    Q_OBJECT
};

class tst_Forms : public QObject
{
    Q_OBJECT

private slots:
    void parse();
    void parseFaults_data();
    void parseFaults();
    void build();
    void listColours();
    void fieldIsSetBeforeEventsAreBound();
    void buildFaults_data();
    void buildFaults();
    void buildWarningsHaveTheirCategory();
    void brokenBuiltInDescriptionIsFatal_data();
    void brokenBuiltInDescriptionIsFatal();
    void labelSizesToItsText();
    void legibleText_data();
    void legibleText();
    void coloursOutlastAStyle();
    void controlWithItsOwnEventsKeepsItsColours();
    void hintsFollowTheForm_data();
    void hintsFollowTheForm();
};

// A style that, as some desktop styles do, paints every widget it polishes in its own colours.
class RepaintingStyle : public QProxyStyle
{
public:
    RepaintingStyle() : QProxyStyle(u"Fusion"_s) {}

    void polish(QWidget *widget) override
    {
        QProxyStyle::polish(widget);
        QPalette palette = widget->palette();
        for (auto role : {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Text})
            palette.setColor(role, QColor(60, 60, 60));
        widget->setPalette(palette);
        widget->setAutoFillBackground(false);
    }
    using QProxyStyle::polish;
};

void tst_Forms::parse()
{
    const auto description = forms::FormDescription::parse(uR"(
        // a comment
        object Main: TFixtureForm
          Caption = 'It''s here' Left = -5
          Font.Style = [fsBold, fsItalic]
          Empty = []
          object List: TListBox
            Items.Strings = (
              'one'
              ' two ')
            OnClick = ListClick
          end
        END
    )"_s);
    QVERIFY(description);
    QCOMPARE(description->name, u"Main"_s);
    QCOMPARE(description->className, u"TFixtureForm"_s);
    QCOMPARE(description->properties.size(), 4);
    QCOMPARE(description->properties[0].name, u"Caption"_s);
    QCOMPARE(description->properties[0].value.text, u"It's here"_s);
    QCOMPARE(description->properties[1].value.integer, -5);
    QCOMPARE(description->properties[2].name, u"Font.Style"_s);
    QCOMPARE(description->properties[2].value.items, (QStringList{u"fsBold"_s, u"fsItalic"_s}));
    QCOMPARE(description->properties[3].value.type, forms::FormDescription::Value::Set);
    QVERIFY(description->properties[3].value.items.isEmpty());
    // Where each starts, for the messages about them: line and column.
    const auto at = [](forms::FormDescription::Position position) {
        return QPoint(position.line, position.column);
    };
    QCOMPARE(at(description->position), QPoint(3, 9));
    QCOMPARE(at(description->properties[0].position), QPoint(4, 11));
    QCOMPARE(at(description->properties[1].position), QPoint(4, 34));
    QCOMPARE(at(description->children.front().position), QPoint(7, 11));

    QCOMPARE(description->children.size(), 1);
    const forms::FormDescription &list = description->children.front();
    QCOMPARE(list.className, u"TListBox"_s);
    QCOMPARE(list.properties[0].value.items, (QStringList{u"one"_s, u" two "_s}));
    QCOMPARE(list.properties[1].value.type, forms::FormDescription::Value::Name);
    QCOMPARE(list.properties[1].value.text, u"ListClick"_s);
}

void tst_Forms::parseFaults_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error"); // line:column: reason
    QTest::newRow("empty") << QString() << u"1:1: 'object' was expected"_s;
    QTest::newRow("no end") << u"object A: TForm\n  Left = 1\n"_s
                            << u"3:1: 'end' is missing for A"_s;
    QTest::newRow("no class") << u"object A TForm end"_s << u"1:10: ':' was expected"_s;
    QTest::newRow("open string") << u"object A: TForm\n Caption = 'x\nend"_s
                                 << u"2:12: a string is not closed"_s;
    QTest::newRow("lone minus") << u"object A: TForm Left = - end"_s
                                << u"1:24: a whole number was expected"_s;
    QTest::newRow("no value") << u"object A: TForm Left = end"_s // 'end' is read as the value
                              << u"1:27: 'end' is missing for A"_s;
    QTest::newRow("list of names")
        << u"object A: TForm Items = (a) end"_s << u"1:26: a string or ')' was expected"_s;
    QTest::newRow("empty name in a set") << u"object A: TForm Font.Style = [fsBold,,fsItalic] end"_s
                                         << u"1:38: a name was expected"_s;
    QTest::newRow("after the end")
        << u"object A: TForm end end"_s << u"1:21: text after the last 'end'"_s;
    QTest::newRow("on a later line") << u"object A: TForm\r\n  Left = 1\r\n  Top = 'x\r\nend"_s
                                     << u"3:9: a string is not closed"_s;
    // Cut short where a value is due: the reader stops at the end of the text.
    QTest::newRow("cut after =") << u"object A: TForm Left ="_s << u"1:23: a value was expected"_s;
    QTest::newRow("cut in a list")
        << u"object A: TForm Items = ("_s << u"1:26: a string or ')' was expected"_s;
    QTest::newRow("cut after a list's string")
        << u"object A: TForm Items = ('a'"_s << u"1:29: a string or ')' was expected"_s;
    QTest::newRow("cut in a set") << u"object A: TForm Font.Style = [fsBold,"_s
                                  << u"1:38: a name was expected"_s;
    QTest::newRow("cut after a minus")
        << u"object A: TForm Left = -"_s << u"1:24: a whole number was expected"_s;
    QTest::newRow("cut after the colon")
        << u"object A:"_s << u"1:10: an object needs a name and a class"_s;
}

void tst_Forms::parseFaults()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    QString reported;
    QVERIFY(!forms::FormDescription::parse(text, &reported));
    QCOMPARE(reported, error);
}

void tst_Forms::build()
{
    QTest::failOnWarning(QRegularExpression(u".*"_s));
    TFixtureForm form;
    form.ReadDescription(*forms::FormDescription::parse(uR"(
        object Main: TFixtureForm
          Left = 10 Top = 20 Width = 300 Height = 200
          Caption = 'Main'
          Font.Name = 'MS Sans Serif' Font.Height = 11
          object List: TListBox
            Left = 5 Top = 6 Width = 100 Height = 50
            Hint = 'pick one'
            ShowHint = True
            ItemHeight = 15
            Items.Strings = ('b' 'a')
            OnClick = ListClick
          end
          object Quiet: TLabel
            Left = 120 Top = 6
            Caption = 'no hint here'
            Hint = 'never shown'
          end
        end
    )"_s));
    QCOMPARE(form.objectName(), u"Main"_s);
    QCOMPARE(form.windowTitle(), u"Main"_s);
    QCOMPARE(form.pos(), QPoint(10, 20));
    QVERIFY(form.List);
    QCOMPARE(form.List->geometry(), QRect(5, 6, 100, 50));
    QCOMPARE(form.List->Items(), (QStringList{u"b"_s, u"a"_s})); // as given, never sorted
    QCOMPARE(form.List->ItemHeight(), 15);
    QCOMPARE(form.List->toolTip(), u"pick one"_s);
    QCOMPARE(form.List->font().pixelSize(), 11); // the form's font
    QVERIFY(form.Quiet);
    QVERIFY(
        form.Quiet->toolTip().isEmpty()); // the form shows no hints, and the label does not ask to

    form.List->SetItemIndex(1); // setting the index in code is no user's choice
    QCOMPARE(form.clicks, 0);
    form.List->setFocus();
    QTest::keyClick(form.List, Qt::Key_Up);
    QCOMPARE(form.List->ItemIndex(), 0);
    QCOMPARE(form.clicks, 1);
}

void tst_Forms::listColours()
{
    QTest::failOnWarning(QRegularExpression(u".*"_s));
    TFixtureForm form;
    form.ReadDescription(*forms::FormDescription::parse(uR"(
        object Main: TFixtureForm
          object List: TListBox
            Left = 0 Top = 0 Width = 100 Height = 80
            Color = clRed Font.Color = clBlue
            Items.Strings = ('WWWW')
          end
        end
    )"_s));
    // The rows are painted in the colours the description gives: below the rows, red; in the
    // first row, blue ink on red.
    const QImage image = form.List->grab().toImage();
    QCOMPARE(image.pixelColor(50, 70), QColor(255, 0, 0));
    bool blueInk = false;
    for (int x = 0; x < 50 && !blueInk; ++x)
        for (int y = 2; y < 18 && !blueInk; ++y)
            blueInk = image.pixelColor(x, y) == QColor(0, 0, 255);
    QVERIFY(blueInk);
}

void tst_Forms::fieldIsSetBeforeEventsAreBound()
{
    TFixtureForm form;
    form.ReadDescription(*forms::FormDescription::parse(
        u"object Main: TFixtureForm object Early: TListBox OnClick = ListClick end end"_s));
    QVERIFY(form.Early);
    QCOMPARE(form.clicks, 0);
    emit form.Early->OnClick(form.Early); // bound all the same
    QCOMPARE(form.clicks, 1);
}

void tst_Forms::buildFaults_data()
{
    // Each object inside "object Main: TFixtureForm ... end": objects start at column 27, their
    // first property at 49.
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("fault");
    QTest::newRow("class") << u"object X: TGauge end"_s
                           << u"1:27: object X: class TGauge is unknown"_s;
    QTest::newRow("property") << u"object List: TListBox Sorted = True end"_s
                              << u"1:49: object List: TListBox has no property Sorted"_s;
    QTest::newRow("colour") << u"object List: TListBox Color = clMauve end"_s
                            << u"1:49: object List: Color: clMauve is not a TColor"_s;
    QTest::newRow("style") << u"object List: TListBox Font.Style = [fsBold, fsHeavy] end"_s
                           << u"1:49: object List: Font.Style: fsHeavy is not a TFontStyle"_s;
    QTest::newRow("style not a set")
        << u"object List: TListBox Font.Style = fsBold end"_s
        << u"1:49: object List: Font.Style: a set of TFontStyle was expected"_s;
    QTest::newRow("font member") << u"object List: TListBox Font.Size = 8 end"_s
                                 << u"1:49: object List: TListBox has no property Font.Size"_s;
    QTest::newRow("value's type")
        << u"object List: TListBox ItemHeight = 'tall' end"_s
        << u"1:49: object List: ItemHeight: a whole number was expected"_s;
    QTest::newRow("not True or False")
        << u"object List: TListBox ShowHint = Yes end"_s
        << u"1:49: object List: ShowHint: True or False was expected"_s;
    QTest::newRow("handler") << u"object List: TListBox OnClick = Missing end"_s
                             << u"1:49: object List: cannot bind OnClick to Missing"_s;
    QTest::newRow("event") << u"object List: TListBox OnDrag = ListClick end"_s
                           << u"1:49: object List: TListBox has no property OnDrag"_s;
    QTest::newRow("field") << u"object Other: TListBox end"_s
                           << u"1:27: object Other: the form has no field Other"_s;
    QTest::newRow("field's class")
        << u"object Quiet: TListBox end"_s
        << u"1:27: object Quiet: the form's field Quiet cannot hold a TListBox"_s;
    QTest::newRow("nested") << u"object List: TListBox object Inner: TLabel end end"_s
                            << u"1:49: object Inner: is inside List, which cannot hold controls; "
                               u"it is left out"_s;
}

void tst_Forms::buildFaults()
{
    QFETCH(QString, object);
    QFETCH(QString, fault);
    const auto description =
        forms::FormDescription::parse(u"object Main: TFixtureForm "_s + object + u" end"_s);
    QVERIFY(description);

    // The check that the build runs finds what building finds, without building.
    QStringList found;
    for (const forms::FormBuilder::Fault &each :
         forms::FormBuilder::check(TFixtureForm::staticMetaObject, *description))
        found.append(each.toString());
    QCOMPARE(found, QStringList{fault});

    QTest::ignoreMessage(QtWarningMsg, qPrintable(u"Form description, "_s + fault));
    TFixtureForm form;
    form.ReadDescription(*description);
    // What is refused leaves nothing behind.
    QObjectList built = form.findChildren<QObject *>();
    built.append(&form);
    for (const QObject *object : std::as_const(built))
        QCOMPARE(object->dynamicPropertyNames(), QList<QByteArray>());
    QCOMPARE(form.ClientArea()->findChildren<TLabel *>().size(), 0);
    QVERIFY(!form.Quiet);
    // Every control on the form is one that a field holds.
    for (const QWidget *control :
         form.ClientArea()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        QVERIFY2(control == form.List || control == form.Early, qPrintable(control->objectName()));
}

void tst_Forms::buildWarningsHaveTheirCategory()
{
    // The layer's warnings can be turned off, or on, by their category, which is named after the
    // program.
    const auto description = forms::FormDescription::parse(
        u"object Main: TFixtureForm object List: TListBox Sorted = True end end"_s);
    QLoggingCategory::setFilterRules(QStringLiteral(HOROSCOPE_APP_ID ".forms.warning=false"));
    const auto restore = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
    QTest::failOnWarning(QRegularExpression(u".*"_s));
    TFixtureForm form;
    form.ReadDescription(*description);
    QVERIFY(form.List);
}

void tst_Forms::brokenBuiltInDescriptionIsFatal_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << u"TFixtureForm"_s << u"Form description :/forms/TFixtureForm.dfm"_s;
    QTest::newRow("broken")
        << u"TBrokenForm"_s
        << u"Form description :/forms/TBrokenForm.dfm:4:1: a value was expected"_s;
}

void tst_Forms::brokenBuiltInDescriptionIsFatal()
{
    QFETCH(QString, form);
    QFETCH(QString, message);
    // The fault ends the process, so a second copy of this test meets it.
    if (qEnvironmentVariable("FORMS_FATAL_CHILD") == form) {
        std::unique_ptr<TForm> built;
        if (form == u"TBrokenForm")
            built = TForm::Create<TBrokenForm>();
        else
            built = TForm::Create<TFixtureForm>();
        QFAIL("the program went on without its window's description");
    }
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"FORMS_FATAL_CHILD"_s, form);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {u"-nocrashhandler"_s, u"brokenBuiltInDescriptionIsFatal:"_s +
                                           QString::fromLatin1(QTest::currentDataTag())});
    QVERIFY(child.waitForFinished(60000));
    const QString output = QString::fromUtf8(child.readAll());
    QVERIFY2(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0,
             qPrintable(output));
    QVERIFY2(output.contains(message), qPrintable(output));
    QVERIFY2(!output.contains(u"went on"_s), qPrintable(output));
}

void tst_Forms::labelSizesToItsText()
{
    QWidget parent;
    TLabel label(&parent);
    label.setGeometry(40, 30, 200, 50);
    QCOMPARE(label.size(), QSize(200, 50)); // measured once it has a caption or a font

    label.SetCaption(QString()); // as high as its font, and one space wide
    const QFontMetrics metrics = label.fontMetrics();
    QCOMPARE(label.size(), QSize(metrics.horizontalAdvance(u' '), metrics.height()));

    const QString text = u"1  <b>2</b>   "_s; // spaces kept, markup shown as typed
    label.SetCaption(text);
    QCOMPARE(label.text(), text);
    QCOMPARE(label.textFormat(), Qt::PlainText);
    QCOMPARE(label.size(), QSize(metrics.horizontalAdvance(text), metrics.height()));

    label.SetCaption(u"1"_s);
    QCOMPARE(label.pos(), QPoint(40, 30)); // the left edge stays where it is
    QCOMPARE(label.width(), metrics.horizontalAdvance(u"1"_s));

    QFont larger = label.font();
    larger.setPixelSize(30);
    label.setFont(larger);
    QCOMPARE(label.height(), QFontMetrics(larger).height());
}

void tst_Forms::legibleText_data()
{
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("drawn");
    const QColor yellow(255, 255, 0);
    QTest::newRow("black on yellow stays") << QColor(0, 0, 0) << yellow << QColor(0, 0, 0);
    QTest::newRow("a dark theme's light text on yellow: black")
        << QColor(238, 238, 236) << yellow << QColor(0, 0, 0);
    QTest::newRow("grey on yellow, 4.1:1: black")
        << QColor(120, 120, 120) << yellow << QColor(0, 0, 0);
    QTest::newRow("dark grey on yellow, 6.4:1, stays")
        << QColor(90, 90, 90) << yellow << QColor(90, 90, 90);
    QTest::newRow("dark text on navy: white")
        << QColor(40, 40, 40) << QColor(0, 0, 128) << QColor(255, 255, 255);
    QTest::newRow("light text on navy stays")
        << QColor(230, 230, 230) << QColor(0, 0, 128) << QColor(230, 230, 230);
}

void tst_Forms::legibleText()
{
    QFETCH(QColor, text);
    QFETCH(QColor, background);
    QFETCH(QColor, drawn);
    QCOMPARE(forms::legibleOn(text, background), drawn);
    QVERIFY(qAbs(forms::contrastRatio(QColor(0, 0, 0), QColor(255, 255, 255)) - 21.0) < 1e-9);
    QCOMPARE(forms::contrastRatio(text, text), 1.0);
}

void tst_Forms::coloursOutlastAStyle()
{
    TFixtureForm form;
    form.ReadDescription(*forms::FormDescription::parse(uR"(
        object Main: TFixtureForm
          Color = clYellow Font.Color = clWindowText
          object Quiet: TLabel Caption = 'x' end
          object List: TListBox Color = clWindow Font.Color = clWindowText end
        end
    )"_s));
    RepaintingStyle style;
    form.setStyle(&style); // polishes the form again, in the style's colours
    for (QWidget *child : form.findChildren<QWidget *>())
        child->setStyle(&style);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // The fixed colours are back; the system's follow the theme, not the style.
    QWidget *area = form.ClientArea();
    QVERIFY(area->autoFillBackground());
    QCOMPARE(area->palette().color(QPalette::Window), QColor(255, 255, 0));
    QCOMPARE(area->grab().toImage().pixelColor(area->width() - 2, area->height() - 2),
             QColor(255, 255, 0));
    QCOMPARE(form.List->palette().color(QPalette::Base),
             QApplication::palette(form.List).color(QPalette::Base));
    // A system text colour on the fixed yellow stays legible, whatever the style made of it.
    QVERIFY(forms::contrastRatio(form.Quiet->palette().color(QPalette::WindowText),
                                 QColor(255, 255, 0)) >= 4.5);

    // The theme turns dark while the program runs: the list follows its theme's palette for
    // lists, the yellow stays, and the label's text, now the theme's light text, is drawn black
    // on the yellow. Setting the application's palette drops the palettes for classes, so a
    // theme sets its palette for lists after it.
    const QPalette light = QApplication::palette();
    const auto restore = qScopeGuard([&] { QApplication::setPalette(light); });
    QVERIFY(QApplication::palette(form.List) == light); // no palette for lists to put back
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(40, 40, 40));
    dark.setColor(QPalette::WindowText, QColor(238, 238, 236));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Text, QColor(238, 238, 236));
    QPalette darkLists = dark;
    darkLists.setColor(QPalette::Base, QColor(20, 20, 60));
    darkLists.setColor(QPalette::WindowText, QColor(200, 200, 255));
    QApplication::setPalette(dark);
    QApplication::setPalette(darkLists, "QAbstractItemView");
    QCOMPARE(form.List->palette().color(QPalette::Base), QColor(20, 20, 60));
    QCOMPARE(form.List->palette().color(QPalette::Text), QColor(200, 200, 255));
    QCOMPARE(area->palette().color(QPalette::Window), QColor(255, 255, 0));
    QCOMPARE(form.Quiet->palette().color(QPalette::WindowText), QColor(0, 0, 0));
}

void tst_Forms::controlWithItsOwnEventsKeepsItsColours()
{
    TFixtureForm form;
    auto *control = new TFixtureControl(form.ClientArea());
    control->SetColor(clRed);
    RepaintingStyle style;
    control->setStyle(&style);
    // The style paints the control in its own colours as it polishes it, which it does before
    // the control is first shown or drawn, and leaves its background unpainted.
    control->ensurePolished();

    QCOMPARE(control->polishes, 1); // its own event() had the Polish, once
    QCOMPARE(control->palette().color(QPalette::Window), QColor(255, 0, 0));
    QVERIFY(control->autoFillBackground());
}

void tst_Forms::hintsFollowTheForm_data()
{
    // A label's hint, shown or not by its own ShowHint, or else by its form's, which changes
    // after the form is built.
    QTest::addColumn<QString>("own");
    QTest::addColumn<bool>("formShows");
    QTest::addColumn<bool>("shown");
    QTest::newRow("form's, turned off") << QString() << false << false;
    QTest::newRow("form's, turned on") << QString() << true << true;
    QTest::newRow("its own on, the form's off") << u"ShowHint = True"_s << false << true;
    QTest::newRow("its own off, the form's on") << u"ShowHint = False"_s << true << false;
}

void tst_Forms::hintsFollowTheForm()
{
    QFETCH(QString, own);
    QFETCH(bool, formShows);
    QFETCH(bool, shown);
    QTest::failOnWarning(QRegularExpression(u".*"_s));
    TFixtureForm form;
    form.ReadDescription(*forms::FormDescription::parse(
        u"object Main: TFixtureForm ShowHint = %1 object Quiet: TLabel Hint = 'a hint' %2 end end"_s
            .arg(formShows ? u"False"_s : u"True"_s, own)));
    QVERIFY(form.Quiet);

    form.SetShowHint(formShows);
    const QString expected = shown ? u"a hint"_s : QString();
    QCOMPARE(form.Quiet->toolTip(), expected);
    QCOMPARE(form.Quiet->accessibleDescription(), expected);
    QCOMPARE(form.Quiet->ShowHint(), shown);
}

QTEST_MAIN(tst_Forms)
#include "tst_forms.moc"
