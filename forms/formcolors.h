// The colours that a form's description gives its controls, kept in force: a desktop style may
// repaint a window's areas in its own colours when it polishes them, and a theme may change the
// system's colours while the program runs. A fixed colour stays what it is; a system colour
// follows the theme. Where a text in a system colour stands on a fixed background and the two
// are too alike to read, the text is drawn in black or white instead, whichever reads better.
#pragma once

#include <QColor>
#include <QObject>
#include <QPalette>
#include <QPointer>

#include <optional>
#include <variant>
#include <vector>

class QWidget;

class FormColors : public QObject
{
    Q_OBJECT

public:
    // A colour of a description: fixed, or the system's colour of a palette role.
    using Color = std::variant<QColor, QPalette::ColorRole>;

    explicit FormColors(QObject *parent = nullptr);

    // Keeps `control`'s colours: its background, painted on `surface` (the control itself, or
    // the area of a form that holds its controls), and its text; `textBackground` is the
    // background the text stands on when it is not the control's own.
    void Keep(QWidget *control, QWidget *surface, std::optional<Color> background,
              std::optional<Color> text, std::optional<Color> textBackground);

    // The palette roles a control paints its background and text with: a list paints its rows
    // in the base and text colours, other controls in their own roles.
    static QPalette::ColorRole RowsRole(const QWidget *control);
    static QPalette::ColorRole TextRole(const QWidget *control);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Kept
    {
        QPointer<QWidget> control;
        QPointer<QWidget> surface;
        std::optional<Color> background;
        std::optional<Color> text;
        std::optional<Color> textBackground;
    };

    static void Apply(const Kept &kept);

    std::vector<Kept> kept_;
    bool applying_ = false;
};

// WCAG 2's contrast ratio of two colours, from 1 (the same) to 21 (black and white).
double ContrastRatio(const QColor &first, const QColor &second);

// `text` where it reads on `background` (a contrast of 4.5 or more), otherwise black or white,
// whichever contrasts more with it.
QColor LegibleOn(const QColor &text, const QColor &background);
