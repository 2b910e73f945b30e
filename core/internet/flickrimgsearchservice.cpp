/*
 * Translates the page loop's result positions into Flickr page numbers and appends each answer's
 * photos to a queue it only refers to.
 */
#include "internet/flickrimgsearchservice.h"

#include "internet/flickrimgsearchxmlreader.h"
#include "internet/internetquerythread.h"

flickrImgSearchService::flickrImgSearchService(const internetEndpoints& endpoints, const QString& query,
                                               QQueue<flickrImgSearchResult>& results)
    : m_Endpoints(endpoints), m_strQuery(query), m_Results(results)
{
}

QString flickrImgSearchService::requestPath(const QString& apiKey, const QString& query, unsigned int perPage,
                                            unsigned int start, bool firstPage)
{
    // Concatenated, not arg()'d: the encoded keyword holds "%" sequences of its own.
    const QString path = QStringLiteral("/services/rest/?method=flickr.photos.search&api_key=") +
                         internetQueryThread::encodeKeyword(apiKey) + QStringLiteral("&text=") +
                         internetQueryThread::encodeKeyword(query) + QStringLiteral("&per_page=") +
                         QString::number(perPage);
    if (firstPage)
        return path + QStringLiteral("&page=1");
    // start counts from 1: with 50 per page, 51 gives 50 / 50 + 1 = 2, and 100 still gives 2. A
    // perPage of 0 would otherwise divide by zero.
    const unsigned int page = perPage == 0 ? 1 : (start - 1) / perPage + 1;
    return path + QStringLiteral("&page=") + QString::number(page) + QStringLiteral("&sort=relevance");
}

QString flickrImgSearchService::requestPath(unsigned int start, unsigned int perPage, bool firstPage) const
{
    return requestPath(m_Endpoints.flickrApiKey, m_strQuery, perPage, start, firstPage);
}

unsigned int flickrImgSearchService::readPage(QIODevice* page, QMutex* lock, bool* totalValid, unsigned int* total)
{
    // A new reader for each page makes appended() count this page alone, including photos read
    // before a document broke off.
    flickrImgSearchXmlReader reader(m_Endpoints);
    reader.read(page, &m_Results, totalValid, total, lock);
    return reader.appended();
}

void flickrImgSearchService::cutTo(unsigned int n)
{
    // Removes from the tail, so the results queued first stay. No lock is taken: page threads must
    // have ended.
    while (unsigned(m_Results.size()) > n)
        m_Results.removeLast();
}
