#ifndef TAVELIN_INTERNETSEARCHFILTER_H
#define TAVELIN_INTERNETSEARCHFILTER_H

#include <QString>

// What of a search request the Yahoo client uses besides the keyword: the file type
// and colours go into the request, size and orientation filter the answer. The values
// are those of the search panel's options; others mean "any". Flickr uses none of it.
struct internetSearchFilter {
    QString fileType;    // empty for any, else "jpeg", "png", "gif", "bmp" or "tif"
    int size = 0;        // 1 small, 2 medium, 3 large (by width + height)
    int orientation = 0; // 1 portrait, 2 landscape
    int colors = 0;      // 1 colour, 2 black and white

    // Whether a result of this width and height is kept.
    bool keeps(unsigned int width, unsigned int height) const;
};

#endif
