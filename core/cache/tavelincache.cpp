#include "cache/tavelincache.h"

#include "cache/cachefolderlock.h"
#include "cache/tavelinitems.h"
#include "cache/tavelinresult.h"
#include "base/logcategories.h"

#include <QDataStream>
#include <QFile>

template <typename T>
bool tavelinCache<T>::get(const QString& key, T* out)
{
    std::uint32_t number = 0;
    if (!m_bInit || !out || !numberOf(key, &number))
        return false;
    if (getItemFromCache(out, number))
        return true;
    // The caller takes the key for uncached and writes a new table in its place.
    qCWarning(lcCache).noquote() << "the table of" << key << "in" << m_strPath + fileName(number)
                                 << "cannot be read; it is rebuilt";
    return false;
}

template <typename T>
void tavelinCache<T>::insert(const QString& key, const T& object)
{
    if (!m_bInit)
        return;
    // Held until the index names the new file or the file is gone again, so that a
    // load in another process does not take the file for a killed writer's. Without
    // it (a clean-up stuck in the folder) the file may go before it is entered, and
    // commitEntry then refuses it.
    cacheFolderLock writing(m_strPath);
    writing.lockShared(m_LockTimeoutMs);
    // A fresh file for every write: the index names it only once it is complete, and
    // a process reading the key's previous file meanwhile still finds that whole.
    std::uint32_t n = 0;
    if (!createEntryFile(&n))
        return;
    if (!putItemToCache(object, n)) {
        qCWarning(lcCache).noquote() << "cannot write the table of" << key << "to" << m_strPath + fileName(n);
        QFile::remove(m_strPath + fileName(n));
        // The key's earlier entry, if any, is of no use to the caller that rewrote it.
        remove(key);
    } else if (!commitEntry(key, n)) {
        qCWarning(lcCache).noquote() << "cannot record the table of" << key << "in the index of" << m_strPath;
        QFile::remove(m_strPath + fileName(n));
    } else {
        qCDebug(lcCache).noquote() << "wrote the table of" << key << "to" << fileName(n);
    }
}

template <typename T>
bool tavelinCache<T>::putItemToCache(const T& object, std::uint32_t number)
{
    QFile file(m_strPath + fileName(number));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QDataStream out(&file);
    object.save(out);
    file.close();
    return out.status() == QDataStream::Ok && file.error() == QFileDevice::NoError;
}

template <typename T>
bool tavelinCache<T>::getItemFromCache(T* out, std::uint32_t number)
{
    QFile file(m_strPath + fileName(number));
    if (!out || !file.open(QIODevice::ReadOnly))
        return false;
    QDataStream in(&file);
    const bool loaded = out->load(in);
    return loaded && in.status() == QDataStream::Ok;
}

template class tavelinCache<tavelinItems>;
template class tavelinCache<tavelinResult>;
