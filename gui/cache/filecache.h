#ifndef TAVELIN_FILECACHE_H
#define TAVELIN_FILECACHE_H

#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QSet>
#include <QString>

#include <cstdint>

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
class fileCache {
public:
    static constexpr int m_Capacity = 254;  // entries before an eviction
    static constexpr int m_FreeEntrys = 20; // entries removed by one eviction

    fileCache() = default;
    virtual ~fileCache() = default;

    // The folder the cache named folderName lives in: inside the application's folder
    // when that can be written, else in the per-user cache location, so that an
    // installed application still keeps its cache.
    static QString defaultFolder(const QString& folderName);
    // The same choice for an application folder given by the caller.
    static QString defaultFolder(const QString& folderName, const QString& appDir);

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
    void clear();

    bool saveCache();
    void loadCache();
    void validateCache();
    void free();

protected:
    // Finds or makes the entry of key; returns its file number.
    std::uint32_t reserveEntry(const QString& key);
    void dropEntry(const QString& key);
    void touchEntry(const QString& key);
    bool numberOf(const QString& key, std::uint32_t* number);

    bool m_bInit = false;
    QDir m_dir;
    QString m_strPath;
    QString m_strMasterFile;
    QString m_strSuffix;
    QHash<QString, masterCacheItem> m_index;
    QSet<std::uint32_t> m_usedNumbers;
};

#endif
