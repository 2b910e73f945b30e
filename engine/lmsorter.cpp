/*
 * Passes the public sorter calls on to one sorterImpl, owned through m_pImpl, which holds the
 * images, the settings and the map dimensions. Results come back unchanged, so a false or failed
 * outcome is decided by the implementation. This layer adds no locking and no argument checks; it
 * only asserts that the implementation exists.
 */
#include "lmsorter.h"

#include "lmimage.h"
#include "lmsorterimpl.h"
#include "lmassert.h"

namespace lumetra {

template <typename T>
sorter<T>::sorter() : m_pImpl(std::make_unique<sorterImpl<T>>())
{
}

// Defined where lmsorterimpl.h is included, since deleting the implementation through unique_ptr
// needs its complete type.
template <typename T>
sorter<T>::~sorter() = default;

// Both version numbers are static members of sorterImpl, so reading them does not involve m_pImpl.
template <typename T>
unsigned int sorter<T>::majorVersion()
{
    return sorterImpl<T>::m_uMajorVersion;
}

template <typename T>
unsigned int sorter<T>::minorVersion()
{
    return sorterImpl<T>::m_uMinorVersion;
}

template <typename T>
bool sorter<T>::setImages(refPtrArray<T>* images)
{
    LM_ASSERT(m_pImpl);
    return m_pImpl->setImages(images);
}

template <typename T>
unsigned int sorter<T>::numImages() const
{
    LM_ASSERT(m_pImpl);
    return m_pImpl->numImages();
}

template <typename T>
bool sorter<T>::setDimFactor(double f)
{
    LM_ASSERT(m_pImpl);
    return m_pImpl->setDimFactor(f);
}

template <typename T>
double sorter<T>::dimFactor() const
{
    LM_ASSERT(m_pImpl);
    return m_pImpl->dimFactor();
}

// The kept vector is handed on by reference, with no copy made here, so it must stay unchanged
// until the call returns.
template <typename T>
sortResult sorter<T>::arrange(unsigned int placesX, unsigned int placesY, const std::vector<char>& kept, bool fit)
{
    LM_ASSERT(m_pImpl);
    return m_pImpl->arrange(placesX, placesY, kept, fit);
}

template <typename T>
bool sorter<T>::place(unsigned int placesX, unsigned int placesY)
{
    LM_ASSERT(m_pImpl);
    return m_pImpl->place(placesX, placesY);
}

template <typename T>
void sorter<T>::setRefine(bool on)
{
    LM_ASSERT(m_pImpl);
    m_pImpl->setRefine(on);
}

template <typename T>
bool sorter<T>::refine() const
{
    LM_ASSERT(m_pImpl);
    return m_pImpl->refine();
}

template <typename T>
bool sorter<T>::setAspectRatio(double a)
{
    LM_ASSERT(m_pImpl);
    return m_pImpl->setAspectRatio(a);
}

template <typename T>
double sorter<T>::aspectRatio() const
{
    LM_ASSERT(m_pImpl);
    return m_pImpl->aspectRatio();
}

template <typename T>
unsigned int sorter<T>::mapPlacesX() const
{
    LM_ASSERT(m_pImpl);
    return m_pImpl->mapPlacesX();
}

template <typename T>
unsigned int sorter<T>::mapPlacesY() const
{
    LM_ASSERT(m_pImpl);
    return m_pImpl->mapPlacesY();
}

template <typename T>
bool sorter<T>::attach(guiController<T>* controller)
{
    LM_ASSERT(m_pImpl);
    return m_pImpl->attach(controller);
}

template <typename T>
void sorter<T>::registerSortAdvancedCallback(void (*fn)(void*), void* user, unsigned int interval, bool publish)
{
    LM_ASSERT(m_pImpl);
    m_pImpl->registerSortAdvancedCallback(fn, user, interval, publish);
}

// Compare the result with sortResult::failed: a complete sort may also report sortedDespiteAbort,
// so a test for sorted alone would discard a finished arrangement. As a scoped enum it does not
// convert to bool.
template <typename T>
sortResult sorter<T>::sort(bool background)
{
    LM_ASSERT(m_pImpl);
    return m_pImpl->sort(background);
}

// Takes no lock at this level, so a caller need not hold one to get as far as the implementation.
template <typename T>
void sorter<T>::abort()
{
    LM_ASSERT(m_pImpl);
    m_pImpl->abort();
}

template <typename T>
bool sorter<T>::setMutex(mutex* m)
{
    LM_ASSERT(m_pImpl);
    return m_pImpl->setMutex(m);
}

template <typename T>
bool sorter<T>::enableMutex()
{
    LM_ASSERT(m_pImpl);
    return m_pImpl->enableMutex();
}

template <typename T>
void sorter<T>::disableMutex()
{
    LM_ASSERT(m_pImpl);
    m_pImpl->disableMutex();
}

template <typename T>
void sorter<T>::lock()
{
    LM_ASSERT(m_pImpl);
    m_pImpl->lock();
}

template <typename T>
void sorter<T>::unlock()
{
    LM_ASSERT(m_pImpl);
    m_pImpl->unlock();
}

template <typename T>
void sorter<T>::enableAutoMutex(bool on)
{
    LM_ASSERT(m_pImpl);
    m_pImpl->enableAutoMutex(on);
}

// Unlike the searchers, the sorter is not instantiated for image; using sorter<image> elsewhere
// would fail at link time.
template class sorter<sortImage>;
template class sorter<controllerImage>;

} // namespace lumetra
