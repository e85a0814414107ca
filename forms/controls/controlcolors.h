// The colours that a description gives a control, kept in force by the control: a desktop style
// may repaint a widget in its own colours when it polishes it, and a theme may change the system's
// colours while the program runs. A fixed colour stays what it is; a system colour follows the
// theme. Where a text in a system colour stands on a fixed background and the two are too alike to
// read, the text is drawn in black or white instead, whichever reads better.
#pragma once

#include "tcolor.h"

#include <QList>
#include <QPalette>

#include <optional>

class QEvent;
class QWidget;

namespace forms {

class ControlColors
{
public:
    // What a control without colours of its own takes from its form: nothing, the text colour,
    // or also the background its text stands on (a control that paints no background of its own).
    enum Inheritance { OwnOnly, FormText, FormTextAndBackground };

    // `control` paints its background in the palette's `backgroundRoles` and its text in
    // `textRole`.
    ControlColors(QWidget *control, QList<QPalette::ColorRole> backgroundRoles,
                  QPalette::ColorRole textRole, Inheritance inheritance);

    std::optional<TColor> background() const { return background_; }
    void setBackground(TColor color);
    std::optional<TColor> text() const { return text_; }
    void setText(std::optional<TColor> color);

    // Whether an event may have changed what is drawn: a polish, a change of style or palette, a
    // show. Each widget whose palette changes hears of it.
    static bool mayChangeColors(const QEvent *event);
    // Applies the colours again; after an event that may have changed them, once the control has
    // handled it.
    void apply();
    void keepAfter(const QEvent *event)
    {
        if (mayChangeColors(event))
            apply();
    }

private:
    const ControlColors *form() const;

    QWidget *control_;
    QList<QPalette::ColorRole> backgroundRoles_;
    QPalette::ColorRole textRole_;
    Inheritance inheritance_;
    std::optional<TColor> background_;
    std::optional<TColor> text_;
};

// WCAG 2's contrast ratio of two colours, from 1 (the same) to 21 (black and white).
double contrastRatio(const QColor &first, const QColor &second);

// `text` where it reads on `background` (a contrast of 4.5 or more), otherwise black or white,
// whichever contrasts more with it.
QColor legibleOn(const QColor &text, const QColor &background);

} // namespace forms
