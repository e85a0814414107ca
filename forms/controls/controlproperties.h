// The properties that every control's description may set: place and size, font, colour, hint,
// the name a screen reader says of the control, and tab order. A control declares them with
// FORMS_CONTROL() in its public section, before its own properties, and keeps their state in a
// ControlProperties member named control_, which also keeps its colours through styles and themes.
// Declared first, they are set first from a description: place, size and font before texts, which
// are then measured once, in the font they are drawn in.
#pragma once

#include "controlcolors.h"
#include "tfont.h"

#include <QObject>
#include <QString>

#include <optional>

class QWidget;

namespace forms {

// It watches its control's events: the colours are applied again after those that may have
// changed what is drawn, and the hint is shown or hidden again when the form's ShowHint changes.
class ControlProperties : public QObject
{
public:
    ControlProperties(QWidget *control, QList<QPalette::ColorRole> backgroundRoles,
                      QPalette::ColorRole textRole, ControlColors::Inheritance inheritance);

    bool eventFilter(QObject *watched, QEvent *event) override;

    TFont font() const;
    void setFont(const TFont &font);
    TColor color() const { return colors_.background().value_or(clBtnFace); }
    void setColor(TColor color) { colors_.setBackground(color); }
    const ControlColors &colors() const { return colors_; }

    // The hint shows as a tooltip, and a screen reader reads it as the control's description. A
    // control shows it if it says so, or else while its form does.
    QString hint() const { return hint_; }
    void setHint(const QString &hint);
    bool showHint() const;
    void setShowHint(bool show);

    // The place in the order that Tab moves the focus in among the controls beside it; -1 for
    // none given.
    int tabOrder() const { return tabOrder_; }
    void setTabOrder(int order);

private:
    void showOrHideHint();

    QWidget *control_;
    ControlColors colors_;
    QString hint_;
    std::optional<bool> showHint_;
    int tabOrder_ = -1;
};

} // namespace forms

// clang-format off
#define FORMS_CONTROL()                                                                            \
    Q_PROPERTY(int Left READ x WRITE SetLeft)                                                      \
    Q_PROPERTY(int Top READ y WRITE SetTop)                                                        \
    Q_PROPERTY(int Width READ width WRITE SetWidth)                                                \
    Q_PROPERTY(int Height READ height WRITE SetHeight)                                             \
    Q_PROPERTY(TFont Font READ Font WRITE SetFont)                                                 \
    Q_PROPERTY(forms::TColor Color READ Color WRITE SetColor)                                      \
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)                                               \
    Q_PROPERTY(QString AccessibleName READ accessibleName WRITE setAccessibleName)                 \
    Q_PROPERTY(bool ShowHint READ ShowHint WRITE SetShowHint)                                      \
    Q_PROPERTY(int TabOrder READ TabOrder WRITE SetTabOrder)                                       \
                                                                                                   \
    void SetLeft(int left) { move(left, y()); }                                                    \
    void SetTop(int top) { move(x(), top); }                                                       \
    void SetWidth(int width) { resize(width, height()); }                                          \
    void SetHeight(int height) { resize(width(), height); }                                        \
    TFont Font() const { return control_.font(); }                                                 \
    void SetFont(const TFont &font) { control_.setFont(font); }                                    \
    TColor Color() const { return control_.color(); }                                       \
    void SetColor(TColor color) { control_.setColor(color); }                               \
    QString Hint() const { return control_.hint(); }                                               \
    void SetHint(const QString &hint) { control_.setHint(hint); }                                  \
    bool ShowHint() const { return control_.showHint(); }                                          \
    void SetShowHint(bool show) { control_.setShowHint(show); }                                    \
    int TabOrder() const { return control_.tabOrder(); }                                           \
    void SetTabOrder(int order) { control_.setTabOrder(order); }
// clang-format on
