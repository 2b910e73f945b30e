#ifndef TAVELIN_YAHOOIMGSEARCHV1RESULT_H
#define TAVELIN_YAHOOIMGSEARCHV1RESULT_H

#include <QString>

#include <cstdint>

class QDataStream;

// One "Result" element of a Yahoo image search answer.
struct yahooImgSearchV1Result {
    QString url;          // the full-size picture
    QString clickUrl;     // also the name the thumbnail sorts by
    QString refererUrl;   // the page that shows the picture
    QString thumbnailUrl; // the small picture that is downloaded
    std::uint32_t height = 0;
    std::uint32_t width = 0;
};

// The four addresses only; width and height are not part of the stream and reading
// leaves them as they were.
QDataStream& operator<<(QDataStream& stream, const yahooImgSearchV1Result& result);
QDataStream& operator>>(QDataStream& stream, yahooImgSearchV1Result& result);

#endif
