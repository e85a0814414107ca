#include "formcolors.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QScopedValueRollback>
#include <QWidget>

#include <cmath>
#include <initializer_list>

namespace {

double RelativeLuminance(const QColor &color)
{
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) +
           0.0722 * linear(rgb.blueF());
}

QColor Resolve(const FormColors::Color &color, const QWidget *widget)
{
    if (const auto *fixed = std::get_if<QColor>(&color))
        return *fixed;
    return QApplication::palette(widget).color(std::get<QPalette::ColorRole>(color));
}

bool IsSystem(const std::optional<FormColors::Color> &color)
{
    return color && std::holds_alternative<QPalette::ColorRole>(*color);
}

// Gives `widget` the colour in these roles, in every colour group; a palette that has it already
// is left as it is, which spares the widget and its children a palette change.
void SetColor(QWidget *widget, std::initializer_list<QPalette::ColorRole> roles,
              const QColor &color)
{
    QPalette palette = widget->palette();
    bool changed = false;
    for (const QPalette::ColorRole role : roles) {
        for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            if (palette.color(group, role) != color) {
                palette.setColor(group, role, color);
                changed = true;
            }
        }
    }
    if (changed)
        widget->setPalette(palette);
}

} // namespace

double ContrastRatio(const QColor &first, const QColor &second)
{
    const double a = RelativeLuminance(first);
    const double b = RelativeLuminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor LegibleOn(const QColor &text, const QColor &background)
{
    if (ContrastRatio(text, background) >= 4.5)
        return text;
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    return ContrastRatio(black, background) >= ContrastRatio(white, background) ? black : white;
}

FormColors::FormColors(QObject *parent) : QObject(parent) {}

QPalette::ColorRole FormColors::RowsRole(const QWidget *control)
{
    if (const auto *view = qobject_cast<const QAbstractItemView *>(control))
        return view->viewport()->backgroundRole();
    return control->backgroundRole();
}

QPalette::ColorRole FormColors::TextRole(const QWidget *control)
{
    if (qobject_cast<const QAbstractItemView *>(control))
        return QPalette::Text;
    return control->foregroundRole();
}

void FormColors::Keep(QWidget *control, QWidget *surface, std::optional<Color> background,
                      std::optional<Color> text, std::optional<Color> textBackground)
{
    if (!background && !text)
        return;
    kept_.push_back({control, surface, background, text, textBackground});
    {
        const QScopedValueRollback guard(applying_, true);
        Apply(kept_.back());
    }
    control->installEventFilter(this);
    if (surface != control)
        surface->installEventFilter(this);
}

bool FormColors::eventFilter(QObject *watched, QEvent *event)
{
    // Polish and StyleChange come after a style has had its way with the widget; a palette
    // change after the theme's colours are in place, and each widget whose palette changes hears
    // of it. The palette changes that applying the colours makes are not heard.
    switch (event->type()) {
    case QEvent::ApplicationPaletteChange:
    case QEvent::PaletteChange:
    case QEvent::Polish:
    case QEvent::StyleChange:
    case QEvent::Show:
        if (!applying_) {
            const QScopedValueRollback guard(applying_, true);
            for (const Kept &kept : kept_) {
                if (kept.control == watched || kept.surface == watched)
                    Apply(kept);
            }
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void FormColors::Apply(const Kept &kept)
{
    if (!kept.control || !kept.surface)
        return;
    QWidget *surface = kept.surface;
    if (kept.background) {
        const QColor color = Resolve(*kept.background, surface);
        SetColor(surface, {surface->backgroundRole(), RowsRole(surface)}, color);
        if (!surface->autoFillBackground())
            surface->setAutoFillBackground(true);
    }
    if (kept.text) {
        QWidget *control = kept.control;
        QColor color = Resolve(*kept.text, control);
        // A system colour on a fixed background: the theme chose the colour for its own
        // backgrounds, not for this one.
        if (IsSystem(kept.text) && kept.textBackground && !IsSystem(kept.textBackground))
            color = LegibleOn(color, std::get<QColor>(*kept.textBackground));
        SetColor(control, {TextRole(control)}, color);
    }
}
