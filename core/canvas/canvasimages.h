#ifndef TAVELIN_CANVASIMAGES_H
#define TAVELIN_CANVASIMAGES_H

#include "base/tlmutex.h"
#include "lmimage.h"
#include "lmrefptr.h"
#include "lmsearchtypes.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

class thumbnail;

// The canvas's image lists and the lock that guards them: the list of all images (in
// load order; the map sorts it), the name, date and size orders made from it once a
// load is done, and the rows of copies. The engine's sorter and searcher take the same
// lock (mutex()) around their own walks.
//
// Thread rules: the worker appends to the list of all images (append, under the lock)
// while a load runs; everything else happens on the model's thread. There the lists
// are read without the lock while no job runs, and under it (locked(), snapshots)
// while one does. Records are released under the lock too: their reference counters
// are not atomic, and the searcher's results share them.
class canvasImages {
public:
    using imageList = lumetra::refPtrArray<lumetra::controllerImage>;
    enum class order { All, ByName, ByDate, BySize, Copies };

    canvasImages() = default;
    canvasImages(const canvasImages&) = delete;
    canvasImages& operator=(const canvasImages&) = delete;

    TLMutex& mutex() { return m_mutex; }

    // --- any thread; each takes the lock ---
    // Empties every list and makes room for n images in the four orders.
    void reset(unsigned int n);
    // Appends a record to the list of all images; the list's new length.
    std::size_t append(lumetra::refPtr<lumetra::controllerImage>&& record);
    // Appends the records in their order under one lock (the batch is left empty);
    // the list's new length.
    std::size_t append(std::vector<lumetra::refPtr<lumetra::controllerImage>>& records);
    // On the thread that filled the list, once it is complete: makes the name, date
    // and size orders of a folder load with the lock held only to copy the list and to
    // store the orders; the keys are made and sorted without it, on all cores.
    void makeFolderOrdersAside();
    std::size_t size();
    bool empty() { return size() == 0; }
    // A copy of a list. The copy's references count without atomics: take it while
    // no job runs (tests, benchmarks, the command line at the end of a job).
    imageList snapshot(order o);
    // Runs f(*this) under the lock.
    template <typename F>
    decltype(auto) locked(F&& f)
    {
        std::lock_guard<TLMutex> guard(m_mutex);
        return f(*this);
    }

    // --- the model's thread: while no job runs, or inside locked() ---
    imageList& list(order o);
    const imageList& list(order o) const;
    imageList& all() { return m_all; }
    const imageList& all() const { return m_all; }
    // Makes the name, date and size orders from the list of all images (the orders a
    // list of internet results has: sizes and names for Yahoo's, none for Flickr's).
    void makeOrders(bool internet, bool yahoo);
    // Whether makeOrders gives the name, date and size orders reversed (Z to A, the
    // newest first, the smallest first); it takes effect at the next makeOrders.
    void setReversed(bool reversed) { m_bReversed = reversed; }
    bool reversed() const { return m_bReversed; }
    // The orders were made for the list of all images as it is now (makeOrders or
    // makeFolderOrdersAside, and nothing appended or emptied since).
    bool ordersCurrent() const { return m_bOrdersCurrent; }
    // The list of all images becomes the records not moved or deleted, in name order,
    // and the orders are made again from it.
    void dropGone(bool internet, bool yahoo);

    // The three orders of a list of records, as positions in it.
    struct orderedLists {
        std::vector<std::size_t> byName, byDate, bySize;
    };
    // flags: each record's m_uFlags, read where the list's lock was held (the view
    // controller writes its bits while it lays the list out).
    static orderedLists sortOrders(const std::vector<const thumbnail*>& all, const std::vector<std::uint32_t>& flags,
                                   bool internet, bool yahoo, bool reversed = false);

private:
    void clearLists(unsigned int reserve);
    void storeOrders(const orderedLists& orders);

    TLMutex m_mutex;
    // All five guarded by m_mutex (see the thread rules above).
    imageList m_all;
    imageList m_byName;
    imageList m_byDate;
    imageList m_bySize;
    imageList m_copies;
    // Set on the GUI thread, read where the orders are made (the worker, after a load).
    std::atomic<bool> m_bReversed{false};
    bool m_bOrdersCurrent = false;
};

#endif
