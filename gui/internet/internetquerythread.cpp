/*
 * Carries out one page request and reports how it ended. Each run() resets the outcome fields,
 * fetches the page into a memory buffer through SyncHTTP, copies the HTTP outcome and then hands
 * the buffered bytes to readPage(). A subclass supplies the address and the reader; the lock is
 * only passed through here, so none is held during the transfer.
 */
#include "internet/internetquerythread.h"

#include "core/logcategories.h"
#include "core/threadhandoff.h"

#include <QBuffer>

// Works on UTF-8 bytes, so one character can give several escapes: "é" is the bytes C3 A9 and
// becomes "%C3%A9". A "%" becomes "%25", so text must not be encoded twice.
QString internetQueryThread::encodeKeyword(const QString& keyword)
{
    static const char hex[] = "0123456789ABCDEF";
    QString out;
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

void internetQueryThread::run()
{
    // The dispatcher reads the outcome once finished() has reached it through Qt's
    // event queue.
    const handoffReleaseOnExit handOver(this);
    // Set first, so that each early return below leaves the run marked as failed.
    m_bError = true;
    m_bTimedOut = false;
    m_iHttpErrorCode = 0;
    m_strHttpErrorText.clear();
    m_uAppended = 0;
    if (!m_pLock || m_uPerPage == 0)
        return;

    QBuffer page;
    page.open(QIODevice::WriteOnly);
    SyncHTTP http(base());
    http.setTimeout(m_iTimeoutMs);
    http.setMaxBytes(SyncHTTP::m_MaxPageBytes);
    http.setAbortCheck(m_AbortCheck);
    const QString path = requestPath(m_uStart);
    const bool fetched = http.syncGet(path, &page);
    // Copied before the success test, so that a failed run reports its cause too.
    m_bTimedOut = http.timedOut();
    m_iHttpErrorCode = http.error();
    m_strHttpErrorText = http.errorString();
    page.close();
    if (!fetched) {
        if (!http.aborted())
            logFailedRequest(base(), path, m_strHttpErrorText);
        return;
    }
    // Tells only that the page arrived: what readPage() makes of it shows in the appended count
    // alone.
    m_bError = false;
    // Opening again puts the read position back at the first byte.
    page.open(QIODevice::ReadOnly);
    m_uAppended = readPage(&page, m_pLock);
}
