/*
 * Lays out the images on a grid, reusing the cells of the map written after an earlier run as far
 * as the records still match it. arrange() copies the request, pairs records with remembered
 * entries by path and fingerprint, then by fingerprint alone, and lets the share left unpaired
 * decide between the old cells and a full sort. A layout that is to be remembered is written back
 * at the end. The mutex guards just the request and the report, which is built locally and
 * published whole.
 */
#include "canvas/mapkeeper.h"

#include "cache/rememberedmap.h"
#include "base/logcategories.h"
#include "thumbs/thumbnail.h"

#include <QFileInfo>
#include <QMultiHash>
#include <QSet>

#include <algorithm>
#include <vector>

using lumetra::controllerImage;
using lumetra::refPtr;

void mapKeeper::setRequest(const request& r)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_request = r;
}

mapKeeper::report mapKeeper::lastReport() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_report;
}

namespace {

QString pathOf(const refPtr<controllerImage>& record)
{
    // The cast is unchecked: the list must hold thumbnails and nothing else.
    return static_cast<const thumbnail*>(record.get())->m_FileInfo.absoluteFilePath();
}

std::uint64_t fingerprintOf(const refPtr<controllerImage>& record)
{
    // Covers the feature vector alone, so a file whose vector changed under the same path no
    // longer matches its entry.
    return rememberedMap::fingerprint(record->featureData(), lumetra::image::featureDataSize());
}

} // namespace

lumetra::sortResult mapKeeper::arrange(lumetra::sorter<controllerImage>& sorter, canvasImages& images)
{
    request wanted;
    {
        // Copied once, so a request set while this run is busy takes effect in the next one.
        std::lock_guard<std::mutex> lock(m_mutex);
        wanted = m_request;
    }
    report done;
    // The argument is evaluated before the lock is taken, so finish(sorter.sort(true)) does not
    // hold up setRequest() or lastReport() during the sort.
    const auto finish = [&](lumetra::sortResult result) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_report = done;
        return result;
    };
    if (wanted.file.isEmpty()) {
        done.done = how::Sorted;
        return finish(sorter.sort(true));
    }

    // The records' paths and vectors: only the model's thread changes the list, and it
    // waits for this job before it does.
    canvasImages::imageList& all = images.all();
    const std::size_t n = all.size();
    std::vector<QString> paths(n);
    std::vector<std::uint64_t> prints(n);
    for (std::size_t i = 0; i < n; ++i) {
        paths[i] = pathOf(all[i]);
        prints[i] = fingerprintOf(all[i]);
    }

    rememberedMap known;
    bool usable = false;
    if (wanted.full) {
        done.why = "a new sort was asked for";
    } else if (!known.read(wanted.file, &done.why)) {
        // A file that does not exist yet is the normal first run and is not worth a warning.
        if (QFileInfo::exists(wanted.file))
            qCWarning(lcCache) << "the remembered map" << wanted.file << "is not used:" << done.why
                               << "; the photos are sorted anew";
    } else {
        usable = true;
    }

    lumetra::sortResult result = lumetra::sortResult::failed;
    if (usable) {
        std::vector<char> kept(n, 0);
        std::vector<std::uint32_t> cells(n, 0);
        unsigned int keptCount = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const auto it = known.entries.constFind(paths[i]);
            if (it == known.entries.constEnd() || it->fingerprint != prints[i])
                continue;
            kept[i] = 1;
            cells[i] = it->cell;
            ++keptCount;
        }
        // A photo renamed or moved within the folders (by this program or another) is
        // under a new path with the same vector: it takes the cell of the remembered
        // photo of that vector whose path is gone.
        if (keptCount < n) {
            // Holds changed photos too: their path is still there, so their old cell is not
            // offered to others.
            QSet<QString> present;
            present.reserve(qsizetype(n));
            for (const QString& path : paths)
                present.insert(path);
            QMultiHash<std::uint64_t, std::uint32_t> goneCells;
            for (auto it = known.entries.cbegin(); it != known.entries.cend(); ++it)
                if (!present.contains(it.key()))
                    goneCells.insert(it->fingerprint, it->cell);
            for (std::size_t i = 0; i < n && !goneCells.isEmpty(); ++i) {
                if (kept[i])
                    continue;
                const auto it = goneCells.find(prints[i]);
                if (it == goneCells.end())
                    continue;
                kept[i] = 1;
                cells[i] = it.value();
                // Several gone photos can share one vector. Each cell is given out once, or two
                // records would land on the same place.
                goneCells.erase(it);
                ++keptCount;
            }
        }
        // A photo changed in place counts as both added and removed. The subtraction relies on
        // distinct paths, so that each kept record uses up an entry of its own.
        done.added = unsigned(n) - keptCount;
        done.removed = unsigned(known.entries.size()) - keptCount;
        const double changed = double(done.added) + double(done.removed);
        // With 90 photos remembered, 100 now and 80 kept, 20 + 10 = 30 stays below 33.3 and the
        // map is used; with 75 kept, 25 + 15 = 40 leads to a sort.
        if (changed > m_dResortShare * double(std::max<std::size_t>(n, std::size_t(known.entries.size())))) {
            done.why = QString("%1 of the photos changed").arg(unsigned(changed));
            usable = false;
        } else {
            {
                // The painting thread reads the cells under the lists' lock.
                std::lock_guard<TLMutex> guard(images.mutex());
                for (std::size_t i = 0; i < n; ++i)
                    if (kept[i]) {
                        // Cells are numbered row by row: with 10 places across, cell 37 is x 7, y
                        // 3.
                        all[i]->m_uMapXPos = cells[i] % known.placesX;
                        all[i]->m_uMapYPos = cells[i] / known.placesX;
                    }
            }
            // A wanted fit goes to arrange() even when nothing was added, as place() is given the
            // remembered shape.
            if (done.added == 0 && !wanted.fit) {
                done.done = how::Kept;
                result = sorter.place(known.placesX, known.placesY) ? lumetra::sortResult::sorted
                                                                    : lumetra::sortResult::failed;
                // Photos gone leave their cells free; the map is written again without them.
                if (result != lumetra::sortResult::failed && done.removed == 0)
                    return finish(result);
            } else {
                done.done = how::Placed;
                result = sorter.arrange(known.placesX, known.placesY, kept, wanted.fit);
            }
            // Only a failure falls through to the full sort; an abort keeps its result and leaves
            // below.
            if (result == lumetra::sortResult::failed) {
                done.why = "the remembered map does not fit the canvas";
                usable = false;
            }
        }
    }
    if (!usable) {
        // Overwrites the Kept or Placed that a failed attempt may have set.
        done.done = how::Sorted;
        result = sorter.sort(true);
    }
    if (result != lumetra::sortResult::sorted)
        return finish(result); // an aborted map is not remembered

    rememberedMap now;
    // Taken from the sorter, since a sort or a fit may have changed the shape; the cell numbers
    // below must use this same width to be read back correctly.
    now.placesX = sorter.mapPlacesX();
    now.placesY = sorter.mapPlacesY();
    now.entries.reserve(qsizetype(n));
    {
        std::lock_guard<TLMutex> guard(images.mutex());
        for (std::size_t i = 0; i < n; ++i)
            now.entries.insert(paths[i], rememberedMap::entry{all[i]->m_uMapYPos * now.placesX + all[i]->m_uMapXPos,
                                                              prints[i]});
    }
    QString why;
    // A failed write is only logged: the layout on the canvas is still good.
    if (!now.write(wanted.file, &why))
        qCWarning(lcCache) << "cannot remember the map in" << wanted.file << ":" << why;
    return finish(result);
}
