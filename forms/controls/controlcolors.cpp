#include "controlcolors.h"

#include "controlhost.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <cmath>

namespace forms {

namespace {

double relativeLuminance(const QColor &color)
{
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) +
           0.0722 * linear(rgb.blueF());
}

QColor resolve(TColor color, const QWidget *widget)
{
    const ColorValue value = colorValue(color);
    if (const auto *fixed = std::get_if<QColor>(&value))
        return *fixed;
    return QApplication::palette(widget).color(std::get<QPalette::ColorRole>(value));
}

bool isSystem(std::optional<TColor> color)
{
    return color && std::holds_alternative<QPalette::ColorRole>(colorValue(*color));
}

// Gives `widget` the colour in these roles, in every colour group; a palette that has it already
// is left as it is, which spares the widget and its children a palette change, and ends the
// palette change that setting a colour makes here.
void setColor(QWidget *widget, const QList<QPalette::ColorRole> &roles, const QColor &color)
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

double contrastRatio(const QColor &first, const QColor &second)
{
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor legibleOn(const QColor &text, const QColor &background)
{
    if (contrastRatio(text, background) >= 4.5)
        return text;
    const QColor black(0, 0, 0);
    const QColor white(255, 255, 255);
    return contrastRatio(black, background) >= contrastRatio(white, background) ? black : white;
}

ControlColors::ControlColors(QWidget *control, QList<QPalette::ColorRole> backgroundRoles,
                             QPalette::ColorRole textRole, Inheritance inheritance)
    : control_(control), backgroundRoles_(std::move(backgroundRoles)), textRole_(textRole),
      inheritance_(inheritance)
{
}

void ControlColors::setBackground(TColor color)
{
    background_ = color;
    apply();
}

void ControlColors::setText(std::optional<TColor> color)
{
    text_ = color;
    apply();
}

bool ControlColors::mayChangeColors(const QEvent *event)
{
    // Polish and StyleChange are handled after a style has had its way with the widget; a
    // palette change after the theme's colours are in place.
    switch (event->type()) {
    case QEvent::ApplicationPaletteChange:
    case QEvent::PaletteChange:
    case QEvent::Polish:
    case QEvent::StyleChange:
    case QEvent::Show:
        return true;
    default:
        return false;
    }
}

const ControlColors *ControlColors::form() const
{
    if (inheritance_ == OwnOnly)
        return nullptr;
    const ControlHost *host = ControlHost::of(control_);
    return host ? &host->colors() : nullptr;
}

void ControlColors::apply()
{
    const ControlColors *form = this->form();
    if (background_ && !backgroundRoles_.isEmpty()) {
        setColor(control_, backgroundRoles_, resolve(*background_, control_));
        if (!control_->autoFillBackground())
            control_->setAutoFillBackground(true);
    }
    const std::optional<TColor> text = text_ ? text_ : form ? form->text_ : std::nullopt;
    if (!text)
        return;
    std::optional<TColor> textBackground = background_;
    if (!textBackground && form && inheritance_ == FormTextAndBackground)
        textBackground = form->background_;
    QColor color = resolve(*text, control_);
    // A system colour on a fixed background: the theme chose the colour for its own
    // backgrounds, not for this one.
    if (isSystem(text) && textBackground && !isSystem(textBackground))
        color = legibleOn(color, std::get<QColor>(colorValue(*textBackground)));
    setColor(control_, {textRole_}, color);
}

} // namespace forms
