// The model's changes to single records and their files: rename, turn, rating, and the
// direction of the name, date and size lists.
#include "canvas/canvasmodel.h"

#include "base/defaults.h"
#include "folders/fileoperations.h"
#include "folders/folderloader.h"
#include "thumbs/photorating.h"
#include "thumbs/thumbnailcalculator.h"
#include "thumbs/thumbnailloader.h"

#include <QFileInfo>

bool canvasModel::recordsEditable() const
{
    return m_state.now == Idle && m_worker.isQuiet() && !inetResults() && !m_images.all().empty();
}

bool canvasModel::editable(const thumbnail* record) const
{
    return record && recordsEditable() && !(record->m_uFlags & thumbnail::m_INetFlag) &&
           (record->m_uFlags & thumbnail::m_ValidFlag) && !(record->m_uFlags & thumbnail::m_MovedOrDeletedFlag);
}

void canvasModel::remakeOrders()
{
    {
        std::lock_guard<TLMutex> guard(m_images.mutex());
        m_images.makeOrders(inetResults(), m_internetSource == searchSource::Yahoo);
    }
    // The list on show is laid out again in its new order; the map keeps its places.
    if (m_sortMode == SortByName || m_sortMode == SortByDate || m_sortMode == SortBySize)
        m_controller.calculate(true);
    emit updateRequested();
}

void canvasModel::setReversedOrder(bool reversed)
{
    if (m_images.reversed() == reversed)
        return;
    m_images.setReversed(reversed);
    if (recordsEditable())
        remakeOrders();
}

fileRename canvasModel::renameRecord(thumbnail* record, const QString& newName, bool keepExtension)
{
    if (!editable(record))
        return {QString(), tr("the picture cannot be renamed now")};
    const QString oldPath = record->m_FileInfo.absoluteFilePath();
    const QString oldKey = folderLoader::fileKey(oldPath);
    const fileRename r = fileOperations::renameInPlace(oldPath, newName, keepExtension);
    if (!r.ok())
        return r;
    record->m_FileInfo = QFileInfo(r.target);
    // A sidecar goes along, so that the rating stays the picture's.
    const QString oldSidecar = photoRating::sidecarPath(oldPath);
    if (QFileInfo::exists(oldSidecar))
        fileOperations::renameNoReplace(oldSidecar, photoRating::sidecarPath(r.target));
    m_worker.renameCached(record->m_FileInfo.absolutePath(), oldKey, folderLoader::fileKey(r.target));
    remakeOrders();
    emit refreshFileSystemPath(record->m_FileInfo.absolutePath());
    return r;
}

QString canvasModel::turnRecord(thumbnail* record, photoOrientation::turn t, bool rewrite)
{
    if (!editable(record))
        return tr("the picture cannot be turned now");
    const QString path = record->m_FileInfo.absoluteFilePath();
    const QString refused = photoOrientation::isLossless(path) ? photoOrientation::turnLossless(path, t)
                            : rewrite                         ? photoOrientation::rewritePixels(path, t)
                                                              : tr("only a JPEG is turned without rewriting it");
    if (!refused.isEmpty())
        return refused;
    // The thumbnail, its vector and its copy descriptor from the turned file, as a
    // folder load makes them; the record keeps its place on the map.
    QImage picture;
    if (thumbnailLoader::load(path, defaults::thumbnailSize, picture) != thumbnailLoader::Failed && !picture.isNull()) {
        std::lock_guard<TLMutex> guard(m_images.mutex());
        record->m_Thumb = picture;
        record->m_JpegData.clear();
        record->setBaseMembers();
        thumbnailCalculator::calculateFeatureData(record);
        if (record->m_Thumb.hasAlphaChannel())
            thumbnailLoader::overCheckerBoard(record->m_Thumb);
        record->keepSmall();
    }
    record->m_FileInfo = QFileInfo(path);
    remakeOrders();
    return QString();
}

QString canvasModel::rateRecord(thumbnail* record, int rating)
{
    if (!editable(record))
        return tr("the picture cannot be rated now");
    const QString path = record->m_FileInfo.absoluteFilePath();
    const QString refused = photoRating::write(path, rating);
    if (!refused.isEmpty())
        return refused;
    record->m_iRating = rating;
    // Written into a JPEG, the file's time and size changed.
    record->m_FileInfo = QFileInfo(path);
    emit updateRequested();
    return QString();
}
