// The model's views of copies: the groups of copies among the loaded images, one
// group to a row, and the loaded images ranked by copy distance to one picture. Both
// run on the model's thread while no job runs; the copy descriptors come with the
// records from the load.
#include "canvas/canvasmodel.h"

#include "copygroups.h"

#include <algorithm>
#include <mutex>

using lumetra::controllerImage;
using lumetra::copyDescriptor;
using lumetra::refPtr;

namespace {

// Placeholders of unreadable files carry no descriptor; files moved or deleted are gone.
bool comparable(const thumbnail* t)
{
    return t->m_CopyDescriptor.valid() && !(t->m_uFlags & (thumbnail::m_NotLoadedFlag | thumbnail::m_MovedOrDeletedFlag));
}

} // namespace

// Checks here what showDuplicates() leaves unchecked: resort() calls that directly and sets Idle
// only afterwards, so the state test cannot move into it.
void canvasModel::findDuplicates()
{
    if (m_state.now != Idle || m_images.empty() || inetResults())
        return;
    showDuplicates();
}

void canvasModel::showDuplicates()
{
    // Gives the map cells back first, or the row positions would be saved below as if they were
    // the map's. m_sortMode stays Duplicates, which the empty case below relies on.
    if (m_sortMode == Duplicates)
        leaveDuplicates();
    imageList candidates;
    std::vector<copyDescriptor> descriptors;
    std::vector<std::uint64_t> sizes;
    // The three lists grow together, so an index returned by find() points into candidates too.
    for (const refPtr<controllerImage>& p : m_images.all()) {
        const thumbnail* t = asRecord(p);
        if (!comparable(t))
            continue;
        candidates.push_back(p);
        descriptors.push_back(t->m_CopyDescriptor);
        // A negative size would wrap to a huge unsigned value, so it counts as 0.
        sizes.push_back(std::uint64_t(std::max<qint64>(0, t->m_FileInfo.size())));
    }
    const auto groups =
        lumetra::copyGroups::find(descriptors, sizes, m_fDuplicateThreshold, nullptr);
    if (groups.empty()) {
        // Reached from resort() when no group is left: the rows are already given up, so the mode
        // has to change too.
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
    std::size_t longest = 0;
    {
        std::lock_guard<TLMutex> guard(m_images.mutex());
        for (const refPtr<controllerImage>& p : m_images.all()) {
            m_savedCells.emplace_back(p, std::make_pair(p->m_uMapXPos, p->m_uMapYPos));
            // Only the rows are laid out; the rest must not be drawn where it was.
            p->m_uFlags &= controllerImage::m_VisibleMask;
        }
        for (std::size_t g = 0; g < groups.size(); ++g) {
            // Each entry is the group's start in copiesList() and its length. Groups of 3 and 2
            // give (0, 3) and (3, 2), the last picture lands in column 1 of row 1, and place()
            // below gets 3 columns by 2 rows.
            m_duplicateGroups.emplace_back(copiesList().size(), groups[g].size());
            longest = std::max(longest, groups[g].size());
            for (std::size_t i = 0; i < groups[g].size(); ++i) {
                const refPtr<controllerImage>& p = candidates[groups[g][i]];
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

// Undoes the rows but leaves m_sortMode to the caller. In resort() it runs once directly and again
// from showDuplicates(); the second call finds no saved cells and changes nothing.
void canvasModel::leaveDuplicates()
{
    if (m_savedCells.empty())
        return;
    // Taken before the saved cells are cleared: the old map fits only if no file went and the list
    // is as long as when they were saved.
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
    // copiesList() is empty now, so the sorter is pointed back at all images before place()
    // restores the map.
    m_sorter.setImages(&m_images.all());
    // Files that went meanwhile leave gaps: the map is sorted again when it is chosen.
    if (whole && m_uSavedMapX > 0 && m_uSavedMapY > 0)
        whole = m_sorter.place(m_uSavedMapX, m_uSavedMapY);
    if (!whole)
        m_bResortPending = true;
}

void canvasModel::selectAllButLargest()
{
    if (m_sortMode != Duplicates)
        return;
    // Leaves out the first picture of each row; the order within a row comes from
    // copyGroups::find(), which was given the file sizes.
    m_selection.selectAllButFirst(m_duplicateGroups);
    announceSelection();
    emit updateRequested();
}

void canvasModel::showCopiesOf(const copyDescriptor& descriptor)
{
    showCopiesOf(std::vector<copyDescriptor>{descriptor});
}

void canvasModel::showCopiesOf(const std::vector<copyDescriptor>& descriptors)
{
    // One invalid descriptor refuses the whole request, and the view stays as it was.
    if (m_state.now != Idle || m_images.empty() || descriptors.empty() ||
        !std::all_of(descriptors.begin(), descriptors.end(), [](const copyDescriptor& d) { return d.valid(); }))
        return;
    if (m_sortMode == Duplicates)
        leaveDuplicates();
    imageList candidates;
    std::vector<copyDescriptor> candidateDescriptors;
    for (const refPtr<controllerImage>& p : m_images.all())
        if (comparable(asRecord(p))) {
            candidates.push_back(p);
            candidateDescriptors.push_back(asRecord(p)->m_CopyDescriptor);
        }
    const auto ranked = lumetra::copyGroups::rank(descriptors, candidateDescriptors);
    {
        std::lock_guard<TLMutex> guard(m_images.mutex());
        copiesList().clear();
        m_copyDistances.clear();
        for (const refPtr<controllerImage>& p : m_images.all())
            p->m_uFlags &= controllerImage::m_VisibleMask;
        // Both lists are filled in rank order, so position i in one belongs to position i in the
        // other; copiesRanking() pairs them that way.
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
    // A pair (3, 2) copies positions 3 and 4, the end being exclusive.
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
    // Stops at the shorter list, so neither is read past its end.
    for (std::size_t i = 0; i < m_copyDistances.size() && i < copiesList().size(); ++i)
        ranked.emplace_back(m_copyDistances[i], copiesList()[i]);
    return ranked;
}
