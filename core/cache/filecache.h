#ifndef TAVELIN_FILECACHE_H
#define TAVELIN_FILECACHE_H

#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>

class QDataStream;

struct masterCacheItem {
    std::uint32_t number = 0;
    QDateTime time;
};

// Used only while evicting.
struct masterCacheItemAndKey {
    std::uint32_t number = 0;
    QDateTime time;
    QString key;
};

QDataStream& operator<<(QDataStream& stream, const masterCacheItem& item);
QDataStream& operator>>(QDataStream& stream, masterCacheItem& item);

// A folder of entry files, one per cached object, and a master index mapping each
// object's key to the number of its entry file and the time it was written.
//
// Several processes may use one cache folder at once (the application and
// tavelin-cli share the default one). Entry files are therefore written once: each
// write creates a new file exclusively under a fresh random number and is complete
// before the index names it. Every change of the index on disk happens under a lock
// file: the index is read again, the change applied to what is there, and the result
// written to a temporary file renamed over the index, so that no writer drops
// another's entries and a reader always finds a whole index. A lock left behind by a
// killed process is taken over.
//
// A writer killed between writing an entry file and entering it leaves a file that no
// entry names. Each load reclaims such files: all of them when it gets the folder lock
// (cacheFolderLock) exclusively, which every writer holds shared while it has an
// unnamed file, and otherwise those older than any running writer's could be.
class fileCache {
public:
    static constexpr int m_Capacity = 254;  // entries before an eviction
    static constexpr int m_FreeEntrys = 20; // entries removed by one eviction
    // How long a change waits for another process's change of the index.
    static constexpr int m_LockTimeoutMs = 10000;
    // Fresh numbers drawn before a write gives up (a draw hits a used one rarely).
    static constexpr int m_MaxDraws = 64;
    // The age after which an entry file that no entry names cannot be a running
    // writer's: a writer keeps writing its file and then waits at most
    // m_LockTimeoutMs for the index; this leaves room for slow disks and clocks.
    static constexpr int m_OrphanAgeSecs = 600;

    fileCache() = default;
    virtual ~fileCache() = default;

    // The folder the cache named folderName lives in: the per-user cache location
    // (on Linux $XDG_CACHE_HOME, by default ~/.cache, then the application's folder),
    // never the program's folder. A cache that an older version kept beside the
    // program is moved there the first time; while it cannot be moved (another file
    // system, no right to) it is used where it is. Nothing of it is ever deleted.
    static QString defaultFolder(const QString& folderName);
    // The same choice for a program folder and a per-user cache folder given by the
    // caller.
    static QString defaultFolder(const QString& folderName, const QString& appDir, const QString& userCacheDir);

    // Sets up the cache in defaultFolder(folderName) and loads the index.
    bool init(const QString& folderName, const QString& suffix, const QString& masterSuffix);
    // The same with the cache folder given in full (tests, tavelin-cli --cache).
    bool initPath(const QString& folderPath, const QString& suffix, const QString& masterSuffix);

    bool isInit() const { return m_bInit; }
    QString path() const { return m_strPath; }
    int count() const { return int(m_index.size()); }

    bool contains(const QString& key);
    QString fileName(std::uint32_t number) const;
    bool fileName(const QString& key, QString* out);
    bool createEntry(const QString& key, QString* out);
    bool remove(const QString& key);
    // Deletes the files this cache writes (index, entries, the temporary index of an
    // interrupted write), and nothing else the folder holds.
    void clear();

    // Writes the index again, merged with what other processes stored.
    bool saveCache();
    void loadCache();
    void validateCache();
    void free();

protected:
    enum class indexState { Ok, Missing, Broken };

    // Creates an empty entry file under a fresh number, exclusively, so that no other
    // writer (thread or process) can have chosen the same name.
    bool createEntryFile(std::uint32_t* number);
    // Enters key -> number into the index on disk; the key's previous file is deleted.
    // False when the entry could not be entered (its file then is the caller's).
    // Called with the folder lock held shared since the file was created. Virtual so
    // that a test can end a writer between its table and the index.
    virtual bool commitEntry(const QString& key, std::uint32_t number);
    // Runs change on the index as it is on disk, under the lock, and writes the result.
    bool transact(const std::function<void(indexState)>& change);
    bool numberOf(const QString& key, std::uint32_t* number);

    bool m_bInit = false;
    QDir m_dir;
    QString m_strPath;
    QString m_strMasterFile;
    QString m_strSuffix;
    QHash<QString, masterCacheItem> m_index;
    QSet<std::uint32_t> m_usedNumbers;

private:
    indexState readIndex(QHash<QString, masterCacheItem>* index) const;
    bool writeIndex();
    void dropMissingEntries();
    // Deletes the entry files that no entry names and no running writer can own.
    void reclaimOrphans();
    QStringList unnamedEntryFiles() const;
    void deleteCacheFiles();
    QString lockFileName() const { return m_strPath + m_strMasterFile + ".lock"; }
    QString newIndexFileName() const { return m_strPath + m_strMasterFile + ".new"; }
    QRegularExpression entryPattern() const;
};

#endif
