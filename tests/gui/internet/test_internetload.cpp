/*
 * Runs whole internetLoad searches against a fake web service and holds the job's outcome against
 * the requests the server saw. A test fills in a fakeImageServices, whose fault function may
 * replace the normal answer to a request or return nullopt to keep it, builds a fakeServiceServer
 * from it and passes a jobSetup to runJob. There the endpoints are pointed at that server, the
 * delivered records are collected and the run is timed. The last two tests need no server: they
 * check how a setting is read and how a request path is built.
 */
#include "common/fakeimageservices.h"
#include "common/logcapture.h"
#include "internet/flickrimgsearchservice.h"
#include "internet/internetload.h"
#include "thumbs/thumbnail.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <gtest/gtest.h>

#include <atomic>

namespace {

using lumetra::refPtr;

// The request time-out of the cases where the server hangs and the time-out is what
// ends the request; every other case has the generous one, so that a loaded machine
// cannot make a good answer late.
constexpr int m_HangTimeoutMs = 1500;
constexpr int m_AnswerTimeoutMs = 20000;
// Every case ends well before this, hangs and time-outs included; a request that hung
// without being cut would run until the server's lifetime (a minute); ten thousand
// results take over half a minute under the address sanitizer on a loaded machine.
constexpr qint64 m_MaxCaseMs = 50000;

// What a run left behind: the outcome the job returned, next to what its hooks and its delivery
// function saw, so that a test can compare the two.
struct jobRun {
    internetLoadOutcome outcome;
    QList<refPtr<thumbnail>> records;
    unsigned int startedWith = 0;
    int downloadCount = -1; // as the job reported it before the download; -1: no download
    qint64 ms = 0;
};

// The defaults describe a Yahoo search for 150 results with no abort check and no deadline; a test
// overrides just the fields it is about.
struct jobSetup {
    bool yahoo = true;
    unsigned int wanted = 150;
    QString query = "red+car";
    fileFilter options;
    SyncHTTP::abortCheck abort;
    QString appId = "quorbelvant";
    QString apiKey = "4ed28244a59d7fbaa20d5ad4dbfe1788";
    int timeoutMs = m_AnswerTimeoutMs;
    int deadlineMs = 0; // none: only the deadline's own case sets one
};

// Runs one search and blocks until job.run returns. The records are read without the lock after
// that, which relies on no delivery coming later.
jobRun runJob(const fakeServiceServer& server, const jobSetup& setup)
{
    // Declared before the job that is built from them, so the queues are destroyed after it.
    QQueue<yahooImgSearchV1Result> yahoo;
    QQueue<flickrImgSearchResult> flickr;
    internetLoad job(yahoo, flickr);
    jobRun run;
    // Lets deliveries come from several threads at once. The two hooks write plain fields without
    // it.
    QMutex lock;
    job.setStartedHook([&run](unsigned int n) { run.startedWith = n; });
    job.setBeforeDownloadHook([&run](unsigned int n) { run.downloadCount = int(n); });
    job.setDelivery([&](const refPtr<thumbnail>& r) {
        const QMutexLocker locker(&lock);
        run.records.append(r);
    });
    job.setAbortCheck(setup.abort);
    internetLoadRequest request;
    request.useYahoo = setup.yahoo;
    request.query = setup.query;
    request.options = setup.options;
    request.wanted = setup.wanted;
    request.timeoutMs = setup.timeoutMs;
    request.deadlineMs = setup.deadlineMs;
    request.endpoints.redirectAllTo(server.base());
    request.endpoints.yahooAppId = setup.appId;
    request.endpoints.flickrApiKey = setup.apiKey;
    QElapsedTimer clock;
    clock.start();
    run.outcome = job.run(request);
    run.ms = clock.elapsed();
    // Checked for each run that goes through here, whatever the test is about: the time bound, and
    // that the job's own count of deliveries matches the records received.
    EXPECT_LT(run.ms, m_MaxCaseMs);
    EXPECT_EQ(run.outcome.delivered, unsigned(run.records.size()));
    return run;
}

// A run asks either Yahoo or Flickr, so the sum is the number of result pages requested from the
// one in use.
int searchRequests(const fakeServiceServer& s)
{
    return s.server.countTargets("/ImageSearchService/") + s.server.countTargets("/services/rest/");
}

// pictureNumber is negative for a path that is not a picture's, so the comparison adds 1 for a
// picture and 0 for anything else. A picture fetched twice counts twice.
int pictureRequests(const fakeServiceServer& s)
{
    int n = 0;
    for (const QByteArray& t : s.server.targets())
        n += fakeImageServices::pictureNumber(QString::fromLatin1(t)) >= 0;
    return n;
}

// For a redirect the caller adds the Location header itself.
httpTestResponse withStatus(int status)
{
    httpTestResponse r;
    r.status = status;
    r.body = "failure page";
    return r;
}

// Matches the result pages of both services, so a fault can hit the pages and leave the pictures
// alone, or the reverse.
bool isSearch(const httpTestRequest& r)
{
    return r.path.startsWith("/ImageSearchService/") || r.path.startsWith("/services/rest/");
}

} // namespace

