/*
 * Fetches pages from a loopback server whose answer depends on the path alone, and checks what
 * SyncHTTP then reports. The tests with a server make a new SyncHTTP for each request, set any
 * limits first, and afterwards read the return value, the error number and text, and the buffer,
 * so no error of one request can colour the next. Other tests cover refused addresses, aborting,
 * keys hidden in error texts, and redirects between a TLS server and a plain one.
 */
#include "common/localhttpserver.h"
#include "common/tlsfixture.h"
#include "internet/internetquerythread.h"
#include "internet/synchttp.h"

#include <QBuffer>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace {

// The time-out of the request to a server that hangs; the others have the generous one,
// so that a loaded machine cannot make a good answer late.
constexpr int m_ShortTimeoutMs = 1000;
constexpr int m_AnswerTimeoutMs = 20000;
// The byte limit for SyncHTTP, 1048576. A body of exactly this size is accepted, one of 1048577
// bytes is refused.
constexpr qint64 m_Cap = 1024 * 1024;

// Starts from the body hello and changes only what a case needs. A path without a branch, such as
// /ok or /chain/0, gets that page unchanged, which is where /to-ok and /chain/N end.
httpTestResponse answer(const httpTestRequest& r)
{
    httpTestResponse a;
    a.body = "hello";
    const QString p = r.path;
    if (p == "/404" || p.startsWith("/key")) {
        a.status = 404;
    } else if (p == "/odd") {
        a.status = 999;
    } else if (p == "/500") {
        a.status = 500;
    } else if (p == "/loop") {
        a.status = 302;
        a.headers = {{"Location", "/loop"}};
    } else if (p.startsWith("/chain/") && p != "/chain/0") {
        // /chain/N redirects N times before the page.
        a.status = 301;
        // mid(7) drops the seven characters of /chain/ and leaves the number: /chain/5 leads to
        // /chain/4, and after five redirects /chain/0 gives the page.
        a.headers = {{"Location", "/chain/" + QByteArray::number(p.mid(7).toInt() - 1)}};
    } else if (p == "/to-file") {
        a.status = 302;
        a.headers = {{"Location", "file:///etc/passwd"}};
    } else if (p == "/to-ok") {
        a.status = 302;
        a.body = "redirect body";
        a.headers = {{"Location", "/ok"}};
    } else if (p == "/hang") {
        a.how = httpTestResponse::Hang;
    } else if (p == "/mid") {
        a.body = QByteArray(4000, 'x');
        a.how = httpTestResponse::CloseMidBody;
    } else if (p == "/big") {
        a.body = QByteArray(m_Cap + 1, 'x');
    } else if (p == "/bigstream") {
        // One byte too many with no length announced, so the limit has to act on the bytes as they
        // arrive.
        a.body = QByteArray(m_Cap + 1, 'x');
        a.how = httpTestResponse::NoLength;
    } else if (p == "/exact") {
        a.body = QByteArray(m_Cap, 'x');
        a.how = httpTestResponse::NoLength;
    }
    return a;
}

struct fetchCase {
    const char* path;
    bool ok;
    QByteArray body;       // when ok
    const char* errorPart; // when not ok: part of the error text
};

} // namespace

