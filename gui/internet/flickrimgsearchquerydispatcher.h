/*
 * Declares the dispatcher that collects Flickr results in a queue given by its creator, supplying
 * the base class with query threads and the current queue length.
 */
#ifndef TAVELIN_FLICKRIMGSEARCHQUERYDISPATCHER_H
#define TAVELIN_FLICKRIMGSEARCHQUERYDISPATCHER_H

#include "internet/internetendpoints.h"
#include "internet/internetquerydispatcher.h"
#include "thumbs/flickrimgsearchresult.h"

#include <QQueue>

// The further pages of a Flickr search (see internetQueryDispatcher).
class flickrImgSearchQueryDispatcher : public internetQueryDispatcher {
    Q_OBJECT
public:
    flickrImgSearchQueryDispatcher(QQueue<flickrImgSearchResult>* results, const internetEndpoints& endpoints);

protected:
    std::unique_ptr<internetQueryThread> createThread() override;
    unsigned int queued() const override { return unsigned(m_pResults->size()); }

private:
    // Not owned: the queue must outlive this dispatcher and its threads.
    QQueue<flickrImgSearchResult>* m_pResults;
    internetEndpoints m_Endpoints;
};

#endif