// The service has 70 results for 150 wanted. The first page brings 50, the page from 51 the last
// 20, and the nine after it nothing. The job therefore starts with 150 but goes into the download
// with 70.
TEST(internetLoad, yahooPagesInParallelUpToTheTotal)
{
    fakeImageServices s;
    s.available = 70;
    fakeServiceServer server(s);
    const jobRun run = runJob(server, {});

    EXPECT_FALSE(run.outcome.netError);
    EXPECT_FALSE(run.outcome.aborted);
    EXPECT_EQ(run.startedWith, 150u);
    EXPECT_EQ(run.outcome.wanted, 70u);
    EXPECT_EQ(run.downloadCount, 70);
    ASSERT_EQ(run.records.size(), 70);
    EXPECT_TRUE(run.outcome.downloadRan);

    // The first page from 1, then ten pages at once from 51 in steps of 50, none again.
    QSet<QString> starts;
    for (const QByteArray& t : server.server.targets())
        if (t.startsWith("/ImageSearchService/"))
            starts.insert(QUrlQuery(QUrl::fromEncoded(t).query()).queryItemValue("start"));
    // The count and the set belong together: eleven requests with eleven different starts mean
    // that no page was asked for twice.
    EXPECT_EQ(searchRequests(server), 11);
    EXPECT_EQ(starts, (QSet<QString>{"1", "51", "101", "151", "201", "251", "301", "351", "401", "451", "501"}));
    EXPECT_EQ(pictureRequests(server), 70);

    QSet<QString> clicks;
    for (const refPtr<thumbnail>& r : run.records) {
        const std::uint32_t want = thumbnail::m_INetFlag | thumbnail::m_ValidFlag | thumbnail::m_IsFromYahooFlag |
                                   lumetra::image::m_ValidFeatureDataFlag;
        // Compared with the whole mask, because a test against zero would pass with a single one
        // of the four flags set.
        EXPECT_EQ(r->m_uFlags & want, want);
        EXPECT_EQ(r->m_Thumb.size(), QSize(128, 96));
        // The record's own width is that of the 128 by 96 thumbnail, while the service's result
        // keeps the 500 it stated.
        EXPECT_EQ(r->width(), 128u);
        EXPECT_EQ(r->m_YahooResult.width, 500u);
        clicks.insert(r->m_YahooResult.clickUrl);
    }
    EXPECT_EQ(clicks.size(), 70) << "every result arrives once";
}

TEST(internetLoad, flickrFirstPageOnlyWhenItIsEnough)
{
    fakeServiceServer server;
    jobSetup setup;
    setup.yahoo = false;
    // Exactly one page of 50, so the first answer is enough and a second request would be a
    // mistake. This first address carries no sort parameter, unlike those of further pages.
    setup.wanted = 50;
    const jobRun run = runJob(server, setup);
    ASSERT_EQ(run.records.size(), 50);
    ASSERT_EQ(searchRequests(server), 1);
    EXPECT_EQ(server.server.targets().front(), "/services/rest/?method=flickr.photos.search"
                                               "&api_key=4ed28244a59d7fbaa20d5ad4dbfe1788&text=red+car&per_page=50&page=1");
    const refPtr<thumbnail>& r = run.records.front();
    EXPECT_FALSE(r->m_uFlags & thumbnail::m_IsFromYahooFlag);
    EXPECT_TRUE(r->m_uFlags & thumbnail::m_INetFlag);
    EXPECT_TRUE(r->m_FlickrResult.photoPageURL().startsWith(server.base() + "/photos/own"));
    EXPECT_EQ(r->nameToSort(), r->m_FlickrResult.photoPageURL());
}