TEST(SyncHTTP, answersAndFaultsOfTheServer)
{
    localHttpServer server(answer);
    // The chain rows stand on either side of the redirect limit: /chain/5 uses up five redirects
    // and succeeds, /chain/6 needs a sixth and fails. /exact and /bigstream do the same for the
    // byte limit.
    const fetchCase cases[] = {
        {"/ok", true, "hello", ""},
        {"/to-ok", true, "hello", ""}, // the redirect's own body is not kept
        {"/exact", true, QByteArray(m_Cap, 'x'), ""},
        {"/404", false, "", "Not Found"},
        {"/500", false, "", "Internal Server Error"},
        {"/chain/5", true, "hello", ""}, // as many redirects as allowed
        {"/chain/6", false, "", "more than 5 times"},
        {"/loop", false, "", "more than 5 times"},
        {"/to-file", false, "", "protocol"},
        {"/hang", false, "", "within 1 seconds"},
        {"/mid", false, "", ""},
        {"/big", false, "", "larger than"},
        {"/bigstream", false, "", "larger than"},
    };
    for (const fetchCase& c : cases) {
        SCOPED_TRACE(c.path);
        SyncHTTP http(server.base());
        // Only the hanging page has to wait for its time-out, and the short one is also the second
        // its error text names. The QByteArray makes == compare characters; two plain char
        // pointers would compare addresses.
        http.setTimeout(QByteArray(c.path) == "/hang" ? m_ShortTimeoutMs : m_AnswerTimeoutMs);
        http.setMaxBytes(m_Cap);
        QBuffer to;
        to.open(QIODevice::WriteOnly);
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(http.syncGet(c.path, &to), c.ok) << qPrintable(http.errorString());
        // Well below the 20 seconds of the generous time-out: a failing page has to end by its own
        // fault, not by waiting that out.
        EXPECT_LT(clock.elapsed(), 5000);
        if (c.ok) {
            EXPECT_EQ(to.data(), c.body);
            EXPECT_EQ(http.error(), 0);
        } else {
            EXPECT_NE(http.error(), 0);
            EXPECT_TRUE(to.data().isEmpty()) << "a failed request writes nothing";
            EXPECT_TRUE(http.errorString().contains(c.errorPart, Qt::CaseInsensitive)) << qPrintable(http.errorString());
        }
    }
}

TEST(SyncHTTP, refusesAddressesThatAreNotWebAddresses)
{
    for (const char* address : {"file:///etc/passwd", "qrc:/splash", "data:text/plain,hi", "javascript:alert(1)", ""}) {
        SCOPED_TRACE(address);
        SyncHTTP http;
        QBuffer to;
        to.open(QIODevice::WriteOnly);
        EXPECT_FALSE(http.get(QUrl(address), &to));
        EXPECT_EQ(http.error(), SyncHTTP::m_RefusedError);
        EXPECT_TRUE(to.data().isEmpty());
    }
}

TEST(SyncHTTP, abortCheckEndsAHangingRequest)
{
    localHttpServer server(answer);
    SyncHTTP http(server.base());
    QElapsedTimer clock;
    clock.start();
    // Turns true once 50 ms have passed. The request must end through this check, and aborted()
    // and timedOut() must tell the two endings apart.
    http.setAbortCheck([&clock] { return clock.elapsed() > 50; });
    QBuffer to;
    to.open(QIODevice::WriteOnly);
    EXPECT_FALSE(http.syncGet("/hang", &to));
    EXPECT_TRUE(http.aborted());
    EXPECT_FALSE(http.timedOut());
    EXPECT_LT(clock.elapsed(), SyncHTTP::m_DefaultTimeoutMs);
}

TEST(SyncHTTP, errorTextsHideTheKeys)
{
    localHttpServer server(answer);
    for (const char* path : {"/key?appid=SECRETID&query=x", "/key?method=m&api_key=SECRETKEY&text=x",
                             "/key?query=x&APPID=SECRETID"}) {
        SCOPED_TRACE(path);
        SyncHTTP http(server.base());
        EXPECT_FALSE(http.syncGet(path, nullptr));
        EXPECT_FALSE(http.errorString().isEmpty());
        EXPECT_FALSE(http.errorString().contains("SECRET")) << qPrintable(http.errorString());
    }
    // A value ends at the next & or at the end of the text, so b=2 stays readable. A name after a
    // blank is found as well as one after a question mark.
    EXPECT_EQ(SyncHTTP::redacted("a?appid=x1&b=2 api_key=y2"), "a?appid=(hidden)&b=2 api_key=(hidden)");
}

