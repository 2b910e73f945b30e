#include "enginetesthelpers.h"

#include "lmguicontroller.h"
#include "lmguicontrollerimpl.h"
#include "lmsearcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <thread>

using namespace lumetra;
using namespace enginetest;

namespace {

using controller = guiController<controllerImage>;
using impl = guiControllerImpl<controllerImage>;

// The defaulted comparison lets one EXPECT_EQ check all four borders. The member order must match
// the braces in rectOf and in the expected values: left, top, right, bottom.
struct rectangle {
    int left, top, right, bottom;
    bool operator==(const rectangle&) const = default;
};

rectangle rectOf(const refPtr<controllerImage>& p)
{
    return {p->m_iLeft, p->m_iTop, p->m_iRight, p->m_iBottom};
}

// The user pointer must be the address of an int that lives as long as paints can be requested.
void countPaint(void* user)
{
    ++*static_cast<int*>(user);
}

// Stands in for the sorter: connects an image array and a mutex as the sorter's
// attach does, with the map size a sort would have written.
struct sorterSource {
    images set;
    // The implementation is given the addresses of pSet and active, and these in turn point at
    // members of this same object. It must therefore stay where it is once connected.
    images* pSet = &set;
    stdMutex lock;
    mutex* active = &lock;

    // Writes the fields of the implementation directly, so no sort has to run. px and py are the
    // number of map cells across and down; the list tests leave them at 0.
    void connect(controller& c, unsigned int px, unsigned int py)
    {
        impl* i = c.impl();
        i->m_pSorterImages = &pSet;
        i->m_pSorterMutex = &active;
        i->m_bSorterAttached = true;
        i->m_uMapPlacesX = px;
        i->m_uMapPlacesY = py;
    }
};

// A controller with a paint counter, a canvas and a sorter-like source.
struct rig {
    controller c;
    sorterSource source;
    int paints = 0;

    // Connects the source before the reset and passes false to both later calls, so each test
    // starts with paints at 0.
    rig(int w, int h, unsigned int px = 0, unsigned int py = 0)
    {
        c.registerPaintRequestCallback(countPaint, &paints);
        source.connect(c, px, py);
        c.reset(false);
        c.setCanvasSize(w, h, false);
    }
    // Only stores the image and its map cell; nothing is laid out yet. The set and the returned
    // pointer each hold a reference, which is why the hit test below counts two.
    refPtr<controllerImage> add(unsigned int w, unsigned int h, unsigned int mx = 0, unsigned int my = 0)
    {
        refPtr<controllerImage> p = makeImage(w, h);
        p->m_uMapXPos = mx;
        p->m_uMapYPos = my;
        source.set.push_back(p);
        return p;
    }
};

} // namespace

// The expected grids fit square cells of side d, with w / d columns and h / d rows, both rounded
// down. For 50 images on 800x600, d = 97 gives 8 x 6 = 48, which is too few; d = 88 is the first
// to give a ninth column, so 9 x 6 = 54.
TEST(GuiControllerLayout, ListGridFollowsTheCanvasShape)
{
    struct row {
        unsigned int w, h, n, columns, rows;
    } const cases[] = {
        {100, 100, 7, 3, 3},  // d falls from 37 to 33; 2 rows would hold only 6
        {800, 600, 50, 9, 6}, // d = 88
        {800, 600, 1, 1, 1},
        {10, 10, 100, 10, 10}, // one pixel per image
        {3, 1, 2, 3, 1},
    };
    for (const row& r : cases) {
        listGrid g;
        ASSERT_TRUE(impl::calcListGrid(r.w, r.h, r.n, g)) << r.w << "x" << r.h << " n=" << r.n;
        EXPECT_EQ(g.columns, r.columns) << r.w << "x" << r.h << " n=" << r.n;
        EXPECT_EQ(g.rows, r.rows) << r.w << "x" << r.h << " n=" << r.n;
    }
    listGrid g;
    EXPECT_FALSE(impl::calcListGrid(10, 10, 101, g)) << "more images than pixels";
    EXPECT_FALSE(impl::calcListGrid(10, 10, 0, g));
}

