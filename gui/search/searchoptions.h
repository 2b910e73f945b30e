#ifndef TAVELIN_SEARCHOPTIONS_H
#define TAVELIN_SEARCHOPTIONS_H

#include "folders/folderloader.h"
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
    // Empty for any type, else "jpeg", "png", "gif", "bmp" or "tif".
    QString fileType;
    int size = 0;        // 0 any, 1 small, 2 medium, 3 large
    int orientation = 0; // 0 any, 1 portrait, 2 landscape
    int colors = 0;      // 0 any, 1 colour, 2 black and white
    // The engine's target type: 0 samples, 1 sketch, 2 colours.
    int visualFilter = 0;
    // The visual targets: the example images, or the one sketch or colour record.
    QList<thumbnail> examples;

    // The filters a disk search's folder load applies.
    folderFilter fileFilter() const
    {
        folderFilter filter;
        filter.query = query;
        filter.fileType = fileType;
        filter.size = size;
        filter.orientation = orientation;
        filter.colors = colors;
        return filter;
    }
};

#endif
