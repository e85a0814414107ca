#include "tform.h"

#include "formcolors.h"
#include "formdescription.h"
#include "physicalkey.h"
#include "screenplacement.h"
#include "tbitbtn.h"
#include "tlabel.h"
#include "tlistbox.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFile>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>

#include <algorithm>
#include <map>

using namespace Qt::Literals::StringLiterals;

namespace {

// The area that holds the controls. Its extent is that of its controls, so that the window shows
// scroll bars when it is smaller than they are.
class ControlArea : public QWidget
{
public:
    explicit ControlArea(TForm *form) : form_(form) {}

    QSize minimumSizeHint() const override
    {
        const QRect controls = childrenRect();
        return controls.isValid() ? QSize(controls.right() + 1, controls.bottom() + 1) : QSize();
    }

protected:
    bool event(QEvent *event) override
    {
        // A control changed size or place: let the window check its scroll bars.
        if (event->type() == QEvent::LayoutRequest) {
            QEvent request(QEvent::LayoutRequest);
            QCoreApplication::sendEvent(form_, &request);
        }
        return QWidget::event(event);
    }

private:
    TForm *form_;
};

QWidget *CreateControl(const QString &className, QWidget *parent)
{
    if (className == u"TLabel")
        return new TLabel(parent);
    if (className == u"TListBox")
        return new TListBox(parent);
    if (className == u"TBitBtn")
        return new TBitBtn(parent);
    return nullptr;
}

// The standard named colours, and the system's colours as the palette's roles.
std::optional<FormColors::Color> NamedColor(const QString &name)
{
    static const std::map<QString, QColor> fixed = {
        {u"clBlack"_s, QColor(0, 0, 0)},        {u"clMaroon"_s, QColor(128, 0, 0)},
        {u"clGreen"_s, QColor(0, 128, 0)},      {u"clOlive"_s, QColor(128, 128, 0)},
        {u"clNavy"_s, QColor(0, 0, 128)},       {u"clPurple"_s, QColor(128, 0, 128)},
        {u"clTeal"_s, QColor(0, 128, 128)},     {u"clGray"_s, QColor(128, 128, 128)},
        {u"clSilver"_s, QColor(192, 192, 192)}, {u"clRed"_s, QColor(255, 0, 0)},
        {u"clLime"_s, QColor(0, 255, 0)},       {u"clYellow"_s, QColor(255, 255, 0)},
        {u"clBlue"_s, QColor(0, 0, 255)},       {u"clFuchsia"_s, QColor(255, 0, 255)},
        {u"clAqua"_s, QColor(0, 255, 255)},     {u"clWhite"_s, QColor(255, 255, 255)},
    };
    static const std::map<QString, QPalette::ColorRole> system = {
        {u"clWindow"_s, QPalette::Base},
        {u"clWindowText"_s, QPalette::WindowText},
        {u"clBtnFace"_s, QPalette::Button},
    };
    if (const auto it = fixed.find(name); it != fixed.end())
        return it->second;
    if (const auto it = system.find(name); it != system.end())
        return it->second;
    return std::nullopt;
}

bool IsPlaceOrFont(const QString &name)
{
    return name == u"Left" || name == u"Top" || name == u"Width" || name == u"Height" ||
           name == u"Font.Name" || name == u"Font.Height" || name == u"Font.Style";
}

// The font family for a font name: where a Windows font is missing, a look-alike with Cyrillic
// that the setup installs, so that the window looks the same on every machine. The family is
// chosen once, here: a font that asks for a missing family first has the toolkit look up that
// family's fallbacks, at some cost, for every font made.
QStringList FontFamilies(const QString &name)
{
    if (name == u"MS Sans Serif") {
        static const bool installed = QFontDatabase::families().contains(name);
        return {installed ? name : u"Liberation Sans"_s};
    }
    return {name};
}

QVariant ToVariant(const FormDescription::Value &value)
{
    using V = FormDescription::Value;
    switch (value.type) {
    case V::Integer:
        return value.integer;
    case V::Name:
        if (value.text.compare(u"True", Qt::CaseInsensitive) == 0)
            return true;
        if (value.text.compare(u"False", Qt::CaseInsensitive) == 0)
            return false;
        return value.text; // an enumeration's key: Qt converts it on writing the property
    case V::String:
        return value.text;
    case V::Set:
    case V::List:
        return value.items;
    }
    return {};
}

// Reads the description of one object onto the widget that stands for it.
class Builder
{
public:
    explicit Builder(TForm *form) : form_(form), colors_(new FormColors(form)) {}

