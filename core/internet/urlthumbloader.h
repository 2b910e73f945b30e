#ifndef TAVELIN_URLTHUMBLOADER_H
#define TAVELIN_URLTHUMBLOADER_H

#include "base/defaults.h"

#include <QString>
#include <QThread>
#include <QUrl>

class thumbnail;

// Downloads the small picture of one internet result on its own thread and makes the
// record out of it: the picture decoded by the loading chain at thumbnail size (with
// its size limits; at most SyncHTTP::m_MaxPictureBytes are downloaded), the engine
// size, m_INetFlag and m_ValidFlag, and the feature vector, all on this thread.
//
// Reused for any number of downloads: setRunArgs arms it, start() runs one. A loader
// whose setRunArgs failed runs no request and finishes with the error set; nothing of
// an earlier download is left in its state.
class urlThumbLoader : public QThread {
public:
    void setIndex(unsigned int index) { m_uIndex = index; }
    unsigned int index() const { return m_uIndex; }
    void setThumbSize(unsigned int size) { m_uThumbSize = size; }

    // Arms the loader for t (not owned), whose result record names the picture: the
    // Yahoo thumbnailUrl with m_IsFromYahooFlag, else the Flickr thumbnailURL(). False
    // for a null t or an address that is not http or https.
    bool setRunArgs(thumbnail* t, unsigned int timeoutMs);

    QUrl url() const { return m_Url; }
    bool hasError() const { return m_bError; }
    bool loadFailed() const { return m_bLoadFailed; }
    bool timedOut() const { return m_bTimedOut; }
    int httpErrorCode() const { return m_iHttpErrorCode; }
    QString httpErrorText() const { return m_strHttpErrorText; }

protected:
    void run() override;

private:
    thumbnail* m_pThumbnail = nullptr;
    unsigned int m_uThumbSize = defaults::thumbnailSize;
    QUrl m_Url;
    unsigned int m_uIndex = 0;
    unsigned int m_uTimeoutMs = 0;
    bool m_bArmed = false;
    bool m_bError = true;
    bool m_bLoadFailed = false;
    bool m_bTimedOut = false;
    int m_iHttpErrorCode = 0;
    QString m_strHttpErrorText;
};

#endif
