#include "cache/filecache.h"

#include "cache/cachefolderlock.h"
#include "base/logcategories.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>

QDataStream& operator<<(QDataStream& stream, const masterCacheItem& item)
{
    return stream << quint32(item.number) << item.time;
}

QDataStream& operator>>(QDataStream& stream, masterCacheItem& item)
{
    quint32 number = 0;
    stream >> number >> item.time;
    item.number = number;
    return stream;
}

QString fileCache::defaultFolder(const QString& folderName)
{
    return defaultFolder(folderName, QCoreApplication::applicationDirPath(),
                         QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
}

QString fileCache::defaultFolder(const QString& folderName, const QString& appDir, const QString& userCacheDir)
{
    const QString perUser = userCacheDir + "/" + folderName;
    if (appDir.isEmpty() || QFileInfo(appDir) == QFileInfo(userCacheDir))
        return perUser;
    const QString beside = appDir + "/" + folderName;
    const QFileInfo old(beside);
    if (!old.isDir() || QFileInfo::exists(perUser))
        return perUser;
    // A rename moves the whole folder at once or not at all, so a failure leaves the
    // old cache complete where it was. Two programs starting together may race here:
    // the loser finds the folder gone and the new one in place.
    QDir().mkpath(userCacheDir);
    if (QDir().rename(beside, perUser)) {
        qCInfo(lcCache) << "moved the cache" << beside << "to" << perUser;
        return perUser;
    }
    if (QFileInfo::exists(perUser))
        return perUser;
    qCInfo(lcCache) << "cannot move the cache" << beside << "to" << perUser << "; it is used where it is";
    return beside;
}

bool fileCache::init(const QString& folderName, const QString& suffix, const QString& masterSuffix)
{
    return initPath(defaultFolder(folderName), suffix, masterSuffix);
}

bool fileCache::initPath(const QString& folderPath, const QString& suffix, const QString& masterSuffix)
{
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
    m_bInit = true;
    loadCache();
    return true;
}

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

bool fileCache::createEntryFile(std::uint32_t* number)
{
    for (int draw = 0; draw < m_MaxDraws; ++draw) {
        const std::uint32_t n = QRandomGenerator::global()->generate();
        if (m_usedNumbers.contains(n))
            continue;
        QFile file(m_strPath + fileName(n));
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            *number = n;
            return true;
        }
        if (!file.exists())
            return false; // the folder cannot be written
    }
    return false;
}

bool fileCache::commitEntry(const QString& key, std::uint32_t number)
{
    bool entered = false;
    const bool written = transact([&](indexState) {
        // A clean-up by another process may have taken the file since it was written.
        if (!QFileInfo::exists(m_strPath + fileName(number)))
            return;
        const auto old = m_index.constFind(key);
        if (old == m_index.constEnd()) {
            if (m_index.size() >= m_Capacity)
                free();
        } else if (old->number != number) {
            QFile::remove(m_strPath + fileName(old->number));
            m_usedNumbers.remove(old->number);
        }
        m_index.insert(key, masterCacheItem{number, QDateTime::currentDateTime()});
        m_usedNumbers.insert(number);
        entered = true;
    });
    if (entered && !written) {
        // The index on disk does not name the file: forget it here as well.
        m_index.remove(key);
        m_usedNumbers.remove(number);
    }
    return entered && written;
}

bool fileCache::createEntry(const QString& key, QString* out)
{
    std::uint32_t n = 0;
    if (!m_bInit || !out)
        return false;
    // Without the lock (a stuck clean-up) the file may be reclaimed before it is
    // entered; commitEntry then refuses it.
    cacheFolderLock writing(m_strPath);
    writing.lockShared(m_LockTimeoutMs);
    if (!createEntryFile(&n))
        return false;
    if (!commitEntry(key, n)) {
        QFile::remove(m_strPath + fileName(n));
        return false;
    }
    *out = fileName(n);
    return true;
}

bool fileCache::remove(const QString& key)
{
    std::uint32_t number = 0;
    if (!numberOf(key, &number))
        return false;
    transact([&](indexState) {
        // Another process may have stored a newer table under the key meanwhile.
        const auto it = m_index.constFind(key);
        if (it != m_index.constEnd() && it->number == number)
            m_index.erase(it);
        QFile::remove(m_strPath + fileName(number));
        m_usedNumbers.remove(number);
    });
    const auto it = m_index.constFind(key);
    if (it != m_index.constEnd() && it->number == number)
        m_index.erase(it);
    m_usedNumbers.remove(number);
    return true;
}

QRegularExpression fileCache::entryPattern() const
{
    // Only names this cache writes: the folder may have been chosen by the user and
    // hold files of theirs, also ones that start like ours.
    return QRegularExpression("^cs[0-9a-f]{8}" + QRegularExpression::escape(m_strSuffix) + "$");
}

void fileCache::deleteCacheFiles()
{
    const QRegularExpression entry = entryPattern();
    const QStringList names = m_dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (name == m_strMasterFile || entry.match(name).hasMatch())
            m_dir.remove(name);
    }
    QFile::remove(newIndexFileName());
}

void fileCache::clear()
{
    const bool locked = m_bInit && transact([this](indexState) {
        m_index.clear();
        deleteCacheFiles();
    });
    if (!locked && m_bInit)
        deleteCacheFiles();
    m_index.clear();
    m_usedNumbers.clear();
}

