#include "canvas/canvaspixmapcache.h"

#include "thumbs/largepicturecache.h"
#include "thumbs/thumbnail.h"

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

TEST(canvasPixmapCache, HalvingAveragesEachTwoByTwoBlock)
{
    QImage picture(5, 3, QImage::Format_RGB32); // odd sides: the last column and row go
    picture.fill(qRgb(0, 0, 0));
    picture.setPixel(0, 0, qRgb(255, 0, 8));
    picture.setPixel(1, 0, qRgb(255, 100, 8));
    picture.setPixel(0, 1, qRgb(255, 0, 0));
    picture.setPixel(1, 1, qRgb(253, 100, 0));
    picture.setPixel(4, 2, qRgb(255, 255, 255));
    const QImage half = canvasPixmapCache::halved(picture);
    ASSERT_EQ(half.size(), QSize(2, 1));
    EXPECT_EQ(half.pixel(0, 0), qRgb(255, 50, 4)); // (255+255+255+253+2)/4 = 255, rounded
    EXPECT_EQ(half.pixel(1, 0), qRgb(0, 0, 0));
}

TEST(canvasPixmapCache, SmallPicturesComeFromLevelsAndThenFromExactCopies)
{
    QObject owner;
    int ready = 0;
    canvasPixmapCache cache(&owner, [&ready] { ++ready; });
    qint64 plenty = 1000000, none = 0;
    thumbnail record;
    record.m_Thumb = QImage(400, 300, QImage::Format_RGB32);
    record.m_Thumb.fill(qRgb(10, 200, 30));
    const QSize small(40, 30);

    // Until the levels are made the thumbnail itself is drawn.
    EXPECT_EQ(cache.picture(record, small, plenty).picture, &record.m_Thumb);
    cache.waitForLevels();
    QCoreApplication::sendPostedEvents(&owner, QEvent::MetaCall);
    EXPECT_EQ(ready, 1);

    // Asked again at the same size, the record gets its exact copy.
    const canvasPixmapCache::answer steady = cache.picture(record, small, plenty);
    ASSERT_TRUE(steady.exact);
    EXPECT_EQ(steady.picture->size(), small);
    EXPECT_EQ(steady.picture->pixel(20, 15), qRgb(10, 200, 30));

    // A new size (a zoom step) is drawn from the smallest level above it; the exact
    // copy follows when the size stays, and only if the frame has time for it.
    const QSize zoomed(60, 45);
    const canvasPixmapCache::answer step = cache.picture(record, zoomed, plenty);
    EXPECT_FALSE(step.exact);
    EXPECT_EQ(step.picture->size(), QSize(100, 75)); // 200 x 150 is not kept
    const canvasPixmapCache::answer late = cache.picture(record, zoomed, none);
    EXPECT_FALSE(late.exact);
    EXPECT_FALSE(late.complete);
    EXPECT_TRUE(cache.picture(record, zoomed, plenty).exact);

    // A new picture in the same record is not answered with the old copies.
    record.m_Thumb = QImage(400, 300, QImage::Format_RGB32);
    record.m_Thumb.fill(qRgb(200, 0, 0));
    EXPECT_EQ(cache.picture(record, small, plenty).picture, &record.m_Thumb);

    // A thumbnail too small to halve is asked for once and then drawn as it is.
    thumbnail tiny;
    tiny.m_Thumb = QImage(12, 9, QImage::Format_RGB32);
    tiny.m_Thumb.fill(Qt::white);
    EXPECT_EQ(cache.picture(tiny, QSize(10, 7), plenty).picture, &tiny.m_Thumb);
    cache.waitForLevels();
    EXPECT_TRUE(cache.picture(tiny, QSize(10, 7), plenty).exact);

    // Cleared while being made: the late result is dropped.
    cache.clear();
    cache.waitForLevels();
    EXPECT_EQ(cache.count(), 0);
}

