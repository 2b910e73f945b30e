/*
 * Lays out the images of the source that the mode selects and finds the image under a point.
 * Settings and pointer handlers store state and, where asked, call updateImagePositions, which
 * runs the map, list or pyramid layout under that source's mutex. A layout loads the settings
 * once, applies pending pan resets, turns the zoom change and drag step into a new pan, then
 * writes rectangles and visible bits into the records. getImageAt reads these, so it answers for
 * the last layout. List and pyramid share one pan, the map has its own, and all three share the
 * last zoom.
 */
#include "lmguicontrollerimpl.h"

#include "lmimage.h"
#include "lmassert.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <mutex>

namespace lumetra {

namespace {

// Truncation towards zero into an int. Extreme zooms or spacings must not turn into
// undefined conversions, so values beyond the int range saturate and NaN gives 0.
int truncInt(double v)
{
    if (!(v == v))
        return 0;
    if (v >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// The mutex of a source that is attached and has something to lay out, else null.
mutex** attachedSource(bool attached, bool hasData, mutex** m)
{
    if (!attached || !hasData)
        return nullptr;
    LM_ASSERT(m);
    LM_ASSERT(*m);
    return m;
}

// One axis of the drawing limits: take the zoom/drag candidate unless it would leave
// part of the view uncovered, in which case the old offset is kept and pushed back
// against the border it crosses.
void limitAxis(double& pan, int& origin, double zoomed, unsigned int viewSize, int mouse, double k, int drag)
{
    // The pan is a fraction of the zoomed size, and the mouse term keeps the point under the
    // pointer still while zooming. With a view of 100, zoom going from 1 to 2 (k = 1), mouse at 50
    // and pan 0, the candidate is 50 / 200 = 0.25 and the origin -50, so the middle of the content
    // stays at 50.
    const double candidate = pan - (-mouse * k + drag) / zoomed;
    const int side = static_cast<int>(viewSize);
    int o = truncInt(-candidate * zoomed);
    int edge = truncInt(o + zoomed);
    if (o > 0 || edge < side) {
        o = truncInt(-pan * zoomed);
        edge = truncInt(o + zoomed);
        // The far border is uncovered, as can happen when zooming out. With a view of 100, zoomed
        // size 125 and pan 0.5, the origin is -62 and the edge 63, so the origin moves by 37 to
        // -25 and the pan drops by 37 / 125 to 0.204.
        if (edge < side) {
            o += side - edge;
            pan -= (side - edge) / zoomed;
        } else if (o > 0) {
            pan += o / zoomed;
            o = 0;
        }
    } else {
        pan = candidate;
    }
    origin = o;
}

// The sums are made in 64 bits because left and top may be saturated at the int limits. A
// rectangle that starts exactly at W or H still counts as visible, one that ends at 0 does not.
bool isVisible(int left, int top, int dw, int dh, const double W, const double H)
{
    return left <= W && static_cast<std::int64_t>(left) + dw > 0 && top <= H &&
           static_cast<std::int64_t>(top) + dh > 0;
}

template <typename T>
void setRect(T& image, int left, int top, int dw, int dh)
{
    image.m_uFlags |= T::m_VisibleFlag;
    image.m_iLeft = left;
    image.m_iTop = top;
    image.m_iRight = left + dw;
    image.m_iBottom = top + dh;
}

// Clears the visible bit only; the rectangle stays, but contains no longer reports a hit on it.
template <typename T>
void hide(T& image)
{
    image.m_uFlags &= T::m_VisibleMask;
}

// An image placed outside the view keeps the rectangle it would be drawn at, hidden,
// so that the host can tell how far to pan to bring it into view.
template <typename T, typename V>
void place(T& image, int left, int top, int dw, int dh, const V& v)
{
    const bool visible = isVisible(left, top, dw, dh, v.W, v.H);
    setRect(image, left, top, dw, dh);
    if (!visible)
        hide(image);
}

// The records of a set, in its order. A layout is bound by waiting for the records,
// which lie anywhere on the heap (sorted lists, result maps), so the walk asks for
// each record a few steps before it is placed.
template <typename T>
void collect(const refPtrArray<T>& set, std::vector<T*>& out)
{
    out.clear();
    out.reserve(set.size());
    for (const refPtr<T>& image : set)
        out.push_back(image.get());
}

template <typename T>
void collect(const resultMap<T>& set, std::vector<T*>& out)
{
    out.clear();
    out.reserve(set.size());
    for (const auto& entry : set)
        out.push_back(entry.second.get());
}

// Calls place for the records in order with their index, one at a time. The pyramid relies on this
// order because its cursor moves on with each call. The raw pointers stay valid only while the
// caller holds the source's mutex.
template <typename T, typename F>
void placeAll(const std::vector<T*>& images, F&& place)
{
    constexpr std::size_t ahead = 16;
    const std::size_t n = images.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i + ahead < n) {
            // From the flags to the shown size: the fields a layout reads and writes,
            // which may straddle two cache lines.
            __builtin_prefetch(&images[i + ahead]->m_uFlags, 1);
            __builtin_prefetch(&images[i + ahead]->m_uHeight, 1);
        }
        place(*images[i], static_cast<unsigned int>(i));
    }
}

// All four borders are inclusive: an image with left 10 and width 5 has right 15 and is hit from
// 10 to 15.
template <typename T>
bool contains(const T& image, int x, int y)
{
    return image.visible() && image.m_iLeft <= x && x <= image.m_iRight && image.m_iTop <= y &&
           y <= image.m_iBottom;
}

} // namespace

// The "no image" result that onMouseUp and getImageAt return copies of.
template <typename T>
const refPtr<T> guiControllerImpl<T>::m_RefPtrNull;

// --- settings -------------------------------------------------------------------

template <typename T>
bool guiControllerImpl<T>::setCanvasSize(int width, int height, bool update)
{
    if (width <= 0 || height <= 0)
        return false;
    m_uCanvasWidth = static_cast<unsigned int>(width);
    m_uCanvasHeight = static_cast<unsigned int>(height);
    // The size callback runs after the new size is stored and before the layout, so whatever it
    // changes is already in effect when the positions are computed.
    if (m_pSizeChangedCallBack)
        m_pSizeChangedCallBack(m_pSizeChangedUser, width, height, update);
    m_bCanvasSizeChanged = true;
    if (update)
        updateImagePositions(true);
    return true;
}

// The spacing is the share of a cell left empty: at 0.2 an image is fitted into 80 percent of its
// cell. No layout is run here, so the new value shows at the next one.
template <typename T>
void guiControllerImpl<T>::setImageSpacing(double spacing)
{
    if (std::isnan(spacing))
        return; // no sensible clamp for it; keep the current spacing
    m_dImageSpacing = std::clamp(spacing, 0.0, 0.5);
}

template <typename T>
bool guiControllerImpl<T>::setMode(controller_mode mode, bool paint)
{
    const unsigned int value = static_cast<unsigned int>(mode);
    if (value > 6)
        return false;
    // Modes 0 and 1 need the sorter, 2 to 4 the searcher, 5 and 6 the dynamic searcher. A refused
    // mode leaves the current one in place. Modes added to the enum must be fitted into these
    // ranges and into the switches on mode() below.
    const bool available = value <= 1 ? m_bSorterAttached : value <= 4 ? m_bSearcherAttached : m_bDynamicSearcherAttached;
    if (!available)
        return false;
    m_Mode = mode;
    updateImagePositions(paint);
    return true;
}

template <typename T>
bool guiControllerImpl<T>::setMaxZoomFactor(double factor)
{
    // Written as a negated comparison so that NaN is refused too. The current zoom is not touched;
    // a lowered maximum is applied by the next onZoomIn.
    if (!(factor >= 1.0) || !std::isfinite(factor))
        return false;
    m_dMaxZoomFactor = factor;
    return true;
}

template <typename T>
bool guiControllerImpl<T>::setZoomStep(double step)
{
    // The step must be above 1, since onZoomIn multiplies by it and onZoomOut divides by it; at 1
    // neither would change the zoom.
    if (!(step > 1.0) || !std::isfinite(step))
        return false;
    m_dZoomStep = step;
    return true;
}

template <typename T>
void guiControllerImpl<T>::reset(bool update)
{
    m_dZoom = 1.0;
    // Set together with the zoom so that the next layout sees a zoom ratio of 1 and does not shift
    // the view about the mouse position. The pan itself is cleared by that layout, through
    // m_bFirstUpdate.
    m_dLastZoom = 1.0;
    m_iDragDX = 0;
    m_iDragDY = 0;
    m_bFirstUpdate = true;
    if (update)
        updateImagePositions(true);
}

template <typename T>
void guiControllerImpl<T>::resetZoom(bool update)
{
    m_dZoom = 1.0;
    // With both zooms at 1 the next layout makes no shift about the mouse. The stored pan stays,
    // but a list or pyramid layout pushes it back so that the canvas remains covered.
    m_dLastZoom = 1.0;
    if (update)
        updateImagePositions(true);
}

// --- updates --------------------------------------------------------------------

template <typename T>
void guiControllerImpl<T>::updateImagePositions(bool paint)
{
    switch (mode()) {
    case sorterMapMode:
        mapUpdate();
        break;
    case searchResultPyramidMode:
    case dynamicResultPyramidMode:
        pyramidUpdate();
        break;
    default:
        listUpdate();
        break;
    }
    // Every update has released its lock here: the host's callback may lock it again.
    if (paint)
        requestPaint();
}

// Reached from every update that paints, so the callback has to be registered before the first of
// them. It runs on the calling thread.
template <typename T>
void guiControllerImpl<T>::requestPaint()
{
    LM_ASSERT(m_pPaintRequestCallBack);
    m_pPaintRequestCallBack(m_pPaintRequestUser);
}

// Loads each setting once, so that one layout works with the same numbers throughout even if
// another thread changes a setting meanwhile.
template <typename T>
typename guiControllerImpl<T>::view guiControllerImpl<T>::currentView() const
{
    return view{static_cast<double>(m_uCanvasWidth.load()), static_cast<double>(m_uCanvasHeight.load()),
                m_dZoom.load(), m_dImageSpacing.load()};
}

// The exchange consumes a request, so it resets the pan of one layout only. Layouts call this
// after their early returns, which keeps a request pending while there is nothing to place. If
// both flags are set, the second one waits for the following update.
template <typename T>
void guiControllerImpl<T>::applyPanResets(panOffset& pan)
{
    if (m_bFirstUpdate.exchange(false)) {
        pan = panOffset{};
    } else if (m_bResetPanPending.exchange(false)) {
        pan = panOffset{};
        m_bCanvasSizeChanged = false;
    }
}

template <typename T>
void guiControllerImpl<T>::mapUpdate()
{
    mutex** source = attachedSource(m_bSorterAttached, m_pSorterImages != nullptr, m_pSorterMutex);
    if (!source)
        return;
    std::lock_guard<mutex> lock(**source);
    array* images = *m_pSorterImages;
    const unsigned int PX = m_uMapPlacesX, PY = m_uMapPlacesY;
    const view v = currentView();
    // Nothing to place before the first sort has sized the map or the host its canvas.
    if (!images || images->empty() || PX == 0 || PY == 0 || v.W <= 0 || v.H <= 0)
        return;
    applyPanResets(m_MapPan);

    const double Wz = v.W * v.z, Hz = v.H * v.z;
    const double cw = Wz / PX, ch = Hz / PY;
    // The relative zoom change since the last layout. Storing the new zoom right after makes the
    // shift about the mouse happen once; the next layout at this zoom gets k = 0.
    const double k = v.z / m_dLastZoom - 1.0;
    m_dLastZoom = v.z;

    // The map pan counts in cells, not in fractions as the list pan does. With a canvas width of
    // 1000, zoom 2 and 20 places, a cell is 100 wide; a drag of 50 from pan 0 gives -0.5, which
    // wraps to 19.5 and an origin of -1950.
    double xm = m_MapPan.xm - (-m_iMouseX * k + m_iDragDX) / cw;
    double ym = m_MapPan.ym - (-m_iMouseY * k + m_iDragDY) / ch;
    xm = std::fmod(PX + xm, PX);
    ym = std::fmod(PY + ym, PY);
    // A step of more than a whole map leaves fmod negative; the torus wraps it anyway.
    if (xm < 0)
        xm += PX;
    if (ym < 0)
        ym += PY;
    m_MapPan.xm = xm;
    m_MapPan.ym = ym;

    const int ox = truncInt(-xm * cw), oy = truncInt(-ym * ch);
    {
        // A mutex of its own lets lastMapView read the view without taking the source's mutex. It
        // is taken inside that mutex here, so code holding it must not go on to lock the source.
        const std::lock_guard<std::mutex> viewLock(m_MapViewMutex);
        m_LastMapView = mapView{PX, PY, cw, ch, ox, oy, v.spacing};
        m_bMapViewValid = true;
    }
    std::vector<T*> order;
    collect(*images, order);
    placeAll(order, [&](T& image, unsigned int) { placeOnMap(image, cw, ch, ox, oy, v); });
}

template <typename T>
bool guiControllerImpl<T>::lastMapView(mapView& view) const
{
    if (mode() != sorterMapMode)
        return false;
    // In map mode the view is filled in even when the result is false, so the caller must go by
    // the return value.
    const std::lock_guard<std::mutex> lock(m_MapViewMutex);
    view = m_LastMapView;
    return m_bMapViewValid;
}

template <typename T>
void guiControllerImpl<T>::placeOnMap(T& image, double cw, double ch, int ox, int oy, const view& v) const
{
    const double Wz = v.W * v.z, Hz = v.H * v.z;
    const unsigned int w = image.width(), h = image.height();
    LM_ASSERT(w);
    LM_ASSERT(h);

    // Of the three copies of a cell cut by a border, take the one that shows most.
    const double x0 = image.mapXPos() * cw + ox;
    // Compares how much of neighbouring copies would show at the two borders. With canvas 1000,
    // zoomed width 2000, cell 100 and origin -1950, place 0 starts at -1950; the second test holds
    // (-1850 < 950), so it is drawn one map width on, at 50.
    double x = x0;
    if (x0 - Wz + cw > v.W - x0)
        x = x0 - Wz;
    else if (cw + x0 < v.W - (Wz + x0))
        x = x0 + Wz;
    const double y0 = image.mapYPos() * ch + oy;
    double y = y0;
    if (y0 - Hz + ch > v.H - y0)
        y = y0 - Hz;
    else if (ch + y0 < v.H - (Hz + y0))
        y = y0 + Hz;

    const double s = 1.0 - v.spacing;
    // The smaller ratio keeps the proportions and fits both sides. For a cell of 100 x 80, spacing
    // 0.1 and an image of 400 x 200 the ratios are 0.225 and 0.36, so it is drawn at 90 x 45.
    // Adding 0.5 rounds to the nearest pixel, and the lower bound of 1 keeps tiny images from
    // vanishing.
    const double scale = std::min(cw * s / w, ch * s / h);
    const int dw = std::max(1, truncInt(w * scale + 0.5));
    const int dh = std::max(1, truncInt(h * scale + 0.5));
    const int left = truncInt((cw - dw) * 0.5 + x);
    const int top = truncInt((ch - dh) * 0.5 + y);
    place(image, left, top, dw, dh, v);
}

// Moves the pan that list and pyramid share and sets the origin from which they place images, so
// it must run before the placing. The zoom ratio is taken once, before m_dLastZoom is overwritten,
// and used for both axes.
template <typename T>
void guiControllerImpl<T>::drawingLimits(const view& v)
{
    const double Wz = v.W * v.z, Hz = v.H * v.z;
    const double k = v.z / m_dLastZoom - 1.0;
    m_dLastZoom = v.z;
    limitAxis(m_ListPan.xm, m_iOriginX, Wz, static_cast<unsigned int>(v.W), m_iMouseX, k, m_iDragDX);
    limitAxis(m_ListPan.ym, m_iOriginY, Hz, static_cast<unsigned int>(v.H), m_iMouseY, k, m_iDragDY);
}

// The results are only some of the searcher's images, and the others may still carry the visible
// bit from an earlier layout. Hence this runs before the placing, which gives the bit back to
// results that lie in view.
template <typename T>
void guiControllerImpl<T>::hideSearcherImages()
{
    if (!m_bSearcherAttached || !m_pSearcherImages || !*m_pSearcherImages)
        return;
    for (refPtr<T>& image : **m_pSearcherImages)
        hide(*image);
}

// Finds the largest whole-pixel side d of a square cell at which the grid holds n images. For 100
// x 50 and n = 6 the search starts at 28 and ends at 25, giving 4 x 2 cells. Fails for n = 0 or
// fewer pixels than images; otherwise d = 1 is certain to fit, so the loop ends with at least one
// column and row.
template <typename T>
bool guiControllerImpl<T>::calcListGrid(unsigned int width, unsigned int height, unsigned int n, listGrid& grid)
{
    const std::uint64_t W = width, H = height;
    if (n == 0 || W * H < n)
        return false;
    std::uint64_t d = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(W * H) / n));
    d = std::max<std::uint64_t>(d, 1);
    while (d > 1 && (W / d) * (H / d) < n)
        --d;
    const std::uint64_t columns = W / d;
    std::uint64_t rows = H / d;
    // Drops rows that would stay empty, which makes the others taller. For 100 x 100 and n = 5, d
    // is 33 with 3 x 3 cells; two rows already hold 6, so 3 x 2 remain.
    while (rows > 1 && (rows - 1) * columns >= n)
        --rows;
    grid.columns = static_cast<unsigned int>(columns);
    grid.rows = static_cast<unsigned int>(rows);
    return true;
}

