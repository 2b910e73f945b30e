/*
 * Builds the Flickr search request for a page and feeds the answer to the XML reader, which
 * appends the records to the shared queue. The static requestPath also serves internetLoad for the
 * first page, while the override fills in this thread's own query and key.
 */
#include "internet/flickrimgsearchquerythread.h"

#include "internet/flickrimgsearchxmlreader.h"

flickrImgSearchQueryThread::flickrImgSearchQueryThread(const internetEndpoints& endpoints, const QString& query,
                                                       QQueue<flickrImgSearchResult>* results, QMutex* lock)
    : internetQueryThread(lock), m_Endpoints(endpoints), m_strQuery(query), m_pResults(results)
{
}

QString flickrImgSearchQueryThread::requestPath(const QString& apiKey, const QString& query, unsigned int perPage,
                                                unsigned int start, bool firstPage)
{
    // Concatenated, not arg()'d: the encoded keyword holds "%" sequences of its own.
    const QString path = QStringLiteral("/services/rest/?method=flickr.photos.search&api_key=") +
                         encodeKeyword(apiKey) + QStringLiteral("&text=") + encodeKeyword(query) +
                         QStringLiteral("&per_page=") + QString::number(perPage);
    if (firstPage)
        return path + QStringLiteral("&page=1");
    // start counts results from 1 and Flickr counts pages: with 50 per page, start 101 gives (101
    // - 1) / 50 + 1 = page 3. A page size of 0 would divide by zero, hence page 1.
    const unsigned int page = perPage == 0 ? 1 : (start - 1) / perPage + 1;
    return path + QStringLiteral("&page=") + QString::number(page) + QStringLiteral("&sort=relevance");
}

QString flickrImgSearchQueryThread::requestPath(unsigned int start) const
{
    return requestPath(m_Endpoints.flickrApiKey, m_strQuery, perPage(), start, false);
}

unsigned int flickrImgSearchQueryThread::readPage(QIODevice* page, QMutex* lock)
{
    if (!m_pResults)
        return 0;
    flickrImgSearchXmlReader reader(m_Endpoints);
    // The total is not asked for here.
    reader.read(page, m_pResults, nullptr, nullptr, lock);
    return reader.appended();
}
