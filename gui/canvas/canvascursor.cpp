/*
 * Works out, without state of its own, which picture a key leads to and how far to pan to show it.
 * step falls back to first when the starting index is unusable, and otherwise uses mapStep on the
 * map, rowStep for Up and Down in a list, or walks the list itself. Results are indices into the
 * caller's list, and a move that finds no target gives back the starting index.
 */
#include "canvas/canvascursor.h"

#include <QSize>

#include <algorithm>
#include <cstdlib>
#include <limits>

using lumetra::controllerImage;

QRect canvasCursor::rectOf(const controllerImage& image)
{
    return QRect(image.m_iLeft, image.m_iTop, image.m_iRight - image.m_iLeft, image.m_iBottom - image.m_iTop);
}

QPoint canvasCursor::panToShow(const QRect& target, const QSize& canvas, int margin)
{
    // Returns the shift for one axis. room shrinks below margin when the target nearly fills the
    // view: view 100, length 90 and margin 20 leave 5 on both sides. With view 100, length 20 and
    // margin 10, a target at 85 gives 100 - 10 - 105 = -15 and then ends at 90.
    const auto axis = [margin](int low, int length, int view) {
        const int room = std::max(0, std::min(margin, (view - length) / 2));
        if (length > view - 2 * room || low < room)
            return room - low; // too large: its start at the edge
        if (low + length > view - room)
            return view - room - (low + length);
        return 0;
    };
    return QPoint(axis(target.left(), target.width(), canvas.width()),
                  axis(target.top(), target.height(), canvas.height()));
}

int canvasCursor::first(const imageList& order, const usableTest& usable, bool fromEnd)
{
    const int n = int(order.size());
    for (int k = 0; k < n; ++k) {
        const int i = fromEnd ? n - 1 - k : k;
        if (usable(*order[std::size_t(i)]))
            return i;
    }
    return -1;
}

int canvasCursor::step(const imageList& order, int from, move m, bool map, unsigned int placesX,
                       unsigned int placesY, const usableTest& usable)
{
    const int n = int(order.size());
    // An index beyond the list or a picture that is no longer usable starts again at the front,
    // even for End; End picks the last picture here only when from is negative.
    if (from < 0 || from >= n || !usable(*order[std::size_t(from)]))
        return first(order, usable, m == End && from < 0);
    if (map && placesX > 0 && placesY > 0)
        return mapStep(order, from, m, placesX, placesY, usable);
    switch (m) {
    case Home: return first(order, usable, false);
    case End: return first(order, usable, true);
    case Up:
    case Down: return rowStep(order, from, m == Up, usable);
    case Left:
    case Right: {
        const int direction = m == Right ? 1 : -1;
        for (int i = from + direction; i >= 0 && i < n; i += direction)
            if (usable(*order[std::size_t(i)]))
                return i;
        return from;
    }
    }
    return from;
}

int canvasCursor::mapStep(const imageList& order, int from, move m, unsigned int placesX, unsigned int placesY,
                          const usableTest& usable)
{
    const controllerImage& here = *order[std::size_t(from)];
    // Held as long long so that the unsigned map sizes are converted to signed below; in unsigned
    // arithmetic a negative difference would wrap.
    const long long x = here.mapXPos(), y = here.mapYPos();
    int best = -1;
    long long bestKey = std::numeric_limits<long long>::max();
    for (int i = 0; i < int(order.size()); ++i) {
        const controllerImage& c = *order[std::size_t(i)];
        if (i == from || !usable(c))
            continue;
        const long long cx = c.mapXPos(), cy = c.mapYPos();
        // -1 leaves the picture out, which for the arrows means one outside the current row or
        // column.
        long long key = -1;
        switch (m) {
        case Right:
            // The steps to the right around the torus. % keeps the sign of the dividend, hence the
            // added placesX: on a map 10 wide, going from 8 to 1 gives -7 + 10 = 3.
            if (cy == y)
                key = ((cx - x) % placesX + placesX) % placesX;
            break;
        case Left:
            if (cy == y)
                key = ((x - cx) % placesX + placesX) % placesX;
            break;
        case Down:
            if (cx == x)
                key = ((cy - y) % placesY + placesY) % placesY;
            break;
        case Up:
            if (cx == x)
                key = ((y - cy) % placesY + placesY) % placesY;
            break;
        case Home: key = cy * placesX + cx; break;
        // Counts back from the last cell: on a map of 10 by 5, cell (2, 3) has the End key 1 * 10
        // + 7 = 17 and the Home key 32.
        case End: key = (placesY - 1 - cy) * placesX + (placesX - 1 - cx); break;
        }
        // A picture on the same cell (key 0) comes last: a step always leaves the cell.
        if (key == 0 && m != Home && m != End)
            key = (m == Left || m == Right) ? placesX : placesY;
        if (key >= 0 && key < bestKey) {
            bestKey = key;
            best = i;
        }
    }
    if (m == Home || m == End) {
        // The loop skipped the current picture, so its own key is compared here; on a tie the
        // current picture stays.
        const long long own = m == Home ? y * placesX + x : (placesY - 1 - y) * placesX + (placesX - 1 - x);
        return best < 0 || own <= bestKey ? from : best;
    }
    return best < 0 ? from : best;
}

int canvasCursor::rowStep(const imageList& order, int from, bool up, const usableTest& usable)
{
    const QPoint here = rectOf(*order[std::size_t(from)]).center();
    // The nearest row in the direction, then in it the picture nearest in x.
    int rowCentre = 0;
    bool found = false;
    for (int i = 0; i < int(order.size()); ++i) {
        const controllerImage& c = *order[std::size_t(i)];
        if (i == from || !usable(c))
            continue;
        const int cy = rectOf(c).center().y();
        const int beyond = up ? here.y() - cy : cy - here.y();
        if (beyond <= m_RowTolerance)
            continue;
        // Up wants the largest centre above, Down the smallest one below, so rowCentre closes in
        // on the adjacent row.
        if (!found || (up ? cy > rowCentre : cy < rowCentre)) {
            rowCentre = cy;
            found = true;
        }
    }
    if (!found)
        return from;
    int best = from;
    int bestDistance = std::numeric_limits<int>::max();
    for (int i = 0; i < int(order.size()); ++i) {
        const controllerImage& c = *order[std::size_t(i)];
        if (i == from || !usable(c))
            continue;
        const QPoint centre = rectOf(c).center();
        // A row centre of 150 takes in centres from 148 to 152. The picture that set rowCentre
        // passes this test itself, so best is replaced at least once.
        if (std::abs(centre.y() - rowCentre) > m_RowTolerance)
            continue;
        const int distance = std::abs(centre.x() - here.x());
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}
