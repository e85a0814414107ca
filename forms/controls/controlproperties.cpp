#include "controlproperties.h"

#include "controlhost.h"

#include <QEvent>
#include <QVariant>
#include <QWidget>

#include <algorithm>

namespace forms {

ControlProperties::ControlProperties(QWidget *control, QList<QPalette::ColorRole> backgroundRoles,
                                     QPalette::ColorRole textRole,
                                     ControlColors::Inheritance inheritance)
    : control_(control), colors_(control, std::move(backgroundRoles), textRole, inheritance)
{
    control->installEventFilter(this);
}

bool ControlProperties::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != control_)
        return false;
    if (event->type() == ControlHost::showHintChange()) {
        showOrHideHint();
        return true;
    }
    if (!ControlColors::mayChangeColors(event))
        return false;
    // A filter hears of an event before its control: a style polishes the control as the control
    // handles its Polish. So the control handles the event here, the colours are applied after it,
    // and the event, handled, goes no further.
    watched->event(event);
    colors_.apply();
    return true;
}

TFont ControlProperties::font() const
{
    return {control_->font(), colors_.text()};
}

void ControlProperties::setFont(const TFont &font)
{
    if (font.font() != control_->font())
        control_->setFont(font.font());
    colors_.setText(font.color());
}

void ControlProperties::setHint(const QString &hint)
{
    hint_ = hint;
    showOrHideHint();
}

bool ControlProperties::showHint() const
{
    if (showHint_)
        return *showHint_;
    const ControlHost *host = ControlHost::of(control_);
    return host && host->ShowHint();
}

void ControlProperties::setShowHint(bool show)
{
    showHint_ = show;
    showOrHideHint();
}

void ControlProperties::showOrHideHint()
{
    const QString shown = showHint() ? hint_ : QString();
    if (control_->toolTip() != shown)
        control_->setToolTip(shown);
    if (control_->accessibleDescription() != shown)
        control_->setAccessibleDescription(shown);
}

void ControlProperties::setTabOrder(int order)
{
    tabOrder_ = order;
    QWidget *parent = control_->parentWidget();
    if (!parent)
        return;
    // The controls beside this one that have a place in the tab order, in that order; controls
    // with the same place keep the order they were made in.
    std::vector<std::pair<int, QWidget *>> ordered;
    for (QWidget *sibling : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        const QVariant place = sibling->property("TabOrder");
        if (place.isValid() && place.toInt() >= 0)
            ordered.emplace_back(place.toInt(), sibling);
    }
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (std::size_t i = 1; i < ordered.size(); ++i)
        QWidget::setTabOrder(ordered[i - 1].second, ordered[i].second);
}

} // namespace forms
