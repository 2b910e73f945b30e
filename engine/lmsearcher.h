#ifndef LUMETRA_LMSEARCHER_H
#define LUMETRA_LMSEARCHER_H

#include "lmguicontroller.h"
#include "lmmutex.h"
#include "lmsearchtypes.h"

#include <memory>

namespace lumetra {

template <typename T>
class dynamicSearcherImpl;
template <typename T>
class searcherImpl;

// Ranks images while they arrive, from any thread, keeping the best resultSize() of
// them in an ordered result map that an attached view controller lays out.
template <typename T>
class dynamicSearcher {
public:
    dynamicSearcher();
    ~dynamicSearcher();
    dynamicSearcher(const dynamicSearcher&) = delete;
    dynamicSearcher& operator=(const dynamicSearcher&) = delete;

    bool setMutex(mutex* m);
    bool enableMutex();
    void disableMutex();
    // Accepted for symmetry with the other components; this searcher never switches
    // its mutex by itself.
    void enableAutoMutex(bool on);
    void lock();
    void unlock();

    bool attach(guiController<T>* controller);
    void setTargetType(target_type type);
    target_type targetType() const;
    bool setResultSize(unsigned int size);
    unsigned int resultSize() const;

    bool addTarget(const T& image);
    void clearTargets();
    unsigned int numTargets() const;
    void registerSearchAdvancedCallback(void (*fn)(void*), void* user, unsigned int interval, bool publish);
    void resetCallbackCounter();

    bool dynamicSearch(const refPtr<T>& image);
    // The live result map: iterate or erase only while holding lock().
    resultMap<T>* dynamicSearchResults();
    void clearResults();

private:
    std::unique_ptr<dynamicSearcherImpl<T>> m_pImpl;
};

// Ranks a known set of images in one call and keeps the best n, best first.
template <typename T>
class searcher {
public:
    searcher();
    ~searcher();
    searcher(const searcher&) = delete;
    searcher& operator=(const searcher&) = delete;

    void setImages(refPtrArray<T>* images);
    refPtrArray<T>* results();
    void clearResults();

    bool addTarget(const T& image);
    void clearTargets();
    unsigned int numTargets() const;
    void registerSearchAdvancedCallback(void (*fn)(void*), void* user, unsigned int interval, bool publish);

    bool setMutex(mutex* m);
    bool enableMutex();
    void disableMutex();
    void enableAutoMutex(bool on);
    void lock();
    void unlock();

    bool attach(guiController<T>* controller);
    bool search(unsigned int n, bool background, target_type type);

private:
    std::unique_ptr<searcherImpl<T>> m_pImpl;
};

} // namespace lumetra

#endif
