#ifndef TAVELIN_FLICKRIMGSEARCHSERVICE_H
#define TAVELIN_FLICKRIMGSEARCHSERVICE_H

#include "internet/internetendpoints.h"
#include "internet/internetsearchservice.h"
#include "thumbs/flickrimgsearchresult.h"

#include <QQueue>

// The Flickr photo search for the page loop: pages are asked for by number, the
// further ones sorted by relevance; the reader makes each photo's picture and page
// addresses from the endpoints.
class flickrImgSearchService : public internetSearchService {
public:
    // results: the queue the pages are read into; it must outlive the service.
    flickrImgSearchService(const internetEndpoints& endpoints, const QString& query,
                           QQueue<flickrImgSearchResult>& results);

    // "/services/rest/?method=flickr.photos.search&api_key=KEY&text=Q", then for the
    // first page "&per_page=N&page=1", for a further page at start S
    // "&per_page=N&page=((S - 1) / N + 1)&sort=relevance".
    static QString requestPath(const QString& apiKey, const QString& query, unsigned int perPage, unsigned int start,
                               bool firstPage);

    QString base() const override { return m_Endpoints.flickrRestBase; }
    QString requestPath(unsigned int start, unsigned int perPage, bool firstPage) const override;
    unsigned int readPage(QIODevice* page, QMutex* lock, bool* totalValid, unsigned int* total) override;
    unsigned int queued() const override { return unsigned(m_Results.size()); }
    void cutTo(unsigned int n) override;

private:
    internetEndpoints m_Endpoints;
    QString m_strQuery;
    QQueue<flickrImgSearchResult>& m_Results;
};

#endif