    void Build(const FormDescription &description)
    {
        if (description.className != QLatin1StringView(form_->metaObject()->className()))
            Warn(description, u"describes a %1, not a %2"_s.arg(description.className,
                                                                form_->metaObject()->className()));
        form_->setObjectName(description.name);
        Apply(description, form_);

        for (const FormDescription &child : description.children) {
            QWidget *control = CreateControl(child.className, form_->ClientArea());
            if (!control) {
                Warn(child, u"class %1 is unknown"_s.arg(child.className));
                continue;
            }
            control->setObjectName(child.name);
            // The field first, so that the control is in place before its events can fire.
            const QByteArray field = child.name.toUtf8();
            if (form_->metaObject()->indexOfProperty(field) < 0 ||
                !form_->setProperty(field, QVariant::fromValue<QObject *>(control)))
                Warn(child, u"the form has no field %1"_s.arg(child.name));
            for (const FormDescription &nested : child.children)
                Warn(nested,
                     u"is inside %1, which cannot hold controls; it is left out"_s.arg(child.name));
            Apply(child, control);
        }

        std::stable_sort(tabOrder_.begin(), tabOrder_.end(),
                         [](const auto &a, const auto &b) { return a.first < b.first; });
        for (std::size_t i = 1; i < tabOrder_.size(); ++i)
            QWidget::setTabOrder(tabOrder_[i - 1].second, tabOrder_[i].second);
    }

private:
    void Apply(const FormDescription &description, QWidget *target)
    {
        const bool isForm = target == form_;
        QWidget *surface = isForm ? form_->ClientArea() : target;
        QRect bounds = target->geometry();
        QFont font = target->font();
        bool fontSet = false;
        std::optional<FormColors::Color> background;
        std::optional<FormColors::Color> textColor;
        QString hint;
        std::optional<bool> showHint;

        // Place, size and font go first: a control that sizes itself to its contents then has
        // the last word, and texts and rows are measured once, in their own font.
        for (const auto &[name, value] : description.properties) {
            if (name == u"Left") {
                bounds.moveLeft(value.integer);
            } else if (name == u"Top") {
                bounds.moveTop(value.integer);
            } else if (name == u"Width") {
                bounds.setWidth(value.integer);
            } else if (name == u"Height") {
                bounds.setHeight(value.integer);
            } else if (name == u"Font.Name") {
                font.setFamilies(FontFamilies(value.text));
                fontSet = true;
            } else if (name == u"Font.Height") {
                font.setPixelSize(value.integer); // the characters' height in pixels
                fontSet = true;
            } else if (name == u"Font.Style") {
                font.setBold(value.items.contains(u"fsBold"_s));
                font.setItalic(value.items.contains(u"fsItalic"_s));
                font.setUnderline(value.items.contains(u"fsUnderline"_s));
                font.setStrikeOut(value.items.contains(u"fsStrikeOut"_s));
                fontSet = true;
            }
        }
        if (isForm)
            form_->SetBounds(bounds.left(), bounds.top(), bounds.width(), bounds.height());
        else
            target->setGeometry(bounds);
        if (fontSet)
            target->setFont(font);

        for (const auto &[name, value] : description.properties) {
            if (IsPlaceOrFont(name))
                continue;
            if (name == u"Color") {
                background = Color(description, value);
            } else if (name == u"Font.Color") {
                textColor = Color(description, value);
            } else if (name == u"Hint") {
                hint = value.text;
            } else if (name == u"ShowHint") {
                showHint = ToVariant(value).toBool();
            } else if (name == u"TabOrder") {
                tabOrder_.emplace_back(value.integer, target);
            } else if (name.startsWith(u"On")) {
                Bind(description, target, name, value.text);
            } else {
                const QByteArray property = (name == u"Items.Strings" ? u"Items"_s : name).toUtf8();
                // Only a declared property: QObject would keep any other name as a dynamic
                // property that nothing reads.
                if (target->metaObject()->indexOfProperty(property) < 0 ||
                    !target->setProperty(property, ToVariant(value)))
                    Warn(description, u"cannot set %1"_s.arg(name));
            }
        }

        if (isForm) {
            formBackground_ = background;
            formText_ = textColor;
            colors_->Keep(form_, surface, background, textColor, background);
        } else {
            // A control without colours of its own takes the form's text colour, and its text
            // stands on the form's background unless it paints one of its own.
            const bool onTheForm = FormColors::RowsRole(target) == QPalette::Window;
            colors_->Keep(target, target, background, textColor ? textColor : formText_,
                          background ? background : (onTheForm ? formBackground_ : std::nullopt));
        }
        // A control shows its hint as a tooltip if it says so, or else if its form does.
        if (isForm)
            formShowsHints_ = showHint.value_or(false);
        else if (showHint.value_or(formShowsHints_))
            SetHint(target, hint);
        if (auto *label = qobject_cast<TLabel *>(target))
            label->AdjustBounds();
    }

    // The hint shows as a tooltip, and a screen reader reads it as the control's description.
    static void SetHint(QWidget *control, const QString &hint)
    {
        control->setToolTip(hint);
        control->setAccessibleDescription(hint);
    }

