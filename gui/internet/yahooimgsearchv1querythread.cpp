/*
 * Builds the address of a Yahoo result page and feeds the fetched page to the XML reader. The
 * inherited run() calls requestPath() before the transfer and readPage() after it; the search
 * options serve both, narrowing the request and then filtering the answer.
 */
#include "internet/yahooimgsearchv1querythread.h"

#include "internet/yahooimgsearchv1xmlreader.h"

yahooImgSearchV1QueryThread::yahooImgSearchV1QueryThread(const QString& base, const QString& appId,
                                                         const QString& query, const fileFilter& options,
                                                         QQueue<yahooImgSearchV1Result>* results, QMutex* lock)
    : internetQueryThread(lock), m_strBase(base), m_strAppId(appId), m_strQuery(query), m_Options(options),
      m_pResults(results)
{
}

// For example, ID "abc", query "red+car", 20 per page, start 21, type "png" and m_Color give
// "?appid=abc&query=red+car&results=20&start=21&format=png&coloration=color" after the path.
QString yahooImgSearchV1QueryThread::requestPath(const QString& appId, const QString& query, unsigned int perPage,
                                                 unsigned int start, const fileFilter& options)
{
    // Concatenated, not arg()'d: the encoded keyword holds "%" sequences of its own.
    QString path = QLatin1String(m_Path) + QStringLiteral("?appid=") + encodeKeyword(appId) +
                   QStringLiteral("&query=") + encodeKeyword(query) + QStringLiteral("&results=") +
                   QString::number(perPage) + QStringLiteral("&start=") + QString::number(start);
    if (!options.fileType.isEmpty())
        path += QStringLiteral("&format=") + encodeKeyword(options.fileType);
    // Other values add no parameter, which leaves the colours unrestricted.
    if (options.colors == fileFilter::m_Color)
        path += QStringLiteral("&coloration=color");
    else if (options.colors == fileFilter::m_BlackAndWhite)
        path += QStringLiteral("&coloration=bw");
    return path;
}

QString yahooImgSearchV1QueryThread::requestPath(unsigned int start) const
{
    return requestPath(m_strAppId, m_strQuery, perPage(), start, m_Options);
}

unsigned int yahooImgSearchV1QueryThread::readPage(QIODevice* page, QMutex* lock)
{
    // Without a queue the page counts as fetched but adds nothing.
    if (!m_pResults)
        return 0;
    yahooImgSearchV1XmlReader reader(m_Options);
    // The total is not asked for. The reader's verdict is not used either: results queued before
    // an XML error stay in the queue and are counted.
    reader.read(page, m_pResults, nullptr, nullptr, lock);
    return reader.appended();
}
