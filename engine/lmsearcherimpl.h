#ifndef LUMETRA_LMSEARCHERIMPL_H
#define LUMETRA_LMSEARCHERIMPL_H

#include "lmfeaturelayout.h"
#include "lmguicontroller.h"
#include "lmmutex.h"
#include "lmsearchtypes.h"

#include <atomic>
#include <cstddef>
#include <limits>
#include <vector>

namespace lumetra {

template <typename T>
class guiControllerImpl;

// What both searchers share: the target copies, the distances and the progress callback.
template <typename T>
class searchBase : public mutexHandler {
public:
    // The blocks the sketch and colour targets compare (see featureLayout).
    static constexpr unsigned int m_HistogramStart = featureLayout::m_uHistogramStart;
    static constexpr unsigned int m_HistogramLength = featureLayout::m_uHistogramLength;
    static constexpr unsigned int m_ColorLayoutLength = featureLayout::m_uColorLayoutLength;
    static constexpr unsigned int m_FeatureLength = featureLayout::m_uSize;
    static constexpr float m_MaxDistance = std::numeric_limits<float>::max();

    searchBase();

    bool addTarget(const T& image);
    void clearTargets() { m_Targets.clear(); }
    unsigned int numTargets() const { return static_cast<unsigned int>(m_Targets.size()); }

    static float distance(const T* a, const T* b, target_type type);
    float minDistToTargets(const T& candidate, target_type type) const;

    void registerSearchAdvancedCallback(void (*fn)(void*), void* user, unsigned int interval, bool publish);

protected:
    // Whether the n-th accepted result is due for a progress call. An interval of 0
    // never is: it would otherwise be a division by zero.
    bool callbackDue(unsigned int counter) const
    {
        return m_pCallback && m_uCallbackInterval != 0 && counter % m_uCallbackInterval == 0;
    }

    std::vector<T> m_Targets;
    unsigned int m_uCallbackInterval = 1;
    void (*m_pCallback)(void*) = nullptr;
    void* m_pCallbackUser = nullptr;
    bool m_bPublishIntermediate = false;
};

// Ranks images while they arrive and keeps the best m_uResultSize of them.
template <typename T>
class dynamicSearcherImpl : public searchBase<T> {
public:
    dynamicSearcherImpl();

    bool attach(guiController<T>* controller);
    void setTargetType(target_type type) { m_TargetType = type; }
    target_type targetType() const { return m_TargetType; }
    bool setResultSize(unsigned int size);
    unsigned int resultSize() const { return m_uResultSize; }
    void resetCallbackCounter() { m_uCallbackCounter = 0; }
    bool dynamicSearch(const refPtr<T>& image);
    resultMap<T>* dynamicSearchResults() { return &m_Results; }
    void clearResults();
    float worstDistance() const { return m_fWorstDistance.load(std::memory_order_relaxed); }

    // The host may erase results while it holds the lock; when it releases it through
    // the searcher, the early rejection sees the new count at once.
    void unlock()
    {
        m_uResultCount.store(m_Results.size(), std::memory_order_relaxed);
        mutexHandler::unlock();
    }

private:
    unsigned int m_uCallbackCounter = 0;
    resultMap<T> m_Results;
    unsigned int m_uResultSize = 0;
    target_type m_TargetType = sampleTarget;
    // Read by the early rejection without the lock, so both are atomics; the count
    // mirrors m_Results.size() as of the latest insertion.
    std::atomic<float> m_fWorstDistance{searchBase<T>::m_MaxDistance};
    std::atomic<std::size_t> m_uResultCount{0};
    guiControllerImpl<T>* m_pGuiControllerImpl = nullptr;
};

// Ranks a known set of images in one call.
template <typename T>
class searcherImpl : public searchBase<T> {
public:
    bool attach(guiController<T>* controller);
    void setImages(refPtrArray<T>* images) { m_pImages = images; }
    refPtrArray<T>* results() { return &m_SearchResults; }
    void clearResults() { m_SearchResults.clear(); }
    bool search(unsigned int n, bool background, target_type type);

private:
    void publish(const resultMap<T>& best);

    refPtrArray<T>* m_pImages = nullptr;
    refPtrArray<T> m_SearchResults;
    guiControllerImpl<T>* m_pGuiControllerImpl = nullptr;
};

} // namespace lumetra

#endif
