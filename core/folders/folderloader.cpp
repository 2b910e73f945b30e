#include "folders/folderloader.h"

#include "base/heapmemory.h"
#include "base/logcategories.h"
#include "base/threadhandoff.h"
#include "thumbs/photometadata.h"
#include "thumbs/photorating.h"
#include "thumbs/thumbnailcalculator.h"
#include "thumbs/thumbnailloader.h"

#include <QDateTime>
#include <QFuture>
#include <QRegularExpression>
#include <QSet>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <deque>
#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// One file on its way through the load. Planned on the calling thread, processed on
// the pool, delivered on the calling thread.
struct folderLoader::fileJob {
    QString key;
    QFileInfo target; // the file itself, for a link its target
    bool fromCache = false;
    bool skip = false;      // left out (filters, or undecodable in a similarity load)
    bool decoded = false;   // a new picture from the file
    bool failed = false;    // no decoder could read the file
    bool recomputed = false;
    // The rating of a sidecar beside the file, which the delivered record carries but
    // the table does not (it keeps the file's own, right also once the sidecar is gone).
    int sidecarRating = 0;
    bool hasSidecarRating = false;
    // Owned by the job until it is delivered: the record itself is handed over.
    std::unique_ptr<thumbnail> record = std::make_unique<thumbnail>();
    QFuture<void> done;
};

namespace {

// A load allocates thousands of thumbnail-size pictures (a few hundred KiB each) that
// live as long as the canvas. By default glibc maps each of them separately, and the
// map calls and page faults of all pool threads queue on the process's one memory-map
// lock; taken from the heap they cost no system call. Measured side by side: a warm
// load of 600 photographs in less than half the time.
void tuneAllocator()
{
#if defined(__GLIBC__)
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TOP_PAD, 16 * 1024 * 1024);
    });
#endif
}

// A cached record whose feature vector is of another format, or whose copy descriptor
// is missing or of another version, gets both computed again from its picture.
bool needsRecompute(const thumbnail& record)
{
    // Records keep only their stored bytes; the picture is decoded for the recompute.
    return (record.m_uFlags & thumbnail::m_IsOutVersionedFlag) ||
           (!record.m_CopyDescriptor.valid() && (!record.m_Thumb.isNull() || !record.m_JpegData.isEmpty()));
}

// The date taken and the rating from the file's metadata, one read of it. A record
// whose file has no readable metadata keeps no date (the list uses the file's time).
void readFacts(thumbnail& record, const QString& path)
{
    const photoMetadata m = photoMetadataReader::read(path);
    record.m_Taken = m.ok ? m.taken : QDateTime();
    record.m_iRating = m.ok ? m.rating : 0;
    record.m_bFactsRead = true;
}

// A sidecar beside the file holds the rating the user gave last (it wins over the
// file's own, as photoRating reads it); its presence costs one look-up per file.
bool readSidecarRating(const QString& path, int& rating)
{
    if (!QFileInfo::exists(photoRating::sidecarPath(path)))
        return false;
    const photoRating::reading r = photoRating::read(path);
    if (!r.ok || r.from != photoRating::origin::Sidecar)
        return false;
    rating = r.rating;
    return true;
}

} // namespace

folderLoader::folderLoader(tavelinCache<tavelinItems>* cache)
    : m_pCache(cache), m_Decoder(&folderLoader::decodeWithChain), m_pPool(std::make_unique<QThreadPool>())
{
    tuneAllocator();
}

folderLoader::~folderLoader() = default;

void folderLoader::setPlaceholder(const QImage& picture)
{
    m_PlaceholderRecord = thumbnail();
    m_PlaceholderRecord.m_Thumb = picture;
    m_PlaceholderRecord.setBaseMembers();
    thumbnailCalculator::calculateFeatureData(&m_PlaceholderRecord);
    // The records share this one picture, so it stays held; it has no bytes to be
    // decoded from.
    m_PlaceholderRecord.m_Small = thumbnail::makeSmall(picture);
}

void folderLoader::setThreadCount(int threads)
{
    m_pPool->setMaxThreadCount(threads > 0 ? threads : QThread::idealThreadCount());
}