// Tries first-row heights from one below the shorter side down to 1 and takes the first that fits.
// For 100 x 100, n = 5 and a shrink of 0.5 that is 57: the rows are 57, 28 and 14 high and hold 1,
// 3 and 7 images. Returns false, with rows empty, if n is 0 or no height works.
template <typename T>
bool guiControllerImpl<T>::calcPyramid(unsigned int width, unsigned int height, unsigned int n, double shrink,
                                       pyramidRows& rows)
{
    rows = pyramidRows{};
    if (n == 0)
        return false;
    auto nextHeight = [shrink](unsigned int previous) {
        // At least 1, so that the divisions by a row height stay defined and each further row uses
        // up some of the remaining height, which ends the search.
        return std::max(1u, static_cast<unsigned int>(previous * shrink));
    };
    // Search the tallest first row whose shrinking rows fit the height and hold n.
    for (unsigned int h = std::min(width, height); h > 1;) {
        --h;
        std::int64_t rem = static_cast<std::int64_t>(height) - h;
        std::uint64_t capacity = width / h;
        unsigned int count = 1;
        unsigned int last = h;
        bool fits = true;
        // At least two rows are made, even for a single image. The rest and the capacity are kept
        // in 64 bits, so the rest can go below zero to signal that the rows are too tall.
        while (count < 2 || capacity < n) {
            last = nextHeight(last);
            rem -= last;
            if (rem < 0) {
                fits = false;
                break;
            }
            capacity += width / last;
            ++count;
        }
        if (!fits)
            continue;

        double rowHeight = h;
        for (unsigned int j = 0; j < count; ++j) {
            if (j > 0)
                rowHeight = nextHeight(static_cast<unsigned int>(rowHeight));
            const int cells = static_cast<int>(width / static_cast<unsigned int>(rowHeight));
            rows.height.push_back(rowHeight);
            rows.count.push_back(cells);
            // The cells share the full width, so the pixels lost in the whole division above are
            // spread over them: three cells in a width of 100 are 33.3 wide each.
            rows.cellWidth.push_back(static_cast<double>(width) / cells);
        }
        // Spread the spare pixels evenly over the rows.
        const std::int64_t extra = rem / count;
        for (double& rh : rows.height)
            rh += static_cast<double>(extra);
        return true;
    }
    return false;
}

