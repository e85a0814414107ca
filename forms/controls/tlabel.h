// A static line of text that sizes itself to its caption and keeps its left edge where it is.
// It is measured when its caption or its font is set, not when it is made (a label is made in its
// parent's font and then mostly given its own) nor when it is shown: one given neither keeps the
// bounds it was given, for an empty label of a form's description the designer's own measure of
// one space in its font.
#pragma once

#include "controlproperties.h"

#include <QLabel>

class TLabel : public QLabel
{
    Q_OBJECT

public:
    FORMS_CONTROL()
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)

    explicit TLabel(QWidget *parent = nullptr);

    QString Caption() const { return text(); }
    // Replaces the text, then resizes the label to it and redraws it. Every character is shown as
    // it stands, runs of spaces included.
    void SetCaption(const QString &caption);

    // Sizes the label to its caption in its font, as it does whenever the caption or the font
    // changes; an empty caption is one space wide.
    void AdjustBounds();

protected:
    void changeEvent(QEvent *event) override;

private:
    // A label paints no background of its own unless it is given a colour: its text stands on
    // its form's.
    forms::ControlProperties control_{this,
                                      {QPalette::Window},
                                      QPalette::WindowText,
                                      forms::ControlColors::FormTextAndBackground};

    QString measuredText_;
    QFont measuredFont_;
    QSize measuredSize_;
};