TEST(GuiControllerLayout, PyramidRowsShrinkAndTakeTheSparePixels)
{
    pyramidRows one;
    ASSERT_TRUE(impl::calcPyramid(800, 600, 1, 0.85, one));
    // 275 is 324 * 0.85 = 275.4 cut to a whole pixel. The two rows add up to 599, and the one
    // pixel left cannot be shared evenly between them.
    EXPECT_EQ(one.height, (std::vector<double>{324, 275})) << "the spare pixel is not spread";
    EXPECT_EQ(one.count, (std::vector<int>{2, 2}));
    EXPECT_EQ(one.cellWidth, (std::vector<double>{400, 400}));

    pyramidRows fifty;
    ASSERT_TRUE(impl::calcPyramid(800, 600, 50, 0.85, fifty));
    // These fit rows of 141, 119, 101, 85, 72 and 61, each 0.85 of the one above and cut to whole
    // pixels. They fill 579 of 600, so each of the six rows gets 3 of the 21 spare pixels and 3
    // remain.
    EXPECT_EQ(fifty.height, (std::vector<double>{144, 122, 104, 88, 75, 64}));
    // The counts fit the heights before the spare pixels are added: 800 / 72 gives 11, while 800 /
    // 75 would give 10. Together they make 51 cells, enough for 50 images.
    EXPECT_EQ(fifty.count, (std::vector<int>{5, 6, 7, 9, 11, 13}));
    EXPECT_DOUBLE_EQ(fifty.cellWidth[3], 800.0 / 9);

    pyramidRows none;
    EXPECT_FALSE(impl::calcPyramid(3, 3, 100, 0.85, none)) << "no first row fits";
    EXPECT_FALSE(impl::calcPyramid(1, 600, 1, 0.85, none));
    // A refused call must leave no rows behind, so a caller sees an empty pyramid.
    EXPECT_EQ(none.rows(), 0u);
}

TEST(GuiControllerLayout, ListPositionsAndCellsAtZoomOne)
{
    rig r(100, 100);
    for (int i = 0; i < 7; ++i)
        r.add(80, 60);
    ASSERT_TRUE(r.c.setMode(sorterListMode, true));
    EXPECT_EQ(r.paints, 1);
    EXPECT_DOUBLE_EQ(r.c.impl()->m_dListCellWidth, 100.0 / 3);
    EXPECT_DOUBLE_EQ(r.c.impl()->m_dListCellHeight, 100.0 / 3);
    // Image 4 sits in column 1, row 1: f = 0.9 * min(33.3/80, 33.3/60) = 0.375.
    EXPECT_EQ(rectOf(r.source.set[4]), (rectangle{35, 39, 65, 61}));
    // The picture is 30 x 22 after scaling, and its left border is (33.3 + 1 - 30) / 2 = 2.17, cut
    // to 2. The same rounding gives 35 for image 4, one cell further right.
    EXPECT_EQ(rectOf(r.source.set[0]), (rectangle{2, 6, 32, 28}));
    for (const auto& p : r.source.set)
        EXPECT_TRUE(p->visible());
}