template <typename T>
void guiControllerImpl<T>::placeInList(T& image, unsigned int index, const view& v) const
{
    const unsigned int w = image.width(), h = image.height();
    LM_ASSERT(w);
    LM_ASSERT(h);
    const double cw = m_dListCellWidth, ch = m_dListCellHeight;
    const double f = (1.0 - v.spacing) * std::min(cw / w, ch / h);
    const int dw = truncInt(w * f), dh = truncInt(h * f);
    // Fills the grid row by row: with 4 columns, index 5 lands in column 1 of row 1. The cell size
    // already includes the zoom, and the origin comes from drawingLimits, so listUpdate sets both
    // before it places images.
    const unsigned int column = index % m_uListColumns, row = index / m_uListColumns;
    const int left = truncInt(column * cw + m_iOriginX + (cw + 1 - dw) * 0.5);
    const int top = truncInt(row * ch + m_iOriginY + (ch + 1 - dh) * 0.5);
    place(image, left, top, dw, dh, v);
}

template <typename T>
void guiControllerImpl<T>::listUpdate()
{
    const controller_mode current = mode();
    mutex** source = nullptr;
    switch (current) {
    case sorterListMode:
        source = attachedSource(m_bSorterAttached, m_pSorterImages != nullptr, m_pSorterMutex);
        break;
    case dynamicResultListMode:
        source = attachedSource(m_bDynamicSearcherAttached, m_pDynamicSearcherResults != nullptr,
                                m_pDynamicSearcherMutex);
        break;
    default: // searchResultListMode, searchImageListMode
        // Passes true because which of the searcher's two sets is needed depends on the mode; a
        // missing set counts as empty further down, under the lock.
        source = attachedSource(m_bSearcherAttached, true, m_pSearcherMutex);
        break;
    }
    if (!source)
        return;
    std::lock_guard<mutex> lock(**source);
    array* set = nullptr;
    resultMap<T>* results = nullptr;
    if (current == sorterListMode)
        set = *m_pSorterImages;
    else if (current == searchResultListMode)
        set = m_pSearcherResults;
    else if (current == searchImageListMode)
        set = m_pSearcherImages ? *m_pSearcherImages : nullptr;
    else
        results = m_pDynamicSearcherResults;

    const std::size_t n = results ? results->size() : set ? set->size() : 0;
    const view v = currentView();
    listGrid grid;
    // An early return leaves the records with their previous rectangles and keeps pending pan
    // resets. The size is checked before the casts to unsigned int, and calcListGrid also turns
    // down a canvas without pixels, so the divisions below have nonzero divisors.
    if (n == 0 || n > std::numeric_limits<unsigned int>::max() ||
        !calcListGrid(static_cast<unsigned int>(v.W), static_cast<unsigned int>(v.H), static_cast<unsigned int>(n),
                      grid))
        return;
    applyPanResets(m_ListPan);
    m_uListColumns = grid.columns;
    m_uListRows = grid.rows;
    m_dListCellWidth = (v.W / grid.columns) * v.z;
    m_dListCellHeight = (v.H / grid.rows) * v.z;
    drawingLimits(v);

    if (current == searchResultListMode || current == dynamicResultListMode)
        hideSearcherImages();
    std::vector<T*> order;
    if (results)
        collect(*results, order);
    else
        collect(*set, order);
    placeAll(order, [&](T& image, unsigned int index) { placeInList(image, index, v); });
}

