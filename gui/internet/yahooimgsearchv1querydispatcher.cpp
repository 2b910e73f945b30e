/*
 * Makes the threads that load the further pages of a Yahoo search, each bound to the shared result
 * queue and to the dispatcher's lock.
 */
#include "internet/yahooimgsearchv1querydispatcher.h"

#include "internet/yahooimgsearchv1querythread.h"

yahooImgSearchV1QueryDispatcher::yahooImgSearchV1QueryDispatcher(QQueue<yahooImgSearchV1Result>* results,
                                                                 const internetEndpoints& endpoints,
                                                                 const fileFilter& options)
    : m_pResults(results), m_Endpoints(endpoints), m_Options(options)
{
}

std::unique_ptr<internetQueryThread> yahooImgSearchV1QueryDispatcher::createThread()
{
    // The thread keeps plain pointers to the queue and to m_Lock, so both must outlive it. Its
    // page size is still 0 here and must be set, or run() requests nothing.
    return std::make_unique<yahooImgSearchV1QueryThread>(m_Endpoints.yahooBase, m_Endpoints.yahooAppId, m_strQuery,
                                                         m_Options, m_pResults, &m_Lock);
}
