// The model's views of copies: the groups of copies among the loaded images, one
// group to a row, and the loaded images ranked by copy distance to one picture. The
// groups are found by the worker's copy check, the ranking on the model's thread; the
// copy descriptors come with the records from the load.
#include "canvas/canvasmodel.h"

#include "copygroups.h"
#include "copyverifier.h"
#include "thumbs/copycheck.h"
#include "thumbs/copypixels.h"

#include <QDebug>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <utility>

using lumetra::controllerImage;
using lumetra::copyDescriptor;
using lumetra::refPtr;

namespace {

// Placeholders of unreadable files carry no descriptor; files moved or deleted are gone.
bool comparable(const thumbnail* t)
{
    // Either flag rules a record out, even one with a valid descriptor. The duplicate check and
    // the ranking both filter through here.
    return t->m_CopyDescriptor.valid() && !(t->m_uFlags & (thumbnail::m_NotLoadedFlag | thumbnail::m_MovedOrDeletedFlag));
}

} // namespace

// The guarded way in: showDuplicates makes none of these tests itself. True means that a check was
// started, not that copies were found.
bool canvasModel::findDuplicates()
{
    if (m_state.now != Idle || m_images.empty() || inetResults())
        return false;
    return showDuplicates();
}

// Gathers the comparable records and hands them to the worker; the rows appear only later, when
// copyCheckFinished passes the groups on.
bool canvasModel::showDuplicates()
{
    copyCheck::request request;
    request.copyThreshold = m_fDuplicateThreshold;
    // The similar threshold is never below the copy threshold: with 0.3 for copies and 0.2 for
    // similar shots, 0.3 is used for both.
    request.similarThreshold = std::max(m_fDuplicateThreshold, m_fSimilarThreshold);
    m_copyCandidates.clear();
    for (const refPtr<controllerImage>& p : m_images.all()) {
        const thumbnail* t = asRecord(p);
        if (!comparable(t))
            continue;
        // The candidates and the three request lists grow in step, so an index in the worker's
        // groups is also an index into m_copyCandidates.
        m_copyCandidates.push_back(p);
        request.descriptors.push_back(t->m_CopyDescriptor);
        // A negative size would turn into a huge number in the unsigned cast, so it counts as 0.
        request.sizes.push_back(std::uint64_t(std::max<qint64>(0, t->m_FileInfo.size())));
        request.files.push_back(t->m_FileInfo);
    }
    // One picture has nothing to be compared with. The empty result still goes through
    // showCopyGroups, which leaves old rows and emits the prompt.
    if (m_copyCandidates.size() < 2) {
        showCopyGroups({});
        return false;
    }
    // The pixels of the candidate pairs are read on the worker's thread: the canvas
    // stays as it is until the groups are shown.
    m_bCopyCheckStopped = false;
    // Set before the worker gets the request, so that the return to Idle in copyCheckFinished
    // cannot come first and be overwritten.
    setActivity(Loading);
    m_worker.checkCopies(request);
    return true;
}

void canvasModel::copyCheckFinished(bool aborted)
{
    lumetra::copyGroups::kinds found = m_worker.takeCopyGroups();
    setActivity(Idle);
    // An aborted check skips the exchange and may leave the stop flag set; showDuplicates clears
    // it before the next check.
    if (aborted || std::exchange(m_bCopyCheckStopped, false)) {
        // Nothing is grouped; rows of copies checked anew and stopped are not kept.
        m_copyCandidates.clear();
        // Duplicates mode without saved cells means that no rows are laid out, so the view falls
        // back to names. With saved cells the earlier rows are still on show and stay.
        if (m_sortMode == Duplicates && m_savedCells.empty())
            setSortMode(SortByName, true);
        return;
    }
    showCopyGroups(found);
}

