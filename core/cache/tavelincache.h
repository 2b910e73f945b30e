#ifndef TAVELIN_TAVELINCACHE_H
#define TAVELIN_TAVELINCACHE_H

#include "cache/filecache.h"

// A file cache of objects that write themselves with save(QDataStream&) and read
// themselves with load(QDataStream&). Instantiated for tavelinItems and tavelinResult.
template <typename T>
class tavelinCache : public fileCache {
public:
    bool get(const QString& key, T* out);
    void insert(const QString& key, const T& object);
    bool putItemToCache(const T& object, std::uint32_t number);
    bool getItemFromCache(T* out, std::uint32_t number);
};

class tavelinItems;
class tavelinResult;
extern template class tavelinCache<tavelinItems>;
extern template class tavelinCache<tavelinResult>;

#endif