template <typename T>
void guiControllerImpl<T>::placeInPyramid(T& image, pyramidCursor& at, const pyramidRows& rows, const view& v) const
{
    const unsigned int w = image.width(), h = image.height();
    LM_ASSERT(w);
    LM_ASSERT(h);
    // Steps past full rows before placing. With rows holding 1, 3 and 7 images, the second image
    // finds row 0 full, adds that row's zoomed height to top and starts row 1 at its first cell.
    // The cursor carries over between calls, so images must come in order, once each.
    while (at.row < rows.rows() && at.inRow >= static_cast<unsigned int>(rows.count[at.row])) {
        at.top += v.z * rows.height[at.row];
        ++at.row;
        at.inRow = 0;
    }
    // An index beyond the last row gets an empty cell below it.
    double cw = 0.0, rh = 0.0, e = 0.5;
    if (at.row < rows.rows()) {
        cw = rows.cellWidth[at.row];
        rh = rows.height[at.row];
        e = at.inRow + 0.5;
    }
    ++at.inRow;
    // The row heights and cell widths are for zoom 1, so the zoom goes into the scale here and
    // into the positions below. In the list, the cell size contains it already.
    const double s = (1.0 - v.spacing) * v.z;
    const double scale = std::min(rh * s / h, cw * s / w);
    const int dw = std::max(1, truncInt(w * scale));
    const int dh = std::max(1, truncInt(h * scale));
    const int left = truncInt(m_iOriginX + 0.5 + cw * e * v.z - 0.5 * dw);
    const int top = truncInt(at.top + 0.5 + (v.z * rh - dh) * 0.5);
    place(image, left, top, dw, dh, v);
}

