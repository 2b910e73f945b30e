#ifndef TAVELIN_SEARCHOPTIONS_H
#define TAVELIN_SEARCHOPTIONS_H

#include "search/filefilter.h"
#include "thumbs/thumbnail.h"

#include <QList>
#include <QString>

// Where a search looks. The search panel's source list has the same order.
enum class searchSource { Disk = 0, Yahoo = 1, Flickr = 2 };

// The internet service as the settings store it ("inet search service": 0 Yahoo,
// 1 Flickr), and back; any other stored value is Yahoo.
inline int storedService(searchSource source)
{
    return source == searchSource::Flickr ? 1 : 0;
}

inline searchSource serviceFromStored(int value)
{
    return value == 1 ? searchSource::Flickr : searchSource::Yahoo;
}

// One search request, as the search panel emits it. The main window routes it, the
// canvas keeps a copy and filters a disk search's files by it, the internet clients
// build their requests and filter their results from it. A plain value: copying
// shares the list of example records until one side changes it.
struct searchOptions {
    searchSource source = searchSource::Disk;
    // A file-name pattern for the disk, a keyword for Yahoo, keywords for Flickr.
    QString query;
    // File type, size class, colours and orientation: the disk search filters files
    // by them, the Yahoo client its request and answer.
    fileFilter filter;
    // The engine's target type: 0 samples, 1 sketch, 2 colours.
    int visualFilter = 0;
    // The visual targets: the example images, or the one sketch or colour record.
    QList<thumbnail> examples;
};

#endif