TEST(GuiControllerLayout, PyramidPositionsOfTheDynamicResults)
{
    controller c;
    int paints = 0;
    c.registerPaintRequestCallback(countPaint, &paints);
    dynamicSearcher<controllerImage> s;
    ASSERT_TRUE(s.attach(&c));
    c.setCanvasSize(800, 600, false);
    ASSERT_TRUE(s.setResultSize(5));
    ASSERT_TRUE(s.addTarget(*makeImage()));
    refPtr<controllerImage> best = makeImage(100, 100);
    ASSERT_TRUE(s.dynamicSearch(best));
    ASSERT_TRUE(c.setMode(dynamicResultPyramidMode, false));
    // Row 0: height 324, cells 400 wide; scale = min(324*0.9/100, 400*0.9/100).
    EXPECT_EQ(rectOf(best), (rectangle{55, 17, 346, 308}));

    // The third argument sets the distance to the default target, so this image ranks behind best,
    // and the next one behind both. Rank decides the pyramid cell.
    refPtr<controllerImage> second = makeImage(100, 100, 1.0f);
    ASSERT_TRUE(s.dynamicSearch(second)); // lays out again, as the second cell of row 0
    EXPECT_EQ(rectOf(second), (rectangle{455, 17, 746, 308}));
    refPtr<controllerImage> third = makeImage(100, 100, 2.0f);
    ASSERT_TRUE(s.dynamicSearch(third)); // first cell of row 1: 275 high, from y = 324
    // The lower row scales the picture to 275 * 0.9 = 247 pixels, so it starts at (400 + 1 - 247)
    // / 2 = 77.
    EXPECT_EQ(rectOf(third), (rectangle{77, 338, 324, 585}));
    EXPECT_EQ(paints, 0) << "the searcher's updates never paint";
}

TEST(GuiControllerLayout, MapPlacesImagesOnTheirCells)
{
    rig r(400, 300, 4, 3);
    refPtr<controllerImage> tall = r.add(50, 100, 1, 2);
    refPtr<controllerImage> corner = r.add(100, 100, 3, 0);
    ASSERT_TRUE(r.c.setMode(sorterMapMode, true));
    // Cells are 100x100; scale 0.9 keeps the aspect.
    EXPECT_EQ(rectOf(tall), (rectangle{127, 205, 172, 295}));
    EXPECT_EQ(rectOf(corner), (rectangle{305, 5, 395, 95}));

    // A drag of exactly one map width changes nothing.
    r.c.onMouseDown(0, 0);
    r.c.onMouseMove(400, 0);
    EXPECT_EQ(rectOf(tall), (rectangle{127, 205, 172, 295}));
    EXPECT_EQ(rectOf(corner), (rectangle{305, 5, 395, 95}));

    // 60 more pixels to the right push the last column mostly past the right border,
    // so it is drawn wrapped around at the left.
    r.c.onMouseMove(460, 0);
    // Unwrapped, the image would span 365 to 455 with its centre at 410, beyond the 400 pixel map.
    // One map width less gives -35 to 55.
    EXPECT_EQ(rectOf(corner), (rectangle{-35, 5, 55, 95}));
    EXPECT_TRUE(corner->visible());
    EXPECT_EQ(rectOf(tall), (rectangle{187, 205, 232, 295}));
    r.c.onMouseUp(460, 0, false, false);
}

// A host that moves a keyboard's current image into view needs to know where an image
// outside the view lies: it keeps the rectangle it would be drawn at, hidden, and
// panBy moves the view by exactly that much, on the map and in a zoomed list.
TEST(GuiControllerLayout, ImagesOutsideTheViewKeepTheirRectangleAndPanByBringsThemIn)
{
    rig map(400, 300, 4, 3);
    refPtr<controllerImage> cell = map.add(100, 100, 2, 1);
    map.c.setMode(sorterMapMode, false);
    map.c.onMouseMove(0, 0); // zoom about the top left corner
    for (int k = 0; k < 15; ++k)
        map.c.onZoomIn(); // cells about 418 pixels: cell (2, 1) lies far right and below
    ASSERT_FALSE(cell->visible());
    const rectangle off = rectOf(cell);
    EXPECT_TRUE(off.left > 400 || off.right < 0 || off.top > 300 || off.bottom < 0);
    EXPECT_GT(off.right - off.left, 300) << "the rectangle of its zoomed cell";
    const int paints = map.paints;
    map.c.panBy(-off.left, -off.top);
    EXPECT_EQ(map.paints, paints + 1);
    EXPECT_TRUE(cell->visible());
    EXPECT_NEAR(cell->m_iLeft, 0, 1);
    EXPECT_NEAR(cell->m_iTop, 0, 1);

    rig list(800, 600);
    for (int i = 0; i < 50; ++i)
        list.add(64, 48);
    list.c.setMode(sorterListMode, false);
    list.c.onMouseMove(0, 0);
    for (int k = 0; k < 10; ++k)
        list.c.onZoomIn();
    const refPtr<controllerImage>& lastOne = list.source.set.back();
    ASSERT_FALSE(lastOne->visible());
    const rectangle far = rectOf(lastOne);
    // Centring it would uncover the view below the list's last row: the step is cut there.
    list.c.panBy(400 - far.right, 300 - far.bottom);
    ASSERT_TRUE(lastOne->visible());
    const rectangle in = rectOf(lastOne);
    EXPECT_EQ(in.right - in.left, far.right - far.left);
    EXPECT_GT(in.top, 300);
    EXPECT_LE(in.bottom, 600);
    list.c.panBy(0, -100000);
    EXPECT_EQ(rectOf(lastOne), in) << "the list's end is on show already";
}

