/*
 * Writes and reads the four addresses as strings in one shared order; changing it on one side only
 * would swap fields.
 */
#include "thumbs/yahooimgsearchv1result.h"

#include <QDataStream>

QDataStream& operator<<(QDataStream& stream, const yahooImgSearchV1Result& result)
{
    return stream << result.url << result.clickUrl << result.refererUrl << result.thumbnailUrl;
}

QDataStream& operator>>(QDataStream& stream, yahooImgSearchV1Result& result)
{
    return stream >> result.url >> result.clickUrl >> result.refererUrl >> result.thumbnailUrl;
}
