#ifndef LUMETRA_LMSORTERIMPL_H
#define LUMETRA_LMSORTERIMPL_H

#include "lmabortflag.h"
#include "lmguicontroller.h"
#include "lmmutex.h"
#include "lmsearchtypes.h"
#include "hierarchicsom.h"

#include <vector>

namespace lumetra {

template <typename T>
class guiControllerImpl;

// Sizes the map, runs the self-organising map over the records (direct) or over node
// copies (background), reports progress, honours abort and hands the arrangement to
// an attached view controller.
template <typename T>
class sorterImpl : public mutexHandler {
public:
    static constexpr unsigned int m_uMajorVersion = 2;
    static constexpr unsigned int m_uMinorVersion = 0;

    sorterImpl() = default;
    // A copy would share the raw image, controller and user pointers, while a pThis already handed
    // out would still name the original.
    sorterImpl(const sorterImpl&) = delete;
    sorterImpl& operator=(const sorterImpl&) = delete;

    bool setImages(refPtrArray<T>* images);
    unsigned int numImages() const;
    bool setDimFactor(double f);
    double dimFactor() const { return m_dDimFactor; }
    void setRefine(bool on) { m_bRefine = on; }
    bool refine() const { return m_bRefine; }
    bool setAspectRatio(double a);
    double aspectRatio() const { return m_dAspectRatio; }
    unsigned int mapPlacesX() const { return m_uMapPlacesX; }
    unsigned int mapPlacesY() const { return m_uMapPlacesY; }
    bool attach(guiController<T>* controller);
    void registerSortAdvancedCallback(void (*fn)(void*), void* user, unsigned int interval, bool publish);
    sortResult sort(bool background);
    bool place(unsigned int placesX, unsigned int placesY);
    sortResult arrange(unsigned int placesX, unsigned int placesY, const std::vector<char>& kept, bool fit);
    void abort();

    // A kept map is grown when it has less than this share of the free cells that a
    // new map would have (dim factor 1.2: 20 % more cells than images).
    static constexpr double m_dKeptRoomShare = 0.5;

    bool calcMapPlaces();
    void updateDataSet();

    static void sizeChangedStaticCallback(void* pThis, int width, int height, bool paint);
    // Has the void (*)(void*) shape that registerProgress takes as its publisher.
    static void updateImagePositionsStaticCallBack(void* pThis);
    static void updateDataSetStaticCallBack(void* pThis);

private:
    sortResult sortDirect();
    sortResult sortMT();
    void prepareController();
    void updateController();
    template <typename Item>
    void registerProgress(hierarchicSom<float, Item>& som, void (*publisher)(void*));
    // Runs the map refinement over the items' cells (records or nodes).
    template <typename Item>
    void refineArrangement(std::vector<Item>& items);

    refPtrArray<T>* m_pSortImages = nullptr;
    std::vector<node> m_Nodes;
    unsigned int m_uMapPlacesX = 0;
    unsigned int m_uMapPlacesY = 0;
    double m_dAspectRatio = 1.0;
    double m_dDimFactor = 1.2;
    bool m_bRefine = true;
    abortFlag m_Abort;
    void (*m_pCallback)(void*) = nullptr;
    unsigned int m_uCallbackInterval = 0;
    void* m_pCallbackUser = nullptr;
    bool m_bPublishIntermediate = false;
    guiControllerImpl<T>* m_pGuiControllerImpl = nullptr;
};

} // namespace lumetra

#endif