TEST(GuiControllerLayout, MapZoomKeepsThePointUnderThePointer)
{
    rig r(400, 300, 4, 3);
    refPtr<controllerImage> centred = r.add(100, 100, 1, 1); // centre (150, 150)
    refPtr<controllerImage> other = r.add(100, 100, 3, 2);
    r.c.setMode(sorterMapMode, false);
    // With no button down, a move only records the point that the following zooms keep in place.
    r.c.onMouseMove(150, 150);
    for (int step = 0; step < 5; ++step) {
        r.c.onZoomIn();
        const double cx = (centred->m_iLeft + centred->m_iRight) / 2.0;
        const double cy = (centred->m_iTop + centred->m_iBottom) / 2.0;
        // Borders are whole pixels, so the centre may drift a little from the pointer while the
        // zoom grows.
        EXPECT_NEAR(cx, 150.0, 1.5) << "step " << step;
        EXPECT_NEAR(cy, 150.0, 1.5) << "step " << step;
    }
    EXPECT_EQ(r.paints, 5);
    // Cells grow with the zoom: 100 * 1.1^5 * 0.9, rounded.
    EXPECT_EQ(centred->m_iRight - centred->m_iLeft, 145);
    EXPECT_EQ(other->m_iRight - other->m_iLeft, 145);
}

TEST(GuiControllerLayout, ZoomedListStaysCoveringTheView)
{
    rig r(800, 600);
    for (int i = 0; i < 50; ++i)
        r.add(64, 48);
    impl* i = r.c.impl();
    r.c.setMode(sorterListMode, false);

    // At zoom 1 a drag cannot move the list.
    r.c.onMouseDown(100, 100);
    r.c.onMouseMove(300, 250);
    EXPECT_EQ(i->m_iOriginX, 0);
    EXPECT_EQ(i->m_iOriginY, 0);
    r.c.onMouseUp(300, 250, false, false);

    // Zoom in about a point right of the centre: the origin moves left and up.
    r.c.onMouseMove(600, 450);
    for (int k = 0; k < 8; ++k)
        r.c.onZoomIn();
    EXPECT_LT(i->m_iOriginX, 0);
    EXPECT_LT(i->m_iOriginY, 0);
    const double z = i->m_dZoom;
    // Zooming scales the cells of the 9 x 6 grid and does not choose a new grid.
    EXPECT_DOUBLE_EQ(i->m_dListCellWidth, 800.0 / 9 * z);

    // Drags far past the borders are cut where the zoomed canvas would end.
    r.c.onMouseDown(400, 300);
    r.c.onMouseMove(5000, 5000);
    EXPECT_LE(i->m_iOriginX, 0);
    EXPECT_LE(i->m_iOriginY, 0);
    r.c.onMouseMove(0, 0);
    r.c.onMouseMove(0, 0);
    // The right end of the zoomed canvas may not come further in than the right border of the
    // view, give or take one pixel for rounding. The same holds for the bottom.
    EXPECT_GE(i->m_iOriginX + 800 * z, 800 - 1);
    EXPECT_GE(i->m_iOriginY + 600 * z, 600 - 1);
    r.c.onMouseLeave();

    for (int k = 0; k < 8; ++k)
        r.c.onZoomOut();
    // The comparison is exact on purpose: stepping by 1.1 up and down can leave a tiny remainder,
    // so the zoom must end at precisely 1, and the origin back at 0 with it.
    EXPECT_EQ(i->m_dZoom, 1.0);
    EXPECT_EQ(i->m_iOriginX, 0);
    EXPECT_EQ(i->m_iOriginY, 0);
    // A 64x48 image in an 88.9 x 100 cell is scaled by 0.9 * 88.9 / 64 = 1.25 to a width of 80,
    // which puts its left border at 4.
    EXPECT_EQ(rectOf(r.source.set[0]).left, static_cast<int>((800.0 / 9 + 1 - 80) * 0.5));
}

