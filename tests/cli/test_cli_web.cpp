/*
 * Runs the web command against a fake image service on a local server in this process. The fixture
 * points XDG_CONFIG_HOME at a temporary folder, and the tool learns the server's address from a
 * setting written there or from --endpoint. A fakeImageServices object decides the answers, and
 * its fault function can replace single ones. The tests then compare the printed addresses, the
 * closing count line, the error text and the requests the server saw. Settings and faults have to
 * be in place before the server and the tool start.
 */
#include "common/clirunner.h"
#include "common/fakeimageservices.h"
#include "common/pngfixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The seconds need exactly three decimals: 0.500 matches, 0.5 does not.
const QRegularExpression m_LastLine("^results (\\d+) failed (\\d+) seconds \\d+\\.\\d{3}$");

// The tool reads its settings from a temporary configuration folder, never the user's.
class CliWeb : public testing::Test {
protected:
    // The local server's event loop needs an application object in this process.
    static void SetUpTestSuite()
    {
        // QCoreApplication keeps references to argc and argv, so they are static and outlive this
        // function. The object is not deleted here and stays for later suites.
        static int argc = 1;
        static char name[] = "test_cli";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance())
            new QCoreApplication(argc, argv);
    }
    void SetUp() override
    {
        ASSERT_TRUE(m_Config.isValid());
        // Saved before it is overwritten, so TearDown can put it back. The tool started by a test
        // takes the new value from the environment.
        m_PreviousConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_Config.path().toUtf8());
    }
    void TearDown() override
    {
        // A null array means the variable was not set, which differs from set but empty, so it is
        // removed and not set to an empty text.
        if (m_PreviousConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", m_PreviousConfig);
    }
    void writeSetting(const QString& key, const QString& value)
    {
        // The settings object writes its file when it is destroyed at the end of this function, so
        // a tool started afterwards reads the new value.
        QSettings settings(m_Config.path() + "/lumetra Gmbh/TavelinV4.conf", QSettings::IniFormat);
        settings.setValue("Search Options/" + key, value);
    }
    // Empty lines are dropped here, so a test that must notice one has to split the output itself.
    static QStringList lines(const cliRun& run) { return run.out.split('\n', Qt::SkipEmptyParts); }

    QTemporaryDir m_Config;
    QByteArray m_PreviousConfig;
};

int resultNumber(const QString& address)
{
    return address.section('/', -1).toInt();
}

int pictureRequestsOf(const fakeServiceServer& s)
{
    int n = 0;
    // A negative picture number marks a request for something else, such as a result page, and
    // adds nothing.
    for (const QByteArray& t : s.server.targets())
        n += fakeImageServices::pictureNumber(QString::fromLatin1(t)) >= 0;
    return n;
}

} // namespace

TEST_F(CliWeb, yahooResultsInArrivalOrderThroughTheConfiguredService)
{
    fakeServiceServer server;
    writeSetting("yahoo service", server.base());
    const cliRun run = runTavelinCli({"web", "--yahoo", "--count", "20", "red car"});
    ASSERT_EQ(run.status, 0) << qPrintable(run.err);
    const QStringList out = lines(run);
    ASSERT_EQ(out.size(), 21);
    EXPECT_TRUE(m_LastLine.match(out.last()).hasMatch()) << qPrintable(out.last());
    EXPECT_TRUE(out.last().startsWith("results 20 failed 0 "));
    // The order of arrival is not fixed, so the numbers go into a set: 20 different ones show that
    // no result was printed twice.
    QSet<int> seen;
    for (const QString& line : out.mid(0, 20)) {
        EXPECT_TRUE(line.startsWith("http://click.test/")) << qPrintable(line);
        seen.insert(resultNumber(line));
    }
    EXPECT_EQ(seen.size(), 20);
    // The first request asks for a page of 50 although 20 results are wanted, and the blank in the
    // query is sent as a plus sign.
    EXPECT_TRUE(server.server.targets().front().contains("&query=red+car&results=50&start=1"));
}

TEST_F(CliWeb, flickrPhotoPagesOnTheEndpoint)
{
    fakeImageServices s;
    // Fewer than the 100 asked for: the search must end normally with the 60 there are, plus the
    // closing line.
    s.available = 60;
    fakeServiceServer server(s);
    const cliRun run = runTavelinCli({"web", "--flickr", "--endpoint", server.base(), "--count", "100", "sea"});
    ASSERT_EQ(run.status, 0) << qPrintable(run.err);
    const QStringList out = lines(run);
    ASSERT_EQ(out.size(), 61);
    EXPECT_TRUE(out.last().startsWith("results 60 failed 0 "));
    EXPECT_TRUE(out.front().startsWith(server.base() + "/photos/own")) << qPrintable(out.front());
}

