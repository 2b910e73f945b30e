#ifndef TAVELIN_CANVASOVERVIEW_H
#define TAVELIN_CANVASOVERVIEW_H

#include "canvas/canvasmosaic.h"
#include "lmguicontroller.h"
#include "lmimage.h"
#include "lmsearchtypes.h"

#include <QObject>
#include <QRect>
#include <QRgb>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QThreadPool;

// What a frame of the map needs to know so that it costs what is on screen and not
// what the list holds: the records by map place (so that a zoomed-in frame visits
// the places on screen only), the selected-looking records (their frames), and the
// mosaic of the map (canvasMosaic), which draws a frame of small cells as one scaled
// picture.
//
// All three come from one walk over the list on the GUI thread, under the lock the
// caller holds, made again when the list, the map or the look changed (markChanged(),
// or a different length, map size, spacing or background); the mosaic itself is made
// on a thread of its own from copies of the pictures, and until it has arrived the
// previous one (of the same map size) is drawn. `ready` runs on the owner's thread
// when a mosaic has arrived. Records are kept as positions in the list, so a list
// that changed before the next walk costs a stale picture, never a dangling one.
class canvasOverview : public QObject {
    Q_OBJECT

public:
    using imageList = lumetra::refPtrArray<lumetra::controllerImage>;

    // Cells up to this size on screen (device pixels) are drawn from the mosaic.
    static constexpr double m_MaxMosaicCell = 12.0;
    // The mosaic's first level holds at most this many pixels, at most m_MaxSide on a
    // block's side.
    static constexpr qint64 m_PixelBudget = qint64(8) * 1024 * 1024;
    static constexpr int m_MaxSide = 16;

    explicit canvasOverview(std::function<void()> ready);
    ~canvasOverview() override;
    canvasOverview(const canvasOverview&) = delete;
    canvasOverview& operator=(const canvasOverview&) = delete;

    // The records or their pictures may have changed: walk the list at the next frame.
    void markChanged() { m_bChanged = true; }
    // Walks the list again if it changed; call with the list's lock held.
    void update(const imageList& records, const lumetra::mapView& view, QRgb background);
    // The mosaic, when it fits this view and a cell that large: else null.
    const canvasMosaic* mosaicFor(const lumetra::mapView& view, qreal dpr) const;
    // The records of the map places that meet rect (with their copies around the
    // map), from the last walk; false when that walk was of another map.
    bool recordsIn(const imageList& records, const lumetra::mapView& view, const QRect& rect,
                   std::vector<const lumetra::controllerImage*>& out) const;
    // The records that looked selected at the last walk.
    void framedRecords(const imageList& records, std::vector<const lumetra::controllerImage*>& out) const;
    // Blocks until the mosaic asked for has arrived and is stored (tests, benchmarks).
    void waitForMosaic();
    bool building() const { return m_bBuilding; }

private:
    struct stamp {
        std::size_t length = 0;
        const void* data = nullptr;
        unsigned int placesX = 0;
        unsigned int placesY = 0;
        double spacing = 0.0;
        QRgb background = 0;
        bool operator==(const stamp&) const = default;
    };
    // A mosaic made on the pool: the places go in, the mosaic comes out.
    struct job {
        canvasMosaic::layout layout;
        std::vector<canvasMosaic::place> places;
        std::shared_ptr<const canvasMosaic> mosaic;
    };
    void startBuild(std::unique_ptr<job> work);
    Q_INVOKABLE void takeMosaic();

    std::function<void()> m_Ready;
    stamp m_Walked;
    bool m_bWalked = false;
    bool m_bChanged = true;
    // Map place y * placesX + x holds the list positions m_Order[m_CellStart[c]] up
    // to m_CellStart[c + 1].
    std::vector<std::uint32_t> m_CellStart;
    std::vector<std::uint32_t> m_Order;
    std::vector<std::uint32_t> m_Framed;
    std::shared_ptr<const canvasMosaic> m_pMosaic;
    bool m_bBuilding = false;
    std::unique_ptr<job> m_pRunning;
    // The next build, waiting while one runs.
    std::unique_ptr<job> m_pNext;
    std::mutex m_DoneMutex;
    bool m_bDone = false; // under m_DoneMutex
    std::unique_ptr<QThreadPool> m_pPool;
};

#endif