TEST(GuiControllerModes, ModesNeedTheirSource)
{
    controller c;
    int paints = 0;
    c.registerPaintRequestCallback(countPaint, &paints);
    // Nothing is attached yet, so each value is refused, including one far outside the modes, and
    // a refused call neither changes the mode nor paints.
    for (int m : {0, 1, 2, 3, 4, 5, 6, 7, 100})
        EXPECT_FALSE(c.setMode(static_cast<controller_mode>(m), true)) << m;
    EXPECT_EQ(c.mode(), sorterMapMode);
    EXPECT_EQ(paints, 0);

    dynamicSearcher<controllerImage> dyn;
    EXPECT_FALSE(dyn.attach(nullptr));
    ASSERT_TRUE(dyn.attach(&c));
    EXPECT_TRUE(c.setMode(dynamicResultListMode, true));
    EXPECT_TRUE(c.setMode(dynamicResultListMode, true)) << "setting the same mode again is fine";
    EXPECT_EQ(paints, 2) << "an empty result map still paints";
    // A source serves only its own modes: the attached dynamic searcher does not open those of the
    // batch searcher or the sorter.
    EXPECT_FALSE(c.setMode(searchResultListMode, true));
    EXPECT_FALSE(c.setMode(sorterListMode, true));
    EXPECT_EQ(c.mode(), dynamicResultListMode);

    searcher<controllerImage> batch;
    ASSERT_TRUE(batch.attach(&c));
    for (int m : {2, 3, 4, 6})
        EXPECT_TRUE(c.setMode(static_cast<controller_mode>(m), false)) << m;
}

TEST(GuiControllerModes, EmptySourceLeavesImagesUntouched)
{
    rig r(800, 600);
    refPtr<controllerImage> outsider = r.add(64, 48);
    // 7 is a marker: the image belongs to the sorter source, so a layout of the empty dynamic
    // results must not overwrite it.
    outsider->m_iLeft = 7;
    dynamicSearcher<controllerImage> dyn;
    dyn.attach(&r.c);
    ASSERT_TRUE(r.c.setMode(dynamicResultPyramidMode, true));
    r.c.calculate(true);
    EXPECT_EQ(r.paints, 2);
    EXPECT_EQ(outsider->m_iLeft, 7);
    EXPECT_TRUE(outsider->visible());
    EXPECT_EQ(r.c.impl()->m_iOriginX, 0);
}

