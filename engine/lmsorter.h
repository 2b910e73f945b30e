#ifndef LUMETRA_LMSORTER_H
#define LUMETRA_LMSORTER_H

#include "lmguicontroller.h"
#include "lmmutex.h"
#include "lmsearchtypes.h"

#include <memory>
#include <vector>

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
    // Keeps the cells the images carry on a map of placesX x placesY where kept[i] is
    // set (one entry per image), places the other images next to the kept ones they
    // are most alike and refines the map around them only (mapPlacer); without
    // sorting anew, so a known map stays as it was. When the map has too little room
    // for them it grows to the size sort() would choose, its cells spread out evenly.
    // The same map for any number of threads. failed when kept does not fit the
    // images, a kept cell lies outside the map or two share one.
    // fit: the map takes the size sort() would choose now whenever that differs (a
    // canvas of another shape), its cells carried over to their share of the sides.
    sortResult arrange(unsigned int placesX, unsigned int placesY, const std::vector<char>& kept, bool fit = false);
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
