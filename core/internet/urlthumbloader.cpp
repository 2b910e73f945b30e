/*
 * Fetches one picture into memory and fills a caller's thumbnail record from it. setRunArgs,
 * called while the thread is idle, resets the outcome and arms the loader; run uses up that
 * arming, downloads, decodes and computes the features. The outcome has two separate failures:
 * m_bError for the request and m_bLoadFailed for data that arrived but did not decode.
 */
#include "internet/urlthumbloader.h"

#include "base/threadhandoff.h"
#include "internet/synchttp.h"
#include "thumbs/thumbnail.h"
#include "thumbs/thumbnailcalculator.h"
#include "thumbs/thumbnailloader.h"

#include <QBuffer>
#include <QCoreApplication>

bool urlThumbLoader::setRunArgs(thumbnail* t, unsigned int timeoutMs)
{
    m_bArmed = false;
    m_pThumbnail = nullptr;
    m_Url = QUrl();
    // Starts as an error so that a loader which is not armed below reports a failure.
    m_bError = true;
    m_bLoadFailed = false;
    m_bTimedOut = false;
    m_iHttpErrorCode = 0;
    m_strHttpErrorText.clear();
    if (!t)
        return false;
    const QString address =
        (t->m_uFlags & thumbnail::m_IsFromYahooFlag) ? t->m_YahooResult.thumbnailUrl : t->m_FlickrResult.thumbnailURL();
    m_Url = QUrl(address);
    // m_Url stays set on this path, so the caller can still name the address that was refused.
    if (!SyncHTTP::isWebAddress(m_Url)) {
        m_strHttpErrorText = QCoreApplication::translate("urlThumbLoader", "Not a web address: %1")
                                 .arg(SyncHTTP::redacted(address.left(200)));
        return false;
    }
    m_pThumbnail = t;
    m_uTimeoutMs = timeoutMs;
    m_bArmed = true;
    return true;
}

void urlThumbLoader::run()
{
    // The dispatcher reads the outcome and the record once finished() has reached it
    // through Qt's event queue.
    const handoffReleaseOnExit handOver(this);
    m_bError = true;
    if (!m_bArmed)
        return;
    // One arming serves one run: a second start() without setRunArgs stops at the check above with
    // the error set.
    m_bArmed = false;
    m_bTimedOut = false;

    QBuffer picture;
    picture.open(QIODevice::WriteOnly);
    SyncHTTP http;
    http.setTimeout(int(m_uTimeoutMs));
    http.setMaxBytes(SyncHTTP::m_MaxPictureBytes);
    m_bError = !http.get(m_Url, &picture);
    m_bTimedOut = http.timedOut();
    m_iHttpErrorCode = http.error();
    m_strHttpErrorText = http.errorString();
    if (m_bError)
        return;

    thumbnail* t = m_pThumbnail;
    m_bLoadFailed = thumbnailLoader::loadData(picture.data(), m_uThumbSize, t->m_Thumb) == thumbnailLoader::Failed;
    if (m_bLoadFailed)
        return;
    // Reached only with a decoded picture in m_Thumb, so a failed download does not get
    // m_ValidFlag here.
    thumbnailCalculator::format(t, m_uThumbSize);
    t->setBaseMembers();
    t->m_uFlags |= thumbnail::m_INetFlag | thumbnail::m_ValidFlag;
    thumbnailCalculator::calculateFeatureData(t);
}
