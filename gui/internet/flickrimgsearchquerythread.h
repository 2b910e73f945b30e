#ifndef TAVELIN_FLICKRIMGSEARCHQUERYTHREAD_H
#define TAVELIN_FLICKRIMGSEARCHQUERYTHREAD_H

#include "internet/internetendpoints.h"
#include "internet/internetquerythread.h"
#include "thumbs/flickrimgsearchresult.h"

#include <QQueue>

// One Flickr result page per run (see internetQueryThread).
class flickrImgSearchQueryThread : public internetQueryThread {
public:
    flickrImgSearchQueryThread(const internetEndpoints& endpoints, const QString& query,
                               QQueue<flickrImgSearchResult>* results, QMutex* lock);

    // "/services/rest/?method=flickr.photos.search&api_key=KEY&text=Q", then for the
    // first page "&per_page=N&page=1", for a further page at start S
    // "&per_page=N&page=((S - 1) / N + 1)&sort=relevance".
    static QString requestPath(const QString& apiKey, const QString& query, unsigned int perPage, unsigned int start,
                               bool firstPage);

protected:
    QString base() const override { return m_Endpoints.flickrRestBase; }
    QString requestPath(unsigned int start) const override;
    unsigned int readPage(QIODevice* page, QMutex* lock) override;

private:
    internetEndpoints m_Endpoints;
    QString m_strQuery;
    QQueue<flickrImgSearchResult>* m_pResults;
};

#endif
