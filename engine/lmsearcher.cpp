/*
 * Passes the public calls of both searchers on to dynamicSearcherImpl and searcherImpl, which hold
 * the state and do the ranking. Each searcher creates its implementation in the constructor and
 * keeps it until destruction, so the pointers from dynamicSearchResults() and results() stay valid
 * for the searcher's lifetime. Targets must be added before either kind of search can succeed; the
 * dynamic one also needs a result size, the other an image array. No locking is added here:
 * callers bracket their own access to results with lock() and unlock().
 */
#include "lmsearcher.h"

#include "lmimage.h"
#include "lmsearcherimpl.h"
#include "lmassert.h"

namespace lumetra {

template <typename T>
dynamicSearcher<T>::dynamicSearcher() : m_pImpl(std::make_unique<dynamicSearcherImpl<T>>())
{
}

// Defaulted here and not in the header, where the implementation is only forward-declared:
// unique_ptr needs the complete type to delete it.
template <typename T>
dynamicSearcher<T>::~dynamicSearcher() = default;

template <typename T>
bool dynamicSearcher<T>::setMutex(mutex* m)
{
    LM_ASSERT(m_pImpl);
    return m_pImpl->setMutex(m);
}

template <typename T>
bool dynamicSearcher<T>::enableMutex()
{
    LM_ASSERT(m_pImpl);
    return m_pImpl->enableMutex();
}

template <typename T>
void dynamicSearcher<T>::disableMutex()
{
    LM_ASSERT(m_pImpl);
    m_pImpl->disableMutex();
}

template <typename T>
void dynamicSearcher<T>::enableAutoMutex(bool on)
{
    LM_ASSERT(m_pImpl);
    m_pImpl->enableAutoMutex(on);
}

template <typename T>
void dynamicSearcher<T>::lock()
{
    LM_ASSERT(m_pImpl);
    m_pImpl->lock();
}

// Reaches dynamicSearcherImpl::unlock(), which hides the non-virtual one of mutexHandler and first
// refreshes the result count. After erasing results, release the lock through this call, or
// dynamicSearch() may go on rejecting images although places are free.
template <typename T>
void dynamicSearcher<T>::unlock()
{
    LM_ASSERT(m_pImpl);
    m_pImpl->unlock();
}

template <typename T>
bool dynamicSearcher<T>::attach(guiController<T>* controller)
{
    LM_ASSERT(m_pImpl);
    return m_pImpl->attach(controller);
}

template <typename T>
void dynamicSearcher<T>::setTargetType(target_type type)
{
    LM_ASSERT(m_pImpl);
    m_pImpl->setTargetType(type);
}

template <typename T>
target_type dynamicSearcher<T>::targetType() const
{
    LM_ASSERT(m_pImpl);
    return m_pImpl->targetType();
}

// The size starts at 0, and dynamicSearch() refuses images until one is set. Passing 0 returns
// false and keeps the previous size.
template <typename T>
bool dynamicSearcher<T>::setResultSize(unsigned int size)
{
    LM_ASSERT(m_pImpl);
    return m_pImpl->setResultSize(size);
}

template <typename T>
unsigned int dynamicSearcher<T>::resultSize() const
{
    LM_ASSERT(m_pImpl);
    return m_pImpl->resultSize();
}

template <typename T>
bool dynamicSearcher<T>::addTarget(const T& image)
{
    LM_ASSERT(m_pImpl);
    return m_pImpl->addTarget(image);
}

template <typename T>
void dynamicSearcher<T>::clearTargets()
{
    LM_ASSERT(m_pImpl);
    m_pImpl->clearTargets();
}

template <typename T>
unsigned int dynamicSearcher<T>::numTargets() const
{
    LM_ASSERT(m_pImpl);
    return m_pImpl->numTargets();
}

template <typename T>
void dynamicSearcher<T>::registerSearchAdvancedCallback(void (*fn)(void*), void* user, unsigned int interval, bool publish)
{
    LM_ASSERT(m_pImpl);
    m_pImpl->registerSearchAdvancedCallback(fn, user, interval, publish);
}

// Restarts the progress interval without touching the results: with an interval of 10 and 7
// insertions counted, the next call comes after 10 more, not 3. The counter is a plain integer, so
// hold lock() while other threads feed images.
template <typename T>
void dynamicSearcher<T>::resetCallbackCounter()
{
    LM_ASSERT(m_pImpl);
    m_pImpl->resetCallbackCounter();
}

template <typename T>
bool dynamicSearcher<T>::dynamicSearch(const refPtr<T>& image)
{
    LM_ASSERT(m_pImpl);
    return m_pImpl->dynamicSearch(image);
}

template <typename T>
resultMap<T>* dynamicSearcher<T>::dynamicSearchResults()
{
    LM_ASSERT(m_pImpl);
    return m_pImpl->dynamicSearchResults();
}

template <typename T>
void dynamicSearcher<T>::clearResults()
{
    LM_ASSERT(m_pImpl);
    m_pImpl->clearResults();
}

template <typename T>
searcher<T>::searcher() : m_pImpl(std::make_unique<searcherImpl<T>>())
{
}

template <typename T>
searcher<T>::~searcher() = default;

// Stores the pointer only: the array stays the caller's and must outlive the searches that read
// it.
template <typename T>
void searcher<T>::setImages(refPtrArray<T>* images)
{
    LM_ASSERT(m_pImpl);
    m_pImpl->setImages(images);
}

template <typename T>
refPtrArray<T>* searcher<T>::results()
{
    LM_ASSERT(m_pImpl);
    return m_pImpl->results();
}

template <typename T>
void searcher<T>::clearResults()
{
    LM_ASSERT(m_pImpl);
    m_pImpl->clearResults();
}

template <typename T>
bool searcher<T>::addTarget(const T& image)
{
    LM_ASSERT(m_pImpl);
    return m_pImpl->addTarget(image);
}

template <typename T>
void searcher<T>::clearTargets()
{
    LM_ASSERT(m_pImpl);
    m_pImpl->clearTargets();
}

template <typename T>
unsigned int searcher<T>::numTargets() const
{
    LM_ASSERT(m_pImpl);
    return m_pImpl->numTargets();
}

template <typename T>
void searcher<T>::registerSearchAdvancedCallback(void (*fn)(void*), void* user, unsigned int interval, bool publish)
{
    LM_ASSERT(m_pImpl);
    m_pImpl->registerSearchAdvancedCallback(fn, user, interval, publish);
}

template <typename T>
bool searcher<T>::setMutex(mutex* m)
{
    LM_ASSERT(m_pImpl);
    return m_pImpl->setMutex(m);
}

template <typename T>
bool searcher<T>::enableMutex()
{
    LM_ASSERT(m_pImpl);
    return m_pImpl->enableMutex();
}

template <typename T>
void searcher<T>::disableMutex()
{
    LM_ASSERT(m_pImpl);
    m_pImpl->disableMutex();
}

// While this is on, which is the default, search() chooses the mutex itself and leaves it disabled
// afterwards. Turn it off to keep a choice made with enableMutex().
template <typename T>
void searcher<T>::enableAutoMutex(bool on)
{
    LM_ASSERT(m_pImpl);
    m_pImpl->enableAutoMutex(on);
}

template <typename T>
void searcher<T>::lock()
{
    LM_ASSERT(m_pImpl);
    m_pImpl->lock();
}

template <typename T>
void searcher<T>::unlock()
{
    LM_ASSERT(m_pImpl);
    m_pImpl->unlock();
}

template <typename T>
bool searcher<T>::attach(guiController<T>* controller)
{
    LM_ASSERT(m_pImpl);
    return m_pImpl->attach(controller);
}

template <typename T>
bool searcher<T>::search(unsigned int n, bool background, target_type type)
{
    LM_ASSERT(m_pImpl);
    return m_pImpl->search(n, background, type);
}

// The templates are defined in this source file, so other sources can link only against the record
// types instantiated here.
template class dynamicSearcher<image>;
template class dynamicSearcher<sortImage>;
template class dynamicSearcher<controllerImage>;
template class searcher<image>;
template class searcher<sortImage>;
template class searcher<controllerImage>;

} // namespace lumetra
