#ifndef TAVELIN_CACHEFOLDERLOCK_H
#define TAVELIN_CACHEFOLDERLOCK_H

#include <QString>

// An advisory lock on a cache folder itself (flock on the folder), which says whether
// some cache object, in this process or another, holds a table file that the index
// does not name yet. Each writer holds it shared from creating its file until the
// index names the file or the file is gone again; whoever gets it exclusively knows
// that every unnamed table file in the folder is left over from a writer that died.
// The kernel drops a killed process's hold at once, so no stale lock outlives it.
// On a file system without such locks the exclusive lock is never granted.
class cacheFolderLock {
public:
    explicit cacheFolderLock(const QString& folder);
    ~cacheFolderLock();
    cacheFolderLock(const cacheFolderLock&) = delete;
    cacheFolderLock& operator=(const cacheFolderLock&) = delete;

    // Tries for up to timeoutMs, as long as someone holds the lock exclusively.
    bool lockShared(int timeoutMs);
    // At once or not at all.
    bool tryLockExclusive();
    bool isLocked() const { return m_bLocked; }

private:
    int m_iFd = -1;
    bool m_bLocked = false;
};

#endif