TEST_F(CliWeb, similarRanksAgainstTheColoursBestFirst)
{
    fakeServiceServer server;
    const cliRun run =
        runTavelinCli({"web", "--yahoo", "--count", "30", "--similar", "--colors", "DC1E1E", "--endpoint", server.base(), "x"});
    ASSERT_EQ(run.status, 0) << qPrintable(run.err);
    const QStringList out = lines(run);
    ASSERT_EQ(out.size(), 31);
    // Distances start at 0, so the first line passes, and equal distances may follow each other.
    double last = -1;
    for (int i = 0; i < 30; ++i) {
        const QStringList parts = out[i].split('\t');
        ASSERT_EQ(parts.size(), 2) << qPrintable(out[i]);
        const double distance = parts[0].toDouble();
        EXPECT_GE(distance, last);
        last = distance;
        // The 15 red pictures (even numbers) come before the 15 blue ones.
        EXPECT_EQ(fakeImageServices::isEven(unsigned(resultNumber(parts[1]))), i < 15) << qPrintable(out[i]);
    }
}

TEST_F(CliWeb, aFailingServiceExitsWithItsTextButNotTheKey)
{
    fakeImageServices s;
    s.fault = fakeImageServices::failingWith(500);
    fakeServiceServer server(s);
    // Both values start with SECRET, so one search of the error text below covers the id and the
    // key.
    writeSetting("yahoo application id", "SECRETID");
    writeSetting("flickr api key", "SECRETKEY");
    for (const char* service : {"--yahoo", "--flickr"}) {
        SCOPED_TRACE(service);
        const cliRun run = runTavelinCli({"web", service, "--endpoint", server.base(), "cat"});
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_TRUE(run.err.contains("Internal Server Error")) << qPrintable(run.err);
        EXPECT_FALSE(run.err.contains("SECRET")) << qPrintable(run.err);
    }
    // Checked after both runs. The single match belongs to the yahoo run, which shows that the id
    // was really in use while the error text left it out.
    EXPECT_EQ(server.server.countTargets("appid=SECRETID"), 1) << "the id is still sent";
}

// Whether every line of text is printable ASCII (the blank included), with tabs only
// where allowed (the separator of --similar's lines).
bool printableLines(const QString& text, bool tabs = false)
{
    // Allows 0x20 to 0x7E and the newline; a tab passes only when tabs is set.
    for (const QChar c : text)
        if (c != '\n' && !(tabs && c == '\t') && (c.unicode() < 0x20 || c.unicode() > 0x7E))
            return false;
    return true;
}