template <typename T>
void guiControllerImpl<T>::pyramidUpdate()
{
    const controller_mode current = mode();
    mutex** const source =
        current == dynamicResultPyramidMode
            ? attachedSource(m_bDynamicSearcherAttached, m_pDynamicSearcherResults != nullptr,
                             m_pDynamicSearcherMutex)
            : attachedSource(m_bSearcherAttached, m_pSearcherResults != nullptr, m_pSearcherMutex);
    if (!source)
        return;
    std::lock_guard<mutex> lock(**source);
    const std::size_t n =
        current == dynamicResultPyramidMode ? m_pDynamicSearcherResults->size() : m_pSearcherResults->size();
    const view v = currentView();
    pyramidRows rows;
    if (n == 0 || n > std::numeric_limits<unsigned int>::max() ||
        !calcPyramid(static_cast<unsigned int>(v.W), static_cast<unsigned int>(v.H), static_cast<unsigned int>(n),
                     m_dPyramidShrink, rows))
        return;
    applyPanResets(m_ListPan);
    // Uses the same pan and origin as the list, so switching between a source's list and pyramid
    // keeps the panned position as far as the limits allow.
    drawingLimits(v);
    if (current == searchResultPyramidMode)
        hideSearcherImages();

    // Walk the results and the rows together.
    pyramidCursor cursor{0, 0, static_cast<double>(m_iOriginY)};
    std::vector<T*> order;
    if (current == dynamicResultPyramidMode)
        collect(*m_pDynamicSearcherResults, order);
    else
        collect(*m_pSearcherResults, order);
    placeAll(order, [&](T& image, unsigned int) { placeInPyramid(image, cursor, rows, v); });
}

