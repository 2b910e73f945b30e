#ifndef LUMETRA_LMGUICONTROLLER_H
#define LUMETRA_LMGUICONTROLLER_H

#include "lmrefptr.h"

#include <memory>

namespace lumetra {

// What the view controller shows and how.
// A fixed underlying type, so that a caller's out-of-range value can be refused.
enum controller_mode : unsigned int {
    sorterMapMode = 0,            // the sorter's images on their map cells, wrapping
    sorterListMode = 1,           // the sorter's images in array order, as a list
    searchResultListMode = 2,     // the batch searcher's results, best first, as a list
    searchResultPyramidMode = 3,  // the same as a pyramid
    searchImageListMode = 4,      // every image the batch searcher searches, as a list
    dynamicResultListMode = 5,    // the dynamic searcher's results as a list
    dynamicResultPyramidMode = 6, // the same as a pyramid
};

template <typename T>
class guiControllerImpl;

// Where the last map layout put the map: its places, the size of one on the canvas,
// the canvas position of place (0, 0) (the map wraps: its next copies lie a map's
// width and height further on) and the spacing the images were placed with.
struct mapView {
    unsigned int placesX = 0;
    unsigned int placesY = 0;
    double cellWidth = 0.0;
    double cellHeight = 0.0;
    int originX = 0;
    int originY = 0;
    double spacing = 0.0;
};

// Turns the images of a sorter or searcher into drawing rectangles on a canvas of the
// host's size, at any zoom and pan, and answers which image lies under a point. An
// image placed outside the canvas gets its rectangle too, with the visible bit clear.
// Only T = controllerImage is instantiated.
template <typename T>
class guiController {
public:
    guiController();
    ~guiController();
    guiController(const guiController&) = delete;
    guiController& operator=(const guiController&) = delete;

    static unsigned int majorVersion();
    static unsigned int minorVersion();

    bool setCanvasSize(int width, int height, bool update);
    void setImageSpacing(double spacing);
    bool setMode(controller_mode mode, bool paint);
    controller_mode mode() const;
    bool setMaxZoomFactor(double factor);
    double maxZoomFactor() const;
    bool setZoomStep(double step);
    double zoomStep() const;
    void calculate(bool paint);
    void reset(bool update);
    void resetZoom(bool update);

    bool registerPaintRequestCallback(void (*fn)(void*), void* user);
    void onMouseDown(int x, int y);
    void onMouseMove(int x, int y);
    // With wantHit, the hit test of getImageAt, which onMouseUp runs under the
    // source's mutex itself (never call it holding that mutex); the caller reads and
    // drops the record it returns under that mutex, as with getImageAt.
    refPtr<T> onMouseUp(int x, int y, bool update, bool wantHit);
    void onMouseLeave();
    // Moves the view by (dx, dy) pixels as a drag would, and repaints; never call it
    // holding the source's mutex.
    void panBy(int dx, int dy);
    void onZoomIn();
    void onZoomOut();
    void setClickSensitivity(unsigned int pixels);
    unsigned int clickSensitivity() const;
    // The first image of the current mode's source whose drawing rectangle holds
    // (x, y). The caller holds the mutex of that source (the one given to the sorter
    // or searcher; the canvas lock in the application) during the call and for as
    // long as it reads or holds the returned record: the sources insert, erase and
    // lay out records on other threads under that mutex, and refPtr's counter is not
    // atomic.
    refPtr<T> getImageAt(int x, int y) const;
    // The view of the last map layout; false in another mode or before the first one.
    bool lastMapView(mapView& view) const;

    // For the engine's sources, which connect themselves to the implementation.
    guiControllerImpl<T>* impl() const { return m_pImpl.get(); }

private:
    std::unique_ptr<guiControllerImpl<T>> m_pImpl;
};

} // namespace lumetra

#endif
