#ifndef TAVELIN_YAHOOIMGSEARCHV1QUERYDISPATCHER_H
#define TAVELIN_YAHOOIMGSEARCHV1QUERYDISPATCHER_H

#include "internet/internetendpoints.h"
#include "internet/internetquerydispatcher.h"
#include "search/filefilter.h"
#include "thumbs/yahooimgsearchv1result.h"

#include <QQueue>

// The further pages of a Yahoo search (see internetQueryDispatcher).
class yahooImgSearchV1QueryDispatcher : public internetQueryDispatcher {
    Q_OBJECT
public:
    // results: the queue the first page was read into; it must outlive the dispatcher.
    yahooImgSearchV1QueryDispatcher(QQueue<yahooImgSearchV1Result>* results, const internetEndpoints& endpoints,
                                    const fileFilter& options);

protected:
    std::unique_ptr<internetQueryThread> createThread() override;
    unsigned int queued() const override { return unsigned(m_pResults->size()); }

private:
    QQueue<yahooImgSearchV1Result>* m_pResults;
    internetEndpoints m_Endpoints;
    fileFilter m_Options;
};

#endif