QString folderLoader::fileKey(const QString& imagePath)
{
    return fileKey(QFileInfo(imagePath));
}

QString folderLoader::fileKey(const QFileInfo& image)
{
    return image.filePath() + image.lastModified().toString(Qt::TextDate) + QString::number(image.size());
}

bool folderLoader::decodeWithChain(const QString& path, unsigned int S, QImage* picture)
{
    return picture && thumbnailLoader::load(path, S, *picture) != thumbnailLoader::Failed;
}

void folderLoader::process(fileJob& job) const
{
    thumbnail& record = *job.record;
    if (job.fromCache) {
        if (!record.m_bFactsRead) {
            // A record of an older cache: its table is written again with them.
            readFacts(record, job.target.filePath());
            job.recomputed = true;
        }
        if (needsRecompute(record)) {
            // Both come from the full picture, decoded for them alone. Bytes that do
            // not decode leave a valid vector as it is.
            record.decodeJpegData();
            if (!record.m_Thumb.isNull() || (record.m_uFlags & thumbnail::m_IsOutVersionedFlag)) {
                thumbnailCalculator::calculateFeatureData(&record);
                record.m_uFlags &= thumbnail::m_IsOutVersionedMask;
                job.recomputed = true;
            }
            if (m_bKeepPictures)
                record.keepSmall();
            else
                record.dropThumb();
        }
    } else {
        QImage picture;
        job.decoded = m_Decoder && m_Decoder(job.target.filePath(), m_uThumbnailSize, &picture) && !picture.isNull();
        if (job.decoded) {
            record.m_Thumb = picture;
            readFacts(record, job.target.filePath());
        } else {
            job.failed = true;
            qCWarning(lcLoad).noquote() << "cannot decode" << job.target.filePath() << "-"
                                        << thumbnailLoader::failureReason(job.target.filePath());
            if (m_bSimilar) {
                job.skip = true;
                return;
            }
            // A copy shares the placeholder's pixels.
            record = m_PlaceholderRecord;
            record.m_uFlags |= thumbnail::m_NotLoadedFlag;
            // Placeholders are no copies of one another.
            record.m_CopyDescriptor.clear();
        }
    }

    // Size and orientation by the full picture's size, colours by the small copy
    // where the full picture is not held (averages keep grey pixels grey).
    if (m_pFilter && (job.fromCache || job.decoded) &&
        !m_pFilter->keepsPicture(record.thumbSize(), record.m_Thumb.isNull() ? record.m_Small : record.m_Thumb)) {
        job.skip = true;
        return;
    }

    record.m_FileInfo = job.target;
    record.m_uFlags |= thumbnail::m_ValidFlag;
    job.hasSidecarRating = readSidecarRating(job.target.filePath(), job.sidecarRating);
    if (m_pFilter && !m_pFilter->keepsRating(job.hasSidecarRating ? job.sidecarRating : record.m_iRating)) {
        job.skip = true;
        return;
    }
    if (job.decoded) {
        record.setBaseMembers();
        thumbnailCalculator::calculateFeatureData(&record);
        if (record.m_Thumb.hasAlphaChannel())
            thumbnailLoader::overCheckerBoard(record.m_Thumb);
        // Encoded here, on the pool, rather than when the table is written: the bytes
        // are the same, but the writing thread does not encode a folder one by one.
        // The full picture is dropped now that the vector is made: a canvas of
        // 100,000 photographs cannot hold 700 KB of each.
        if (m_bKeepPictures) {
            record.keepSmall();
        } else {
            if (m_pCache && m_pCache->isInit() && !m_pFilter)
                record.encodeJpegData();
            record.dropThumb();
        }
    }
}

// The state of one folder load on the calling thread.
struct folderLoader::folderRun {
    folderLoadResult result;
    // A partial load: the other files of the folder keep their entries.
    bool partial = false;
    tavelinItems table;
    bool tableChanged = false;
    std::deque<std::unique_ptr<fileJob>> pending; // planned, in list order
    QRegularExpression keyword;
    bool keywordOn = false;
};

