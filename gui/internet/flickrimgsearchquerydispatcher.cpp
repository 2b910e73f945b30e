/*
 * Supplies the base dispatcher with Flickr page threads.
 */
#include "internet/flickrimgsearchquerydispatcher.h"

#include "internet/flickrimgsearchquerythread.h"

flickrImgSearchQueryDispatcher::flickrImgSearchQueryDispatcher(QQueue<flickrImgSearchResult>* results,
                                                               const internetEndpoints& endpoints)
    : m_pResults(results), m_Endpoints(endpoints)
{
}

std::unique_ptr<internetQueryThread> flickrImgSearchQueryDispatcher::createThread()
{
    // All threads append to the same queue, so each gets the address of the one lock that guards
    // it.
    return std::make_unique<flickrImgSearchQueryThread>(m_Endpoints, m_strQuery, m_pResults, &m_Lock);
}