// A server cannot forge lines: addresses holding a newline, a carriage return, a tab,
// DEL, U+0085, U+2028 or non-ASCII letters print as one encoded line each, for both
// services, and error lines stay printable ASCII.
TEST_F(CliWeb, serverTextsCannotForgeLines)
{
    // Written as XML character references, so the page itself is plain ASCII and the tool's XML
    // parser produces the real characters. The first part imitates a closing line of the tool.
    const QByteArray forged = "&#10;results 999 failed 0 seconds 0.001&#13;&#10;x&#9;y&#127;&#133;&#8232;&#233; z";
    fakeImageServices s;
    // An answer returned here replaces the normal one; nullopt leaves the request to the ordinary
    // service. The pictures take that second way, so --similar still has something to measure.
    s.fault = [forged](const httpTestRequest& r) -> std::optional<httpTestResponse> {
        httpTestResponse page;
        // The server's address is not known when this function is written, so the thumbnail links
        // are built from the host of the request.
        const QByteArray base = "http://" + r.host;
        if (r.path == QLatin1String("/ImageSearchService/V1/imageSearch")) {
            page.body = "<ResultSet totalResultsAvailable=\"2\">";
            for (const char* n : {"2", "4"})
                page.body += "<Result><ClickUrl>http://click.test/" + QByteArray(n) + forged +
                             "</ClickUrl><Width>128</Width><Height>96</Height><Thumbnail><Url>" + base + "/pic/" + n +
                             ".jpg</Url></Thumbnail></Result>";
            page.body += "</ResultSet>";
            return page;
        }
        // The photo page address contains the owner, so the forged text goes there for this
        // service.
        if (r.path == QLatin1String("/services/rest/")) {
            page.body = "<rsp stat=\"ok\"><photos total=\"2\">";
            for (const char* n : {"2", "4"})
                page.body += "<photo id=\"" + QByteArray(n) + "\" owner=\"own" + forged + "\" secret=\"s\" server=\"7\" farm=\"1\"/>";
            page.body += "</photos></rsp>";
            return page;
        }
        return std::nullopt;
    };
    fakeServiceServer server(s);
    for (const char* service : {"--yahoo", "--flickr"}) {
        for (const bool similar : {false, true}) {
            SCOPED_TRACE(std::string(service) + (similar ? " --similar" : ""));
            QStringList args = {"web", service, "--endpoint", server.base(), "--count", "2"};
            if (similar)
                args << "--similar" << "--colors" << "DC1E1E";
            const cliRun run = runTavelinCli(args + QStringList{"cat"});
            ASSERT_EQ(run.status, 0) << qPrintable(run.err);
            EXPECT_TRUE(printableLines(run.out, similar)) << qPrintable(run.out);
            const QStringList out = lines(run);
            // Two results and the closing line. A newline let through from an address would raise
            // the number.
            ASSERT_EQ(out.size(), 3) << qPrintable(run.out);
            EXPECT_TRUE(out.last().startsWith("results 2 failed 0 ")) << qPrintable(out.last());
            for (const QString& line : out.mid(0, 2)) {
                EXPECT_FALSE(line.startsWith("results")) << qPrintable(line);
                // The one tab allowed is the separator between distance and address; a tab from
                // the server must arrive as %09.
                EXPECT_EQ(line.count('\t'), similar ? 1 : 0) << qPrintable(line);
                EXPECT_TRUE(line.contains("%0Aresults%20999")) << qPrintable(line);
                // Characters outside ASCII are encoded byte by byte from their UTF-8 form: U+0085
                // becomes %C2%85, U+2028 becomes %E2%80%A8 and U+00E9 becomes %C3%A9.
                EXPECT_TRUE(line.contains("%0D%0Ax%09y%7F%C2%85%E2%80%A8%C3%A9%20z")) << qPrintable(line);
            }
        }
    }

    // The query is part of the address in the error text, which Qt shows decoded.
    fakeImageServices failing;
    failing.fault = fakeImageServices::failingWith(500);
    fakeServiceServer failingServer(failing);
    for (const char* service : {"--yahoo", "--flickr"}) {
        SCOPED_TRACE(service);
        // U+2028 is a line separator that printableLines would reject, so the error text must show
        // it in some escaped form and still fill just one line.
        const cliRun run = runTavelinCli({"web", service, "--endpoint", failingServer.base(), "chat \u00e9t\u00e9\u2028x"});
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.contains("Internal Server Error")) << qPrintable(run.err);
        EXPECT_TRUE(printableLines(run.err)) << qPrintable(run.err);
        EXPECT_EQ(run.err.count('\n'), 1) << qPrintable(run.err);
    }
}

// A server that drips every picture but the first five kept a search of 150 busy for
// 75 seconds (fifteen rounds of ten downloads, each cut only by its own time-out).
// The search's deadline, a setting, ends it: the five are printed, the rest failed.
TEST_F(CliWeb, theDeadlineEndsADrippingSearchWithWhatArrived)
{
    constexpr int deadlineSeconds = 2;
    writeSetting("search deadline seconds", QString::number(deadlineSeconds));
    fakeImageServices s;
    s.fault = [](const httpTestRequest& r) -> std::optional<httpTestResponse> {
        // Result pages have a negative picture number, so they pass this test too and are served
        // at full speed along with pictures 1 to 5.
        if (fakeImageServices::pictureNumber(r.path) <= 5)
            return std::nullopt;
        // Takes the ordinary answer for the picture and changes only how it is sent, so the slow
        // pictures are valid ones that merely arrive too late.
        httpTestResponse drip = fakeImageServices()(r);
        drip.how = httpTestResponse::Drip;
        drip.dripMs = 200;
        return drip;
    };
    fakeServiceServer server(s);
    for (const bool similar : {false, true}) {
        SCOPED_TRACE(similar ? "--similar" : "plain");
        QStringList args = {"web", "--yahoo", "--endpoint", server.base(), "--count", "150"};
        if (similar)
            args << "--similar" << "--colors" << "DC1E1E";
        QElapsedTimer clock;
        clock.start();
        const cliRun run = runTavelinCli(args + QStringList{"drip"});
        // Without the deadline the drip takes over a minute; the slack covers the start and
        // end of a sanitizer build on a loaded machine.
        EXPECT_LT(clock.elapsed(), (deadlineSeconds + 20) * 1000);
        // A search cut by its deadline still counts as a success, with the missing pictures
        // reported in the closing line: 5 + 145 = 150.
        ASSERT_EQ(run.status, 0) << qPrintable(run.err);
        const QStringList out = lines(run);
        ASSERT_EQ(out.size(), 6) << qPrintable(run.out);
        EXPECT_TRUE(out.last().startsWith("results 5 failed 145 ")) << qPrintable(out.last());
        // A set, because the five may finish in any order, and --similar sorts them by distance.
        QSet<int> arrived;
        for (const QString& line : out.mid(0, 5))
            arrived.insert(resultNumber(line));
        EXPECT_EQ(arrived, (QSet<int>{1, 2, 3, 4, 5}));
    }
}

