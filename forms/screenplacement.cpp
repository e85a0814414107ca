#include "screenplacement.h"

#include <algorithm>
#include <cmath>

QRect Forms::placeOnScreen(const QRect &frame, QRect available, qreal scale)
{
    // At a fractional scale the area's size is rounded to whole pixels, and its last column and
    // row may lie partly beyond the screen's edge: only whole pixels count.
    if (scale != std::floor(scale))
        available.adjust(0, 0, -1, -1);
    if (available.isEmpty() || available.contains(frame))
        return frame;
    const QSize size = frame.size().boundedTo(available.size());
    const int left =
        std::clamp(frame.left(), available.left(), available.right() + 1 - size.width());
    const int top =
        std::clamp(frame.top(), available.top(), available.bottom() + 1 - size.height());
    return {QPoint(left, top), size};
}
