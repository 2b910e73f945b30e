#include "canvas/canvasoverview.h"

#include "thumbs/thumbnail.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

using lumetra::controllerImage;
using lumetra::refPtr;

// A map of 4 x 3 places of 10 x 10 pixels, place (0, 0) at the canvas's corner.
lumetra::mapView view()
{
    lumetra::mapView v;
    v.placesX = 4;
    v.placesY = 3;
    v.cellWidth = 10;
    v.cellHeight = 10;
    v.spacing = 0.1;
    return v;
}

// One record per place (x, y), valid, coloured by its place.
canvasOverview::imageList map(const lumetra::mapView& v)
{
    canvasOverview::imageList records;
    for (unsigned int y = 0; y < v.placesY; ++y) {
        for (unsigned int x = 0; x < v.placesX; ++x) {
            auto* t = new thumbnail();
            t->m_uFlags |= thumbnail::m_ValidFlag;
            t->m_uMapXPos = x;
            t->m_uMapYPos = y;
            t->m_Small = QImage(8, 8, QImage::Format_RGB32);
            t->m_Small.fill(qRgb(int(x) * 60, int(y) * 100, 50));
            records.push_back(refPtr<controllerImage>(t));
        }
    }
    return records;
}

std::set<std::pair<unsigned, unsigned>> placesOf(const std::vector<const controllerImage*>& records)
{
    std::set<std::pair<unsigned, unsigned>> out;
    for (const controllerImage* r : records)
        out.insert({r->mapXPos(), r->mapYPos()});
    return out;
}

TEST(canvasOverview, findsTheRecordsOfThePlacesOnScreenAcrossTheMapsEdges)
{
    canvasOverview overview(nullptr);
    lumetra::mapView v = view();
    canvasOverview::imageList records = map(v);
    // A record moved away is on no place; a selected one is framed.
    records[5]->m_uFlags |= thumbnail::m_MovedOrDeletedFlag;
    records[6]->m_uFlags |= thumbnail::m_SelectFlag;
    overview.update(records, v, qRgb(0, 0, 0));

    std::vector<const controllerImage*> found;
    ASSERT_TRUE(overview.recordsIn(records, v, QRect(12, 12, 5, 5), found));
    EXPECT_EQ(placesOf(found), (std::set<std::pair<unsigned, unsigned>>{}))
        << "place (1, 1) holds the record moved away";
    ASSERT_TRUE(overview.recordsIn(records, v, QRect(15, 5, 10, 10), found));
    EXPECT_EQ(placesOf(found), (std::set<std::pair<unsigned, unsigned>>{{1, 0}, {2, 0}, {2, 1}}));
    // Panned so that place (0, 0) lies at (-5, -5): the canvas's right and bottom
    // edges show the map's first column and row again.
    v.originX = -5;
    v.originY = -5;
    ASSERT_TRUE(overview.recordsIn(records, v, QRect(33, 23, 6, 6), found));
    EXPECT_EQ(placesOf(found), (std::set<std::pair<unsigned, unsigned>>{{3, 2}, {0, 2}, {3, 0}, {0, 0}}));
    // A rectangle wider than the map holds each place once (of row 1, less the
    // record moved away).
    ASSERT_TRUE(overview.recordsIn(records, v, QRect(0, 6, 100, 3), found));
    EXPECT_EQ(found.size(), 3u);

    overview.framedRecords(records, found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], records[6].get());

    // A list that changed since the walk is not answered from it.
    records.pop_back();
    EXPECT_FALSE(overview.recordsIn(records, v, QRect(0, 0, 10, 10), found));
}

TEST(canvasOverview, makesTheMosaicOfTheMapAndDrawsSmallCellsOnlyFromIt)
{
    int ready = 0;
    canvasOverview overview([&ready] { ++ready; });
    const lumetra::mapView v = view();
    canvasOverview::imageList records = map(v);
    overview.update(records, v, qRgb(0, 0, 0));
    overview.waitForMosaic();
    EXPECT_EQ(ready, 1);
    const canvasMosaic* mosaic = overview.mosaicFor(v, 1.0);
    ASSERT_NE(mosaic, nullptr);
    const int side = mosaic->shape().side;
    const QImage& first = mosaic->level(0);
    EXPECT_EQ(first.pixel(3 * side + side / 2, 2 * side + side / 2) & 0xffffff, qRgb(180, 200, 50) & 0xffffffu);
    // Larger cells are drawn record by record; so is another map.
    EXPECT_EQ(overview.mosaicFor(v, 2.0), nullptr);
    lumetra::mapView other = v;
    other.placesX = 5;
    EXPECT_EQ(overview.mosaicFor(other, 1.0), nullptr);

    // Nothing changed: no new walk, no new mosaic; a change makes both again.
    overview.update(records, v, qRgb(0, 0, 0));
    EXPECT_FALSE(overview.building());
    records[0]->m_uFlags |= thumbnail::m_SelectFlag;
    overview.markChanged();
    overview.update(records, v, qRgb(0, 0, 0));
    EXPECT_TRUE(overview.building());
    overview.waitForMosaic();
    EXPECT_EQ(ready, 2);
    std::vector<const controllerImage*> framed;
    overview.framedRecords(records, framed);
    EXPECT_EQ(framed.size(), 1u);
}

} // namespace
