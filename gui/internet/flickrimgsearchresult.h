#ifndef TAVELIN_FLICKRIMGSEARCHRESULT_H
#define TAVELIN_FLICKRIMGSEARCHRESULT_H

#include <QString>

// One "photo" element of a Flickr photo search answer. Never streamed.
struct flickrImgSearchResult {
    // The service's public hosts, kept in one place.
    static const char* const m_PhotoPageHost; // the pages that show a photo
    // The picture host of a farm: the farm number is put in for %1.
    static const char* const m_FarmHostPattern;

    QString id;
    QString owner;
    QString secret; // the photo's URL secret, part of its picture address
    QString server;
    QString farm;
    QString title;
    bool ispublic = false;
    bool isfriend = false;
    bool isfamily = false;

    // The small picture that the thumbnail download fetches.
    QString thumbnailURL() const;
    // The page that shows the photo; also the name the thumbnail sorts by.
    QString photoPageURL() const;
};

#endif
