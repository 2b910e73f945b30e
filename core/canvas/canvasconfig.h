#ifndef TAVELIN_CANVASCONFIG_H
#define TAVELIN_CANVASCONFIG_H

#include "internet/internetendpoints.h"
#include "internet/internetload.h"
#include "thumbs/largepicturecache.h"

#include <QString>
#include <QtGlobal>

// How a canvas model is set up. The application reads it from its settings, tavelin-cli
// from its options, the tests and benchmarks write the values they need; the model
// takes it by value at construction and reads no global or settings store itself.
struct canvasConfig {
    // The cache of the folder loads' thumbnails; empty: the loads keep no cache.
    QString cacheFolder = defaultCacheFolder();
    // Decoding threads of a folder load: 1 on the worker's own thread, 0 every core.
    int threadCount = defaultThreadCount();
    // false: folder loads keep no pictures in the records, only what the vectors and
    // copy descriptors are made from (a command line sort or search that draws nothing).
    bool keepPictures = true;
    // Thumbnail downloads an internet load runs at once.
    unsigned int parallelDownloads = internetLoad::m_ParallelDownloads;
    // Where the internet searches are sent, and how long one may take in all.
    internetEndpoints endpoints;
    int searchDeadlineMs = internetLoadRequest::m_DefaultDeadlineMs;
    // Bytes of large pictures (decoded for drawing above the thumbnails' size) kept.
    qint64 largePictureBytes = largePictureCache::m_DefaultCapacity;

    // The name of the cache folder next to the program (or in the per-user cache).
    static constexpr const char* m_CacheFolderName = "thumbscache";

    // Where the application keeps its cache when nothing else is asked for.
    static QString defaultCacheFolder();
    // Every core but one, which stays with the GUI thread that paints the arriving
    // images.
    static int defaultThreadCount();
};

#endif