// Turns groups of candidate indices into rows, copies first and then similar shots. The candidates
// are used up on every path.
void canvasModel::showCopyGroups(const lumetra::copyGroups::kinds& found)
{
    // Old rows give the map cells back first; otherwise the row positions would be saved below as
    // if they were the map's.
    if (m_sortMode == Duplicates)
        leaveDuplicates();
    const imageList candidates = std::exchange(m_copyCandidates, {});
    // One row a group; a record has one cell, so a similar-shot row leaves out the
    // records of copy rows (the largest copy joins its shots once the others went).
    std::vector<std::vector<std::size_t>> groups = found.copies;
    std::vector<bool> similarRow(groups.size(), false);
    std::set<std::size_t> inCopies;
    for (const auto& g : found.copies)
        inCopies.insert(g.begin(), g.end());
    for (const auto& g : found.similar) {
        // With copies {0,1}, a similar group {0,1,2,3} leaves the row {2,3}, while {0,1,2} leaves
        // only {2}, too short for a row.
        std::vector<std::size_t> rest;
        for (std::size_t i : g)
            if (!inCopies.count(i))
                rest.push_back(i);
        if (rest.size() >= 2) {
            groups.push_back(std::move(rest));
            similarRow.push_back(true);
        }
    }
    if (groups.empty()) {
        // leaveDuplicates does not change the mode, so it is still Duplicates here if rows were
        // shown before.
        if (m_sortMode == Duplicates)
            setSortMode(SortByName, true);
        emit promptRequested(NoDuplicatesFound);
        return;
    }

    // The rows take the records' map cells: the map's are kept to be given back.
    m_uSavedMapX = m_sorter.mapPlacesX();
    m_uSavedMapY = m_sorter.mapPlacesY();
    m_savedCells.clear();
    m_savedCells.reserve(m_images.size());
    copiesList().clear();
    m_duplicateGroups.clear();
    m_duplicateSimilar = similarRow;
    std::size_t longest = 0;
    {
        std::lock_guard<TLMutex> guard(m_images.mutex());
        for (const refPtr<controllerImage>& p : m_images.all()) {
            // Every loaded record is saved, not only the candidates; leaveDuplicates compares this
            // count with the loaded images to see whether the map is still whole.
            m_savedCells.emplace_back(p, std::make_pair(p->m_uMapXPos, p->m_uMapYPos));
            // Only the rows are laid out; the rest must not be drawn where it was.
            p->m_uFlags &= controllerImage::m_VisibleMask;
        }
        for (std::size_t g = 0; g < groups.size(); ++g) {
            // Each group is kept as first position and length in the copies list: rows of 2 and 3
            // records give (0,2) and (2,3).
            m_duplicateGroups.emplace_back(copiesList().size(), groups[g].size());
            longest = std::max(longest, groups[g].size());
            for (std::size_t i = 0; i < groups[g].size(); ++i) {
                const refPtr<controllerImage>& p = candidates[groups[g][i]];
                // The column is the place within the group and the row is the group's number, so
                // groups of 3 and 2 need a grid of 3 by 2.
                p->m_uMapXPos = unsigned(i);
                p->m_uMapYPos = unsigned(g);
                copiesList().push_back(p);
            }
        }
    }
    m_sortMode = Duplicates;
    m_sorter.setImages(&copiesList());
    m_sorter.place(unsigned(longest), unsigned(groups.size()));
    emit sortModeChanged();
    emit updateRequested();
}

// Undoes the layout of showCopyGroups and does nothing if no cells are saved. The caller has to
// set the next sort mode.
void canvasModel::leaveDuplicates()
{
    if (m_savedCells.empty())
        return;
    // Worked out before the saved cells are cleared, as it needs their count.
    bool whole = m_uNumMovedOrDeleted == 0 && m_savedCells.size() == m_images.size();
    {
        std::lock_guard<TLMutex> guard(m_images.mutex());
        for (auto& [record, cell] : m_savedCells) {
            record->m_uMapXPos = cell.first;
            record->m_uMapYPos = cell.second;
        }
    }
    m_savedCells.clear();
    copiesList().clear();
    m_duplicateGroups.clear();
    m_duplicateSimilar.clear();
    m_sorter.setImages(&m_images.all());
    // Files that went meanwhile leave gaps: the map is sorted again when it is chosen.
    if (whole && m_uSavedMapX > 0 && m_uSavedMapY > 0)
        whole = m_sorter.place(m_uSavedMapX, m_uSavedMapY);
    if (!whole)
        m_bResortPending = true;
}

// Nothing is measured here: the first record of each copy row is kept, so the result rests on the
// order in which the worker lists a group.
void canvasModel::selectAllButLargest()
{
    if (m_sortMode != Duplicates)
        return;
    std::vector<std::pair<std::size_t, std::size_t>> copies;
    for (std::size_t g = 0; g < m_duplicateGroups.size(); ++g)
        if (!duplicateGroupIsSimilar(g))
            copies.push_back(m_duplicateGroups[g]);
    m_selection.selectAllButFirst(copies);
    // Must follow the selection, because it reads the selected records back.
    rememberGroupSelection(copies.size());
    announceSelection();
    emit updateRequested();
}

