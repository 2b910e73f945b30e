/*
 * Plain rectangle arithmetic on the arguments, with no window or screen queried here.
 */
#include "window/windowplacement.h"

#include <algorithm>
#include <cmath>

namespace windowPlacement {

QRect firstStart(const QRect& available)
{
    const QSize size(int(std::lround(available.width() * m_FirstStartShare)),
                     int(std::lround(available.height() * m_FirstStartShare)));
    QRect r(QPoint(0, 0), size);
    r.moveCenter(available.center());
    return r;
}

QRect onScreen(const QRect& frame, const QRect& available)
{
    if (available.isEmpty() || available.contains(frame))
        return frame;
    QRect r(frame.topLeft(), frame.size().boundedTo(available.size()));
    // QRect::right() is left + width - 1, hence the + 1: a width of 800 on 0..1919 allows a left
    // of at most 1120. The shrinking above keeps the clamp bounds in order.
    r.moveLeft(std::clamp(r.left(), available.left(), available.right() - r.width() + 1));
    r.moveTop(std::clamp(r.top(), available.top(), available.bottom() - r.height() + 1));
    return r;
}

}