TEST(GuiControllerModes, RefusedSettingsChangeNothing)
{
    controller c;
    impl* i = c.impl();
    int paints = 0;
    c.registerPaintRequestCallback(countPaint, &paints);
    ASSERT_TRUE(c.setCanvasSize(640, 480, false));
    EXPECT_FALSE(c.setCanvasSize(0, 480, true));
    EXPECT_FALSE(c.setCanvasSize(640, -1, true));
    EXPECT_EQ(i->m_uCanvasWidth, 640u);
    EXPECT_EQ(i->m_uCanvasHeight, 480u);
    EXPECT_EQ(paints, 0);

    EXPECT_FALSE(c.setZoomStep(1.0));
    EXPECT_FALSE(c.setZoomStep(0.5));
    // NaN compares false with everything, so a plain test for values of at most 1 would let it
    // through.
    EXPECT_FALSE(c.setZoomStep(NAN));
    EXPECT_EQ(c.zoomStep(), 1.1);
    EXPECT_TRUE(c.setZoomStep(2.0));
    EXPECT_EQ(c.zoomStep(), 2.0);

    EXPECT_FALSE(c.setMaxZoomFactor(0.99));
    EXPECT_FALSE(c.setMaxZoomFactor(NAN));
    EXPECT_EQ(c.maxZoomFactor(), 200.0);
    EXPECT_TRUE(c.setMaxZoomFactor(1.0));

    struct {
        double in, stored;
    } const spacings[] = {{0.25, 0.25}, {-1.0, 0.0}, {0.7, 0.5}, {NAN, 0.5}};
    for (const auto& s : spacings) {
        c.setImageSpacing(s.in);
        EXPECT_EQ(i->m_dImageSpacing, s.stored) << s.in;
    }

    EXPECT_FALSE(c.registerPaintRequestCallback(nullptr, nullptr));
    c.calculate(true);
    EXPECT_EQ(paints, 1) << "the earlier callback is kept";
}

TEST(GuiControllerModes, CanvasSizeTellsTheSorter)
{
    struct seen {
        int w = 0, h = 0, calls = 0;
        bool paint = false;
    } s;
    controller c;
    impl* i = c.impl();
    i->m_pSizeChangedUser = &s;
    // A lambda without captures converts to a plain function pointer, so its results have to
    // travel through the user pointer.
    i->m_pSizeChangedCallBack = [](void* user, int w, int h, bool paint) {
        auto* p = static_cast<seen*>(user);
        p->w = w;
        p->h = h;
        p->paint = paint;
        ++p->calls;
    };
    EXPECT_FALSE(i->m_bCanvasSizeChanged);
    ASSERT_TRUE(c.setCanvasSize(300, 200, false));
    EXPECT_EQ(s.calls, 1);
    EXPECT_EQ(s.w, 300);
    EXPECT_EQ(s.h, 200);
    EXPECT_FALSE(s.paint);
    EXPECT_TRUE(i->m_bCanvasSizeChanged);
    c.setCanvasSize(-3, 200, false);
    EXPECT_EQ(s.calls, 1);
}

TEST(GuiControllerPointer, HitTestBordersOverlapAndVisibility)
{
    rig r(800, 600);
    refPtr<controllerImage> a = r.add(64, 48);
    refPtr<controllerImage> b = r.add(64, 48);
    refPtr<controllerImage> hidden = r.add(64, 48);
    a->m_iLeft = 10, a->m_iTop = 10, a->m_iRight = 50, a->m_iBottom = 40;
    b->m_iLeft = 30, b->m_iTop = 20, b->m_iRight = 90, b->m_iBottom = 70;
    hidden->m_iLeft = 0, hidden->m_iTop = 0, hidden->m_iRight = 200, hidden->m_iBottom = 200;
    // Despite the name, and-ing with this mask clears the visible flag: the probe at (150, 150)
    // lies inside this image alone and must find nothing.
    hidden->m_uFlags &= controllerImage::m_VisibleMask;

    struct probe {
        int x, y;
        controllerImage* expected;
    } const probes[] = {
        {10, 10, a.get()},  {50, 40, a.get()},  // corners belong to the image
        {40, 30, a.get()},                      // overlap: the earlier image wins
        {90, 70, b.get()},  {51, 41, b.get()},  {91, 70, nullptr},
        {5, 5, nullptr},    {150, 150, nullptr}, // only the hidden one is there
    };
    for (const probe& p : probes)
        EXPECT_EQ(r.c.getImageAt(p.x, p.y).get(), p.expected) << p.x << "," << p.y;

    a->m_iLeft = 0, a->m_iTop = 0;
    EXPECT_EQ(r.c.getImageAt(-5, -5).get(), a.get()) << "negative coordinates count as 0";
    EXPECT_EQ(a.useCount(), 2u) << "the hit returned a reference that is gone again";
}