// --- pointer --------------------------------------------------------------------

template <typename T>
bool guiControllerImpl<T>::registerPaintRequestCallback(void (*fn)(void*), void* user)
{
    // A null callback is refused and leaves the registered one in place.
    if (!fn)
        return false;
    m_pPaintRequestCallBack = fn;
    m_pPaintRequestUser = user;
    return true;
}

template <typename T>
void guiControllerImpl<T>::onMouseDown(int x, int y)
{
    m_bMouseDown = true;
    x = std::max(x, 0);
    y = std::max(y, 0);
    // The down position stays fixed for the click test in onMouseUp, while the drag position
    // follows each move. Negative coordinates count as 0 in all pointer handlers.
    m_iDownX = m_iDragX = x;
    m_iDownY = m_iDragY = y;
}

template <typename T>
void guiControllerImpl<T>::onMouseMove(int x, int y)
{
    x = std::max(x, 0);
    y = std::max(y, 0);
    // Recorded without a pressed button too, because the next zoom keeps the point under this
    // position still.
    m_iMouseX = x;
    m_iMouseY = y;
    if (!m_bMouseDown)
        return;
    m_iDragDX = x - m_iDragX;
    m_iDragDY = y - m_iDragY;
    m_iDragX = x;
    m_iDragY = y;
    updateImagePositions(true);
    // Cleared once applied; otherwise the next layout, for example after a zoom or a resize, would
    // move the view by the same step again.
    m_iDragDX = 0;
    m_iDragDY = 0;
}