TEST(internetLoad, flickrFurtherPagesSortedByRelevanceAndCutToWanted)
{
    fakeServiceServer server;
    jobSetup setup;
    setup.yahoo = false;
    // After the first 50 another 70 are missing, which two pages could hold, yet the whole round
    // of ten goes out, pages 2 to 11. What arrives beyond 120 is dropped.
    setup.wanted = 120;
    const jobRun run = runJob(server, setup);
    EXPECT_EQ(run.records.size(), 120);
    EXPECT_EQ(run.outcome.wanted, 120u);
    QSet<QString> pages;
    for (const QByteArray& t : server.server.targets())
        if (t.startsWith("/services/rest/") && t.contains("&sort=relevance"))
            pages.insert(QUrlQuery(QUrl::fromEncoded(t).query()).queryItemValue("page"));
    EXPECT_EQ(pages, (QSet<QString>{"2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}));
}

TEST(internetLoad, totalsRightWrongAndMissing)
{
    struct totalCase {
        const char* name;
        // Without a value the fake states the number it really has, unless omitTotal leaves the
        // total out. A value is sent as it stands, even when it is wrong or no number.
        std::optional<QByteArray> total;
        bool omitTotal;
        unsigned int available;
        unsigned int pageResults;
        unsigned int wanted;
        int delivered;
        // A range, because the order in which parallel pages come back decides whether one more is
        // started.
        int minSearches, maxSearches; // requests of result pages
    };
    // A stated zero ends the search even if results came with it. A total of 30 lowers the 150
    // wanted to 30, which the first page already holds. A missing or unreadable total leaves the
    // wanted number alone, so a round of ten follows the first page: 11 requests. In the last case
    // 1000 / 50 + 1 gives 21 pages, and one result on each makes 21 deliveries.
    const totalCase cases[] = {
        {"zero total: no paging, no download", QByteArray("0"), false, 0, 50, 150, 0, 1, 1},
        {"zero total although results came", QByteArray("0"), false, 80, 50, 150, 0, 1, 1},
        {"total below wanted", std::nullopt, false, 30, 50, 150, 30, 1, 1},
        {"no total, results enough", std::nullopt, true, 1000, 50, 150, 150, 11, 11},
        {"total not a number", QByteArray("lots"), false, 1000, 50, 100, 100, 11, 11},
        // The page from 51 holds the last ten; if it returns before an empty page it is
        // started once more, at 551, which comes back empty too.
        {"total too large: paging stops at the first empty page", QByteArray("5000"), false, 60, 50, 1000, 60, 11, 12},
        // One result a page and no total: without a bound this would ask for 1000 pages.
        {"no total, trickling pages: wanted / 50 + 1 pages", std::nullopt, true, 100000, 1, 1000, 21, 21, 21},
    };
    for (const totalCase& c : cases) {
        SCOPED_TRACE(c.name);
        fakeImageServices s;
        s.total = c.total;
        s.omitTotal = c.omitTotal;
        s.available = c.available;
        s.pageResults = c.pageResults;
        fakeServiceServer server(s);
        jobSetup setup;
        setup.wanted = c.wanted;
        const jobRun run = runJob(server, setup);
        EXPECT_FALSE(run.outcome.netError);
        EXPECT_EQ(run.records.size(), c.delivered);
        EXPECT_GE(searchRequests(server), c.minSearches);
        EXPECT_LE(searchRequests(server), c.maxSearches);
        EXPECT_EQ(pictureRequests(server), c.delivered);
        // An optional without a value is unequal to any value, so the cases that set no total skip
        // this check.
        if (c.total == QByteArray("0")) {
            EXPECT_FALSE(run.outcome.downloadRan) << "the folder set stays";
        }
    }
}

// The service ignores the 50 results asked for and sends 10000 at once. The 150 wanted are among
// them, so one search request has to do and the other 9850 are dropped.
TEST(internetLoad, tenThousandResultsOnTheFirstPage)
{
    fakeImageServices s;
    s.fault = [](const httpTestRequest& r) -> std::optional<httpTestResponse> {
        if (!isSearch(r))
            return std::nullopt;
        fakeImageServices big;
        big.available = 10000;
        return big.yahooPage(r.host, 1, 10000);
    };
    fakeServiceServer server(s);
    const jobRun run = runJob(server, {});
    EXPECT_EQ(run.records.size(), 150);
    EXPECT_EQ(searchRequests(server), 1);
}

// Each kind of failure of the first page has to end the search with an error text and one warning,
// and neither may show the application id. The id is in the request's address and, in the redirect
// case, in the Location header as well, so it could reach a message by both ways.
TEST(internetLoad, firstPageFailuresAreReportedWithoutTheKeys)
{
    struct failCase {
        const char* name;
        httpTestResponse answer;
        // Has to occur in the error text and in the warning. Every string contains the empty one,
        // so "" accepts any wording.
        const char* textPart;
    };
    httpTestResponse hang;
    hang.how = httpTestResponse::Hang;
    httpTestResponse mid;
    mid.body = QByteArray(20000, ' ');
    mid.how = httpTestResponse::CloseMidBody;
    httpTestResponse huge;
    // The spaces alone fill the page limit; the two tags put the body 23 bytes over it.
    huge.body = "<ResultSet>" + QByteArray(SyncHTTP::m_MaxPageBytes, ' ') + "</ResultSet>";
    httpTestResponse loop = withStatus(302);
    // Leads back to a path that the same fault answers with the same redirect, so following it
    // does not end by itself.
    loop.headers = {{"Location", "/ImageSearchService/V1/imageSearch?appid=SECRETID"}};
    const failCase cases[] = {
        {"hangs", hang, "within"},     {"404", withStatus(404), "Not Found"}, {"500", withStatus(500), "Server Error"},
        {"huge page", huge, "larger"}, {"closes mid-answer", mid, ""},         {"redirect loop", loop, ""},
    };
    for (const failCase& c : cases) {
        SCOPED_TRACE(c.name);
        fakeImageServices s;
        const httpTestResponse answer = c.answer;
        s.fault = [answer](const httpTestRequest& r) -> std::optional<httpTestResponse> {
            return isSearch(r) ? std::optional(answer) : std::nullopt;
        };
        fakeServiceServer server(s);
        jobSetup setup;
        setup.appId = "SECRETID";
        setup.timeoutMs = m_HangTimeoutMs;
        const logCapture log("tavelin.internet");
        const jobRun run = runJob(server, setup);
        const QStringList logged = log.warnings() + log.debugLines();

        EXPECT_TRUE(run.outcome.netError);
        EXPECT_FALSE(run.outcome.errorText.isEmpty());
        EXPECT_TRUE(run.outcome.errorText.contains(c.textPart)) << qPrintable(run.outcome.errorText);
        EXPECT_FALSE(run.outcome.errorText.contains("SECRETID")) << qPrintable(run.outcome.errorText);
        EXPECT_FALSE(logged.join('\n').contains("SECRETID")) << qPrintable(logged.join('\n'));
        // One warning for the failed request: its address without the id, and why.
        ASSERT_EQ(log.warnings().size(), 1) << qPrintable(logged.join('\n'));
        EXPECT_TRUE(log.warnings()[0].contains("/ImageSearchService/V1/imageSearch?appid=(hidden)&query=red+car"))
            << qPrintable(log.warnings()[0]);
        EXPECT_TRUE(log.warnings()[0].contains(c.textPart)) << qPrintable(log.warnings()[0]);
        EXPECT_TRUE(run.records.isEmpty());
        EXPECT_EQ(pictureRequests(server), 0);
        EXPECT_EQ(run.downloadCount, -1);
    }
}

TEST(internetLoad, aFailedFurtherPageFailsTheSearchBeforeAnyDownload)
{
    httpTestResponse hang;
    hang.how = httpTestResponse::Hang;
    for (const httpTestResponse& answer : {withStatus(404), withStatus(500), hang}) {
        fakeImageServices s;
        s.fault = [answer](const httpTestRequest& r) -> std::optional<httpTestResponse> {
            // The page from 101 belongs to the round after the first page, so 50 good results are
            // already there when it fails. The search still ends as an error and not with a
            // partial result.
            if (isSearch(r) && r.query.queryItemValue("start") == "101")
                return answer;
            return std::nullopt;
        };
        fakeServiceServer server(s);
        jobSetup setup;
        setup.appId = "SECRETID";
        setup.timeoutMs = m_HangTimeoutMs;
        const logCapture log("tavelin.internet");
        const jobRun run = runJob(server, setup);
        EXPECT_TRUE(run.outcome.netError);
        EXPECT_TRUE(run.outcome.errorText.contains("start=101")) << qPrintable(run.outcome.errorText);
        EXPECT_EQ(pictureRequests(server), 0);
        // The page that failed is the one warned of, its id hidden; the others were fetched.
        const QStringList warnings = log.warnings();
        ASSERT_EQ(warnings.size(), 1) << qPrintable(warnings.join('\n'));
        EXPECT_TRUE(warnings[0].contains("appid=(hidden)&") && warnings[0].contains("&start=101"))
            << qPrintable(warnings[0]);
        EXPECT_FALSE(warnings[0].contains("SECRETID"));
    }
}

TEST(internetLoad, pagesThatAreNotAnswersAddNothing)
{
    // The last body has a zero byte in it, so its length of 10 is given; taken as a plain C string
    // it would end after two bytes.
    for (const QByteArray& body : {QByteArray(), QByteArray("<html><body>Service moved</body></html>"),
                                   QByteArray("<ResultSet><Result><Url>x</Url"), QByteArray("\xff\xfe\x00garbage", 10)}) {
        SCOPED_TRACE(body.toStdString());
        fakeImageServices s;
        s.fault = [body](const httpTestRequest& r) -> std::optional<httpTestResponse> {
            if (!isSearch(r))
                return std::nullopt;
            httpTestResponse a;
            a.body = body;
            return a;
        };
        fakeServiceServer server(s);
        const jobRun run = runJob(server, {});
        // An answer that arrives but cannot be read counts as a page without results, not as a
        // network error.
        EXPECT_FALSE(run.outcome.netError);
        EXPECT_FALSE(run.outcome.totalValid);
        EXPECT_LE(searchRequests(server), 11) << "broken pages stop the paging";
        // The truncated page yields one result whose picture address is "" - it fails.
        EXPECT_TRUE(run.records.isEmpty());
    }
}

TEST(internetLoad, badPicturesAreSkippedAndLogged)
{
    // Picture n: by n % 8, 0 a picture, 1 not a picture, 2 huge, 3 truncated, 4 hangs,
    // 5 missing, 6 a server error, 7 a redirect loop.
    fakeImageServices s;
    // Among 24 consecutive numbers each remainder of 8 occurs three times, so 3 pictures arrive
    // and 7 * 3 = 21 fail.
    s.available = 24;
    s.fault = [](const httpTestRequest& r) -> std::optional<httpTestResponse> {
        const int n = fakeImageServices::pictureNumber(r.path);
        if (n < 0 || n % 8 == 0)
            return std::nullopt;
        httpTestResponse a;
        a.contentType = "image/jpeg";
        switch (n % 8) {
        case 1: a.body = "<html>not a picture</html>"; break;
        // One byte more than allowed and sent without a stated length, so the limit has to take
        // effect while the body is being read.
        case 2: a.body = QByteArray(SyncHTTP::m_MaxPictureBytes + 1, '\xff'); a.how = httpTestResponse::NoLength; break;
        case 3: {
            fakeImageServices good;
            // The body is a whole, good picture; closing the connection partway is what truncates
            // it.
            a.body = good.picture(2);
            a.how = httpTestResponse::CloseMidBody;
            break;
        }
        case 4: a.how = httpTestResponse::Hang; break;
        case 5: a = withStatus(404); break;
        case 6: a = withStatus(500); break;
        // Remainder 7, since 0 has returned above. The Location is the picture's own path, which
        // makes the loop.
        default:
            a = withStatus(302);
            a.headers = {{"Location", r.path.toUtf8()}};
            break;
        }
        return a;
    };
    fakeServiceServer server(s);
    jobSetup setup;
    setup.wanted = 24;
    // Ten downloads at once, one of them a body past the picture limit: on a loaded
    // machine a good picture can take longer than the short time-out of the other
    // tests to arrive, so the hanging ones get more time here.
    setup.timeoutMs = 6 * m_HangTimeoutMs;
    // The time-out is now 9 seconds. Even if the three hanging pictures ran one after another,
    // they would take 27 seconds, below the 50 that runJob allows.
    const jobRun run = runJob(server, setup);
    EXPECT_FALSE(run.outcome.netError);
    EXPECT_FALSE(run.outcome.aborted);
    // Collected for the message of the next check, so that a missing picture comes with the
    // reasons of the failures.
    QStringList failures;
    for (auto it = run.outcome.failedDownloads.cbegin(); it != run.outcome.failedDownloads.cend(); ++it)
        failures << it.key() + ": " + it.value();
    EXPECT_EQ(run.records.size(), 3) << failures.join(QLatin1String("\n")).toStdString();
    EXPECT_EQ(run.outcome.failed, 21u);
    // The map is keyed by address, so 21 entries mean that 21 different pictures failed and no
    // entry replaced another.
    EXPECT_EQ(run.outcome.failedDownloads.size(), 21);
    for (const refPtr<thumbnail>& r : run.records)
        EXPECT_EQ(fakeImageServices::pictureNumber(QUrl(r->m_YahooResult.thumbnailUrl).path()) % 8, 0);
    // The body was labelled image/jpeg, so the failure comes from decoding it and not from its
    // content type.
    EXPECT_EQ(run.outcome.failedDownloads.value(server.base() + "/pic/1.jpg"), "JPEG load failed");
    EXPECT_TRUE(run.outcome.failedDownloads.value(server.base() + "/pic/4.jpg").contains("within"));
}

TEST(internetLoad, addressesThatAreNotWebAddressesAreNeitherFetchedNorHandedOver)
{
    fakeImageServices s;
    s.fault = [](const httpTestRequest& r) -> std::optional<httpTestResponse> {
        if (!isSearch(r))
            return std::nullopt;
        const QByteArray good = "<Result><ClickUrl>good</ClickUrl><Thumbnail><Url>http://" + r.host +
                                "/pic/2.jpg</Url></Thumbnail></Result>";
        // The total of 7 is what the page holds: a good result, five bad ones and a good one. With
        // nothing left to find no further page is asked for, and the last good result shows that
        // bad ones do not stop those after them. The relative "/pic/4.jpg" counts as bad too, as
        // it is not completed with the server's address.
        QByteArray page = "<ResultSet totalResultsAvailable=\"7\">" + good;
        for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "", "qrc:/splash", "/pic/4.jpg"})
            page += QByteArray("<Result><ClickUrl>bad</ClickUrl><Thumbnail><Url>") + bad + "</Url></Thumbnail></Result>";
        httpTestResponse a;
        a.body = page + good + "</ResultSet>";
        return a;
    };
    fakeServiceServer server(s);
    const jobRun run = runJob(server, {});
    EXPECT_EQ(run.outcome.failed, 5u);
    ASSERT_EQ(run.records.size(), 2);
    for (const refPtr<thumbnail>& r : run.records)
        EXPECT_EQ(r->m_YahooResult.clickUrl, "good") << "a loader whose setup failed hands over nothing";
    // Both good results name the same picture, and it is fetched once for each of them.
    EXPECT_EQ(pictureRequests(server), 2);
}

TEST(internetLoad, keywordsAndOptionsReachTheServiceEncoded)
{
    struct queryCase {
        QString typed;
        fileFilter options;
        const char* expectedTail;
    };
    fileFilter png;
    png.fileType = "png";
    png.colors = 2;
    fileFilter colour;
    colour.colors = 1;
    colour.size = 3; // filters the answer, is not sent
    // plusQuery writes a blank as "+" and leaves a typed plus as it is, so "C++ 50%" becomes
    // "C+++50%25": two pluses typed, the third for the blank. Characters with a meaning in an
    // address are escaped, and "ü" becomes its two UTF-8 bytes. The colors value 2 is sent as "bw"
    // and 1 as "color".
    const queryCase cases[] = {
        {"red car", {}, "query=red+car&results=50&start=1"},
        {"a&b#c", png, "query=a%26b%23c&results=50&start=1&format=png&coloration=bw"},
        {"C++ 50%", colour, "query=C+++50%25&results=50&start=1&coloration=color"},
        {QString::fromUtf8("Zürich x=y"), {}, "query=Z%C3%BCrich+x%3Dy&results=50&start=1"},
    };
    for (const queryCase& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        fakeImageServices s;
        // With no results the search ends after its first page, so the server has seen exactly one
        // address to compare.
        s.available = 0;
        fakeServiceServer server(s);
        jobSetup setup;
        setup.query = internetLoad::plusQuery(c.typed);
        setup.options = c.options;
        runJob(server, setup);
        ASSERT_EQ(server.server.targets().size(), 1);
        EXPECT_EQ(server.server.targets().front(),
                  QByteArray("/ImageSearchService/V1/imageSearch?appid=quorbelvant&") + c.expectedTail);
    }
}

TEST(internetLoad, abortAtEachPhase)
{
    struct abortCase {
        const char* name;
        const char* slowStart; // the page that hangs, or null: the pictures crawl
        bool hang;
        bool downloads;
    };
    const abortCase cases[] = {
        {"first page", "1", true, false},
        {"further pages", "51", true, false},
        {"downloads", nullptr, false, true},
    };
    for (const abortCase& c : cases) {
        SCOPED_TRACE(c.name);
        fakeImageServices s;
        const QString slow = c.slowStart ? c.slowStart : "";
        if (c.hang)
            s.fault = [slow](const httpTestRequest& r) -> std::optional<httpTestResponse> {
                if (r.query.queryItemValue("start") != slow)
                    return std::nullopt;
                httpTestResponse a;
                a.how = httpTestResponse::Hang;
                return a;
            };
        else
            s.fault = fakeImageServices::late(30, true);
        fakeServiceServer server(s);
        // Escape once the phase is under way: the hanging page was asked for, or the
        // first pictures were.
        const auto slowPageAsked = [&] {
            for (const QByteArray& t : server.server.targets())
                if (QUrlQuery(QUrl::fromEncoded(t).query()).queryItemValue("start") == slow)
                    return true;
            return false;
        };
        std::atomic<bool> escape{false};
        jobSetup setup;
        // Once the condition has held, the flag stays set and the server is not looked at again;
        // the answer cannot go back to false. It is atomic so that the check may be called from
        // several threads.
        setup.abort = [&] {
            if (!escape)
                escape = c.hang ? slowPageAsked() : pictureRequests(server) >= 5;
            return escape.load();
        };
        const jobRun run = runJob(server, setup);
        EXPECT_TRUE(run.outcome.aborted);
        // Requests cut by an abort must not be passed off as network failures.
        EXPECT_FALSE(run.outcome.netError);
        EXPECT_EQ(run.outcome.downloadRan, c.downloads);
        if (c.downloads) {
            EXPECT_GT(run.records.size(), 0) << "what arrived before the abort stays";
            EXPECT_LT(run.records.size(), 150);
        } else {
            // In the case of the further pages this covers the 50 results of the first page too:
            // they had arrived but are not downloaded.
            EXPECT_TRUE(run.records.isEmpty());
            EXPECT_EQ(pictureRequests(server), 0);
        }
    }
}

// The deadline of the whole search ends each phase with what had arrived: a first
// page that did not come fails the search with the deadline's text, paging that did
// not finish leaves its results to count as failed, and downloads still running or
// queued count as failed while the records delivered stay. Every request is cut at the
// deadline, though each one's own time-out is far longer.
TEST(internetLoad, theDeadlineEndsEachPhaseWithWhatArrived)
{
    struct deadlineCase {
        const char* name;
        const char* hangingStart; // the page that hangs, or null: pictures after the fifth drip
        // The downloads' case leaves the pages and five pictures time enough to arrive
        // on a loaded machine under the thread sanitizer.
        int deadlineMs;
        bool netError;
        bool downloadRan;
        unsigned int delivered;
        unsigned int failed;
    };
    // Once the first page is in, delivered and failed add up to the 150 wanted: 0 + 150 when the
    // paging hangs, 5 + 145 when the pictures do. If the first page itself is missing, both stay
    // 0.
    const deadlineCase cases[] = {
        {"first page", "1", 1500, true, false, 0, 0},
        {"further pages", "51", 1500, false, true, 0, 150},
        {"downloads", nullptr, 5000, false, true, 5, 145},
    };
    for (const deadlineCase& c : cases) {
        SCOPED_TRACE(c.name);
        fakeImageServices s;
        const QString hanging = c.hangingStart ? c.hangingStart : "";
        s.fault = [hanging](const httpTestRequest& r) -> std::optional<httpTestResponse> {
            httpTestResponse slow;
            if (hanging.isEmpty()) {
                // Result pages pass as well, because their picture number is negative. Pages and
                // pictures 1 to 5 thus get the normal answer, which gives the five deliveries
                // expected.
                if (fakeImageServices::pictureNumber(r.path) <= 5)
                    return std::nullopt;
                // A fresh fake without a fault supplies the normal answer, which is then made to
                // drip so slowly that the deadline comes first.
                slow = fakeImageServices()(r);
                slow.how = httpTestResponse::Drip;
            } else if (r.query.queryItemValue("start") == hanging) {
                slow.how = httpTestResponse::Hang;
            } else {
                return std::nullopt;
            }
            return slow;
        };
        fakeServiceServer server(s);
        jobSetup setup;
        setup.deadlineMs = c.deadlineMs;
        const jobRun run = runJob(server, setup);
        EXPECT_TRUE(run.outcome.deadlinePassed);
        EXPECT_FALSE(run.outcome.aborted);
        EXPECT_EQ(run.outcome.netError, c.netError);
        // The one case with a network error has a deadline of 1500 ms, hence the fixed "1.5
        // seconds" in the text.
        if (c.netError) {
            EXPECT_TRUE(run.outcome.errorText.startsWith("No answer within the search's 1.5 seconds: "))
                << qPrintable(run.outcome.errorText);
        }
        EXPECT_EQ(run.outcome.downloadRan, c.downloadRan);
        EXPECT_EQ(run.outcome.delivered, c.delivered);
        EXPECT_EQ(run.outcome.failed, c.failed);
        // The lower bound, with 100 ms of slack, shows that the search did not give up early. The
        // upper one is at most 10 seconds, well below the 20 of a single request's time-out, so a
        // request that ran into its own time-out would fail here.
        EXPECT_GE(run.ms, c.deadlineMs - 100);
        EXPECT_LT(run.ms, c.deadlineMs + 5000);
    }
}

TEST(internetLoad, theDeadlineSetting)
{
    QTemporaryDir dir;
    QSettings settings(dir.filePath("t.conf"), QSettings::IniFormat);
    const struct {
        const char* value; // null: no key
        int ms;
    } cases[] = {
        {nullptr, 30000}, {"12", 12000}, {" 1 ", 1000}, {"3600", 3600000},
        {"0", 30000},     {"3601", 30000}, {"-5", 30000}, {"ten", 30000}, {"2.5", 30000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "missing");
        // One settings object serves all cases, so the value of the case before has to go; the
        // case without a key depends on it.
        settings.remove("Search Options/search deadline seconds");
        if (c.value)
            settings.setValue("Search Options/search deadline seconds", c.value);
        EXPECT_EQ(internetLoad::deadlineMsFromSettings(settings), c.ms);
    }
}

TEST(flickrImgSearchService, aStartAsksForItsPage)
{
    struct pageCase {
        unsigned int start;
        bool first;
        const char* tail;
    };
    // The expected pages fit (start - 1) / 50 + 1 in whole numbers: 51 gives 2 and 101 gives 3.
    // After a first page of 30 results the next start is 31, which gives page 1 again, this time
    // sorted by relevance. The flag for the first request leaves the sort parameter out.
    const pageCase cases[] = {
        {1, true, "&per_page=50&page=1"},
        {51, false, "&per_page=50&page=2&sort=relevance"},
        {101, false, "&per_page=50&page=3&sort=relevance"},
        {31, false, "&per_page=50&page=1&sort=relevance"}, // after a short first page
    };
    for (const pageCase& c : cases)
        EXPECT_EQ(flickrImgSearchService::requestPath("K", "a+b", 50, c.start, c.first),
                  QString("/services/rest/?method=flickr.photos.search&api_key=K&text=a+b") + c.tail);
}
