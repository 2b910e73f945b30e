#ifndef TAVELIN_FOLDERLOADER_H
#define TAVELIN_FOLDERLOADER_H

#include "cache/tavelincache.h"
#include "cache/tavelinitems.h"
#include "base/defaults.h"
#include "folders/folderprefetch.h"
#include "lmabortflag.h"
#include "lmrefptr.h"
#include "search/filefilter.h"
#include "thumbs/thumbnail.h"

#include <QFileInfo>
#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QThreadPool;

// What one folder load did.
struct folderLoadResult {
    bool aborted = false;
    bool wasCached = false;        // the folder's table came from the cache
    bool written = false;          // the table was written back
    bool removedFromCache = false; // no file was counted, so the folder left the cache
    unsigned int counted = 0;      // records delivered
    unsigned int cached = 0;       // ... of them taken from the table
    unsigned int decoded = 0;      // ... decoded from their files
    unsigned int failed = 0;       // files no decoder could read
    unsigned int recomputed = 0;   // cached records whose feature vector was out of version or
                                   // whose copy descriptor was missing
};

// Loads the image files of one folder: each file's record comes from the folder's
// cached table when its file key is there, otherwise from the decoding chain, and is
// delivered in list order; the table is written back when something changed. The
// worker thread and tavelin-cli both load folders through this class.
//
// Decoding and feature computation run on a pool of threads a bounded number of files
// ahead of delivery; delivery, the table and the cache stay on the calling thread, so
// the records and the table are exactly those of a sequential load.
class folderLoader {
public:
    // Decodes the file at path at thumbnail size S into a 32-bit picture; false when
    // it cannot. Called on pool threads, so it must be thread-safe.
    using decoder = std::function<bool(const QString& path, unsigned int S, QImage* picture)>;
    // Receives each record in list order on the calling thread, as the only reference
    // to it: the receiver may keep it, move it on or drop it.
    using delivery = std::function<void(lumetra::refPtr<thumbnail> record)>;

    // cache may be null: every file is decoded and nothing is written.
    explicit folderLoader(tavelinCache<tavelinItems>* cache);
    ~folderLoader();
    folderLoader(const folderLoader&) = delete;
    folderLoader& operator=(const folderLoader&) = delete;

    void setThumbnailSize(unsigned int S) { m_uThumbnailSize = S; }
    // The search filters of a disk search: the file filter (type by name; size class,
    // orientation and colours by thumbnail) and the name pattern, a regular expression
    // (else plain text) matched case-insensitively anywhere in the file name; an empty
    // pattern takes every name. A filtered load never writes the cache. Null switches
    // the filters off; the filter object must outlive the loads.
    void setFilter(const fileFilter* filter, const QString& namePattern = QString())
    {
        m_pFilter = filter;
        m_strNamePattern = namePattern;
    }
    // A similarity load leaves out files that cannot be decoded.
    void setSimilar(bool similar) { m_bSimilar = similar; }
    // Stands in for files that no decoder can read. Every such record shares this one
    // picture and its feature vector, computed here once; none is stored in the cache,
    // so a file that becomes readable (permission fixed, copy finished) is decoded on
    // the next load.
    void setPlaceholder(const QImage& picture);
    void setDecoder(decoder d) { m_Decoder = std::move(d); }
    // With true (the default) every record keeps its small copy and stored bytes
    // (thumbnail::keepSmall()); with false the records carry no picture at all, and
    // cached tables are not decoded: for callers that need the vectors alone.
    void setKeepPictures(bool keep) { m_bKeepPictures = keep; }
    // Read before each file is planned and before each delivery; a request stops the
    // load (the flag is not cleared). Null: the load cannot be aborted. The flag must
    // outlive the loads.
    void setAbortFlag(const lumetra::abortFlag* abort) { m_pAbort = abort; }
    // 1 decodes on the calling thread; 0 (the default) uses every core.
    void setThreadCount(int threads);

    folderLoadResult loadFolder(const QString& path, const QList<QFileInfo>& files, const delivery& deliver);
    // The same with the table and the files' keys made ahead (folderPrefetch); the
    // table in prepared is read from the cache only if prepared is null.
    folderLoadResult loadFolder(const QString& path, const QList<QFileInfo>& files, preparedFolder* prepared,
                                const delivery& deliver);

    // Some files of a folder whose other records the caller holds already (a folder
    // that changed while it was shown). The files in load are loaded as loadFolder
    // loads them (cache first) and delivered; the renamed records, each already under
    // its new file (m_FileInfo), go into the folder's table under their new keys
    // without being decoded or delivered; the table keeps all its entries, those of
    // files gone too (a file moved back finds its entry; loadFolder drops the rest).
    struct partialLoad {
        QList<QFileInfo> load;
        QList<thumbnail> renamed;
    };
    folderLoadResult updateFolder(const QString& path, const partialLoad& update, const delivery& deliver);

    // The table key of a file: its path, last-modified time (text date) and size, so
    // that a changed file gets a new key.
    static QString fileKey(const QString& imagePath);
    // The same from the file's info (its state read once, and kept in it).
    static QString fileKey(const QFileInfo& image);
    // The chain of the application: EXIF preview, scaled JPEG decode, Qt's reader.
    static bool decodeWithChain(const QString& path, unsigned int S, QImage* picture);

private:
    struct fileJob;
    struct folderRun;
    // The steps of a folder load: plan a file (filters by name, key, table lookup),
    // process it (decode, filters by picture, features; on the pool), deliver it in
    // list order, and write the table back.
    std::unique_ptr<fileJob> plan(folderRun& run, const QFileInfo& entry, const preparedFolder::file* planned) const;
    void start(fileJob* job);
    void process(fileJob& job) const;
    void deliverOldest(folderRun& run, const delivery& deliver);
    void writeBack(folderRun& run, const QString& path);
    folderLoadResult run(const QString& path, const QList<QFileInfo>& files, preparedFolder* prepared,
                         const partialLoad* update, const delivery& deliver);
    bool aborted() const { return lumetra::abortRequested(m_pAbort); }

    tavelinCache<tavelinItems>* m_pCache;
    unsigned int m_uThumbnailSize = defaults::thumbnailSize;
    const fileFilter* m_pFilter = nullptr;
    QString m_strNamePattern;
    bool m_bSimilar = false;
    bool m_bKeepPictures = true;
    thumbnail m_PlaceholderRecord;
    decoder m_Decoder;
    const lumetra::abortFlag* m_pAbort = nullptr;
    std::unique_ptr<QThreadPool> m_pPool;
};

#endif
