/*
 * Feeds XML from memory to the two search readers and checks three things separately: whether read
 * accepted the document, whether a usable total was found, and how many results reached the queue.
 * They can differ: results completed before a fault stay in the queue although read returns false,
 * and a missing total does not make it false. A table of good, damaged and deeply nested documents
 * runs for each reader; further tests check single fields, the size and orientation filter, and
 * the addresses built from a photo's attributes.
 */
#include "internet/flickrimgsearchxmlreader.h"
#include "internet/yahooimgsearchv1xmlreader.h"

#include <QBuffer>
#include <QMutex>

#include <gtest/gtest.h>

namespace {

// Builds a result with a Url and a Width both at its own level and inside Thumbnail. The inner
// width of 9 must not replace w: a 300x200 result would then have the sum 209 and pass the size
// filter that has to drop it.
QByteArray yahooResult(const char* thumb, unsigned int w, unsigned int h)
{
    return QByteArray("<Result><Url>http://x/full.jpg</Url><ClickUrl>http://x/click</ClickUrl>"
                      "<RefererUrl>http://x/page</RefererUrl><Height>") +
           QByteArray::number(h) + "</Height><Width>" + QByteArray::number(w) +
           "</Width><Thumbnail><Url>" + thumb + "</Url><Width>9</Width></Thumbnail></Result>";
}

// Elements nested levels deep below the current one.
QByteArray nested(int levels)
{
    return QByteArray("<a>").repeated(levels) + QByteArray("</a>").repeated(levels);
}

struct readOutcome {
    bool read;
    bool totalOk;
    unsigned int total;
    QQueue<yahooImgSearchV1Result> results;
};

readOutcome readYahoo(const QByteArray& document, const fileFilter& filter = {})
{
    QBuffer device;
    device.setData(document);
    device.open(QIODevice::ReadOnly);
    // totalOk starts as true, so a row without a total passes only if the reader writes false.
    // Likewise 12345 left in place would fail a row that expects 77.
    readOutcome out{false, true, 12345, {}};
    yahooImgSearchV1XmlReader reader(filter);
    QMutex lock;
    out.read = reader.read(&device, &out.results, &out.totalOk, &out.total, &lock);
    // The queue starts empty, so its size is exactly what this reader has appended, for failed
    // documents too.
    EXPECT_EQ(reader.appended(), unsigned(out.results.size()));
    return out;
}

} // namespace

