/*
 * Works out the default cache folder and a decoding thread count of at least one.
 */
#include "canvas/canvasconfig.h"

#include "cache/filecache.h"

#include <QThread>

QString canvasConfig::defaultCacheFolder()
{
    return fileCache::defaultFolder(m_CacheFolderName);
}

int canvasConfig::defaultThreadCount()
{
    return qMax(1, QThread::idealThreadCount() - 1);
}