TEST(GuiControllerPointer, ClickWhileTheSearcherOffersOnAnotherThread)
{
    controller c;
    int paints = 0;
    c.registerPaintRequestCallback(countPaint, &paints);
    dynamicSearcher<controllerImage> s;
    stdMutex m;
    // The mutex is set and enabled before the searcher is attached, and it is the same one that
    // the clicks take for their hit tests.
    ASSERT_TRUE(s.setMutex(&m));
    ASSERT_TRUE(s.enableMutex());
    ASSERT_TRUE(s.attach(&c));
    c.setCanvasSize(400, 300, false);
    ASSERT_TRUE(s.setResultSize(6));
    ASSERT_TRUE(s.addTarget(*makeImage()));
    ASSERT_TRUE(c.setMode(dynamicResultPyramidMode, false));

    // Every offer is nearer than the last, so each one inserts a result and erases
    // the worst: the results change all the time the hit tests walk them.
    constexpr int offers = 3000;
    images offered;
    for (int i = 0; i < offers; ++i)
        offered.push_back(makeImage(100, 100, 1.0f - float(i) / offers));
    std::atomic<bool> clicking{false};
    std::atomic<bool> done{false};
    std::thread searcher([&] {
        // The offers start once the clicks do, so the two overlap however the threads
        // are scheduled.
        while (!clicking)
            std::this_thread::yield();
        // Binding by reference keeps the loop itself from touching any reference count outside the
        // lock.
        for (const refPtr<controllerImage>& image : offered)
            s.dynamicSearch(image);
        done = true;
    });
    // Clicks take the lock themselves for their hit test, as the GUI thread would
    // make them while a search runs.
    int hits = 0;
    const auto clickEverywhere = [&] {
        for (int y = 30; y < 300; y += 60)
            for (int x = 20; x < 400; x += 40) {
                c.onMouseDown(x, y);
                clicking = true;
                refPtr<controllerImage> hit = c.onMouseUp(x, y, false, true);
                std::lock_guard<mutex> lock(m);
                hits += hit ? 1 : 0;
                // Drops the reference while the lock is held, because the searcher thread changes
                // the same counts. Left to its destructor, hit would be released after the unlock,
                // since lock was declared later and is destroyed first.
                hit = refPtr<controllerImage>();
            }
    };
    // The body has to run at least once, as the searcher thread waits until a click has set the
    // flag.
    do {
        clickEverywhere();
    } while (!done);
    // After the join no other thread is left, so the results and counts below can be read without
    // the lock.
    searcher.join();
    // One more round on the final results: the offers may all have come while the
    // clicks of the last round fell between the pictures.
    clickEverywhere();
    EXPECT_GT(hits, 0);

    // Counts that a race had corrupted would show here: one reference for the list
    // above, one more for each record among the results.
    const resultMap<controllerImage>& results = *s.dynamicSearchResults();
    ASSERT_EQ(results.size(), 6u);
    for (int i = 0; i < offers; ++i) {
        // Distances fall from 1 towards 0, so the six nearest results are the last six offers,
        // 2994 to 2999.
        const bool kept = i >= offers - 6;
        ASSERT_EQ(offered[i].useCount(), kept ? 2u : 1u) << i;
    }
}

