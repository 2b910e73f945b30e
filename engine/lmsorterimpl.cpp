/*
 * Computes a grid size for a set of image records, gives the records their cells on it and passes
 * the result to an attached view controller. The entry points are sort(), which trains a
 * self-organising map and then refines it, arrange(), which keeps known cells and places the rest,
 * and place(), which accepts the cells as they are. The first two clear the abort flag, get a size
 * from calcMapPlaces() and compute cell numbers of the form y * width + x. Images must be set
 * first, and the array must keep its size and order during a run, because records, nodes and cells
 * are matched by index.
 */
#include "lmsorterimpl.h"

#include "lmguicontrollerimpl.h"
#include "lmimage.h"
#include "mapplacer.h"
#include "maprefiner.h"
#include "lmassert.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <type_traits>

namespace lumetra {


// Null is stored as well: it takes the image set away, so numImages() becomes 0 and sort() fails
// until a new array is set.
template <typename T>
bool sorterImpl<T>::setImages(refPtrArray<T>* images)
{
    m_pSortImages = images;
    return images != nullptr;
}

template <typename T>
unsigned int sorterImpl<T>::numImages() const
{
    return m_pSortImages ? static_cast<unsigned int>(m_pSortImages->size()) : 0;
}

template <typename T>
bool sorterImpl<T>::setDimFactor(double f)
{
    if (!(f >= 1.0 && f <= 2.0)) // also refuses NaN
        return false;
    m_dDimFactor = f;
    return true;
}

// The test is written as !(a > 0.0) so that NaN is refused along with zero and negative ratios;
// calcMapPlaces() divides by this value.
template <typename T>
bool sorterImpl<T>::setAspectRatio(double a)
{
    // An infinite ratio would make the map size meaningless.
    if (!(a > 0.0) || !std::isfinite(a))
        return false;
    m_dAspectRatio = a;
    return true;
}

template <typename T>
bool sorterImpl<T>::attach(guiController<T>* controller)
{
    if constexpr (std::is_same_v<T, controllerImage>) {
        if (!controller || !controller->impl())
            return false;
        m_pGuiControllerImpl = controller->impl();
        // The controller gets the addresses of the two pointers, not their values, so a later
        // setImages() or change of mutex reaches it without attaching again. It also means that
        // this object must stay alive and in place while the controller uses them.
        m_pGuiControllerImpl->m_pSorterMutex = &m_pActiveMutex;
        m_pGuiControllerImpl->m_pSorterImages = &m_pSortImages;
        m_pGuiControllerImpl->m_pSizeChangedCallBack = &sorterImpl::sizeChangedStaticCallback;
        m_pGuiControllerImpl->m_pSizeChangedUser = this;
        m_pGuiControllerImpl->m_bSorterAttached = true;
        return true;
    } else {
        (void)controller;
        return false; // the view controller exists for controllerImage only
    }
}

template <typename T>
void sorterImpl<T>::registerSortAdvancedCallback(void (*fn)(void*), void* user, unsigned int interval, bool publish)
{
    // Interval 0 switches reporting off completely: with no callback stored, the final call at the
    // end of a sort is dropped too.
    m_pCallback = interval == 0 ? nullptr : fn;
    m_pCallbackUser = user;
    m_uCallbackInterval = interval;
    m_bPublishIntermediate = publish;
}

template <typename T>
void sorterImpl<T>::abort()
{
    // Sets the flag that the map, the refiner and the placer are given. sort() and arrange() clear
    // it when they start, so a request made before the start has no effect on them.
    m_Abort.request();
}

// Chooses the map's sides and stores them here and in the attached controller. The result has at
// least as many cells as images, since the dim factor is never below 1. False when there are no
// images or no usable size exists.
template <typename T>
bool sorterImpl<T>::calcMapPlaces()
{
    const std::uint64_t n = numImages();
    if (n == 0)
        return false;
    std::uint64_t X = 0, Y = 0;
    if (!m_pGuiControllerImpl) {
        // Without a controller the aspect ratio shapes the map: 100 images with factor 1.2 and
        // ratio 2 give ceil(sqrt(240)) = 16 by ceil(sqrt(60)) = 8, so 128 cells for the 120
        // wanted.
        const double x = std::ceil(std::sqrt(m_dAspectRatio * m_dDimFactor * static_cast<double>(n)));
        const double y = std::ceil(std::sqrt(static_cast<double>(n) * m_dDimFactor / m_dAspectRatio));
        if (!(x * y <= static_cast<double>(std::numeric_limits<unsigned int>::max())))
            return false;
        X = static_cast<std::uint64_t>(x);
        Y = static_cast<std::uint64_t>(y);
    } else {
        const std::uint64_t W = m_pGuiControllerImpl->m_uCanvasWidth;
        const std::uint64_t H = m_pGuiControllerImpl->m_uCanvasHeight;
        const std::uint64_t e = static_cast<std::uint64_t>(static_cast<double>(n) * m_dDimFactor);
        // The cell side if the canvas area could be divided without waste, which is an upper bound
        // to search down from. A canvas of 800 x 600 and 120 wanted cells give sqrt(4000), cut to
        // 63.
        std::uint64_t s = static_cast<std::uint64_t>(std::sqrt(static_cast<double>(H) * static_cast<double>(W) /
                                                               static_cast<double>(e)));
        if (s == 0)
            return false;
        // Largest square cell for which the canvas holds the wanted places.
        while ((W / s) * (H / s) < e) {
            // Whole cells leave strips unused at the edges, so the side shrinks until enough fit:
            // in the example 63 gives 12 x 9 = 108, 61 gives 13 x 9 = 117 and 60 gives 13 x 10 =
            // 130. Stopping at 0 also keeps the loop from dividing by zero.
            if (--s == 0)
                return false;
        }
        X = W / s;
        Y = H / s;
        // Drops rows that are not needed: 2 wanted cells on a 100 x 100 canvas give 2 x 2 at side
        // 50, and one row is enough. At least one row stays, because the wanted number is 1 or
        // more.
        while (X * (Y - 1) >= e)
            --Y;
    }
    m_uMapPlacesX = static_cast<unsigned int>(X);
    m_uMapPlacesY = static_cast<unsigned int>(Y);
    if constexpr (std::is_same_v<T, controllerImage>) {
        if (m_pGuiControllerImpl) {
            m_pGuiControllerImpl->m_uMapPlacesX = m_uMapPlacesX;
            m_pGuiControllerImpl->m_uMapPlacesY = m_uMapPlacesY;
        }
    }
    return true;
}

template <typename T>
void sorterImpl<T>::prepareController()
{
    if constexpr (std::is_same_v<T, controllerImage>) {
        if (!m_pGuiControllerImpl)
            return;
        if (m_pGuiControllerImpl->m_bCanvasSizeChanged)
            m_pGuiControllerImpl->m_bResetPanPending = true;
        m_pGuiControllerImpl->reset(false);
        m_pGuiControllerImpl->setMode(sorterMapMode, false);
    }
}

template <typename T>
void sorterImpl<T>::updateController()
{
    // The controller locks the sorter's mutex itself: never call it holding the lock.
    if constexpr (std::is_same_v<T, controllerImage>) {
        if (m_pGuiControllerImpl)
            m_pGuiControllerImpl->updateImagePositions(false);
    }
}

// With intermediate publishing the map calls the publisher, which brings the records or the
// controller up to date before it calls the user's function. Otherwise the user's function is
// called directly and the new cells show only at the end.
template <typename T>
template <typename Item>
void sorterImpl<T>::registerProgress(hierarchicSom<float, Item>& som, void (*publisher)(void*))
{
    if (!m_pCallback)
        return;
    if (m_bPublishIntermediate)
        som.registerCallback(publisher, this, m_uCallbackInterval);
    else
        som.registerCallback(m_pCallback, m_pCallbackUser, m_uCallbackInterval);
}

// Packs each item's cell into one number, lets mapRefiner rearrange the numbers and unpacks them
// again. On a map 11 wide, cell (3, 2) becomes 25, and 25 % 11 and 25 / 11 give 3 and 2 back.
template <typename T>
template <typename Item>
void sorterImpl<T>::refineArrangement(std::vector<Item>& items)
{
    if (!m_bRefine || m_Abort.requested())
        return;
    auto record = [](Item& item) -> auto& {
        if constexpr (std::is_same_v<Item, node>)
            return item;
        else
            return *item;
    };
    std::vector<const float*> features(items.size());
    std::vector<std::uint32_t> cells(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto& r = record(items[i]);
        if constexpr (std::is_same_v<Item, node>)
            features[i] = r.m_Features;
        else
            features[i] = r.featureData();
        cells[i] = r.m_uMapYPos * m_uMapPlacesX + r.m_uMapXPos;
    }
    // When the refiner returns false nothing is written back, so the items keep the arrangement of
    // the self-organising map.
    if (!mapRefiner::refine(m_uMapPlacesX, m_uMapPlacesY, features, featureLayout::m_uSize, cells, &m_Abort))
        return;
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto& r = record(items[i]);
        r.m_uMapXPos = cells[i] % m_uMapPlacesX;
        r.m_uMapYPos = cells[i] / m_uMapPlacesX;
    }
}

