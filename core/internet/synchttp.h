#ifndef TAVELIN_SYNCHTTP_H
#define TAVELIN_SYNCHTTP_H

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QIODevice;

// One HTTP GET at a time, waited for on the calling thread: a QNetworkAccessManager
// made on that thread and a local event loop, so it works on any thread (the worker,
// the query threads and the picture loaders each use their own).
//
// Everything a server sends is untrusted, so a request fails instead of running on:
//   - after the time-out (m_DefaultTimeoutMs, 0 for none), or when the abort check
//     answers true (it is asked every m_AbortPollMs);
//   - when the body exceeds the size cap (m_DefaultMaxBytes; the caller sets its own);
//   - on any HTTP status but 2xx (400 and above, a redirect not followed);
//   - on a redirect to anything but http or https, from https to plain http, or after
//     m_MaxRedirects redirects;
//   - for an address that is not http or https (Qt would read file: and qrc: too).
// The body reaches the target device only when the request succeeded. Error texts name
// the address in its encoded form; the values of appid= and api_key= the request
// carries are hidden wherever they occur in them, as sent and decoded.
class SyncHTTP {
public:
    static constexpr int m_DefaultTimeoutMs = 5000;
    static constexpr int m_AbortPollMs = 10;
    static constexpr int m_MaxRedirects = 5;
    static constexpr qint64 m_MaxPageBytes = qint64(4) * 1024 * 1024;     // an XML answer
    static constexpr qint64 m_MaxPictureBytes = qint64(16) * 1024 * 1024; // a picture
    static constexpr qint64 m_DefaultMaxBytes = m_MaxPageBytes;
    // The error code of failures Qt does not report itself (size cap, refused address).
    static constexpr int m_RefusedError = -1;

    using abortCheck = std::function<bool()>;

    // base: scheme://host[:port] that syncGet's paths are appended to.
    explicit SyncHTTP(const QString& base = QString());

    void setTimeout(int ms) { m_iTimeoutMs = ms; }
    void setMaxBytes(qint64 bytes) { m_iMaxBytes = bytes; }
    void setAbortCheck(abortCheck check) { m_AbortCheck = std::move(check); }

    // GET of base + pathAndQuery (already percent-encoded) into to; true on success.
    bool syncGet(const QString& pathAndQuery, QIODevice* to);
    // GET of a whole address.
    bool get(const QUrl& url, QIODevice* to);

    // Of the last request: 0 or the QNetworkReply error (m_RefusedError for our own
    // refusals), and its text.
    int error() const { return m_iError; }
    QString errorString() const { return m_strError; }
    bool timedOut() const { return m_bTimedOut; }
    bool aborted() const { return m_bAborted; }

    // The address base + pathAndQuery, percent-encoding kept as given.
    static QUrl join(const QString& base, const QString& pathAndQuery);
    // Hides the values of appid= and api_key= in a text.
    static QString redacted(const QString& text);
    // The values of appid= and api_key= in url, in each form a text may show them
    // (as sent, decoded, encoded again), longest first.
    static QStringList secretsOf(const QUrl& url);
    static bool isWebAddress(const QUrl& url);
    // Whether a redirect from `from` to `to` is taken: a web address, and never from
    // https down to http.
    static bool followsRedirect(const QUrl& from, const QUrl& to);

private:
    QString m_strBase;
    int m_iTimeoutMs = m_DefaultTimeoutMs;
    qint64 m_iMaxBytes = m_DefaultMaxBytes;
    abortCheck m_AbortCheck;
    int m_iError = 0;
    QString m_strError;
    bool m_bTimedOut = false;
    bool m_bAborted = false;
    // secretsOf the request being made.
    QStringList m_lstSecrets;

    // text with m_lstSecrets and the appid= and api_key= values hidden.
    QString hidden(QString text) const;
};

#endif
