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

void canvasModel::findDuplicates()
{
    if (m_state.now != Idle || m_images.empty() || inetResults())
        return;
    showDuplicates();
}

void canvasModel::showDuplicates()
{
    if (m_sortMode == Duplicates)
        leaveDuplicates();
    imageList candidates;
    std::vector<copyDescriptor> descriptors;
    std::vector<std::uint64_t> sizes;
    for (const refPtr<controllerImage>& p : m_images.all()) {
        const thumbnail* t = asRecord(p);
        if (!comparable(t))
            continue;
        candidates.push_back(p);
        descriptors.push_back(t->m_CopyDescriptor);
        sizes.push_back(std::uint64_t(std::max<qint64>(0, t->m_FileInfo.size())));
    }
    const auto groups =
        lumetra::copyGroups::find(descriptors, sizes, lumetra::copyGroups::m_fDefaultThreshold, nullptr);
    if (groups.empty()) {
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

void canvasModel::leaveDuplicates()
{
    if (m_savedCells.empty())
        return;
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
    m_selection.selectAllButFirst(m_duplicateGroups);
    announceSelection();
    emit updateRequested();
}

void canvasModel::showCopiesOf(const copyDescriptor& descriptor)
{
    if (m_state.now != Idle || m_images.empty() || !descriptor.valid())
        return;
    if (m_sortMode == Duplicates)
        leaveDuplicates();
    const copyDescriptor::query query(descriptor);
    std::vector<std::pair<float, refPtr<controllerImage>>> ranked;
    for (const refPtr<controllerImage>& p : m_images.all())
        if (comparable(asRecord(p)))
            ranked.emplace_back(query.distance(asRecord(p)->m_CopyDescriptor), p);
    // Equal distances keep the load order.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    {
        std::lock_guard<TLMutex> guard(m_images.mutex());
        copiesList().clear();
        for (const refPtr<controllerImage>& p : m_images.all())
            p->m_uFlags &= controllerImage::m_VisibleMask;
        for (auto& entry : ranked)
            copiesList().push_back(entry.second);
    }
    m_sortMode = CopiesOf;
    m_controller.setMode(lumetra::sorterListMode, false);
    m_sorter.setImages(&copiesList());
    m_controller.calculate(true);
    emit sortModeChanged();
    emit updateRequested();
}
