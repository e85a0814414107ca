#include "tlabel.h"

#include <QEvent>

TLabel::TLabel(QWidget *parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText); // never rich text: spaces and markup characters stay as they are
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setAutoFillBackground(true); // the background in the label's colour, by default its parent's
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
    // An empty label keeps the size of one space, so that it still has a height. The same text
    // in the same font is measured once.
    if (text() != measuredText_ || font() != measuredFont_ || !measuredSize_.isValid()) {
        const QFontMetrics metrics = fontMetrics();
        measuredSize_ =
            QSize(metrics.horizontalAdvance(text().isEmpty() ? QStringLiteral(" ") : text()),
                  metrics.height());
        measuredText_ = text();
        measuredFont_ = font();
    }
    const QSize size = measuredSize_;
    if (size == this->size())
        return;
    resize(size);
    updateGeometry(); // lets the window know that its contents changed extent
}
