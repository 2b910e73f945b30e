/*
 * Fits the general page thread to Yahoo: the overrides give run() its address and its reader, and
 * the members hold the search they are built from. The static requestPath() takes everything as
 * arguments, so an address can be made without a thread.
 */
#ifndef TAVELIN_YAHOOIMGSEARCHV1QUERYTHREAD_H
#define TAVELIN_YAHOOIMGSEARCHV1QUERYTHREAD_H

#include "internet/internetquerythread.h"
#include "search/filefilter.h"
#include "thumbs/yahooimgsearchv1result.h"

#include <QQueue>

// One Yahoo result page per run (see internetQueryThread).
class yahooImgSearchV1QueryThread : public internetQueryThread {
public:
    static constexpr const char* m_Path = "/ImageSearchService/V1/imageSearch";

    yahooImgSearchV1QueryThread(const QString& base, const QString& appId, const QString& query,
                                const fileFilter& options, QQueue<yahooImgSearchV1Result>* results,
                                QMutex* lock);

    // "/ImageSearchService/V1/imageSearch?appid=ID&query=Q&results=N&start=S", then
    // "&format=TYPE" for a file type and "&coloration=color" or "=bw" for colours 1 or 2.
    static QString requestPath(const QString& appId, const QString& query, unsigned int perPage, unsigned int start,
                               const fileFilter& options);

protected:
    QString base() const override { return m_strBase; }
    // Fills the static overload from the members and the page size set at that moment.
    QString requestPath(unsigned int start) const override;
    unsigned int readPage(QIODevice* page, QMutex* lock) override;

private:
    QString m_strBase;
    QString m_strAppId;
    QString m_strQuery;
    fileFilter m_Options;
    // Not owned. It is appended to under the lock given to the constructor; null makes readPage()
    // answer 0.
    QQueue<yahooImgSearchV1Result>* m_pResults;
};

#endif
