/*
 * Builds the request path for a page of Yahoo results and reads the answer into a queue owned by
 * the caller. The file type and colours narrow the search in the request itself, while size and
 * orientation are left to the reader. The page loop thus sees only the results that passed.
 */
#include "internet/yahooimgsearchv1service.h"

#include "internet/internetquerythread.h"
#include "internet/yahooimgsearchv1xmlreader.h"

yahooImgSearchV1Service::yahooImgSearchV1Service(const QString& base, const QString& appId, const QString& query,
                                                 const fileFilter& options, QQueue<yahooImgSearchV1Result>& results)
    : m_strBase(base), m_strAppId(appId), m_strQuery(query), m_Options(options), m_Results(results)
{
}

QString yahooImgSearchV1Service::requestPath(const QString& appId, const QString& query, unsigned int perPage,
                                             unsigned int start, const fileFilter& options)
{
    // Concatenated, not arg()'d: the encoded keyword holds "%" sequences of its own.
    QString path = QLatin1String(m_Path) + QStringLiteral("?appid=") + internetQueryThread::encodeKeyword(appId) +
                   QStringLiteral("&query=") + internetQueryThread::encodeKeyword(query) +
                   QStringLiteral("&results=") + QString::number(perPage) + QStringLiteral("&start=") +
                   QString::number(start);
    // For 20 results from 1 with type "png" and colours 1, the path ends in
    // "&results=20&start=1&format=png&coloration=color". Any other colours value adds no
    // parameter.
    if (!options.fileType.isEmpty())
        path += QStringLiteral("&format=") + internetQueryThread::encodeKeyword(options.fileType);
    if (options.colors == fileFilter::m_Color)
        path += QStringLiteral("&coloration=color");
    else if (options.colors == fileFilter::m_BlackAndWhite)
        path += QStringLiteral("&coloration=bw");
    return path;
}

// The static overload takes perPage before start, the reverse of this one; both are unsigned, so a
// mix-up would compile.
QString yahooImgSearchV1Service::requestPath(unsigned int start, unsigned int perPage, bool) const
{
    return requestPath(m_strAppId, m_strQuery, perPage, start, m_Options);
}

// Returns the number of results kept, not the number on the page: if 20 arrive and the filter
// drops 8, the answer is 12. Results read before an XML error count too.
unsigned int yahooImgSearchV1Service::readPage(QIODevice* page, QMutex* lock, bool* totalValid, unsigned int* total)
{
    yahooImgSearchV1XmlReader reader(m_Options);
    reader.read(page, &m_Results, totalValid, total, lock);
    return reader.appended();
}

void yahooImgSearchV1Service::cutTo(unsigned int n)
{
    // Drops from the back, so the earliest results stay. No lock is taken here, so no other thread
    // may be using the queue meanwhile.
    while (unsigned(m_Results.size()) > n)
        m_Results.removeLast();
}
