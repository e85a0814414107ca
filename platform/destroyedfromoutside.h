// A window destroyed by another program: on X11 any client may destroy any window (xdotool
// windowclose does), and the toolkit is not told, so it would go on for ever with no window.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWindow>

namespace platform {

// While it exists, ends the event loop with status 1 when another program destroys `window`'s
// native window. A destruction the toolkit makes itself is no such event: the window has no
// native window, or a new one, by the time the report comes.
class DestroyedFromOutside : public QAbstractNativeEventFilter
{
public:
    explicit DestroyedFromOutside(QWindow *window);
    ~DestroyedFromOutside() override;

    DestroyedFromOutside(const DestroyedFromOutside &) = delete;
    DestroyedFromOutside &operator=(const DestroyedFromOutside &) = delete;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    QPointer<QWindow> window_;
};

} // namespace platform