TEST(yahooImgSearchV1XmlReader, documentsGoodAndBad)
{
    const QByteArray one = yahooResult("http://x/t1.jpg", 500, 375);
    struct docCase {
        const char* name;
        QByteArray document;
        bool read;
        bool totalOk;
        unsigned int total;
        int results;
    };
    // The root counts as a level: ResultSet plus m_MaxDepth - 1 nested elements just reaches the
    // limit, and the result after them is still read. With m_MaxDepth elements reading stops
    // there, and only the result before them counts. A total must fit 32 unsigned bits; -4 and
    // 99999999999 leave totalOk false without failing the document. The Result inside Meta is not
    // counted, as it is no direct child of the root.
    const docCase cases[] = {
        {"two results", "<ResultSet totalResultsAvailable=\"77\">" + one + one + "</ResultSet>", true, true, 77, 2},
        {"declaration and other elements skipped with their content",
         "<?xml version=\"1.0\"?><ResultSet totalResultsAvailable=\"3\"><Meta><Result/></Meta>" + one +
             "<Other><Url>no</Url></Other></ResultSet>",
         true, true, 3, 1},
        {"missing total", "<ResultSet>" + one + "</ResultSet>", true, false, 0, 1},
        {"total not a number", "<ResultSet totalResultsAvailable=\"many\">" + one + "</ResultSet>", true, false, 0, 1},
        {"negative total", "<ResultSet totalResultsAvailable=\"-4\">" + one + "</ResultSet>", true, false, 0, 1},
        {"total beyond 32 bits", "<ResultSet totalResultsAvailable=\"99999999999\"></ResultSet>", true, false, 0, 0},
        {"empty document", "", false, false, 0, 0},
        {"another root", "<Error><Message>limit</Message></Error>", false, false, 0, 0},
        {"not XML", "\x89PNG\r\n\x1a\n garbage", false, false, 0, 0},
        // The document ends inside the second result, or inside its thumbnail address:
        // only the complete first one counts.
        {"truncated", "<ResultSet totalResultsAvailable=\"9\">" + one + one.left(one.indexOf("<Thumbnail>")), false,
         true, 9, 1},
        {"cut inside the second thumbnail address",
         "<ResultSet totalResultsAvailable=\"9\">" + one + one.left(one.indexOf("t1.jpg")), false, true, 9, 1},
        {"mismatched tags", "<ResultSet>" + one + "<Result></Rsult></ResultSet>", false, false, 0, 1},
        // Nesting: as deep as allowed is read, one level more ends the document there.
        {"nested to the limit", "<ResultSet>" + one + nested(boundedXmlReader::m_MaxDepth - 1) + one + "</ResultSet>",
         true, false, 0, 2},
        {"nested one level too deep", "<ResultSet>" + one + nested(boundedXmlReader::m_MaxDepth) + one + "</ResultSet>",
         false, false, 0, 1},
        {"too deep inside a result", "<ResultSet>" + one + "<Result>" + nested(boundedXmlReader::m_MaxDepth) + "</Result>" + one + "</ResultSet>",
         false, false, 0, 1},
        {"too deep inside an address", "<ResultSet>" + one + "<Result><Url>" + nested(boundedXmlReader::m_MaxDepth) + "</Url></Result></ResultSet>",
         false, false, 0, 1},
        {"half a million levels", "<ResultSet>" + one + QByteArray("<a>").repeated(500000), false, false, 0, 1},
        {"markup inside a text element",
         "<ResultSet><Result><ClickUrl>c</ClickUrl><Width><b>7</b></Width></Result></ResultSet>", true, false, 0, 1},
        // The click address is what a result stands for: without one it is dropped.
        {"no, an empty and a blank click address",
         "<ResultSet>" + one + "<Result><Url>u</Url><Thumbnail><Url>t</Url></Thumbnail></Result>" +
             QByteArray(one).replace("http://x/click", "") + QByteArray(one).replace("http://x/click", " \n ") +
             "</ResultSet>",
         true, false, 0, 1},
    };
    for (const docCase& c : cases) {
        SCOPED_TRACE(c.name);
        const readOutcome out = readYahoo(c.document);
        EXPECT_EQ(out.read, c.read);
        EXPECT_EQ(out.totalOk, c.totalOk);
        // Without a usable total the number means nothing, so the 0 in those rows is not compared.
        if (c.totalOk) {
            EXPECT_EQ(out.total, c.total);
        }
        EXPECT_EQ(out.results.size(), c.results);
    }
}

// The texts differ, so two fields stored in each other's place would show. The full and the
// thumbnail address are both named Url and differ only by their parent element. The width also
// shows that blanks around a number are accepted.
TEST(yahooImgSearchV1XmlReader, fillsEveryField)
{
    const readOutcome out =
        readYahoo("<ResultSet><Result><Url>u</Url><ClickUrl>c</ClickUrl><RefererUrl>r</RefererUrl><Height>x1</Height>"
                  "<Width> 640 </Width><Thumbnail><Url>t</Url></Thumbnail></Result></ResultSet>");
    ASSERT_EQ(out.results.size(), 1);
    const yahooImgSearchV1Result& r = out.results.front();
    EXPECT_EQ(r.url, "u");
    EXPECT_EQ(r.clickUrl, "c");
    EXPECT_EQ(r.refererUrl, "r");
    EXPECT_EQ(r.thumbnailUrl, "t");
    EXPECT_EQ(r.height, 0u) << "a height that is no number reads as 0";
    EXPECT_EQ(r.width, 640u);
}

