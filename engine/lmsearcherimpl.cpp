/*
 * Ranks images by the distance of their feature vectors to the nearest of a set of target copies,
 * smallest first. searchBase supplies targets, distances and the progress callback;
 * dynamicSearcherImpl takes images one at a time into a shared ordered map, while searcherImpl
 * walks an array, collects the best in a local map and copies that to its result vector through
 * publish(). Both change the visible results under the active mutex and release it before they
 * call the attached view controller or the host. Targets and callback settings are read without
 * the lock, so set them before a search starts.
 */
#include "lmsearcherimpl.h"

#include "lmguicontrollerimpl.h"
#include "lmimage.h"
#include "lmassert.h"

#include <iterator>
#include <mutex>
#include <type_traits>

namespace lumetra {

// --- searchBase -----------------------------------------------------------------

template <typename T>
searchBase<T>::searchBase()
{
    // Spares reallocations for the first ten targets; it is not a limit.
    m_Targets.reserve(10);
}

template <typename T>
bool searchBase<T>::addTarget(const T& image)
{
    // Screening here lets distance() rely on the targets' vectors and assert only the candidate's.
    if (!image.featureDataValid())
        return false;
    m_Targets.push_back(image);
    return true;
}

template <typename T>
float searchBase<T>::distance(const T* a, const T* b, target_type type)
{
    // The same object is at distance 0 whether or not its vector is valid. Otherwise both vectors
    // must be valid; only b is asserted, so a direct caller has to vouch for a.
    if (a == b)
        return 0.0f;
    LM_ASSERT(b->featureDataValid());
    const float* A = a->featureData();
    const float* B = b->featureData();
    // Summed in single precision in ascending component order, so that every build
    // ranks the same images the same way.
    float d = 0.0f;
    switch (type) {
    case sketchTarget:
        for (unsigned int i = 0; i < m_ColorLayoutLength; ++i) {
            const float t = A[i] - B[i];
            d += t * t;
        }
        // Goes on adding to the same sum, so layout and histogram differences weigh alike.
        for (unsigned int i = m_HistogramStart; i < m_FeatureLength; ++i) {
            const float t = A[i] - B[i];
            d += t * t;
        }
        break;
    case colorTarget:
        for (unsigned int i = m_HistogramStart; i < m_FeatureLength; ++i) {
            const float t = A[i] - B[i];
            // Fourth powers let one large deviation outweigh many small ones: a difference of 3
            // adds 81, while three differences of 1 add 3.
            const float t2 = t * t;
            d += t2 * t2;
        }
        break;
    default:
        for (unsigned int i = 0; i < m_FeatureLength; ++i) {
            const float t = A[i] - B[i];
            d += t * t;
        }
        break;
    }
    return d;
}

template <typename T>
float searchBase<T>::minDistToTargets(const T& candidate, target_type type) const
{
    // The nearest target decides: distances 7, 3 and 5 give 3. Without targets, or if no distance
    // is below the maximum, the result stays m_MaxDistance.
    float best = m_MaxDistance;
    for (const T& target : m_Targets) {
        const float d = distance(&target, &candidate, type);
        if (d < best) // NaN never replaces the running value
            best = d;
    }
    return best;
}

template <typename T>
void searchBase<T>::registerSearchAdvancedCallback(void (*fn)(void*), void* user, unsigned int interval, bool publish)
{
    // A null fn switches the callback off. An interval of 0 stops progress calls, but searcherImpl
    // still makes its final one. Only searcherImpl reads the publish flag.
    m_pCallback = fn;
    m_pCallbackUser = user;
    m_uCallbackInterval = interval;
    m_bPublishIntermediate = publish;
}

// --- dynamicSearcherImpl --------------------------------------------------------

template <typename T>
dynamicSearcherImpl<T>::dynamicSearcherImpl()
{
    // The qualifier this-> is required: the base class depends on T, so its members are not found
    // by plain name.
    this->enableAutoMutex(false);
}

template <typename T>
bool dynamicSearcherImpl<T>::attach(guiController<T>* controller)
{
    if constexpr (std::is_same_v<T, controllerImage>) {
        if (!controller || !controller->impl())
            return false;
        m_pGuiControllerImpl = controller->impl();
        m_pGuiControllerImpl->m_pDynamicSearcherResults = &m_Results;
        // The address of the pointer is handed over, not the mutex, so the controller follows
        // later switches between the real mutex and the dummy. These addresses are valid only
        // while this searcher lives.
        m_pGuiControllerImpl->m_pDynamicSearcherMutex = &this->m_pActiveMutex;
        m_pGuiControllerImpl->m_bDynamicSearcherAttached = true;
        return true;
    } else {
        (void)controller;
        return false; // the view controller exists for controllerImage only
    }
}

template <typename T>
bool dynamicSearcherImpl<T>::setResultSize(unsigned int size)
{
    if (size == 0)
        return false;
    m_uResultSize = size;
    return true;
}

template <typename T>
bool dynamicSearcherImpl<T>::dynamicSearch(const refPtr<T>& image)
{
    if (this->m_Targets.empty() || m_uResultSize == 0 || !image || !image->featureDataValid())
        return false;
    const float x = this->minDistToTargets(*image, m_TargetType);
    // A stale count or worst distance only lets an image through to the trimming below.
    if (m_uResultCount.load(std::memory_order_relaxed) >= m_uResultSize &&
        x >= m_fWorstDistance.load(std::memory_order_relaxed))
        return true;

    unsigned int counter;
    {
        // This is the engine's mutex, not std::mutex; lock_guard needs only lock() and unlock().
        // It holds a reference, so it releases the mutex it locked even if the active one is
        // switched meanwhile.
        std::lock_guard<mutex> lock(*this->m_pActiveMutex);
        m_Results.emplace(x, image); // after all entries of equal distance
        // Copied under the lock so that each thread tests the number of its own insertion below.
        counter = ++m_uCallbackCounter;
        // With size 3 and distances 1, 4, 6, a new 5 pushes out the 6 and becomes the worst. A
        // loop is needed because setResultSize() may have lowered the size without trimming. The
        // size is at least 1 here, so the map keeps a last entry to read.
        while (m_Results.size() > m_uResultSize)
            m_Results.erase(std::prev(m_Results.end()));
        m_fWorstDistance.store(std::prev(m_Results.end())->first, std::memory_order_relaxed);
        m_uResultCount.store(m_Results.size(), std::memory_order_relaxed);
    }
    // Both run without the lock: the controller takes it itself, and the host's
    // callback may take it too.
    if constexpr (std::is_same_v<T, controllerImage>) {
        if (m_pGuiControllerImpl)
            m_pGuiControllerImpl->updateImagePositions(false);
    }
    if (this->callbackDue(counter))
        this->m_pCallback(this->m_pCallbackUser);
    return true;
}

template <typename T>
void dynamicSearcherImpl<T>::clearResults()
{
    // Takes no lock itself. The cached count and distance must be reset with the map, or
    // dynamicSearch() would measure new images against results that are gone.
    m_Results.clear();
    m_uCallbackCounter = 0;
    m_fWorstDistance = searchBase<T>::m_MaxDistance;
    m_uResultCount = 0;
}

// --- searcherImpl ---------------------------------------------------------------

template <typename T>
bool searcherImpl<T>::attach(guiController<T>* controller)
{
    if constexpr (std::is_same_v<T, controllerImage>) {
        if (!controller || !controller->impl())
            return false;
        m_pGuiControllerImpl = controller->impl();
        m_pGuiControllerImpl->m_pSearcherImages = &m_pImages;
        m_pGuiControllerImpl->m_pSearcherResults = &m_SearchResults;
        m_pGuiControllerImpl->m_pSearcherMutex = &this->m_pActiveMutex;
        m_pGuiControllerImpl->m_bSearcherAttached = true;
        return true;
    } else {
        (void)controller;
        return false;
    }
}

template <typename T>
void searcherImpl<T>::publish(const resultMap<T>& best)
{
    {
        std::lock_guard<mutex> lock(*this->m_pActiveMutex);
        m_SearchResults.clear();
        // The map is already in ascending order, so copying it front to back puts the best image
        // first.
        m_SearchResults.reserve(best.size());
        for (const auto& entry : best)
            m_SearchResults.push_back(entry.second);
    }
    if constexpr (std::is_same_v<T, controllerImage>) {
        if (m_pGuiControllerImpl)
            m_pGuiControllerImpl->updateImagePositions(false);
    }
}

template <typename T>
bool searcherImpl<T>::search(unsigned int n, bool background, target_type type)
{
    m_SearchResults.clear();
    if (this->m_Targets.empty() || !m_pImages || m_pImages->empty() || n == 0)
        return false;
    if constexpr (std::is_same_v<T, controllerImage>) {
        // The controller enters the result list mode before ranking starts, so intermediate
        // publish() calls already find it there.
        if (m_pGuiControllerImpl) {
            if (m_pGuiControllerImpl->m_bCanvasSizeChanged)
                m_pGuiControllerImpl->m_bResetPanPending = true;
            m_pGuiControllerImpl->reset(false);
            m_pGuiControllerImpl->setMode(searchResultListMode, false);
        }
    }
    // Only a background search that shows intermediate results needs the lock.
    if (this->m_bAutoMutex) {
        if (background && this->m_pCallback && this->m_uCallbackInterval != 0 && this->m_bPublishIntermediate)
            this->enableMutex();
        else
            this->disableMutex();
    }

    resultMap<T> best;
    float worst = searchBase<T>::m_MaxDistance;
    unsigned int counter = 0;
    for (const refPtr<T>& image : *m_pImages) {
        const float d = this->minDistToTargets(*image, type);
        // The first n images enter at whatever distance; later ones must beat the worst. With n =
        // 2 and distances 5, 3, 4, 4, the first 4 replaces the 5 and the second is rejected, so
        // the earlier image wins a tie.
        if (!(best.size() < n || d < worst))
            continue;
        best.emplace(d, image);
        while (best.size() > n)
            best.erase(std::prev(best.end()));
        worst = std::prev(best.end())->first;
        // Counts accepted images, not examined ones, so progress calls grow rarer as the list
        // settles.
        ++counter;
        if (this->callbackDue(counter)) {
            if (this->m_bPublishIntermediate)
                publish(best);
            this->m_pCallback(this->m_pCallbackUser);
        }
    }
    publish(best);
    // Drops the local references first, so that the final callback sees only those of the
    // published list. That call is made whatever the interval, even 0.
    best.clear();
    if (this->m_pCallback)
        this->m_pCallback(this->m_pCallbackUser);

    if (this->m_bAutoMutex)
        this->disableMutex();
    return true;
}

// Instantiating a class compiles all its members for each type, which is why the controller code
// above sits behind if constexpr.
template class searchBase<image>;
template class searchBase<sortImage>;
template class searchBase<controllerImage>;
template class dynamicSearcherImpl<image>;
template class dynamicSearcherImpl<sortImage>;
template class dynamicSearcherImpl<controllerImage>;
template class searcherImpl<image>;
template class searcherImpl<sortImage>;
template class searcherImpl<controllerImage>;

} // namespace lumetra
