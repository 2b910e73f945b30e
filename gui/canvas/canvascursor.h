#ifndef TAVELIN_CANVASCURSOR_H
#define TAVELIN_CANVASCURSOR_H

#include "lmimage.h"
#include "lmrefptr.h"
#include "lmsearchtypes.h"

#include <QRect>

#include <functional>

// Where the keys move the canvas's current picture. On the similarity map the arrows
// go to the next occupied cell in their direction, around the torus as the map wraps
// (a row or column with no other picture keeps the current one); Home and End go to
// the first and last occupied cell in reading order. In the lists and the search
// results Left and Right go to the previous and next picture of the list, Up and Down
// to the nearest picture of the row above or below as drawn, Home and End to the
// list's ends.
//
// Only pictures that `usable` accepts are ever chosen (the canvas passes those it
// draws: not moved or deleted, with a picture). The view controller gives every
// placed picture its rectangle, inside the view or not, so rows are known everywhere.
// The caller holds the canvas lock while a job may change the list or the rectangles.
class canvasCursor {
public:
    enum move { Left, Right, Up, Down, Home, End };
    using imageList = lumetra::refPtrArray<lumetra::controllerImage>;
    using usableTest = std::function<bool(const lumetra::controllerImage&)>;

    // Two rows of a list are told apart when the centres of their pictures lie further
    // apart than this (pictures of one row differ by rounding only).
    static constexpr int m_RowTolerance = 2;

    // The index in `order` that the move leads to from index `from`; from = -1 (no
    // current picture) gives the first usable picture for every move but End. The
    // map moves need the map's size in places; -1 when no picture is usable.
    static int step(const imageList& order, int from, move m, bool map, unsigned int placesX, unsigned int placesY,
                    const usableTest& usable);

    // The drawing rectangle of a record (right and bottom exclusive).
    static QRect rectOf(const lumetra::controllerImage& image);
    // How far to pan so that `target` lies inside a canvas of `canvas` size, at least
    // `margin` pixels from each edge where it fits (a picture larger than the canvas
    // shows its top left part). (0, 0) when it is inside already.
    static QPoint panToShow(const QRect& target, const QSize& canvas, int margin);

private:
    static int first(const imageList& order, const usableTest& usable, bool fromEnd);
    static int mapStep(const imageList& order, int from, move m, unsigned int placesX, unsigned int placesY,
                       const usableTest& usable);
    static int rowStep(const imageList& order, int from, bool up, const usableTest& usable);
};

#endif
