// Whether the key the window system is delivering is held with Alt, the accelerators' modifier:
// a command, not text. Read from the window system's own key event, before an input method sees
// the key. Only X11's key events are read: elsewhere Alt is never reported held, and an input
// method may still take Alt keys.
#pragma once

#include <QAbstractNativeEventFilter>

#include <functional>

namespace platform {

class AcceleratorModifier : public QAbstractNativeEventFilter
{
public:
    // `changed` runs when a key event arrives with Alt held where the last had it not, or the
    // other way round; it runs before the key goes to the input method.
    explicit AcceleratorModifier(std::function<void()> changed);
    ~AcceleratorModifier() override;

    bool held() const { return held_; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    std::function<void()> changed_;
    bool held_ = false;
};

} // namespace platform