fileCache::indexState fileCache::readIndex(QHash<QString, masterCacheItem>* index) const
{
    QFile file(m_strPath + m_strMasterFile);
    if (!file.open(QIODevice::ReadOnly))
        return file.exists() ? indexState::Broken : indexState::Missing;
    QDataStream in(&file);
    QSet<std::uint32_t> numbers; // the numbers of the entries; rebuilt from them
    in >> *index >> numbers;
    return in.status() == QDataStream::Ok ? indexState::Ok : indexState::Broken;
}

bool fileCache::writeIndex()
{
    const QString master = m_strPath + m_strMasterFile;
    if (m_index.isEmpty()) {
        QFile::remove(master);
        return !QFileInfo::exists(master);
    }
    // Written beside the index and renamed over it: a reader (another process reads
    // without the lock) finds the old index or the new one, never a part.
    QFile file(newIndexFileName());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QDataStream out(&file);
    out << m_index << m_usedNumbers;
    file.close();
    if (out.status() != QDataStream::Ok || file.error() != QFileDevice::NoError) {
        file.remove();
        return false;
    }
    // rename() replaces the old index in one step, which QFile::rename does not.
    if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(master).constData()) != 0) {
        file.remove();
        return false;
    }
    return true;
}

void fileCache::dropMissingEntries()
{
    for (auto it = m_index.begin(); it != m_index.end();) {
        if (QFileInfo::exists(m_strPath + fileName(it->number)))
            ++it;
        else
            it = m_index.erase(it);
    }
    // An index naming a number outside its own set would let a new entry share this
    // one's file: the set is the entries' numbers.
    m_usedNumbers.clear();
    for (const masterCacheItem& item : std::as_const(m_index))
        m_usedNumbers.insert(item.number);
}

bool fileCache::transact(const std::function<void(indexState)>& change)
{
    if (!m_bInit)
        return false;
    QLockFile lock(lockFileName());
    if (!lock.tryLock(m_LockTimeoutMs)) {
        qCWarning(lcCache).noquote() << "cannot take the lock" << lockFileName() << "of the cache index";
        return false;
    }
    QHash<QString, masterCacheItem> onDisk;
    const indexState state = readIndex(&onDisk);
    if (state == indexState::Ok)
        m_index = onDisk;
    else if (state == indexState::Missing)
        m_index.clear(); // nothing stored yet, or cleared by another process
    // A broken index on disk: what this process knows is all there is.
    dropMissingEntries();
    change(state);
    return writeIndex();
}

bool fileCache::saveCache()
{
    return transact([](indexState) {});
}

void fileCache::loadCache()
{
    m_index.clear();
    switch (readIndex(&m_index)) {
    case indexState::Missing:
        // An empty folder may be filling from another process now: only what no
        // running writer can own goes.
        m_index.clear();
        reclaimOrphans();
        break;
    case indexState::Ok:
        validateCache();
        reclaimOrphans();
        break;
    case indexState::Broken:
        // Looked at again under the lock: another process may have replaced it.
        m_index.clear();
        transact([this](indexState state) {
            if (state == indexState::Broken) {
                qCWarning(lcCache).noquote() << "the index" << m_strPath + m_strMasterFile
                                             << "cannot be read; the cache is cleared and rebuilt";
                m_index.clear();
                deleteCacheFiles();
            }
        });
        break;
    }
    m_usedNumbers.clear();
    for (const masterCacheItem& item : std::as_const(m_index))
        m_usedNumbers.insert(item.number);
}

void fileCache::validateCache()
{
    dropMissingEntries();
}

QStringList fileCache::unnamedEntryFiles() const
{
    QSet<QString> named;
    for (const masterCacheItem& item : std::as_const(m_index))
        named.insert(fileName(item.number));
    const QRegularExpression entry = entryPattern();
    QStringList unnamed;
    for (const QString& name : m_dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (entry.match(name).hasMatch() && !named.contains(name))
            unnamed.append(name);
    }
    return unnamed;
}

void fileCache::reclaimOrphans()
{
    // Most loads find nothing to reclaim and leave the index as it is.
    if (unnamedEntryFiles().isEmpty() && !QFileInfo::exists(newIndexFileName()))
        return;
    transact([this](indexState) {
        // Under the index lock nobody enters a file meanwhile; with the folder lock
        // exclusive nobody holds an unnamed one.
        cacheFolderLock folder(m_strPath);
        const bool noWriter = folder.tryLockExclusive();
        const QDateTime writtenBefore = QDateTime::currentDateTime().addSecs(-m_OrphanAgeSecs);
        int reclaimed = 0;
        for (const QString& name : unnamedEntryFiles()) {
            if ((noWriter || QFileInfo(m_dir, name).lastModified() < writtenBefore) && m_dir.remove(name))
                ++reclaimed;
        }
        // Only a change under the index lock writes it, and this one holds the lock.
        QFile::remove(newIndexFileName());
        if (reclaimed > 0)
            qCInfo(lcCache).noquote() << "reclaimed" << reclaimed << "tables that no entry of" << m_strPath
                                      << "names, left by writers that ended early";
    });
}

void fileCache::free()
{
    QList<masterCacheItemAndKey> entries;
    entries.reserve(m_index.size());
    for (auto it = m_index.constBegin(); it != m_index.constEnd(); ++it)
        entries.append(masterCacheItemAndKey{it->number, it->time, it.key()});
    std::sort(entries.begin(), entries.end(),
              [](const masterCacheItemAndKey& a, const masterCacheItemAndKey& b) { return a.time < b.time; });
    const int n = std::min<int>(m_FreeEntrys, int(entries.size()));
    for (int i = 0; i < n; ++i) {
        m_usedNumbers.remove(entries[i].number);
        QFile::remove(m_strPath + fileName(entries[i].number));
        m_index.remove(entries[i].key);
    }
}
