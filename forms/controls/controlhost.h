// What a control takes from the form that holds it where it has no setting of its own: whether
// it shows its hint, and the colours of its text and of the background its text stands on. The
// form implements it; a control finds it as its window.
#pragma once

#include <QEvent>
#include <QWidget>

namespace forms {

class ControlColors;

class ControlHost
{
public:
    // Whether the controls show their hints, unless they say otherwise.
    virtual bool ShowHint() const = 0;
    // The colours that the controls take unless they have their own.
    virtual const ControlColors &colors() const = 0;

    // The host of `control`: its window, where that is a host and not the control itself.
    static const ControlHost *of(const QWidget *control)
    {
        const QWidget *window = control->window();
        return window != control ? dynamic_cast<const ControlHost *>(window) : nullptr;
    }

    // The event that the host sends each of its controls when its ShowHint changes. The controls
    // hear of a change of its colours as a change of its palette, which reaches them all.
    static QEvent::Type showHintChange()
    {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }

protected:
    ~ControlHost() = default; // a host is not destroyed as one
};

} // namespace forms
