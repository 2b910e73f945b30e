#ifndef TAVELIN_FOLDERPREFETCH_H
#define TAVELIN_FOLDERPREFETCH_H

#include "cache/tavelincache.h"
#include "cache/tavelinitems.h"

#include <QFileInfo>
#include <QFuture>
#include <QList>
#include <QString>

#include <cstddef>
#include <memory>
#include <vector>

class QThreadPool;

// What a folder load needs before its first file can be delivered, made ahead of it:
// the folder's cached table read and parsed (its small copies decoded), and each
// file's link resolved, its state read and its table key made.
struct preparedFolder {
    // One file of the folder, in the order of the folder's file list.
    struct file {
        QFileInfo target; // the file itself, for a link its target; its state is read
        QString key;      // the table key (folderLoader::fileKey)
    };
    bool wasCached = false; // the table came from the cache
    tavelinItems table;
    std::vector<file> files;
    // What the pool's thread works from, set before it is handed over: the table's
    // entry file (empty: none) and the folder's entries.
    QString entryFile;
    QList<QFileInfo> entries;

    // Resolves and keys the files (any thread: it reads the file system only).
    void planFiles(const QList<QFileInfo>& entries);
};

// Prepares the folders of a load on a few threads of its own, a bounded number of
// folders ahead of the one being delivered, so that a warm load reads and parses its
// tables in parallel instead of one after another.
//
// Every file's state is still read at every load: a file rewritten in place changes
// neither its folder's modification time nor its size, and a link's target can be
// anywhere, so the folder's own state cannot vouch for its files. What changes is that
// the reads run on several threads, once per file (the key and the record share them).
//
// Threads: made, asked (take) and destroyed on one thread, which is also the only one
// that uses the cache's index; the pool threads read table files alone. The cache and
// the folder lists must outlive the prefetch; the destructor waits for the folders in
// preparation (each a bounded amount of work).
class folderPrefetch {
public:
    struct folder {
        QString path;
        const QList<QFileInfo>* files = nullptr;
    };

    // cache may be null (nothing is read from it). decodeSmall: the tables' records get
    // their small copies (tavelinItems::m_bDecodeSmall).
    folderPrefetch(tavelinCache<tavelinItems>* cache, bool decodeSmall, std::vector<folder> folders,
                   std::size_t ahead = m_Ahead);
    ~folderPrefetch();
    folderPrefetch(const folderPrefetch&) = delete;
    folderPrefetch& operator=(const folderPrefetch&) = delete;

    std::size_t size() const { return m_Folders.size(); }
    // The prepared folder i, waited for; the folders are taken in order, each once.
    preparedFolder take(std::size_t i);

    // Folders in preparation at once: enough to keep the cores busy with the small
    // copies of the next tables, few enough to bound the memory of tables read ahead.
    static constexpr std::size_t m_Ahead = 6;

private:
    void submit(std::size_t i);

    tavelinCache<tavelinItems>* m_pCache;
    const bool m_bDecodeSmall;
    std::vector<folder> m_Folders;
    const std::size_t m_uAhead;
    std::unique_ptr<QThreadPool> m_pPool;
    std::vector<std::shared_ptr<preparedFolder>> m_Prepared;
    std::vector<QFuture<void>> m_Done;
    std::size_t m_uSubmitted = 0;
};

#endif