TEST(yahooImgSearchV1XmlReader, filtersBySizeAndOrientation)
{
    struct filterCase {
        int size;
        int orientation;
        unsigned int w, h;
        bool kept;
    };
    // The size filter works on width plus height: size 1 keeps sums up to 400, size 2 keeps 401 to
    // 1400, size 3 keeps 1400 and more, so 700x700 passes both 2 and 3. Orientation 1 wants the
    // height above the width, 2 the width above the height. The value 0 and unknown ones, such as
    // 7 and 9, filter nothing. When both are set, both must hold: 100x300 has the sum 400 but
    // fails orientation 2.
    const filterCase cases[] = {
        {1, 0, 300, 100, true},   {1, 0, 300, 200, false}, {1, 0, 200, 200, true},  {2, 0, 200, 200, false},
        {2, 0, 200, 201, true},   {2, 0, 700, 700, true},  {3, 0, 700, 700, true},  {2, 0, 700, 701, false},
        {3, 0, 699, 700, false},  {0, 1, 100, 200, true},  {0, 1, 200, 200, false}, {0, 2, 201, 200, true},
        {0, 2, 200, 201, false},  {1, 2, 300, 100, true},  {1, 2, 100, 300, false}, {7, 9, 1, 1, true},
        {3, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, true}, // no overflow of the sum
    };
    for (const filterCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << "/" << c.orientation << " " << c.w << "x" << c.h);
        fileFilter filter;
        filter.size = c.size;
        filter.orientation = c.orientation;
        EXPECT_EQ(readYahoo("<ResultSet>" + yahooResult("t", c.w, c.h) + "</ResultSet>", filter).results.size(),
                  c.kept ? 1 : 0);
    }
}

// A long page is not a deep one: each result closes its elements before the next begins, so the
// nesting stays at four levels and the depth limit must not end the reading.
TEST(yahooImgSearchV1XmlReader, tenThousandResultsInOnePage)
{
    QByteArray doc = "<ResultSet totalResultsAvailable=\"10000\">";
    const QByteArray one = yahooResult("http://x/t.jpg", 500, 375);
    for (int i = 0; i < 10000; ++i)
        doc += one;
    doc += "</ResultSet>";
    const readOutcome out = readYahoo(doc);
    EXPECT_TRUE(out.read);
    EXPECT_EQ(out.results.size(), 10000);
}

TEST(yahooImgSearchV1XmlReader, refusesMissingArguments)
{
    QBuffer device;
    QQueue<yahooImgSearchV1Result> results;
    yahooImgSearchV1XmlReader reader;
    EXPECT_FALSE(reader.read(nullptr, &results));
    EXPECT_FALSE(reader.read(&device, nullptr));
}

TEST(flickrImgSearchXmlReader, documentsGoodAndBad)
{
    const QByteArray photo = "<photo id=\"2636\" owner=\"47@N01\" secret=\"a12\" server=\"2\" farm=\"3\" title=\"T\" "
                             "ispublic=\"1\" isfriend=\"0\" isfamily=\"yes\"/>";
    struct docCase {
        const char* name;
        QByteArray document;
        bool read;
        bool totalOk;
        unsigned int total;
        int results;
    };
    // Two levels lie above a photo, rsp and photos, so m_MaxDepth - 2 nested elements beside it
    // reach the limit, and the same number inside a photo goes one over. Unless stat is ok, no
    // photo is taken. The total comes from the start tag of photos and survives a later break,
    // while a photo counts only once its end is reached: the one with id 7, left open, is not in
    // the queue.
    const docCase cases[] = {
        {"page", "<rsp stat=\"ok\"><photos page=\"1\" total=\"120\">" + photo + photo + "</photos></rsp>", true, true,
         120, 2},
        {"other elements skipped", "<rsp stat=\"ok\"><x><photo/></x><photos total=\"1\"><y/>" + photo + "</photos></rsp>",
         true, true, 1, 1},
        {"error answer", "<rsp stat=\"fail\"><err code=\"100\" msg=\"Invalid API Key\"/></rsp>", false, false, 0, 0},
        {"no stat", "<rsp><photos total=\"1\">" + photo + "</photos></rsp>", false, false, 0, 0},
        {"another root", "<ResultSet/>", false, false, 0, 0},
        {"missing total", "<rsp stat=\"ok\"><photos>" + photo + "</photos></rsp>", true, false, 0, 1},
        {"truncated", "<rsp stat=\"ok\"><photos total=\"5\">" + photo + "<photo id=", false, true, 5, 1},
        {"cut inside a photo", "<rsp stat=\"ok\"><photos total=\"5\">" + photo + "<photo id=\"7\"><tag>", false, true, 5, 1},
        {"nested to the limit",
         "<rsp stat=\"ok\"><photos total=\"2\">" + photo + nested(boundedXmlReader::m_MaxDepth - 2) + photo + "</photos></rsp>",
         true, true, 2, 2},
        {"too deep beside the photos", "<rsp stat=\"ok\"><x>" + nested(boundedXmlReader::m_MaxDepth - 1) + "</x><photos total=\"1\">" + photo + "</photos></rsp>",
         false, false, 0, 0},
        {"too deep inside a photo",
         "<rsp stat=\"ok\"><photos total=\"2\">" + photo + "<photo id=\"9\">" + nested(boundedXmlReader::m_MaxDepth - 2) + "</photo></photos></rsp>",
         false, true, 2, 1},
        {"half a million levels", "<rsp stat=\"ok\"><photos>" + photo + QByteArray("<a>").repeated(500000), false, false, 0, 1},
        {"empty", "", false, false, 0, 0},
    };
    for (const docCase& c : cases) {
        SCOPED_TRACE(c.name);
        QBuffer device;
        device.setData(c.document);
        device.open(QIODevice::ReadOnly);
        QQueue<flickrImgSearchResult> results;
        bool ok = true;
        unsigned int total = 0;
        flickrImgSearchXmlReader reader;
        EXPECT_EQ(reader.read(&device, &results, &ok, &total), c.read);
        EXPECT_EQ(ok, c.totalOk);
        if (c.totalOk) {
            EXPECT_EQ(total, c.total);
        }
        EXPECT_EQ(results.size(), c.results);
    }
}

