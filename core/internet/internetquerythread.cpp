/*
 * Downloads a result page into memory and hands it to the service's reader, on a query thread
 * through run() or directly through fetchPage(). The download itself holds no lock: the mutex goes
 * only to readPage(), so several pages can load at the same time. run() stores the outcome for the
 * getters, which may be read only after the thread has finished. encodeKeyword() stands apart and
 * touches no thread state.
 */
#include "internet/internetquerythread.h"

#include "base/logcategories.h"
#include "base/threadhandoff.h"
#include "internet/internetsearchservice.h"

#include <QBuffer>

QString internetQueryThread::encodeKeyword(const QString& keyword)
{
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    // The unsigned type keeps bytes from 0x80 up positive, so both hex indices stay within 0 to
    // 15: "ü" is the bytes C3 BC and becomes %C3%BC.
    for (const unsigned char c : keyword.toUtf8()) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || c == '+';
        if (plain) {
            out += QLatin1Char(char(c));
        } else {
            out += QLatin1Char('%');
            out += QLatin1Char(hex[c >> 4]);
            out += QLatin1Char(hex[c & 0xF]);
        }
    }
    return out;
}

void internetQueryThread::logFailedRequest(const QString& base, const QString& pathAndQuery, const QString& error)
{
    // The address carries the id or key: only its redacted form is logged. The error
    // text is redacted where SyncHTTP makes it.
    qCWarning(lcInternet).noquote() << "request failed:" << SyncHTTP::redacted(base + pathAndQuery) << "-" << error;
}

internetQueryThread::pageOutcome internetQueryThread::fetchPage(internetSearchService& service, unsigned int start,
                                                                unsigned int perPage, bool firstPage, int timeoutMs,
                                                                const SyncHTTP::abortCheck& abort, QMutex* lock,
                                                                bool* totalValid, unsigned int* total)
{
    pageOutcome outcome;
    QBuffer page;
    page.open(QIODevice::WriteOnly);
    SyncHTTP http(service.base());
    http.setTimeout(timeoutMs);
    http.setMaxBytes(SyncHTTP::m_MaxPageBytes);
    http.setAbortCheck(abort);
    outcome.path = service.requestPath(start, perPage, firstPage);
    outcome.fetched = http.syncGet(outcome.path, &page);
    outcome.aborted = http.aborted();
    outcome.timedOut = http.timedOut();
    outcome.httpErrorCode = http.error();
    outcome.errorText = http.errorString();
    // Closing and reopening puts the read position back at the start of the downloaded bytes.
    page.close();
    // appended stays 0 here, so only fetched tells a failed request from a page without results.
    if (!outcome.fetched)
        return outcome;
    // A page that is not the service's answer adds nothing and leaves the total unknown.
    page.open(QIODevice::ReadOnly);
    outcome.appended = service.readPage(&page, lock, totalValid, total);
    return outcome;
}

void internetQueryThread::run()
{
    // The dispatcher reads the outcome once finished() has reached it through Qt's
    // event queue.
    const handoffReleaseOnExit handOver(this);
    // Drops the previous page's outcome, so a run that returns early reports hasError() with code
    // 0 and an empty text.
    m_Outcome = pageOutcome();
    if (!m_pLock || m_uPerPage == 0)
        return;
    m_Outcome = fetchPage(m_Service, m_uStart, m_uPerPage, false, m_iTimeoutMs, m_AbortCheck, m_pLock);
    if (!m_Outcome.fetched && !m_Outcome.aborted)
        logFailedRequest(m_Service.base(), m_Outcome.path, m_Outcome.errorText);
}