template <typename T>
refPtr<T> guiControllerImpl<T>::onMouseUp(int x, int y, bool update, bool wantHit)
{
    m_bMouseDown = false;
    if (update)
        updateImagePositions(true);
    if (!wantHit)
        return m_RefPtrNull;
    x = std::max(x, 0);
    y = std::max(y, 0);
    // The distance is the sum of both axes, not the path travelled. With a sensitivity of 5, a
    // release 2 right and 2 down of the press counts as a click (4), one 3 right and 2 down does
    // not (5).
    const std::int64_t moved = std::llabs(static_cast<std::int64_t>(y) - m_iDownY) +
                               std::llabs(static_cast<std::int64_t>(x) - m_iDownX);
    if (moved >= static_cast<std::int64_t>(m_uClickSensitivity))
        return m_RefPtrNull;
    // The update above has released the lock; the hit test needs it again.
    std::lock_guard<mutex> lock(*hitTestMutex());
    // The returned reference is made before the lock is released, which matters as the reference
    // counter is not atomic.
    return getImageAt(x, y);
}

template <typename T>
void guiControllerImpl<T>::onMouseLeave()
{
    // Ends the drag, so moves after the pointer returns do not pan until the next press.
    m_bMouseDown = false;
}

template <typename T>
void guiControllerImpl<T>::panBy(int dx, int dy)
{
    // Applied as the drag step of the next update, which moves the view as a drag does.
    // The map wraps; a list or pyramid drops a drag step that would uncover the view,
    // so the step is cut to what the zoomed canvas allows.
    if (mode() != sorterMapMode) {
        const view v = currentView();
        const auto allowed = [](int step, int origin, double zoomed, double shown) {
            // The limits follow from the origin having to end between shown - zoomed and 0. With
            // shown 100, zoomed 200 and origin -30, steps from -70 to 30 are allowed. The min
            // below keeps the bounds in the order std::clamp requires.
            const double most = -origin, least = shown - zoomed - origin;
            return static_cast<int>(std::clamp<double>(step, std::min(least, most), most));
        };
        dx = allowed(dx, m_iOriginX, v.W * v.z, v.W);
        dy = allowed(dy, m_iOriginY, v.H * v.z, v.H);
    }
    m_iDragDX = dx;
    m_iDragDY = dy;
    updateImagePositions(true);
    m_iDragDX = 0;
    m_iDragDY = 0;
}

