#include "canvas/canvascursor.h"

#include <QSize>

#include <gtest/gtest.h>

using lumetra::controllerImage;
using lumetra::refPtr;

namespace {

constexpr std::uint32_t goneFlag = 0x40; // stands for the canvas's moved-or-deleted bit

bool usable(const controllerImage& c)
{
    return !(c.m_uFlags & goneFlag);
}

refPtr<controllerImage> record(unsigned int mapX, unsigned int mapY, QRect rect = QRect())
{
    refPtr<controllerImage> p(new controllerImage);
    p->m_uMapXPos = mapX;
    p->m_uMapYPos = mapY;
    p->m_iLeft = rect.left();
    p->m_iTop = rect.top();
    p->m_iRight = rect.left() + rect.width();
    p->m_iBottom = rect.top() + rect.height();
    return p;
}

} // namespace

// A 4 x 3 map with two empty cells and one gone picture:
//        x=0  x=1  x=2  x=3
//   y=0   A    B    .    C
//   y=1   D   (E)   F    .      E is gone
//   y=2   G    H    I    J
TEST(CanvasCursor, MapArrowsGoToTheNextOccupiedCellAroundTheTorus)
{
    canvasCursor::imageList map;
    const char* names = "ABCDEFGHIJ";
    const unsigned int cells[][2] = {{0, 0}, {1, 0}, {3, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}, {3, 2}};
    for (const auto& c : cells)
        map.push_back(record(c[0], c[1]));
    map[4]->m_uFlags |= goneFlag;
    const auto at = [&](char name) { return int(std::string(names).find(name)); };
    const struct {
        char from;
        canvasCursor::move m;
        char to;
    } cases[] = {
        {'A', canvasCursor::Right, 'B'}, {'B', canvasCursor::Right, 'C'}, // over the empty cell
        {'C', canvasCursor::Right, 'A'},                                   // around the torus
        {'A', canvasCursor::Left, 'C'},  {'D', canvasCursor::Right, 'F'}, // over the gone picture
        {'B', canvasCursor::Down, 'H'},  {'H', canvasCursor::Down, 'B'},  {'A', canvasCursor::Up, 'G'},
        {'C', canvasCursor::Down, 'J'},  {'F', canvasCursor::Up, 'I'},    // no C above F: around to I
        {'F', canvasCursor::Home, 'A'},  {'F', canvasCursor::End, 'J'},   {'A', canvasCursor::Home, 'A'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(canvasCursor::step(map, at(c.from), c.m, true, 4, 3, usable), at(c.to))
            << c.from << " move " << int(c.m);

    // A row with no other picture keeps the current one; no current yet: the first usable.
    canvasCursor::imageList alone;
    alone.push_back(record(0, 0));
    alone.push_back(record(2, 1));
    EXPECT_EQ(canvasCursor::step(alone, 1, canvasCursor::Right, true, 4, 3, usable), 1);
    map[0]->m_uFlags |= goneFlag;
    EXPECT_EQ(canvasCursor::step(map, -1, canvasCursor::Right, true, 4, 3, usable), at('B'));
    EXPECT_EQ(canvasCursor::step(map, -1, canvasCursor::End, true, 4, 3, usable), at('J'));
    EXPECT_EQ(canvasCursor::step(map, at('A'), canvasCursor::Right, true, 4, 3, usable), at('B'))
        << "a current picture that went away starts again at the first";
    EXPECT_EQ(canvasCursor::step(canvasCursor::imageList(), -1, canvasCursor::Home, true, 4, 3, usable), -1);
}

// A list drawn in rows of three, the pictures of different heights (their centres in
// a row differ by a pixel), the fifth one gone:
//   0 1 2
//   3 (4) 5
//   6 7
TEST(CanvasCursor, ListArrowsFollowTheListAndItsDrawnRows)
{
    canvasCursor::imageList list;
    for (int i = 0; i < 8; ++i) {
        const int column = i % 3, row = i / 3;
        const int h = 40 + (i % 2) * 3;
        list.push_back(record(0, 0, QRect(10 + column * 60, 10 + row * 60 + (50 - h) / 2, 50, h)));
    }
    list[4]->m_uFlags |= goneFlag;
    const struct {
        int from;
        canvasCursor::move m;
        int to;
    } cases[] = {
        {0, canvasCursor::Right, 1}, {2, canvasCursor::Right, 3}, // on to the next row
        {3, canvasCursor::Right, 5}, {5, canvasCursor::Left, 3},  // over the gone one
        {0, canvasCursor::Left, 0},  {7, canvasCursor::Right, 7}, // the ends stay
        {1, canvasCursor::Down, 3},  {0, canvasCursor::Down, 3},  // nearest in the row below
        {5, canvasCursor::Down, 7},  {7, canvasCursor::Down, 7},  {6, canvasCursor::Up, 3},
        {2, canvasCursor::Up, 2},    {5, canvasCursor::Home, 0},  {1, canvasCursor::End, 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(canvasCursor::step(list, c.from, c.m, false, 0, 0, usable), c.to) << c.from << " move " << int(c.m);
}

TEST(CanvasCursor, PanToShowBringsThePictureInsideWithAMargin)
{
    const QSize canvas(400, 300);
    const struct {
        QRect target;
        QPoint pan;
    } cases[] = {
        {{100, 100, 50, 50}, {0, 0}},      // inside
        {{380, 100, 50, 50}, {-40, 0}},    // past the right edge: 10 pixels from it
        {{-70, -20, 50, 50}, {80, 30}},    // off the top left
        {{100, 500, 50, 50}, {0, -260}},   // far below
        {{-50, 0, 600, 100}, {50, 10}},    // wider than the canvas: its left edge at the edge
        {{5, 5, 395, 50}, {-2, 5}},        // nearly as wide: the margins shrink to what is left
    };
    for (const auto& c : cases)
        EXPECT_EQ(canvasCursor::panToShow(c.target, canvas, 10), c.pan) << c.target.x() << "," << c.target.y();
}
