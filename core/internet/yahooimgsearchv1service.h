#ifndef TAVELIN_YAHOOIMGSEARCHV1SERVICE_H
#define TAVELIN_YAHOOIMGSEARCHV1SERVICE_H

#include "internet/internetsearchservice.h"
#include "search/filefilter.h"
#include "thumbs/yahooimgsearchv1result.h"

#include <QQueue>

// The Yahoo image search (version 1) for the page loop: every page, the first one
// too, is asked for by its start; the file type and colours of the options go into
// the request and filter what the reader keeps.
class yahooImgSearchV1Service : public internetSearchService {
public:
    static constexpr const char* m_Path = "/ImageSearchService/V1/imageSearch";

    // results: the queue the pages are read into; it must outlive the service.
    yahooImgSearchV1Service(const QString& base, const QString& appId, const QString& query,
                            const fileFilter& options, QQueue<yahooImgSearchV1Result>& results);

    // "/ImageSearchService/V1/imageSearch?appid=ID&query=Q&results=N&start=S", then
    // "&format=TYPE" for a file type and "&coloration=color" or "=bw" for colours 1 or 2.
    static QString requestPath(const QString& appId, const QString& query, unsigned int perPage, unsigned int start,
                               const fileFilter& options);

    QString base() const override { return m_strBase; }
    QString requestPath(unsigned int start, unsigned int perPage, bool firstPage) const override;
    unsigned int readPage(QIODevice* page, QMutex* lock, bool* totalValid, unsigned int* total) override;
    unsigned int queued() const override { return unsigned(m_Results.size()); }
    void cutTo(unsigned int n) override;

private:
    QString m_strBase;
    QString m_strAppId;
    QString m_strQuery;
    fileFilter m_Options;
    QQueue<yahooImgSearchV1Result>& m_Results;
};

#endif