TEST(flickrImgSearchXmlReader, readsAttributesAndStampsTheConfiguredHosts)
{
    // The two bases differ only in the port, so an address built on the wrong one would show.
    internetEndpoints e;
    e.flickrPictureBase = "http://127.0.0.1:8080";
    e.flickrPhotoPageBase = "http://127.0.0.1:8081";
    QBuffer device;
    device.setData("<rsp stat=\"ok\"><photos><photo id=\"2636\" owner=\"47@N01\" secret=\"a12\" server=\"2\" farm=\"3\" "
                   "title=\"T\" ispublic=\"1\" isfriend=\"true\" isfamily=\"1\"/></photos></rsp>");
    device.open(QIODevice::ReadOnly);
    QQueue<flickrImgSearchResult> results;
    flickrImgSearchXmlReader reader(e);
    ASSERT_TRUE(reader.read(&device, &results));
    ASSERT_EQ(results.size(), 1);
    const flickrImgSearchResult& r = results.front();
    EXPECT_EQ(r.title, "T");
    EXPECT_TRUE(r.ispublic);
    EXPECT_FALSE(r.isfriend) << "only \"1\" reads as true";
    EXPECT_TRUE(r.isfamily);
    // The path after the configured base is server/id_secret_m.jpg. The farm, 3, does not appear;
    // it is part of the default host name only.
    EXPECT_EQ(r.thumbnailURL(), "http://127.0.0.1:8080/2/2636_a12_m.jpg");
    EXPECT_EQ(r.photoPageURL(), "http://127.0.0.1:8081/photos/47@N01/2636");
}

TEST(flickrImgSearchResult, hostileAttributesStayInTheirPlace)
{
    flickrImgSearchResult r;
    r.farm = "1.evil.test/#";
    r.server = "../../x?y";
    r.id = "5";
    r.secret = "s";
    const QUrl picture(r.thumbnailURL());
    // Only the letters and digits of farm reach the host name: 1.evil.test/# becomes 1eviltest. A
    // dot or slash let through would allow the attribute to choose another host.
    EXPECT_EQ(picture.host(), "farm1eviltest.static.flickr.com");
    EXPECT_TRUE(picture.query().isEmpty());
    // The slashes and the question mark in server are percent-encoded while the dots stay, so
    // ../../x?y remains one path segment and neither climbs up nor opens a query.
    EXPECT_TRUE(r.thumbnailURL().endsWith("/..%2F..%2Fx%3Fy/5_s_m.jpg")) << qPrintable(r.thumbnailURL());
}
