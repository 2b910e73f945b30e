/*
 * Maps string keys to numbered files in one folder and keeps that index in a master file beside
 * them. initPath picks up the folder and loads the index; createEntry reserves a number, saves the
 * index and returns the name under which the caller stores the data. Lookups check the disk, so an
 * entry whose file is missing is forgotten. m_index and m_usedNumbers have to change together, or
 * two keys could share a file.
 */
#include "cache/filecache.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <cstdlib>

QDataStream& operator<<(QDataStream& stream, const masterCacheItem& item)
{
    return stream << quint32(item.number) << item.time;
}

// Reads in the order operator<< writes, through a quint32 so that the stored width stays 32 bits.
QDataStream& operator>>(QDataStream& stream, masterCacheItem& item)
{
    quint32 number = 0;
    stream >> number >> item.time;
    item.number = number;
    return stream;
}

QString fileCache::defaultFolder(const QString& folderName)
{
    return defaultFolder(folderName, QCoreApplication::applicationDirPath());
}

// An existing folder beside the program must itself be a writable directory; a missing one needs a
// writable parent. Otherwise, or with an empty appDir, the user's cache location is taken.
QString fileCache::defaultFolder(const QString& folderName, const QString& appDir)
{
    const QFileInfo app(appDir);
    const QFileInfo inApp(appDir + "/" + folderName);
    const bool usable = inApp.exists() ? (inApp.isDir() && inApp.isWritable()) : (app.isDir() && app.isWritable());
    if (!appDir.isEmpty() && usable)
        return inApp.filePath();
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/" + folderName;
}

bool fileCache::init(const QString& folderName, const QString& suffix, const QString& masterSuffix)
{
    return initPath(defaultFolder(folderName), suffix, masterSuffix);
}

bool fileCache::initPath(const QString& folderPath, const QString& suffix, const QString& masterSuffix)
{
    // Stays false on each early return below, so a failed call leaves an empty cache that refuses
    // new entries.
    m_bInit = false;
    m_index.clear();
    m_usedNumbers.clear();
    if (folderPath.isEmpty())
        return false;
    QDir dir(folderPath);
    if (!dir.exists() && !QDir().mkpath(dir.absolutePath()))
        return false;
    if (!dir.exists() || !QFileInfo(dir.absolutePath()).isWritable())
        return false;
    m_dir = QDir(dir.absolutePath());
    m_strPath = m_dir.absolutePath() + "/";
    m_index.reserve(m_Capacity + 1);
    m_strSuffix = "." + suffix;
    m_strMasterFile = "mastercache." + masterSuffix;
    // Set before loadCache, because clear() deletes no files while this is false.
    m_bInit = true;
    loadCache();
    return true;
}

// Eight hex digits, zero-padded: 0x1a2b becomes cs00001a2b plus the suffix. clear() finds the
// files by this fixed length, so both must change together.
QString fileCache::fileName(std::uint32_t number) const
{
    return QStringLiteral("cs%1").arg(number, 8, 16, QLatin1Char('0')) + m_strSuffix;
}

bool fileCache::numberOf(const QString& key, std::uint32_t* number)
{
    if (!contains(key))
        return false;
    *number = m_index.value(key).number;
    return true;
}

bool fileCache::contains(const QString& key)
{
    if (!m_bInit || m_index.isEmpty())
        return false;
    const auto it = m_index.constFind(key);
    if (it == m_index.constEnd())
        return false;
    if (!QFileInfo::exists(m_strPath + fileName(it->number))) {
        // The number is released before the erase, which invalidates the iterator. Only memory
        // changes here; the master file keeps the entry until the next save.
        m_usedNumbers.remove(it->number);
        m_index.erase(it);
        return false;
    }
    return true;
}

bool fileCache::fileName(const QString& key, QString* out)
{
    std::uint32_t number = 0;
    if (!out || !numberOf(key, &number))
        return false;
    *out = fileName(number);
    return true;
}

// A known key keeps its number, so storing it again reuses the same file. For a new key, room is
// made first if the index is full.
std::uint32_t fileCache::reserveEntry(const QString& key)
{
    const auto it = m_index.constFind(key);
    if (it != m_index.constEnd())
        return it->number;
    if (m_index.size() >= m_Capacity)
        free();
    std::uint32_t n = 0;
    do {
        // Scales rand() to the whole 32-bit range: 0 gives 0 and RAND_MAX gives 4294967295.
        // Numbers in use are drawn again.
        n = std::uint32_t(double(std::rand()) / double(RAND_MAX) * 4294967295.0);
    } while (m_usedNumbers.contains(n));
    m_usedNumbers.insert(n);
    m_index.insert(key, masterCacheItem{n, QDateTime()});
    return n;
}

