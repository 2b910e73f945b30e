#include "internet/synchttp.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("SyncHTTP", text);
}

} // namespace

SyncHTTP::SyncHTTP(const QString& base) : m_strBase(base) {}

QUrl SyncHTTP::join(const QString& base, const QString& pathAndQuery)
{
    return QUrl::fromEncoded((base + pathAndQuery).toUtf8(), QUrl::StrictMode);
}

QStringList SyncHTTP::secretsOf(const QUrl& url)
{
    static const QRegularExpression parameter(QStringLiteral("(?:^|[?&;])(?:appid|api_key)=([^&#]*)"),
                                              QRegularExpression::CaseInsensitiveOption);
    QStringList forms;
    auto it = parameter.globalMatch(QString::fromLatin1(url.toEncoded()));
    while (it.hasNext()) {
        const QString sent = it.next().captured(1);
        const QString decoded = QUrl::fromPercentEncoding(sent.toLatin1());
        forms << sent << decoded << QUrl::fromPercentEncoding(QString(sent).replace('+', ' ').toLatin1())
              << QString::fromLatin1(QUrl::toPercentEncoding(decoded));
        // As the value shows inside a whole address that Qt renders (Qt's own error
        // texts), which decodes some characters and keeps others encoded.
        const QByteArray prefix = "http://h/?k=";
        const QUrl whole = QUrl::fromEncoded(prefix + sent.toLatin1());
        for (const QString& rendered : {whole.toString(), whole.toDisplayString()})
            forms << rendered.mid(prefix.size());
        QUrl query;
        query.setQuery(sent);
        forms << query.query(QUrl::PrettyDecoded) << query.query(QUrl::FullyDecoded);
    }
    forms.removeAll(QString());
    forms.removeDuplicates();
    // A longer form may hold a shorter one (the encoded value its decoded prefix).
    std::sort(forms.begin(), forms.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    return forms;
}

QString SyncHTTP::hidden(QString text) const
{
    for (const QString& secret : m_lstSecrets)
        text.replace(secret, QStringLiteral("(hidden)"), Qt::CaseInsensitive);
    return redacted(text);
}

bool SyncHTTP::followsRedirect(const QUrl& from, const QUrl& to)
{
    return isWebAddress(to) && !(from.scheme() == QLatin1String("https") && to.scheme() == QLatin1String("http"));
}

QString SyncHTTP::redacted(const QString& text)
{
    static const QRegularExpression secret(QStringLiteral("((?:appid|api_key)(?:=|%3D))[^&\\s\"'<>]*"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    out.replace(secret, QStringLiteral("\\1(hidden)"));
    return out;
}

bool SyncHTTP::isWebAddress(const QUrl& url)
{
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

bool SyncHTTP::syncGet(const QString& pathAndQuery, QIODevice* to)
{
    return get(join(m_strBase, pathAndQuery), to);
}

bool SyncHTTP::get(const QUrl& url, QIODevice* to)
{
    m_iError = 0;
    m_strError.clear();
    m_bTimedOut = false;
    m_bAborted = false;
    // The address as sent, still percent-encoded (printable ASCII), with the id and key
    // it carries hidden in every form before anything decodes them.
    m_lstSecrets = secretsOf(url);
    const QString where = hidden(QString::fromLatin1(url.toEncoded(QUrl::RemovePassword)));
    if (!isWebAddress(url)) {
        m_iError = m_RefusedError;
        m_strError = tr("Not a web address: %1").arg(where);
        return false;
    }

    // Redirects are followed here, one request after the other on the same manager,
    // rather than by Qt: each answer is complete before the next request starts, only
    // http and https targets are taken, and a chain longer than m_MaxRedirects fails.
    // (Qt's own following, even with every hop approved here, ended a chain of three
    // or more hops after the second with no page, HTTP status 100, and on a loaded
    // machine left objects of its HTTP thread behind when the manager was destroyed.)
    QNetworkAccessManager manager;
    QTimer timeout;
    timeout.setSingleShot(true);
    if (m_iTimeoutMs > 0)
        timeout.start(m_iTimeoutMs);
    QTimer abortPoll;
    if (m_AbortCheck)
        abortPoll.start(m_AbortPollMs);

    QUrl current = url;
    QByteArray body;
    bool tooLarge = false;
    bool refusedRedirect = false;
    bool downgradedRedirect = false;
    int redirects = 0;
    std::unique_ptr<QNetworkReply> reply;
    for (;;) {
        QNetworkRequest request(current);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        reply.reset(manager.get(request));
        body.clear();
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, reply.get(), [&] {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > m_iMaxBytes) {
                tooLarge = true;
                reply->abort();
            }
        });
        QObject::connect(reply.get(), &QNetworkReply::readyRead, reply.get(), [&] {
            if (body.size() + reply->bytesAvailable() > m_iMaxBytes) {
                tooLarge = true;
                reply->abort();
                return;
            }
            body += reply->readAll();
        });
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        const QMetaObject::Connection timedOut = QObject::connect(&timeout, &QTimer::timeout, reply.get(), [&] {
            m_bTimedOut = true;
            reply->abort();
        });
        const QMetaObject::Connection polled = QObject::connect(&abortPoll, &QTimer::timeout, reply.get(), [&] {
            if (m_AbortCheck()) {
                m_bAborted = true;
                reply->abort();
            }
        });
        if (!reply->isFinished())
            loop.exec();
        QObject::disconnect(timedOut);
        QObject::disconnect(polled);
        if (tooLarge || m_bTimedOut || m_bAborted || reply->error() != QNetworkReply::NoError)
            break;
        const int hopStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
        if (hopStatus < 300 || hopStatus >= 400 || target.isEmpty())
            break;
        const QUrl next = current.resolved(target);
        if (!followsRedirect(current, next)) {
            if (isWebAddress(next))
                downgradedRedirect = true;
            else
                refusedRedirect = true;
            break;
        }
        if (++redirects > m_MaxRedirects)
            break;
        current = next;
    }
    timeout.stop();
    abortPoll.stop();

    if (!tooLarge && !refusedRedirect && !downgradedRedirect && !m_bTimedOut && !m_bAborted && reply->error() == QNetworkReply::NoError) {
        if (body.size() + reply->bytesAvailable() > m_iMaxBytes)
            tooLarge = true;
        else
            body += reply->readAll();
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (tooLarge) {
        m_iError = m_RefusedError;
        m_strError = tr("The answer of %1 is larger than %2 bytes.").arg(where).arg(m_iMaxBytes);
    } else if (redirects > m_MaxRedirects) {
        m_iError = int(QNetworkReply::TooManyRedirectsError);
        m_strError = tr("%1 redirects more than %2 times.").arg(where).arg(m_MaxRedirects);
    } else if (refusedRedirect) {
        m_iError = m_RefusedError;
        m_strError = tr("%1 redirects to an address whose protocol is not http or https.").arg(where);
    } else if (downgradedRedirect) {
        m_iError = m_RefusedError;
        m_strError = tr("%1 redirects from https to plain http.").arg(where);
    } else if (m_bTimedOut) {
        m_iError = int(QNetworkReply::OperationCanceledError);
        m_strError = tr("%1 (no answer from %2 within %3 seconds)")
                         .arg(hidden(reply->errorString()), where)
                         .arg(m_iTimeoutMs / 1000.0);
    } else if (reply->error() != QNetworkReply::NoError) {
        m_iError = int(reply->error());
        m_strError = hidden(reply->errorString());
    } else if (status < 200 || status >= 300) {
        // Only a 2xx answer has the content: a redirect that was not followed, or an
        // interim status a broken exchange ended with, has none.
        m_iError = int(QNetworkReply::UnknownContentError);
        m_strError = redirects > 0 ? tr("%1 redirected %2 times without reaching a page (HTTP status %3).")
                                         .arg(where)
                                         .arg(redirects)
                                         .arg(status)
                                   : tr("%1 answered with HTTP status %2.").arg(where).arg(status);
    }
    if (m_iError != 0)
        return false;
    if (to && to->write(body) != body.size()) {
        m_iError = m_RefusedError;
        m_strError = tr("The answer of %1 could not be stored.").arg(where);
        return false;
    }
    return true;
}
