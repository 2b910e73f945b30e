#ifndef TAVELIN_FLICKRIMGSEARCHXMLREADER_H
#define TAVELIN_FLICKRIMGSEARCHXMLREADER_H

#include "internet/boundedxmlreader.h"
#include "internet/internetendpoints.h"
#include "thumbs/flickrimgsearchresult.h"

#include <QQueue>

class QIODevice;
class QMutex;

// Reads one answer page of the Flickr photo search: an "rsp" root with stat="ok"
// holding "photos" (its "total" attribute is the total) with one "photo" element per
// result, read from its attributes. Other elements are skipped with their content;
// nothing is filtered. Every record gets the configured picture and photo-page bases.
// A broken document (or one nested deeper than m_MaxDepth) stops the reader with the
// photos whose elements were read completely.
class flickrImgSearchXmlReader : public boundedXmlReader {
public:
    explicit flickrImgSearchXmlReader(const internetEndpoints& endpoints = internetEndpoints());

    // As yahooImgSearchV1XmlReader::read.
    bool read(QIODevice* device, QQueue<flickrImgSearchResult>* results, bool* ok = nullptr,
              unsigned int* total = nullptr, QMutex* lock = nullptr);
    unsigned int appended() const { return m_uAppended; }

private:
    void readPhotos();
    void append(const flickrImgSearchResult& result);

    QString m_strPictureBase;
    QString m_strPhotoPageBase;
    QQueue<flickrImgSearchResult>* m_pResults = nullptr;
    QMutex* m_pLock = nullptr;
    unsigned int m_uAppended = 0;
};

#endif
