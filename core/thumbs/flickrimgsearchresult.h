#ifndef TAVELIN_FLICKRIMGSEARCHRESULT_H
#define TAVELIN_FLICKRIMGSEARCHRESULT_H

#include <QString>

// One "photo" element of a Flickr photo search answer. Never streamed.
struct flickrImgSearchResult {
    QString id;
    QString owner;
    QString secret; // the photo's URL secret, part of its picture address
    QString server;
    QString farm;
    QString title;
    bool ispublic = false;
    bool isfriend = false;
    bool isfamily = false;

    // The service's public hosts, the defaults of the configured ones.
    static constexpr const char* m_DefaultPictureBase = "https://farm%1.static.flickr.com";
    static constexpr const char* m_DefaultPhotoPageBase = "https://www.flickr.com";

    // Where the picture and the page of this photo are served: scheme://host[:port],
    // the picture base with %1 for the farm number. The reader stamps in the configured
    // hosts (internetEndpoints), so every later user of the record sees the same ones.
    QString pictureBase = m_DefaultPictureBase;
    QString photoPageBase = m_DefaultPhotoPageBase;

    // The small picture that the thumbnail download fetches.
    QString thumbnailURL() const;
    // The page that shows the photo; also the name the thumbnail sorts by.
    QString photoPageURL() const;
};

#endif