    // Connects the control's event (a signal named On...) to the form's handler of that name.
    void Bind(const FormDescription &description, QObject *control, const QString &event,
              const QString &handler)
    {
        const QMetaObject *controls = control->metaObject();
        const QMetaObject *forms = form_->metaObject();
        for (int s = 0; s < controls->methodCount(); ++s) {
            const QMetaMethod signal = controls->method(s);
            if (signal.methodType() != QMetaMethod::Signal || signal.name() != event.toUtf8())
                continue;
            const QByteArray signature =
                handler.toUtf8() + signal.methodSignature().mid(signal.name().size());
            const int slot = forms->indexOfMethod(signature);
            if (slot >= 0 && QObject::connect(control, signal, form_, forms->method(slot)))
                return;
        }
        Warn(description, u"cannot bind %1 to %2"_s.arg(event, handler));
    }

    std::optional<FormColors::Color> Color(const FormDescription &description,
                                           const FormDescription::Value &value)
    {
        const auto color = NamedColor(value.text);
        if (!color)
            Warn(description, u"colour %1 is unknown"_s.arg(value.text));
        return color;
    }

    static void Warn(const FormDescription &description, const QString &message)
    {
        qWarning("Form description, object %s: %s", qUtf8Printable(description.name),
                 qUtf8Printable(message));
    }

    TForm *form_;
    FormColors *colors_; // owned by the form
    std::optional<FormColors::Color> formBackground_;
    std::optional<FormColors::Color> formText_;
    bool formShowsHints_ = false;
    std::vector<std::pair<int, QWidget *>> tabOrder_;
};

// To assistive technology a form is a window, not the scroll area that it is made of.
QAccessibleInterface *AccessibleForm(const QString &, QObject *object)
{
    if (auto *form = qobject_cast<TForm *>(object))
        return new QAccessibleWidget(form, QAccessible::Window);
    return nullptr;
}

} // namespace

TForm::TForm(QWidget *parent) : QScrollArea(parent)
{
    static const bool accessible = (QAccessible::installFactory(AccessibleForm), true);
    Q_UNUSED(accessible);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus); // the focus goes to the controls, never to the window itself
    setWidgetResizable(true);
    setWidget(new ControlArea(this));
}

void TForm::ReadDescription()
{
    // The description is part of the program: without it there is no window to show, so a
    // missing or broken one ends the program at once, saying where it is broken.
    const QString path = u":/forms/%1.dfm"_s.arg(metaObject()->className());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("Form description %s: %s", qUtf8Printable(path), qUtf8Printable(file.errorString()));
    QString error;
    const auto description = FormDescription::Parse(QString::fromUtf8(file.readAll()), &error);
    if (!description)
        qFatal("Form description %s is broken, %s", qUtf8Printable(path), qUtf8Printable(error));
    ReadDescription(*description);
}

void TForm::ReadDescription(const FormDescription &description)
{
    Builder(this).Build(description);
}

void TForm::SetBounds(int left, int top, int width, int height)
{
    // All of the frame on the screen, where the designed place would leave part of it off.
    const QRect designed(left, top, width, height);
    const QScreen *screen = QGuiApplication::screenAt(designed.center());
    if (!screen)
        screen = this->screen();
    const QRect frame =
        placeOnScreen(designed, screen->availableGeometry(), screen->devicePixelRatio());
    move(frame.topLeft()); // for a window, the position of its frame
    outerSize_ = frame.size();
    frameFitted_ = false;
    if (!FitToFrame())
        resize(outerSize_);
}

void TForm::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    if (!frameFitted_ && windowHandle())
        windowHandle()->installEventFilter(this);
}

bool TForm::eventFilter(QObject *watched, QEvent *event)
{
    // The frame's size is known once the window manager has framed the window, which it has done
    // by the time the window is first exposed or moved.
    if (watched == windowHandle() &&
        (event->type() == QEvent::Expose || event->type() == QEvent::Move) && FitToFrame())
        watched->removeEventFilter(this);
    return QScrollArea::eventFilter(watched, event);
}

void TForm::keyPressEvent(QKeyEvent *event)
{
    // Alt with a key that no accelerator took: in a layout without Latin letters the key gives
    // a letter of another script. Press the button whose accelerator is the Latin letter on it.
    if (event->modifiers() == Qt::AltModifier) {
        if (const auto letter =
                acceleratorLetterOfKey(event->nativeScanCode(), QGuiApplication::platformName(),
                                       event->key(), event->text())) {
            const QKeySequence accelerator(Qt::ALT | Qt::Key(Qt::Key_A + (*letter - 'A')));
            for (QAbstractButton *button : findChildren<QAbstractButton *>()) {
                if (button->isVisible() && button->isEnabled() &&
                    button->shortcut() == accelerator) {
                    button->animateClick();
                    event->accept();
                    return;
                }
            }
        }
    }
    QScrollArea::keyPressEvent(event);
}

bool TForm::FitToFrame()
{
    if (frameFitted_)
        return true;
    const QWindow *window = windowHandle();
    const QMargins frame = window ? window->frameMargins() : QMargins();
    if (frame.isNull())
        return false;
    resize(outerSize_.shrunkBy(frame));
    frameFitted_ = true;
    return true;
}
