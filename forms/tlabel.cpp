#include "tlabel.h"

#include <QEvent>

TLabel::TLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText); // never rich text: spaces and markup characters stay as they are
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setAutoFillBackground(true); // the background in the label's colour, by default its parent's
    AdjustBounds();
}

void TLabel::SetCaption(const QString &caption)
{
    setText(caption);
    AdjustBounds();
}

void TLabel::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        AdjustBounds();
}

void TLabel::AdjustBounds()
{
    // An empty label keeps the size of one space, so that it still has a height.
    const QString measured = text().isEmpty() ? QStringLiteral(" ") : text();
    const QFontMetrics metrics = fontMetrics();
    const QSize size(metrics.horizontalAdvance(measured), metrics.height());
    if (size == this->size())
        return;
    resize(size);
    updateGeometry(); // lets the window know that its contents changed extent
}
