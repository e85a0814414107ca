#include "tbitbtn.h"

#include <QKeyEvent>
#include <QPixmap>

namespace {

// The close picture, built in as its pixels: an image read through the toolkit's image readers
// has every installed image format asked first whether the data is theirs.
#include "close.xpm"

} // namespace

TBitBtn::TBitBtn(QWidget *parent) : QPushButton(parent)
{
    // Neither default nor cancel button: Enter and Esc elsewhere in the window leave it alone.
    setAutoDefault(false);
    setDefault(false);
    setIconSize(QSize(18, 18));
    connect(this, &QAbstractButton::clicked, this, &TBitBtn::kindClick);
}

void TBitBtn::SetKind(TBitBtnKind kind)
{
    kind_ = kind;
    if (kind == bkClose) {
        setText(QStringLiteral("&Close")); // the underlined C
        // Alt+C presses it anywhere in the window, also where the platform makes no accelerators
        // of underlined letters (macOS).
        setShortcut(QKeySequence(Qt::ALT | Qt::Key_C));
        setIcon(QIcon(QPixmap(close_picture)));
    }
}

void TBitBtn::keyPressEvent(QKeyEvent *event)
{
    // Enter presses the button that has the focus, as Space does.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !(event->modifiers() & ~Qt::KeypadModifier)) {
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}

void TBitBtn::kindClick()
{
    if (kind_ == bkClose)
        window()->close();
}
