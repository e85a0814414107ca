// Whether the key the window system is delivering is held with Ctrl, Alt or Meta: a command,
// not text. Read from the window system's own key event, before an input method sees the key.
#pragma once

#include <QAbstractNativeEventFilter>

#include <functional>

class CommandModifiers : public QAbstractNativeEventFilter
{
public:
    // `changed` runs when a key event arrives with command modifiers where the last had none,
    // or the other way round; it runs before the key goes to the input method.
    explicit CommandModifiers(std::function<void()> changed);
    ~CommandModifiers() override;

    bool held() const { return held_; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    std::function<void()> changed_;
    bool held_ = false;
};
