// Where a window opens on a screen.
#pragma once

#include <QRect>

namespace Forms {

// The place of a window's frame designed at `frame` on a screen whose area for windows is
// `available`, both in device independent pixels at the screen's `scale`: the designed place
// where all of the frame fits there; otherwise the frame is moved the least that puts all of it
// on the area, and where it is wider or taller than the area it is made as wide or as tall as
// the area, so that every part of the window can be reached.
QRect placeOnScreen(const QRect &frame, QRect available, qreal scale);

} // namespace Forms