namespace {

thumbnail photo(int seed)
{
    thumbnail record;
    record.m_Thumb = QImage(500, 375, QImage::Format_RGB32);
    record.m_Thumb.fill(qRgb(seed, 100, 200));
    record.setBaseMembers();
    record.keepSmall();
    return record;
}

} // namespace

// Drawn larger than its small copy, a record shows that copy scaled up until its
// large picture, decoded on the pool at the scale the size needs, has arrived.
TEST(canvasPixmapCache, LargerPicturesArriveFromThePoolAndTheSmallCopyStandsIn)
{
    QObject owner;
    int ready = 0;
    largePictureCache large(64 * 1024 * 1024);
    canvasPixmapCache cache(&owner, [&ready] { ++ready; }, &large);
    qint64 plenty = 1000000;
    const thumbnail record = photo(10);
    const QSize zoomed(200, 150);

    EXPECT_EQ(cache.picture(record, zoomed, plenty).picture, &record.m_Small);
    EXPECT_EQ(cache.largePending(), 1);
    cache.picture(record, zoomed, plenty); // asked once only
    cache.flush();
    cache.waitForLevels();
    QCoreApplication::sendPostedEvents(&owner, QEvent::MetaCall);
    EXPECT_EQ(ready, 1);
    EXPECT_EQ(cache.largePending(), 0);
    const canvasPixmapCache::answer arrived = cache.picture(record, zoomed, plenty);
    EXPECT_EQ(arrived.picture->size(), QSize(250, 188)); // half scale covers 200x150
    EXPECT_NEAR(qRed(arrived.picture->pixel(100, 100)), 10, 3);
    cache.flush();

    // Zoomed further, the held half-scale picture stands in for the full one.
    const QSize closer(280, 210);
    EXPECT_EQ(cache.picture(record, closer, plenty).picture->size(), QSize(250, 188));
    cache.flush();
    cache.waitForLevels();
    EXPECT_EQ(cache.picture(record, closer, plenty).picture->size(), QSize(500, 375));
    EXPECT_EQ(large.count(), 1);

    // Cleared while being decoded: the late picture is not stored.
    const thumbnail other = photo(20);
    cache.picture(other, zoomed, plenty);
    cache.clear();
    cache.waitForLevels();
    EXPECT_FALSE(large.covers(other.pictureKey(), QSize()));

    // A record that holds its full picture (an internet result) is drawn from it.
    thumbnail held;
    held.m_Thumb = QImage(128, 96, QImage::Format_RGB32);
    held.m_Thumb.fill(Qt::white);
    EXPECT_EQ(cache.picture(held, zoomed, plenty).picture, &held.m_Thumb);
}

// A frame asks for no more large pictures than three quarters of the cache can hold:
// a screen of pictures that cannot all be kept would otherwise push each other out
// and be decoded again in every frame.
TEST(canvasPixmapCache, AFrameAsksForNoMoreThanTheLargeCacheHolds)
{
    QObject owner;
    largePictureCache large(1024 * 1024);
    canvasPixmapCache cache(&owner, [] {}, &large);
    qint64 plenty = 1000000;
    std::vector<thumbnail> records;
    for (int i = 0; i < 3; ++i)
        records.push_back(photo(i));
    // At 200x150 a picture is reckoned at up to 4 x 200 x 150 pixels: 480,000 bytes.
    for (const thumbnail& r : records)
        EXPECT_EQ(cache.picture(r, QSize(200, 150), plenty).picture, &r.m_Small);
    EXPECT_EQ(cache.largePending(), 1);
    cache.flush();
    cache.waitForLevels();
    // Next frame: the first arrived (188,000 bytes), so one more fits.
    for (const thumbnail& r : records)
        cache.picture(r, QSize(200, 150), plenty);
    EXPECT_EQ(cache.largePending(), 1);
    cache.flush();
    cache.waitForLevels();
    EXPECT_EQ(large.count(), 2);
    EXPECT_LE(large.bytes(), large.capacity());
}