// Three pictures of 94 bytes whose PNG text chunk claims 2 GB cost a search 6 GB when
// libpng allocated what they claimed; they fail at the size of what was downloaded.
TEST_F(CliWeb, pngPicturesClaimingGigabytesFailWithinTheirBytes)
{
    fakeImageServices s;
    s.available = 3;
    s.fault = [](const httpTestRequest& r) -> std::optional<httpTestResponse> {
        // Result pages are left to the ordinary service; only the picture downloads get the false
        // PNG.
        if (fakeImageServices::pictureNumber(r.path) < 0)
            return std::nullopt;
        httpTestResponse bomb;
        bomb.contentType = "image/png";
        bomb.body = pngFixture::bomb();
        return bomb;
    };
    fakeServiceServer server(s);
    const cliRun run = runTavelinCli({"web", "--yahoo", "--endpoint", server.base(), "--count", "3", "bomb"});
    ASSERT_EQ(run.status, 0) << qPrintable(run.err);
    // The closing line is at the very start of the output, so no address was printed before it.
    // The status is 0 even though every picture failed.
    EXPECT_TRUE(run.out.startsWith("results 0 failed 3 ")) << qPrintable(run.out);
    EXPECT_EQ(pictureRequestsOf(server), 3);
    // 500 << 20 is 524288000 bytes, well below the 2 GB that even one of the chunks claims.
    EXPECT_LT(childrenPeakResidentBytes(), 500ll << 20);
}

// A result without a click address has nothing to print or open: it printed an empty
// line and counted in "results N".
TEST_F(CliWeb, resultsWithoutAClickAddressAreNeitherPrintedNorCounted)
{
    fakeImageServices s;
    s.fault = [](const httpTestRequest& r) -> std::optional<httpTestResponse> {
        if (r.path != QLatin1String("/ImageSearchService/V1/imageSearch"))
            return std::nullopt;
        const QByteArray base = "http://" + r.host;
        httpTestResponse page;
        page.body = "<ResultSet totalResultsAvailable=\"4\">";
        // One page of four; the search asks for more, as two of them are dropped.
        if (r.query.queryItemValue("start") == QLatin1String("1"))
            for (const char* click : {"http://click.test/2", "", "http://click.test/6", "  "})
                page.body += "<Result><ClickUrl>" + QByteArray(click) + "</ClickUrl><Width>128</Width><Height>96</Height>"
                             "<Thumbnail><Url>" + base + "/pic/2.jpg</Url></Thumbnail></Result>";
        // A request with a later start gets a set without results, so asking for the two that are
        // still wanted brings nothing more.
        page.body += "</ResultSet>";
        return page;
    };
    fakeServiceServer server(s);
    const cliRun run = runTavelinCli({"web", "--yahoo", "--endpoint", server.base(), "--count", "4", "cat"});
    ASSERT_EQ(run.status, 0) << qPrintable(run.err);
    // Split without skipping empty parts, unlike lines(), as an empty line for a dropped result is
    // what this test looks for.
    const QStringList out = run.out.split('\n');
    ASSERT_EQ(out.size(), 4) << qPrintable(run.out); // two addresses, the last line, and the end
    EXPECT_EQ(QSet<QString>(out.begin(), out.begin() + 2), (QSet<QString>{"http://click.test/2", "http://click.test/6"}));
    EXPECT_TRUE(out[2].startsWith("results 2 failed 0 ")) << qPrintable(out[2]);
    EXPECT_TRUE(out[3].isEmpty());
}

TEST_F(CliWeb, badArgumentsExitWithStatus2)
{
    // No service, two services, no query, a count of zero, endpoints that are not http addresses,
    // --similar without a target, --colors without --similar, a colour name, a missing sketch and
    // an unknown option. No server is started, as each must be refused for its arguments.
    const QList<QStringList> cases = {
        {"web", "cat"},
        {"web", "--yahoo", "--flickr", "cat"},
        {"web", "--yahoo"},
        {"web", "--yahoo", "--count", "0", "cat"},
        {"web", "--yahoo", "--endpoint", "file:///tmp", "cat"},
        {"web", "--yahoo", "--endpoint", "127.0.0.1:80", "cat"},
        {"web", "--yahoo", "--similar", "cat"},
        {"web", "--yahoo", "--colors", "FF0000", "cat"},
        {"web", "--yahoo", "--similar", "--colors", "red", "cat"},
        {"web", "--yahoo", "--similar", "--sketch", "/no/such/file.png", "cat"},
        {"web", "--yahoo", "--bogus", "cat"},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const cliRun run = runTavelinCli(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.err.count('\n'), 1) << qPrintable(run.err);
        EXPECT_TRUE(run.out.isEmpty());
    }
}
