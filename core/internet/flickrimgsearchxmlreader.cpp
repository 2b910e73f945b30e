/*
 * Parses one answer page in a single forward pass: read checks the root and finds "photos",
 * readPhotos fills a record for each "photo", and append queues it. A record stays queued even if
 * the document breaks later, so a false return from read does not mean that nothing was added;
 * appended() tells how many were.
 */
#include "internet/flickrimgsearchxmlreader.h"

#include <QCoreApplication>
#include <QMutex>

flickrImgSearchXmlReader::flickrImgSearchXmlReader(const internetEndpoints& endpoints)
    : m_strPictureBase(endpoints.flickrPictureBase), m_strPhotoPageBase(endpoints.flickrPhotoPageBase)
{
}

bool flickrImgSearchXmlReader::read(QIODevice* device, QQueue<flickrImgSearchResult>* results, bool* ok,
                                    unsigned int* total, QMutex* lock)
{
    if (!device || !results)
        return false;
    begin(device);
    m_pResults = results;
    m_pLock = lock;
    m_uAppended = 0;
    // Cleared first, so that a page without a "photos" element leaves the total marked as invalid.
    if (ok && total)
        *ok = false;

    // An empty answer, another root element and a refused request all end with the same error
    // text.
    if (!nextStartElement() || name() != QLatin1String("rsp") ||
        attributes().value(QLatin1String("stat")) != QLatin1String("ok")) {
        raiseError(QCoreApplication::translate("flickrImgSearchXmlReader",
                                               "The file is no flickr photo search result xml file."));
        return false;
    }
    while (nextStartElement()) {
        if (name() != QLatin1String("photos")) {
            skipElement();
            continue;
        }
        // A missing or non-numeric total gives 0 and sets ok to false.
        if (ok && total)
            *total = attributes().value(QLatin1String("total")).toUInt(ok);
        readPhotos();
    }
    return !hasError();
}

void flickrImgSearchXmlReader::readPhotos()
{
    while (nextStartElement()) {
        if (name() == QLatin1String("photo")) {
            // Copied, because the attributes must be read before skipElement moves on.
            const QXmlStreamAttributes a = attributes();
            flickrImgSearchResult r;
            r.id = a.value(QLatin1String("id")).toString();
            r.owner = a.value(QLatin1String("owner")).toString();
            r.secret = a.value(QLatin1String("secret")).toString();
            r.server = a.value(QLatin1String("server")).toString();
            r.farm = a.value(QLatin1String("farm")).toString();
            r.title = a.value(QLatin1String("title")).toString();
            r.ispublic = a.value(QLatin1String("ispublic")) == QLatin1String("1");
            r.isfriend = a.value(QLatin1String("isfriend")) == QLatin1String("1");
            r.isfamily = a.value(QLatin1String("isfamily")) == QLatin1String("1");
            r.pictureBase = m_strPictureBase;
            r.photoPageBase = m_strPhotoPageBase;
            // Only a photo read to its end tag counts.
            skipElement();
            if (!hasError())
                append(r);
        } else {
            skipElement();
        }
    }
}

void flickrImgSearchXmlReader::append(const flickrImgSearchResult& result)
{
    // Held only for the enqueue, so readers sharing a queue can parse in parallel.
    if (m_pLock) {
        const QMutexLocker locker(m_pLock);
        m_pResults->enqueue(result);
    } else {
        m_pResults->enqueue(result);
    }
    ++m_uAppended;
}
