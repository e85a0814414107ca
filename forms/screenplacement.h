// Where a window opens among the screens.
#pragma once

#include <QList>
#include <QRect>

namespace forms {

// A screen's area for windows, in device independent pixels at the screen's scale.
struct ScreenArea
{
    QRect available;
    qreal scale = 1.0;
};

// The place of a window's frame designed at `frame` among the `screens`, all in device
// independent pixels. The screen under the frame's centre, or else the nearest to it, takes the
// window: at the designed place where all of the frame fits there; otherwise the frame is moved
// the least that puts all of it on the screen's area. Where the frame is wider or taller than
// that area but fits whole on another screen, the nearest such screen takes it instead; where it
// fits on none, it is made as wide or as tall as the area, so that every part of the window can
// be reached.
QRect placeOnScreen(const QRect &frame, const QList<ScreenArea> &screens);

} // namespace forms