// Forgets the entry in memory only; deleting the file is up to the caller.
void fileCache::dropEntry(const QString& key)
{
    const auto it = m_index.constFind(key);
    if (it == m_index.constEnd())
        return;
    m_usedNumbers.remove(it->number);
    m_index.erase(it);
}

// The time decides what free() evicts first, the oldest going before the others. An unknown key is
// ignored.
void fileCache::touchEntry(const QString& key)
{
    const auto it = m_index.find(key);
    if (it != m_index.end())
        it->time = QDateTime::currentDateTime();
}

bool fileCache::createEntry(const QString& key, QString* out)
{
    if (!m_bInit || !out)
        return false;
    const std::uint32_t n = reserveEntry(key);
    touchEntry(key);
    saveCache();
    *out = fileName(n);
    return true;
}

// Returns false if the key is unknown or its file is already gone. The saved index is not
// rewritten, but validateCache drops the entry at the next load because its file is missing.
bool fileCache::remove(const QString& key)
{
    std::uint32_t number = 0;
    if (!numberOf(key, &number))
        return false;
    QFile::remove(m_strPath + fileName(number));
    dropEntry(key);
    return true;
}

void fileCache::clear()
{
    m_index.clear();
    m_usedNumbers.clear();
    if (!m_bInit)
        return;
    // Only the files this cache writes (and the temporary files of an interrupted
    // write) are removed: the folder may have been chosen by the user and hold others.
    const QStringList ours = m_dir.entryList({m_strMasterFile, m_strMasterFile + ".*",
                                              "cs????????" + m_strSuffix, "cs????????" + m_strSuffix + ".*"},
                                             QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : ours)
        m_dir.remove(name);
}

bool fileCache::saveCache()
{
    if (!m_bInit)
        return false;
    // An empty index is stored as no master file at all, which loadCache reads as an empty cache.
    if (m_index.isEmpty()) {
        clear();
        return true;
    }
    // QSaveFile replaces the old master file only on commit, so an interrupted or cancelled write
    // leaves the previous index intact.
    QSaveFile file(m_strPath + m_strMasterFile);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    out << m_index << m_usedNumbers;
    if (out.status() != QDataStream::Ok) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

void fileCache::loadCache()
{
    QFile file(m_strPath + m_strMasterFile);
    if (!file.open(QIODevice::ReadOnly)) {
        // Without a readable index nothing links the numbered files to keys, so they are deleted
        // too.
        clear();
        return;
    }
    QDataStream in(&file);
    in >> m_index >> m_usedNumbers;
    if (in.status() != QDataStream::Ok) {
        clear();
        return;
    }
    validateCache();
}

void fileCache::validateCache()
{
    for (auto it = m_index.begin(); it != m_index.end();) {
        if (!QFileInfo::exists(m_strPath + fileName(it->number))) {
            m_usedNumbers.remove(it->number);
            // erase returns the next entry, so the iterator advances by hand only in the other
            // branch.
            it = m_index.erase(it);
        } else {
            // An index naming a number outside its own set would let a new entry
            // share this one's file.
            m_usedNumbers.insert(it->number);
            ++it;
        }
    }
    if (m_index.isEmpty())
        clear();
}

void fileCache::free()
{
    // Copies number, time and key, since the hash cannot be sorted and entries are removed from it
    // below.
    QList<masterCacheItemAndKey> entries;
    entries.reserve(m_index.size());
    for (auto it = m_index.constBegin(); it != m_index.constEnd(); ++it)
        entries.append(masterCacheItemAndKey{it->number, it->time, it.key()});
    std::sort(entries.begin(), entries.end(),
              [](const masterCacheItemAndKey& a, const masterCacheItemAndKey& b) { return a.time < b.time; });
    // With fewer than m_FreeEntrys entries, all of them go.
    const int n = std::min<int>(m_FreeEntrys, int(entries.size()));
    for (int i = 0; i < n; ++i) {
        m_usedNumbers.remove(entries[i].number);
        QFile::remove(m_strPath + fileName(entries[i].number));
        m_index.remove(entries[i].key);
    }
}
