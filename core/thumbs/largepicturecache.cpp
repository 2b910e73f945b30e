/*
 * Keeps the pictures in a list ordered by last use, with a hash from key to list position so that
 * a lookup needs no search. The list, the hash and the byte total must change together, which is
 * why single removals go through drop. The public methods take the mutex, while trim and drop
 * expect it held; it is not recursive, so code under the lock must not call a locking method.
 */
#include "thumbs/largepicturecache.h"

namespace {

// Both sides must reach: 800x600 does not cover 600x800. An invalid QSize is -1 by -1 and is
// covered by whatever is held.
bool coversSize(const QImage& picture, const QSize& atLeast)
{
    return picture.width() >= atLeast.width() && picture.height() >= atLeast.height();
}

} // namespace

largePictureCache::largePictureCache(qint64 capacity) : m_iCapacity(qMax<qint64>(0, capacity)) {}

void largePictureCache::setCapacity(qint64 bytes)
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    m_iCapacity = qMax<qint64>(0, bytes);
    trim();
}

qint64 largePictureCache::capacity() const
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    return m_iCapacity;
}

qint64 largePictureCache::bytes() const
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    return m_iBytes;
}

int largePictureCache::count() const
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    return int(m_index.size());
}

QImage largePictureCache::find(qint64 key, const QSize& atLeast)
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    const auto it = m_index.constFind(key);
    if (it == m_index.constEnd() || !coversSize((*it)->picture, atLeast))
        return QImage();
    // splice relinks the node without copying it, so the position stored in m_index stays valid.
    m_lru.splice(m_lru.begin(), m_lru, *it);
    return m_lru.front().picture;
}

bool largePictureCache::covers(qint64 key, const QSize& atLeast) const
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    const auto it = m_index.constFind(key);
    return it != m_index.constEnd() && coversSize((*it)->picture, atLeast);
}

void largePictureCache::insert(qint64 key, const QImage& picture)
{
    if (key == 0 || picture.isNull())
        return;
    const std::lock_guard<std::mutex> guard(m_mutex);
    if (cost(picture) > m_iCapacity)
        return; // it would push out everything and then itself
    const auto it = m_index.find(key);
    if (it != m_index.end()) {
        if (coversSize((*it)->picture, picture.size())) {
            m_lru.splice(m_lru.begin(), m_lru, *it);
            return;
        }
        // Also reached when the new picture is larger on one side only; the newer one then wins.
        // The old cost must be subtracted before the key is stored again.
        drop(*it);
    }
    m_lru.push_front({key, picture});
    m_index.insert(key, m_lru.begin());
    m_iBytes += cost(picture);
    // The new entry is at the front and fits the capacity by itself, so it survives: with capacity
    // 100, 60 held and 50 added, the 60 goes.
    trim();
}

void largePictureCache::remove(qint64 key)
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    const auto it = m_index.find(key);
    if (it != m_index.end())
        drop(*it);
}

void largePictureCache::clear()
{
    const std::lock_guard<std::mutex> guard(m_mutex);
    m_lru.clear();
    m_index.clear();
    m_iBytes = 0;
}

void largePictureCache::trim()
{
    while (m_iBytes > m_iCapacity && !m_lru.empty())
        drop(std::prev(m_lru.end()));
}

void largePictureCache::drop(entryList::iterator it)
{
    // The cost and the key are read from the node, so erasing it comes last.
    m_iBytes -= cost(it->picture);
    m_index.remove(it->key);
    m_lru.erase(it);
}
