/*
 * Checks how a Yahoo result is streamed and which addresses a Flickr result builds from its parts.
 * The Yahoo test compares the written bytes with a hand-made stream, then reads them into a second
 * record. The Flickr test fills one base record, parses its addresses as URLs and then varies one
 * field at a time.
 */
#include "thumbs/flickrimgsearchresult.h"
#include "thumbs/yahooimgsearchv1result.h"

#include <QDataStream>
#include <QIODevice>
#include <QUrl>

#include <gtest/gtest.h>

TEST(yahooImgSearchV1Result, streamsTheFourAddressesOnly)
{
    const yahooImgSearchV1Result out{"http://a/full.jpg", "http://a/click", "http://a/page", "http://a/t.jpg", 480, 640};
    QByteArray bytes;
    QDataStream w(&bytes, QIODevice::WriteOnly);
    w << out;
    QByteArray expected;
    QDataStream e(&expected, QIODevice::WriteOnly);
    e << out.url << out.clickUrl << out.refererUrl << out.thumbnailUrl;
    EXPECT_EQ(bytes, expected);

    yahooImgSearchV1Result in;
    // Preset to values other than the 480 and 640 in the written record, so finding 7 and 9
    // afterwards shows that reading leaves both sizes alone.
    in.width = 7;
    in.height = 9;
    QDataStream r(bytes);
    r >> in;
    EXPECT_EQ(r.status(), QDataStream::Ok);
    EXPECT_EQ(in.url, out.url);
    EXPECT_EQ(in.clickUrl, out.clickUrl);
    EXPECT_EQ(in.refererUrl, out.refererUrl);
    EXPECT_EQ(in.thumbnailUrl, out.thumbnailUrl);
    EXPECT_EQ(in.width, 7u);
    EXPECT_EQ(in.height, 9u);
}

TEST(flickrImgSearchResult, addressesNameThePhoto)
{
    flickrImgSearchResult base;
    base.id = "2636";
    base.owner = "47058503995@N01";
    base.secret = "a123456";
    base.server = "2";
    base.farm = "3";

    const QUrl thumb(base.thumbnailURL());
    EXPECT_TRUE(thumb.isValid());
    EXPECT_EQ(thumb.scheme(), "https");
    EXPECT_TRUE(thumb.host().contains("3"));
    EXPECT_EQ(thumb.path(), "/2/2636_a123456_m.jpg");

    const QUrl page(base.photoPageURL());
    EXPECT_EQ(page.path(), "/photos/47058503995@N01/2636");
    EXPECT_NE(page.host(), thumb.host());

    // Each part of the picture address tells photos apart.
    for (QString flickrImgSearchResult::*field : {&flickrImgSearchResult::server, &flickrImgSearchResult::id,
                                                  &flickrImgSearchResult::secret, &flickrImgSearchResult::farm}) {
        flickrImgSearchResult other = base;
        // A fresh copy of the base gets one field changed, for example server "2" becoming "29",
        // so a differing address can come from that field alone.
        other.*field += "9";
        EXPECT_NE(other.thumbnailURL(), base.thumbnailURL());
        EXPECT_TRUE(other.thumbnailURL().endsWith("_m.jpg"));
    }
}
