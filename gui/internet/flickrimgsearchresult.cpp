/*
 * Builds the web addresses of a photo's small picture and of its page from the fields of a search
 * result.
 */
#include "internet/flickrimgsearchresult.h"

const char* const flickrImgSearchResult::m_PhotoPageHost = "www.flickr.com";
const char* const flickrImgSearchResult::m_FarmHostPattern = "farm%1.static.flickr.com";

QString flickrImgSearchResult::thumbnailURL() const
{
    const QString host = QString::fromLatin1(m_FarmHostPattern).arg(farm);
    // Server 12, id 34 and secret ab give the path /12/34_ab_m.jpg.
    return QStringLiteral("http://%1/%2/%3_%4_m.jpg").arg(host, server, id, secret);
}

QString flickrImgSearchResult::photoPageURL() const
{
    return QStringLiteral("http://%1/photos/%2/%3").arg(QString::fromLatin1(m_PhotoPageHost), owner, id);
}