std::unique_ptr<folderLoader::fileJob> folderLoader::plan(folderRun& run, const QFileInfo& entry,
                                                          const preparedFolder::file* planned) const
{
    if (run.keywordOn && !run.keyword.match(entry.fileName()).hasMatch())
        return nullptr;
    if (m_pFilter && !m_pFilter->typeMatches(entry.fileName()))
        return nullptr;

    auto job = std::make_unique<fileJob>();
    if (planned) {
        job->key = planned->key;
        job->target = planned->target;
    } else {
        const QString imagePath = entry.isSymLink() ? entry.symLinkTarget() : entry.absoluteFilePath();
        job->target = QFileInfo(imagePath);
        job->key = fileKey(job->target);
    }
    const auto cached = run.result.wasCached ? run.table.m_table.find(job->key) : run.table.m_table.end();
    // Failures of older versions were stored: such an entry is decoded again.
    if (cached != run.table.m_table.end() && !(cached->m_uFlags & thumbnail::m_NotLoadedFlag)) {
        // Marks the entry as still in the folder for the clean-up before writing.
        cached->m_uFlags |= thumbnail::m_ValidFlag;
        *job->record = *cached;
        job->fromCache = true;
    }
    return job;
}

void folderLoader::start(fileJob* job)
{
    const bool slow = !job->fromCache || needsRecompute(*job->record) || !job->record->m_bFactsRead;
    if (slow && m_pPool->maxThreadCount() > 1) {
        handoffRelease(job);
        job->done = QtConcurrent::run(m_pPool.get(), [this, job]() {
            handoffAcquire(job);
            process(*job);
            handoffRelease(job);
        });
    } else {
        process(*job);
    }
}

void folderLoader::deliverOldest(folderRun& run, const delivery& deliver)
{
    const std::unique_ptr<fileJob> job = std::move(run.pending.front());
    run.pending.pop_front();
    job->done.waitForFinished();
    handoffAcquire(job.get());
    if (job->failed)
        ++run.result.failed;
    if (job->skip)
        return;
    if (job->decoded || job->recomputed) {
        run.table.m_table.insert(job->key, *job->record);
        run.tableChanged = true;
    }
    if (job->hasSidecarRating)
        job->record->m_iRating = job->sidecarRating;
    // The receiver owns the record from here; nothing of this load refers to it.
    lumetra::refPtr<thumbnail> delivered(job->record.release());
    if (!m_bKeepPictures)
        delivered->dropPictures(); // the table keeps the bytes until it is written
    deliver(std::move(delivered));
    ++run.result.counted;
    if (job->fromCache)
        ++run.result.cached;
    else if (job->decoded)
        ++run.result.decoded;
    if (job->recomputed)
        ++run.result.recomputed;
}

void folderLoader::writeBack(folderRun& run, const QString& path)
{
    // Entries of files that vanished or changed were not marked in this load. (The
    // table no longer holds a record per counted file, so its size tells nothing.)
    for (auto it = run.table.m_table.begin(); it != run.table.m_table.end();) {
        if (it->m_uFlags & thumbnail::m_ValidFlag) {
            ++it;
        } else {
            it = run.table.m_table.erase(it);
            run.tableChanged = true;
        }
    }
    if (!m_pCache)
        return;
    if (run.partial) {
        if (run.table.m_table.isEmpty())
            run.result.removedFromCache = m_pCache->remove(path);
        else if (!run.result.wasCached || run.tableChanged) {
            m_pCache->insert(path, run.table);
            run.result.written = true;
        }
        return;
    }
    if (run.result.counted == 0) {
        run.result.removedFromCache = m_pCache->remove(path);
    } else if (!run.result.wasCached || run.tableChanged) {
        m_pCache->insert(path, run.table);
        run.result.written = true;
    }
}

folderLoadResult folderLoader::loadFolder(const QString& path, const QList<QFileInfo>& files, const delivery& deliver)
{
    return run(path, files, nullptr, nullptr, deliver);
}