template <typename T>
void guiControllerImpl<T>::onZoomIn()
{
    // Capped at the maximum: with a step of 1.5 and a maximum of 2 the zoom goes 1, 1.5, 2. The
    // shift towards the mouse position is made by the layout, from the ratio to m_dLastZoom.
    m_dZoom = std::min(m_dZoom * m_dZoomStep, m_dMaxZoomFactor);
    updateImagePositions(true);
}

template <typename T>
void guiControllerImpl<T>::onZoomOut()
{
    // Stops at 1, below which a list or pyramid could no longer cover the canvas.
    m_dZoom = std::max(m_dZoom / m_dZoomStep, 1.0);
    updateImagePositions(true);
}

// Must choose the same source for a mode as getImageAt and the layouts do; otherwise the hit test
// would walk records guarded by another mutex. Modes 5 and 6 fall to the default.
template <typename T>
mutex* guiControllerImpl<T>::hitTestMutex() const
{
    mutex** source = nullptr;
    switch (mode()) {
    case sorterMapMode:
    case sorterListMode:
        source = m_pSorterMutex;
        break;
    case searchImageListMode:
    case searchResultListMode:
    case searchResultPyramidMode:
        source = m_pSearcherMutex;
        break;
    default:
        source = m_pDynamicSearcherMutex;
        break;
    }
    LM_ASSERT(source && *source);
    return *source;
}

// Takes no lock itself, which lets onMouseUp call it under the mutex from hitTestMutex. The walk
// follows the set's own order, so where inclusive borders touch, the earlier image wins.
template <typename T>
refPtr<T> guiControllerImpl<T>::getImageAt(int x, int y) const
{
    x = std::max(x, 0);
    y = std::max(y, 0);
    auto firstHit = [x, y](const array* set) {
        if (set) {
            for (const refPtr<T>& image : *set)
                if (contains(*image, x, y))
                    return image;
        }
        return m_RefPtrNull;
    };
    switch (mode()) {
    case sorterMapMode:
    case sorterListMode:
        LM_ASSERT(m_pSorterImages);
        // A sorter that has no images yet simply has nothing under the pointer.
        return firstHit(*m_pSorterImages);
    case searchImageListMode:
        LM_ASSERT(m_pSearcherImages);
        return firstHit(*m_pSearcherImages);
    case searchResultListMode:
    case searchResultPyramidMode:
        LM_ASSERT(m_pSearcherResults);
        return firstHit(m_pSearcherResults);
    default:
        LM_ASSERT(m_pDynamicSearcherResults);
        for (const auto& entry : *m_pDynamicSearcherResults)
            if (contains(*entry.second, x, y))
                return entry.second;
        return m_RefPtrNull;
    }
}

// The members are defined in this source file, so this line is what provides them to the other
// files, for controllerImage alone.
template class guiControllerImpl<controllerImage>;

} // namespace lumetra