// Scores each shot of the similar rows and selects all but the best of each row. It blocks until
// all the threads are done.
void canvasModel::selectAllButSharpest()
{
    if (m_sortMode != Duplicates)
        return;
    std::vector<std::pair<std::size_t, std::size_t>> similar;
    for (std::size_t g = 0; g < m_duplicateGroups.size(); ++g)
        if (duplicateGroupIsSimilar(g))
            similar.push_back(m_duplicateGroups[g]);
    std::vector<QString> paths;
    {
        // The paths are copied under the lock so that the threads need not touch the records.
        // Their indices match the positions in the copies list.
        std::lock_guard<TLMutex> guard(m_images.mutex());
        for (const refPtr<controllerImage>& p : copiesList())
            paths.push_back(asRecord(p)->m_FileInfo.absoluteFilePath());
    }
    // The sharpness of every shot of those rows, decoded on all cores.
    std::vector<std::size_t> members;
    for (const auto& [first, length] : similar)
        for (std::size_t i = first; i < first + length && i < paths.size(); ++i)
            members.push_back(i);
    std::vector<double> sharpness(paths.size(), -1.0);
    // The shared counter gives each shot to exactly one thread, so each score has a single writer
    // and needs no lock.
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t k = next++; k < members.size(); k = next++) {
            const lumetra::greyPlane p = copyPixels::loadSmall(paths[members[k]], 1024);
            sharpness[members[k]] = p.empty() ? -1.0 : lumetra::copyVerifier::sharpness(p);
        }
    };
    std::vector<std::thread> pool;
    // hardware_concurrency may return 0, hence at least 1. Three shots on eight cores start three
    // threads, and no shots start none.
    for (unsigned int t = 0; t < std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), members.size()); ++t)
        pool.emplace_back(work);
    // The threads use locals of this method by reference and must end before the scores are read.
    for (std::thread& t : pool)
        t.join();
    std::vector<std::size_t> chosen;
    for (const auto& [first, length] : similar) {
        // Only a higher score takes over, so the first of equals is kept: 0.2, 0.9, 0.9 at
        // positions 4 to 6 keeps 5 and selects 4 and 6. If no shot could be decoded, all are at -1
        // and the first is kept.
        std::size_t sharpest = first;
        for (std::size_t i = first; i < first + length; ++i)
            if (sharpness[i] > sharpness[sharpest])
                sharpest = i;
        for (std::size_t i = first; i < first + length; ++i)
            if (i != sharpest)
                chosen.push_back(i);
    }
    m_selection.selectCopiesRows(chosen);
    rememberGroupSelection(similar.size());
    announceSelection();
    emit updateRequested();
}

void canvasModel::rememberGroupSelection(std::size_t groups)
{
    const QList<thumbnail*> selected = m_selection.records();
    m_groupSelection.assign(selected.begin(), selected.end());
    m_uGroupSelectionGroups = groups;
}

// Gives the remembered number of groups only while the selection is still the one made by the
// group commands; any difference in records or their order gives 0.
std::size_t canvasModel::selectionGroups()
{
    if (m_sortMode != Duplicates || m_groupSelection.empty())
        return 0;
    const QList<thumbnail*> selected = m_selection.records();
    if (std::vector<const thumbnail*>(selected.begin(), selected.end()) != m_groupSelection)
        return 0;
    return m_uGroupSelectionGroups;
}

void canvasModel::showCopiesOf(const copyDescriptor& descriptor)
{
    showCopiesOf(std::vector<copyDescriptor>{descriptor});
}

void canvasModel::showCopiesOf(const std::vector<copyDescriptor>& descriptors)
{
    // A single invalid descriptor rejects the whole request, and the view stays as it is.
    if (m_state.now != Idle || m_images.empty() || descriptors.empty() ||
        !std::all_of(descriptors.begin(), descriptors.end(), [](const copyDescriptor& d) { return d.valid(); }))
        return;
    // Both views share the copies list, so the rows must be undone before it is filled anew.
    if (m_sortMode == Duplicates)
        leaveDuplicates();
    imageList candidates;
    std::vector<copyDescriptor> candidateDescriptors;
    for (const refPtr<controllerImage>& p : m_images.all())
        if (comparable(asRecord(p))) {
            candidates.push_back(p);
            candidateDescriptors.push_back(asRecord(p)->m_CopyDescriptor);
        }
    // Each result pairs a distance with an index into the candidate descriptors, which were filled
    // in step with the candidates.
    const auto ranked = lumetra::copyGroups::rank(descriptors, candidateDescriptors);
    {
        std::lock_guard<TLMutex> guard(m_images.mutex());
        copiesList().clear();
        m_copyDistances.clear();
        for (const refPtr<controllerImage>& p : m_images.all())
            p->m_uFlags &= controllerImage::m_VisibleMask;
        for (const auto& [distance, index] : ranked) {
            copiesList().push_back(candidates[index]);
            m_copyDistances.push_back(distance);
        }
    }
    m_sortMode = CopiesOf;
    m_controller.setMode(lumetra::sorterListMode, false);
    m_sorter.setImages(&copiesList());
    m_controller.calculate(true);
    emit sortModeChanged();
    emit updateRequested();
}

std::vector<canvasModel::imageList> canvasModel::duplicateGroups()
{
    std::vector<imageList> groups;
    if (m_sortMode != Duplicates)
        return groups;
    std::lock_guard<TLMutex> guard(m_images.mutex());
    for (const auto& [first, length] : m_duplicateGroups)
        groups.emplace_back(copiesList().begin() + std::ptrdiff_t(first),
                            copiesList().begin() + std::ptrdiff_t(first + length));
    return groups;
}

std::vector<std::pair<float, refPtr<controllerImage>>> canvasModel::copiesRanking()
{
    std::vector<std::pair<float, refPtr<controllerImage>>> ranked;
    if (m_sortMode != CopiesOf)
        return ranked;
    std::lock_guard<TLMutex> guard(m_images.mutex());
    // Distances and records are matched by position; the shorter list sets the end.
    for (std::size_t i = 0; i < m_copyDistances.size() && i < copiesList().size(); ++i)
        ranked.emplace_back(m_copyDistances[i], copiesList()[i]);
    return ranked;
}