folderLoadResult folderLoader::loadFolder(const QString& path, const QList<QFileInfo>& files,
                                          preparedFolder* prepared, const delivery& deliver)
{
    return run(path, files, prepared, nullptr, deliver);
}

folderLoadResult folderLoader::updateFolder(const QString& path, const partialLoad& update, const delivery& deliver)
{
    return run(path, update.load, nullptr, &update, deliver);
}

folderLoadResult folderLoader::run(const QString& path, const QList<QFileInfo>& files, preparedFolder* prepared,
                                   const partialLoad* update, const delivery& deliver)
{
    folderRun run;
    run.partial = update != nullptr;
    // Prepared files line up with the list only if made from it.
    const bool planned = prepared && prepared->files.size() == std::size_t(files.size());
    if (prepared) {
        run.table = std::move(prepared->table);
        run.result.wasCached = m_pCache && prepared->wasCached;
    } else {
        run.table.m_bDecodeSmall = m_bKeepPictures;
        run.result.wasCached = m_pCache && m_pCache->get(path, &run.table);
    }
    if (!run.result.wasCached)
        run.table.m_table.clear(); // what a failed read left behind is no table
    run.keywordOn = m_pFilter && !m_strNamePattern.isEmpty();
    if (run.keywordOn) {
        run.keyword = QRegularExpression(m_strNamePattern, QRegularExpression::CaseInsensitiveOption);
        // A text that is no valid expression ("cat(1") would match nothing: it is
        // looked for as it stands.
        if (!run.keyword.isValid())
            run.keyword = QRegularExpression(QRegularExpression::escape(m_strNamePattern),
                                             QRegularExpression::CaseInsensitiveOption);
    }
    if (update) {
        // Every entry stays: those of the files the caller holds, and those of files
        // gone meanwhile, which a file moved back (same size and time, so the same
        // key) finds again. A whole load of the folder drops what is no longer there.
        // A renamed record is entered under its new key as if it had been decoded there.
        for (auto it = run.table.m_table.begin(); it != run.table.m_table.end(); ++it)
            it->m_uFlags |= thumbnail::m_ValidFlag;
        for (const thumbnail& record : update->renamed) {
            if (record.m_uFlags & thumbnail::m_NotLoadedFlag)
                continue; // a placeholder is never stored
            thumbnail entry = record;
            entry.m_uFlags = (entry.m_uFlags & thumbnail::m_SelectMask & thumbnail::m_PreSelectMask &
                              thumbnail::m_PreDeSelectMask) | thumbnail::m_ValidFlag;
            run.table.m_table.insert(fileKey(entry.m_FileInfo.absoluteFilePath()), entry);
            run.tableChanged = true;
        }
    }

    // Files are planned and started up to `window` ahead of delivery; the abort is
    // asked before each file is planned and before each delivery.
    const size_t window = size_t(4 * qMax(1, m_pPool->maxThreadCount()));
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (aborted()) {
            run.result.aborted = true;
            break;
        }
        std::unique_ptr<fileJob> job = plan(run, files[i], planned ? &prepared->files[std::size_t(i)] : nullptr);
        if (!job)
            continue;
        start(job.get());
        run.pending.push_back(std::move(job));
        while (run.pending.size() >= window && !run.result.aborted) {
            deliverOldest(run, deliver);
            run.result.aborted = aborted();
        }
        if (run.result.aborted)
            break;
    }
    while (!run.pending.empty()) {
        if (!run.result.aborted)
            run.result.aborted = aborted();
        if (run.result.aborted) {
            run.pending.front()->done.waitForFinished(); // it works on the job's record
            handoffAcquire(run.pending.front().get());
            run.pending.pop_front();
        } else {
            deliverOldest(run, deliver);
        }
    }
    // The cache is written only after a complete, unfiltered load.
    if (!run.result.aborted && !m_pFilter)
        writeBack(run, path);
    // The full pictures of the decoded files are gone; their memory goes too.
    if (run.result.decoded > 0 || run.result.recomputed > 0) {
        run.table.m_table.clear();
        heapMemory::release();
    }
    return run.result;
}