TEST(GuiControllerPointer, ClickNeedsAReleaseNearThePress)
{
    rig r(800, 600);
    refPtr<controllerImage> a = r.add(64, 48);
    a->m_iLeft = 0, a->m_iTop = 0, a->m_iRight = 100, a->m_iBottom = 100;
    // The distances add up both axes: 3 + 1 = 4 still counts as a click, 4 + 1 = 5 does not. In
    // the last row the press moves to (0, 0), so the release is 3 away; unclamped it would be 13.
    struct row {
        int downX, downY, upX, upY;
        bool wantHit;
        bool hit;
    } const cases[] = {
        {10, 10, 13, 11, true, true},   // distance 4
        {10, 10, 14, 11, true, false},  // distance 5
        {10, 10, 10, 10, false, false}, // not asked
        {-5, -5, 2, 1, true, true},     // press clamped to (0, 0)
    };
    for (const row& c : cases) {
        r.c.onMouseDown(c.downX, c.downY);
        EXPECT_EQ(r.c.onMouseUp(c.upX, c.upY, false, c.wantHit).get(), c.hit ? a.get() : nullptr)
            << c.downX << "," << c.downY << " -> " << c.upX << "," << c.upY;
    }
    EXPECT_EQ(r.paints, 0) << "releases without update never paint";

    // The same movement of 5 that was refused above is now within the limit.
    r.c.setClickSensitivity(10);
    r.c.onMouseDown(10, 10);
    EXPECT_EQ(r.c.onMouseUp(14, 11, true, true).get(), a.get());
    EXPECT_EQ(r.paints, 1);
}

TEST(GuiControllerPointer, PaintRequestsComeOnlyFromTheUpdatesThatAsk)
{
    rig r(400, 300, 4, 3);
    refPtr<controllerImage> img = r.add(100, 100, 1, 1);
    r.c.setMode(sorterMapMode, false);
    const rectangle before = rectOf(img);

    r.c.onMouseMove(250, 120); // no button: only remembers the zoom centre
    EXPECT_EQ(r.paints, 0);
    EXPECT_EQ(rectOf(img), before);

    // Starts as true, so the check below passes only if the callback really ran and found the
    // mutex free.
    bool heldDuringPaint = true;
    struct ctx {
        stdMutex* m;
        bool* held;
        int* paints;
    } x{&r.source.lock, &heldDuringPaint, &r.paints};
    // Replaces the counter registered by the rig; the new callback has to raise the same count
    // itself for the totals below to hold.
    r.c.registerPaintRequestCallback(
        [](void* user) {
            auto* c = static_cast<ctx*>(user);
            *c->held = c->m->held;
            ++*c->paints;
        },
        &x);
    r.c.onMouseDown(250, 120);
    r.c.onMouseMove(260, 125);
    EXPECT_EQ(r.paints, 1);
    EXPECT_FALSE(heldDuringPaint) << "the lock is released before the paint request";
    EXPECT_EQ(rectOf(img), (rectangle{before.left + 10, before.top + 5, before.right + 10, before.bottom + 5}));
    r.c.onMouseLeave();
    r.c.onMouseMove(300, 300);
    EXPECT_EQ(r.paints, 1) << "leaving ends the drag";

    impl* i = r.c.impl();
    // Puts the zoom straight at the default maximum. A further step in leaves it there but still
    // paints, and so does a step out at zoom 1.
    i->m_dZoom = 200.0;
    r.c.onZoomIn();
    EXPECT_EQ(i->m_dZoom, 200.0);
    EXPECT_EQ(r.paints, 2);
    r.c.resetZoom(false);
    r.c.onZoomOut();
    EXPECT_EQ(i->m_dZoom, 1.0);
    EXPECT_EQ(r.paints, 3);
    r.c.reset(true);
    EXPECT_EQ(r.paints, 4);
}

// GoogleTest runs suites whose names end in DeathTest before the others, since the death check
// starts a child process and that is best done before threads exist.
TEST(GuiControllerPointerDeathTest, PaintWithoutCallbackIsAProgrammingError)
{
    controller c;
    // The child process must abort and name the missing callback in its error output, so this
    // relies on the assertion being compiled in.
    EXPECT_DEATH(c.calculate(true), "m_pPaintRequestCallBack");
}
