#ifndef LUMETRA_LMSORTER_H
#define LUMETRA_LMSORTER_H

#include "lmguicontroller.h"
#include "lmmutex.h"
#include "lmsearchtypes.h"

#include <memory>

namespace lumetra {

template <typename T>
class sorterImpl;

// Lays a set of image records out on a map sized for the canvas (or for an aspect
// ratio), so that every record gets a distinct cell and similar images lie close.
// T is sortImage or controllerImage.
template <typename T>
class sorter {
public:
    sorter();
    ~sorter();
    sorter(const sorter&) = delete;
    sorter& operator=(const sorter&) = delete;

    static unsigned int majorVersion();
    static unsigned int minorVersion();

    // The array is not copied: it must outlive the sorter's use of it and keep its
    // size while a sort runs.
    bool setImages(refPtrArray<T>* images);
    unsigned int numImages() const;
    bool setDimFactor(double f);
    double dimFactor() const;
    // Whether the map's arrangement is refined after the self-organising map (on by
    // default; the refinement never makes the neighbour distance worse).
    void setRefine(bool on);
    bool refine() const;
    bool setAspectRatio(double a);
    double aspectRatio() const;
    unsigned int mapPlacesX() const;
    unsigned int mapPlacesY() const;
    bool attach(guiController<T>* controller);
    void registerSortAdvancedCallback(void (*fn)(void*), void* user, unsigned int interval, bool publish);
    sortResult sort(bool background);
    // Lays the images out on the cells they already carry, on a map of placesX x
    // placesY, without sorting (an arrangement made elsewhere, such as rows of
    // copies). False when a side is 0 or an image's cell lies outside the map.
    bool place(unsigned int placesX, unsigned int placesY);
    // Safe from any thread while sort() runs.
    void abort();

    bool setMutex(mutex* m);
    bool enableMutex();
    void disableMutex();
    void lock();
    void unlock();
    void enableAutoMutex(bool on);

private:
    std::unique_ptr<sorterImpl<T>> m_pImpl;
};

} // namespace lumetra

#endif
