#include "screenplacement.h"

#include <algorithm>
#include <cmath>

namespace {

// At a fractional scale the area's size is rounded to whole pixels, and its last column and row
// may lie partly beyond the screen's edge: only whole pixels count.
QRect wholePixels(const forms::ScreenArea &screen)
{
    QRect area = screen.available;
    if (screen.scale != std::floor(screen.scale))
        area.adjust(0, 0, -1, -1);
    return area;
}

// How far a point is from an area, squared; nothing within it.
qint64 distance(QPoint point, const QRect &area)
{
    const qint64 dx = std::max({area.left() - point.x(), 0, point.x() - area.right()});
    const qint64 dy = std::max({area.top() - point.y(), 0, point.y() - area.bottom()});
    return dx * dx + dy * dy;
}

bool fitsWhole(const QRect &frame, const QRect &area)
{
    return frame.width() <= area.width() && frame.height() <= area.height();
}

// The frame moved the least that puts it on the area, no larger than the area.
QRect moveOnto(const QRect &frame, const QRect &area)
{
    const QSize size = frame.size().boundedTo(area.size());
    const int left = std::clamp(frame.left(), area.left(), area.right() + 1 - size.width());
    const int top = std::clamp(frame.top(), area.top(), area.bottom() + 1 - size.height());
    return {QPoint(left, top), size};
}

} // namespace

QRect forms::placeOnScreen(const QRect &frame, const QList<ScreenArea> &screens)
{
    QList<QRect> areas;
    for (const ScreenArea &screen : screens) {
        if (const QRect area = wholePixels(screen); !area.isEmpty())
            areas.append(area);
    }
    if (areas.isEmpty())
        return frame;
    // The nearest to the frame's centre first: the screen under it, where there is one.
    const QPoint centre = frame.center();
    std::stable_sort(areas.begin(), areas.end(), [centre](const QRect &a, const QRect &b) {
        return distance(centre, a) < distance(centre, b);
    });
    const QRect &nearest = areas.front();
    if (nearest.contains(frame))
        return frame;
    if (!fitsWhole(frame, nearest)) {
        const auto whole = std::find_if(areas.cbegin(), areas.cend(), [&frame](const QRect &area) {
            return fitsWhole(frame, area);
        });
        if (whole != areas.cend())
            return moveOnto(frame, *whole);
    }
    return moveOnto(frame, nearest);
}
