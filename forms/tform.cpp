#include "tform.h"

#include "acceleratorletter.h"
#include "screenplacement.h"

#include "forms/description/formbuilder.h"
#include "platform/expectedframe.h"
#include "platform/physicalkey.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QWindow>

namespace {

// The area that holds the controls, in the form's colour. Its extent is that of its controls, so
// that the window shows scroll bars when it is smaller than they are.
class ControlArea : public QWidget
{
public:
    explicit ControlArea(TForm *form) : form_(form) {}

    forms::ControlColors &colors() { return colors_; }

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
        const bool handled = QWidget::event(event);
        colors_.keepAfter(event);
        return handled;
    }

private:
    TForm *form_;
    forms::ControlColors colors_{
        this, {QPalette::Window}, QPalette::WindowText, forms::ControlColors::OwnOnly};
};

// To assistive technology a form is a window, not the scroll area that it is made of.
QAccessibleInterface *accessibleForm(const QString &, QObject *object)
{
    if (auto *form = qobject_cast<TForm *>(object))
        return new QAccessibleWidget(form, QAccessible::Window);
    return nullptr;
}

// Gives a window that exists its frame's place and the size inside the frame. The window's own
// calls, not the widget's: a widget hands a window that exists its place as that of the area
// inside the frame, and while hidden hands it its bounds only as it is shown, or, once shown,
// from what it last heard of the window, which may be older than the window's own.
void placeFrame(QWindow *window, QPoint place, QSize size)
{
    window->resize(size);
    window->setFramePosition(place);
}

} // namespace

TForm::TForm(QWidget *parent) : QScrollArea(parent)
{
    static const bool accessible = (QAccessible::installFactory(accessibleForm), true);
    Q_UNUSED(accessible);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus); // the focus goes to the controls, never to the window itself
    setWidgetResizable(true);
    setWidget(new ControlArea(this));
    // Until a description gives the frame's size, the size that a window has at first.
    outerSize_ = size();
    resize(outerSize_);
}

void TForm::ReadDescription()
{
    forms::FormBuilder::buildBuiltIn(this, ClientArea());
}

void TForm::ReadDescription(const forms::FormDescription &description)
{
    forms::FormBuilder::build(this, ClientArea(), description);
}

void TForm::SetColor(TColor color)
{
    properties_.setColor(color);
    static_cast<ControlArea *>(ClientArea())->colors().setBackground(color);
}

void TForm::SetShowHint(bool show)
{
    properties_.setShowHint(show);
    // The controls that follow the form show or hide their hints with it.
    QEvent change(forms::ControlHost::showHintChange());
    for (QWidget *control : ClientArea()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        QCoreApplication::sendEvent(control, &change);
}

void TForm::SetBounds(int left, int top, int width, int height)
{
    move(left, top); // for a window, the position of its frame
    outerSize_ = QSize(width, height);
    resize(outerSize_.shrunkBy(frameExtent()));
}

void TForm::setVisible(bool visible)
{
    if (visible && !isVisible() && isWindow()) {
        keepOnScreen();
        expectFrame();
    }
    QScrollArea::setVisible(visible);
}

void TForm::showEvent(QShowEvent *event)
{
    QScrollArea::showEvent(event);
    if (!framed_ && windowHandle())
        windowHandle()->installEventFilter(this);
}

// Before the window is shown and framed: the frame that the manager says it will draw, so that
// the window has its size frame included from the moment it is mapped. A manager that keeps
// windows on the screen, or centres them, places the window by the size it has then.
void TForm::expectFrame()
{
    if (framed_)
        return;
    place_ = pos();
    create();
    frame_ = platform::expectedFrameMargins(windowHandle()).value_or(QMargins());
    if (frame_.isNull())
        return;
    resize(outerSize_.shrunkBy(frame_));
    placeFrame(windowHandle(), place_, size());
}

// As the window is shown, with its bounds complete: all of the frame on a screen, where its
// place would leave part of it off.
void TForm::keepOnScreen()
{
    const QRect bounds(pos(), outerSize_);
    QList<forms::ScreenArea> screens;
    for (const QScreen *screen : QGuiApplication::screens())
        screens.append({screen->availableGeometry(), screen->devicePixelRatio()});
    const QRect frame = forms::placeOnScreen(bounds, screens);
    if (frame != bounds)
        SetBounds(frame.left(), frame.top(), frame.width(), frame.height());
}

bool TForm::eventFilter(QObject *watched, QEvent *event)
{
    // The frame's size is known once the window manager has framed the window, which it has done
    // by the time the window is first exposed or moved.
    if (watched == windowHandle() &&
        (event->type() == QEvent::Expose || event->type() == QEvent::Move) && fitToFrame())
        watched->removeEventFilter(this);
    return QScrollArea::eventFilter(watched, event);
}

void TForm::keyPressEvent(QKeyEvent *event)
{
    // Alt with a key that no accelerator took: in a layout without Latin letters the key gives
    // a letter of another script. Press the button whose accelerator is the Latin letter on it.
    if (event->modifiers() == Qt::AltModifier) {
        if (const auto letter = forms::acceleratorLetterOfKey(platform::latinLetterOfKey(*event),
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

QMargins TForm::frameExtent() const
{
    const QWindow *window = windowHandle();
    return framed_ && window ? platform::visibleFrameMargins(window) : frame_;
}

bool TForm::fitToFrame()
{
    QWindow *window = windowHandle();
    const QMargins frame = platform::visibleFrameMargins(window);
    if (frame.isNull())
        return false;
    // Where the frame is not the one that the window's size was reckoned with (none, where the
    // manager did not say), the window was shown larger by the difference, and a manager may
    // have moved it, or cut it to the screen's area, to keep all of it on the screen. Where it
    // gave the window the size it was shown at, or that size cut to the area, the window is
    // given its place and size again, now that the frame is known. A manager that gave it a
    // size of its own, as a tiling one gives it its tile or one that maximises large windows
    // the screen, decides the window's size and place: they are kept, never fought, so that
    // the window fills what it was given.
    const QSize shown = outerSize_.shrunkBy(frame_).grownBy(frame);
    const QSize given = window->size().grownBy(frame);
    const QSize area = window->screen()->availableGeometry().size();
    if (frame != frame_ && (given == shown || given == shown.boundedTo(area)))
        placeFrame(window, place_, outerSize_.shrunkBy(frame));
    frame_ = frame;
    framed_ = true;
    return true;
}
