#ifndef TAVELIN_SEARCHOPTIONS_H
#define TAVELIN_SEARCHOPTIONS_H

#include "search/filefilter.h"
#include "thumbs/thumbnail.h"

#include <QList>
#include <QString>

// One search request, as the search panel emits it. The main window routes it, the
// canvas keeps a copy and filters a disk search's files by it, the internet clients
// build their requests and filter their results from it. A plain value: copying
// shares the list of example records until one side changes it.
struct searchOptions {
    // source
    static constexpr int m_SourceDisk = 0;
    static constexpr int m_SourceYahoo = 1;
    static constexpr int m_SourceFlickr = 2;

    int source = m_SourceDisk;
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