template <typename T>
sortResult sorterImpl<T>::sort(bool background)
{
    m_Abort.clear();
    if (!calcMapPlaces())
        return sortResult::failed;
    prepareController();
    return background ? sortMT() : sortDirect();
}

template <typename T>
bool sorterImpl<T>::place(unsigned int placesX, unsigned int placesY)
{
    if (placesX == 0 || placesY == 0 || !m_pSortImages)
        return false;
    // All cells are checked before anything is changed, so a refused call leaves the map size and
    // the view as they were.
    for (const refPtr<T>& p : *m_pSortImages)
        if (p->m_uMapXPos >= placesX || p->m_uMapYPos >= placesY)
            return false;
    m_uMapPlacesX = placesX;
    m_uMapPlacesY = placesY;
    if constexpr (std::is_same_v<T, controllerImage>) {
        if (m_pGuiControllerImpl) {
            m_pGuiControllerImpl->m_uMapPlacesX = placesX;
            m_pGuiControllerImpl->m_uMapPlacesY = placesY;
        }
    }
    prepareController();
    updateController();
    return true;
}

template <typename T>
sortResult sorterImpl<T>::arrange(unsigned int placesX, unsigned int placesY, const std::vector<char>& kept,
                                  bool fit)
{
    m_Abort.clear();
    const std::size_t n = numImages();
    if (n == 0 || kept.size() != n || placesX == 0 || placesY == 0)
        return sortResult::failed;
    const std::uint64_t places = std::uint64_t(placesX) * placesY;
    // Cell numbers have 32 bits and the largest value marks an unplaced item. With this limit the
    // highest cell number is one below that marker.
    if (places > std::numeric_limits<std::uint32_t>::max())
        return sortResult::failed;
    std::vector<const float*> features(n);
    std::vector<std::uint32_t> cells(n, mapPlacer::m_uUnplaced);
    for (std::size_t i = 0; i < n; ++i) {
        const T& record = *(*m_pSortImages)[i];
        features[i] = record.featureData();
        // Images that are not kept stay marked as unplaced, and whatever cell they carry from
        // before is ignored.
        if (!kept[i])
            continue;
        if (record.m_uMapXPos >= placesX || record.m_uMapYPos >= placesY)
            return sortResult::failed;
        cells[i] = record.m_uMapYPos * placesX + record.m_uMapXPos;
    }
    // The size a new map would have now, for the case that the kept one is too small.
    if (!calcMapPlaces())
        return sortResult::failed;
    const unsigned int wantX = m_uMapPlacesX, wantY = m_uMapPlacesY;
    unsigned int X = placesX, Y = placesY;
    // The least number of cells a kept map may have. For 100 images and factor 1.2 this is about
    // 110, so a 10 x 10 map is grown while a 12 x 10 map stays.
    const double room = double(n) * (1.0 + (m_dDimFactor - 1.0) * m_dKeptRoomShare);
    if (double(places) < room || (fit && (X != wantX || Y != wantY))) {
        if (!mapPlacer::regrid(X, Y, wantX, wantY, cells))
            return sortResult::failed;
        X = wantX;
        Y = wantY;
    }
    if (!mapPlacer::place(X, Y, features, featureLayout::m_uSize, cells, &m_Abort)) {
        m_Abort.take();
        return sortResult::failed;
    }
    m_uMapPlacesX = X;
    m_uMapPlacesY = Y;
    prepareController();
    {
        // The new cells are written in one locked loop, so a reader holding the same mutex never
        // sees a half-updated set. The block must end before updateController(), which takes the
        // lock itself.
        std::lock_guard<mutex> guard(*m_pActiveMutex);
        if constexpr (std::is_same_v<T, controllerImage>) {
            if (m_pGuiControllerImpl) {
                m_pGuiControllerImpl->m_uMapPlacesX = X;
                m_pGuiControllerImpl->m_uMapPlacesY = Y;
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            T& record = *(*m_pSortImages)[i];
            record.m_uMapXPos = cells[i] % X;
            record.m_uMapYPos = cells[i] / X;
        }
    }
    updateController();
    if (m_pCallback)
        m_pCallback(m_pCallbackUser);
    // An abort that came too late to stop the work still leaves a complete arrangement, which the
    // result reports as sortedDespiteAbort.
    return m_Abort.take() ? sortResult::sortedDespiteAbort : sortResult::sorted;
}

template <typename T>
sortResult sorterImpl<T>::sortDirect()
{
    if (m_bAutoMutex)
        disableMutex();
    {
        // The map writes the records' cells itself, pass by pass.
        hierarchicSom<float, refPtr<T>> som(m_pSortImages, &m_Abort);
        registerProgress(som, &sorterImpl::updateImagePositionsStaticCallBack);
        if (!som.init(m_uMapPlacesX, m_uMapPlacesY) || !som.sort())
            return sortResult::failed;
    }
    refineArrangement(*m_pSortImages);
    updateController();
    if (m_pCallback)
        m_pCallback(m_pCallbackUser);
    return m_Abort.take() ? sortResult::sortedDespiteAbort : sortResult::sorted;
}

// Starts no thread for the caller: it returns when the sort is over, so the caller runs it on a
// thread other than the painting one.
template <typename T>
sortResult sorterImpl<T>::sortMT()
{
    m_Nodes.clear();
    if (m_bAutoMutex)
        enableMutex();
    // The map works on private copies, so the painting thread can go on reading the
    // records; they are written back in one locked loop (updateDataSet).
    m_Nodes.resize(m_pSortImages->size());
    // Node i stands for record i, and updateDataSet() relies on this order when it copies the
    // cells back.
    for (std::size_t i = 0; i < m_Nodes.size(); ++i)
        std::memcpy(m_Nodes[i].m_Features, (*m_pSortImages)[i]->featureData(), sizeof(m_Nodes[i].m_Features));

    bool sorted;
    {
        hierarchicSom<float, node> som(&m_Nodes, &m_Abort);
        registerProgress(som, &sorterImpl::updateDataSetStaticCallBack);
        sorted = som.init(m_uMapPlacesX, m_uMapPlacesY) && som.sort();
    }
    if (sorted)
        refineArrangement(m_Nodes);
    if (sorted) {
        updateDataSet();
        if (m_pCallback)
            m_pCallback(m_pCallbackUser);
    }
    m_Nodes.clear();
    // Switched on for the duration of this sort only, also when it failed.
    if (m_bAutoMutex)
        disableMutex();
    if (!sorted)
        return sortResult::failed;
    return m_Abort.take() ? sortResult::sortedDespiteAbort : sortResult::sorted;
}

// Copies the nodes' cells to the records, both for intermediate publishing and for the final
// result, so it may run many times in one sort.
template <typename T>
void sorterImpl<T>::updateDataSet()
{
    LM_ASSERT(m_pSortImages->size()==m_Nodes.size());
    {
        std::lock_guard<mutex> guard(*m_pActiveMutex);
        for (std::size_t i = 0; i < m_Nodes.size(); ++i) {
            T& record = *(*m_pSortImages)[i];
            record.m_uMapXPos = m_Nodes[i].m_uMapXPos;
            record.m_uMapYPos = m_Nodes[i].m_uMapYPos;
        }
    }
    // The controller takes the lock itself.
    updateController();
}

// The size passed in is ignored and the controller's canvas fields are read, so these must be up
// to date before the call. An 800 x 600 canvas gives about 1.33. While a controller is attached,
// calcMapPlaces() uses the canvas sides directly instead of this ratio.
template <typename T>
void sorterImpl<T>::sizeChangedStaticCallback(void* pThis, int, int, bool)
{
    LM_ASSERT(pThis);
    auto* self = static_cast<sorterImpl*>(pThis);
    LM_ASSERT(self->m_pGuiControllerImpl);
    if constexpr (std::is_same_v<T, controllerImage>) {
        self->m_dAspectRatio = static_cast<double>(self->m_pGuiControllerImpl->m_uCanvasWidth) /
                               static_cast<double>(self->m_pGuiControllerImpl->m_uCanvasHeight);
    }
}

// Publisher for the direct sort: the map has already written the cells into the records, so only
// the controller has to be told before the user's callback runs.
template <typename T>
void sorterImpl<T>::updateImagePositionsStaticCallBack(void* pThis)
{
    LM_ASSERT(pThis);
    auto* self = static_cast<sorterImpl*>(pThis);
    if (!self->m_pCallback)
        return;
    if constexpr (std::is_same_v<T, controllerImage>) {
        if (self->m_pGuiControllerImpl)
            self->m_pGuiControllerImpl->updateImagePositions(true);
    }
    self->m_pCallback(self->m_pCallbackUser);
}

// Publisher for the background sort: the current cells exist only in the nodes, so they are copied
// to the records before the user's callback runs.
template <typename T>
void sorterImpl<T>::updateDataSetStaticCallBack(void* pThis)
{
    LM_ASSERT(pThis);
    auto* self = static_cast<sorterImpl*>(pThis);
    if (!self->m_pCallback)
        return;
    self->updateDataSet();
    self->m_pCallback(self->m_pCallbackUser);
}

// The member definitions are in this source file, so other source files can link only against the
// types instantiated here.
template class sorterImpl<sortImage>;
template class sorterImpl<controllerImage>;

} // namespace lumetra
