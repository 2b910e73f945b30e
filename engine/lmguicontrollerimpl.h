#ifndef LUMETRA_LMGUICONTROLLERIMPL_H
#define LUMETRA_LMGUICONTROLLERIMPL_H

#include "lmguicontroller.h"
#include "lmmutex.h"
#include "lmsearchtypes.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace lumetra {

// The pan offset of one layout family: map places in map mode, a fraction of the
// zoomed canvas in list and pyramid modes.
struct panOffset {
    double xm = 0.0;
    double ym = 0.0;
};

// The rows of a pyramid layout, top to bottom.
struct pyramidRows {
    std::vector<double> cellWidth;
    std::vector<double> height;
    std::vector<int> count;
    unsigned int rows() const { return static_cast<unsigned int>(count.size()); }
};

// The list grid for a canvas, before zoom.
struct listGrid {
    unsigned int columns = 0;
    unsigned int rows = 0;
};

// State of the view controller. The fields the host's GUI thread writes (canvas size,
// mode, pointer, zoom, spacing, the pan-reset flags) are read by updates that run on
// the worker and search threads too, so they are atomics; everything an update
// computes (last zoom, pan offsets, list and pyramid geometry, origin) is touched only
// inside an update while it holds the source's mutex.
template <typename T>
class guiControllerImpl {
public:
    using array = refPtrArray<T>;
    using sizeChangedFn = void (*)(void*, int, int, bool);

    static constexpr unsigned int m_uMajorVersion = 2;
    static constexpr unsigned int m_uMinorVersion = 0;

    guiControllerImpl() = default;
    guiControllerImpl(const guiControllerImpl&) = delete;
    guiControllerImpl& operator=(const guiControllerImpl&) = delete;

    bool setCanvasSize(int width, int height, bool update);
    void setImageSpacing(double spacing);
    bool setMode(controller_mode mode, bool paint);
    controller_mode mode() const { return m_Mode.load(std::memory_order_relaxed); }
    bool setMaxZoomFactor(double factor);
    bool setZoomStep(double step);
    void reset(bool update);
    void resetZoom(bool update);
    void updateImagePositions(bool paint);

    bool registerPaintRequestCallback(void (*fn)(void*), void* user);
    void onMouseDown(int x, int y);
    void onMouseMove(int x, int y);
    refPtr<T> onMouseUp(int x, int y, bool update, bool wantHit);
    void onMouseLeave();
    void panBy(int dx, int dy);
    void onZoomIn();
    void onZoomOut();
    refPtr<T> getImageAt(int x, int y) const;
    bool lastMapView(mapView& view) const;

    // The layouts as pure functions of the canvas, for the updates and for checking.
    // Both return false when the canvas cannot hold n cells.
    static bool calcListGrid(unsigned int width, unsigned int height, unsigned int n, listGrid& grid);
    static bool calcPyramid(unsigned int width, unsigned int height, unsigned int n, double shrink,
                            pyramidRows& rows);

    std::atomic<bool> m_bCanvasSizeChanged{false};
    std::atomic<bool> m_bResetPanPending{false};
    void (*m_pPaintRequestCallBack)(void*) = nullptr;
    void* m_pPaintRequestUser = nullptr;
    std::atomic<unsigned int> m_uCanvasWidth{0};
    std::atomic<unsigned int> m_uCanvasHeight{0};
    std::atomic<double> m_dImageSpacing{0.1};
    std::atomic<int> m_iMouseX{0};
    std::atomic<int> m_iMouseY{0};
    int m_iDragX = 0;
    int m_iDragY = 0;
    std::atomic<int> m_iDragDX{0};
    std::atomic<int> m_iDragDY{0};
    int m_iDownX = 0;
    int m_iDownY = 0;
    std::atomic<double> m_dZoom{1.0};
    double m_dMaxZoomFactor = 200.0;
    std::atomic<double> m_dLastZoom{1.0};
    double m_dZoomStep = 1.1;
    bool m_bMouseDown = false;
    int m_iOriginX = 0;
    int m_iOriginY = 0;
    double m_dPyramidShrink = 0.85;
    std::atomic<bool> m_bFirstUpdate{true};
    unsigned int m_uClickSensitivity = 5;
    std::atomic<controller_mode> m_Mode{sorterMapMode};

    array** m_pSorterImages = nullptr;
    mutex** m_pSorterMutex = nullptr;
    std::atomic<unsigned int> m_uMapPlacesX{0};
    std::atomic<unsigned int> m_uMapPlacesY{0};
    sizeChangedFn m_pSizeChangedCallBack = nullptr;
    void* m_pSizeChangedUser = nullptr;

    array** m_pSearcherImages = nullptr;
    array* m_pSearcherResults = nullptr;
    mutex** m_pSearcherMutex = nullptr;

    unsigned int m_uListColumns = 0;
    unsigned int m_uListRows = 0;
    double m_dListCellWidth = 0.0;
    double m_dListCellHeight = 0.0;

    bool m_bSearcherAttached = false;
    bool m_bSorterAttached = false;
    bool m_bDynamicSearcherAttached = false;
    resultMap<T>* m_pDynamicSearcherResults = nullptr;
    mutex** m_pDynamicSearcherMutex = nullptr;

    panOffset m_MapPan;
    panOffset m_ListPan;
    // Written by the map layouts (any thread), read by the host's painting.
    mutable std::mutex m_MapViewMutex;
    mapView m_LastMapView;
    bool m_bMapViewValid = false;

    // The shared empty answer of the hit tests.
    static const refPtr<T> m_RefPtrNull;

private:
    struct view {
        double W, H, z, spacing;
    };

    view currentView() const;
    // The mutex of the source the current mode shows.
    mutex* hitTestMutex() const;
    void applyPanResets(panOffset& pan);
    void requestPaint();

    void mapUpdate();
    void listUpdate();
    void pyramidUpdate();
    void drawingLimits(const view& v);
    void hideSearcherImages();
    // Where the next pyramid result goes: its row, its index in the row, the row's top.
    struct pyramidCursor {
        unsigned int row;
        unsigned int inRow;
        double top;
    };

    void placeInList(T& image, unsigned int index, const view& v) const;
    void placeInPyramid(T& image, pyramidCursor& at, const pyramidRows& rows, const view& v) const;
    void placeOnMap(T& image, double cw, double ch, int ox, int oy, const view& v) const;
};

} // namespace lumetra

#endif
