/*
 * Keeps cached objects as one file each, found through an index from key to file number. insert
 * reserves a number, writes the file, then touches or drops the entry by the outcome and saves the
 * index either way; get looks the number up and reads the file back.
 */
#include "cache/tavelincache.h"

#include "cache/tavelinitems.h"
#include "cache/tavelinresult.h"

#include <QDataStream>
#include <QFile>
#include <QSaveFile>

template <typename T>
bool tavelinCache<T>::get(const QString& key, T* out)
{
    std::uint32_t number = 0;
    if (!m_bInit || !out || !numberOf(key, &number))
        return false;
    return getItemFromCache(out, number);
}

template <typename T>
void tavelinCache<T>::insert(const QString& key, const T& object)
{
    if (!m_bInit)
        return;
    const std::uint32_t n = reserveEntry(key);
    if (putItemToCache(object, n))
        touchEntry(key);
    else
        dropEntry(key);
    saveCache();
}

template <typename T>
bool tavelinCache<T>::putItemToCache(const T& object, std::uint32_t number)
{
    // Written beside the old file and renamed over it, so that a crash mid-write never
    // leaves a half-written entry under a name the index knows.
    QSaveFile file(m_strPath + fileName(number));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&file);
    object.save(out);
    if (out.status() != QDataStream::Ok) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

template <typename T>
bool tavelinCache<T>::getItemFromCache(T* out, std::uint32_t number)
{
    QFile file(m_strPath + fileName(number));
    if (!out || !file.open(QIODevice::ReadOnly))
        return false;
    QDataStream in(&file);
    const bool loaded = out->load(in);
    // A load that reports success still counts as a miss if the stream ran past its end, as with a
    // truncated file.
    return loaded && in.status() == QDataStream::Ok;
}

// The templates are defined in this source file, so a further cached type needs its own
// instantiation here to link.
template class tavelinCache<tavelinItems>;
template class tavelinCache<tavelinResult>;