// Configured ids and keys with blanks, quotes, angle brackets, plus and percent signs
// and non-ASCII letters, sent encoded as the clients send them: no fragment of them
// reaches an error text, whether Qt's text or our own names the address.
TEST(SyncHTTP, errorTextsHideEveryFormOfTheConfiguredValues)
{
    localHttpServer server(answer);
    const struct {
        const char* value;
        // The pieces of a value between its blanks, quotes, brackets or signs. Hiding that stopped
        // at the first of these would leave a later piece, such as bravo, in the text.
        QStringList fragments;
    } secrets[] = {
        {"SECRET alpha'bravo<charlie", {"alpha", "bravo", "charlie"}},
        {"SECRETKEY delta", {"delta"}},
        {"SECRET%20echo", {"echo"}},
        {"SECRET+foxtrot", {"foxtrot"}},
        {"SECR\u00c9T golf\\hotel", {"golf", "hotel", "\u00c9"}},
    };
    for (const auto& secret : secrets) {
        for (const char* page : {"/key", "/odd"}) {
            for (const char* parameter : {"?appid=", "?method=m&api_key="}) {
                const QString path = page + QString(parameter) + internetQueryThread::encodeKeyword(QString::fromUtf8(secret.value)) + "&query=x";
                SCOPED_TRACE(qPrintable(path));
                SyncHTTP http(server.base());
                EXPECT_FALSE(http.syncGet(path, nullptr));
                const QString text = http.errorString();
                EXPECT_TRUE(text.contains("(hidden)")) << qPrintable(text);
                // SECR is the start common to all five values; the last goes on with an accented
                // letter, so looking for SECRET would miss it.
                for (const QString& fragment : secret.fragments + QStringList{"SECR"})
                    EXPECT_FALSE(text.contains(fragment, Qt::CaseInsensitive)) << qPrintable(text);
            }
        }
    }
}

// A redirect may stay on https or go up to it, never down to plain http; the plain
// server is not asked at all.
TEST(SyncHTTP, redirectsNeverLowerHttpsToHttp)
{
    const trustLoopback trust;
    if (!trust.isValid())
        GTEST_SKIP() << "no openssl command or no TLS in Qt";
    localHttpServer plain(answer);
    // An absolute http address, captured by value in the handler below. /up gets a relative /ok
    // instead, which resolves against the https address and stays there.
    const QByteArray down = plain.base().toUtf8() + "/ok";
    localHttpServer secure(
        [down](const httpTestRequest& r) {
            httpTestResponse a;
            a.body = "secure";
            if (r.path == "/down" || r.path == "/up") {
                a.status = 302;
                a.headers = {{"Location", r.path == "/down" ? down : QByteArray("/ok")}};
            }
            return a;
        },
        trust.server());
    for (const auto& [path, ok] : {std::pair{"/ok", true}, std::pair{"/up", true}, std::pair{"/down", false}}) {
        SCOPED_TRACE(path);
        SyncHTTP http(secure.base());
        http.setTimeout(m_AnswerTimeoutMs);
        QBuffer to;
        to.open(QIODevice::WriteOnly);
        EXPECT_EQ(http.syncGet(path, &to), ok) << qPrintable(http.errorString());
        EXPECT_EQ(to.data(), ok ? QByteArray("secure") : QByteArray());
        if (!ok) {
            EXPECT_TRUE(http.errorString().contains("from https to plain http")) << qPrintable(http.errorString());
        }
    }
    // A refused redirect must be caught before its target is requested. The failed fetch alone
    // would not show that; the plain server's empty request list does.
    EXPECT_TRUE(plain.targets().isEmpty());
    EXPECT_TRUE(SyncHTTP::followsRedirect(QUrl("http://a/"), QUrl("https://b/")));
    EXPECT_TRUE(SyncHTTP::followsRedirect(QUrl("http://a/"), QUrl("http://b/")));
}
