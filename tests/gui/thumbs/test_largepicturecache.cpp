#include "thumbs/largepicturecache.h"
#include "thumbs/thumbnail.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

QImage picture(int w, int h)
{
    QImage p(w, h, QImage::Format_RGB32);
    p.fill(Qt::gray);
    return p;
}

// 100x100 at 32 bits: 40,000 bytes.
constexpr qint64 g_Tile = 100 * 100 * 4;

} // namespace

TEST(largePictureCache, dropsTheLeastRecentlyDrawnBeyondItsBytes)
{
    largePictureCache cache(3 * g_Tile);
    for (qint64 key = 1; key <= 3; ++key)
        cache.insert(key, picture(100, 100));
    EXPECT_EQ(cache.bytes(), 3 * g_Tile);
    // Drawing 1 makes 2 the oldest: the fourth picture pushes 2 out.
    EXPECT_FALSE(cache.find(1, QSize(100, 100)).isNull());
    cache.insert(4, picture(100, 100));
    EXPECT_EQ(cache.count(), 3);
    EXPECT_TRUE(cache.find(2, QSize()).isNull());
    // Asking whether a picture is there does not count as drawing it: 3 goes next.
    EXPECT_TRUE(cache.covers(3, QSize(100, 100)));
    cache.insert(5, picture(100, 100));
    EXPECT_FALSE(cache.covers(3, QSize()));
    EXPECT_TRUE(cache.covers(1, QSize()) && cache.covers(4, QSize()) && cache.covers(5, QSize()));
    EXPECT_LE(cache.bytes(), cache.capacity());

    // A smaller capacity drops at once; a picture larger than the whole cache is
    // not kept and pushes nothing out.
    cache.setCapacity(g_Tile);
    EXPECT_EQ(cache.count(), 1);
    EXPECT_EQ(cache.bytes(), g_Tile);
    cache.insert(9, picture(200, 200));
    EXPECT_EQ(cache.count(), 1);
    EXPECT_TRUE(cache.find(9, QSize()).isNull());

    cache.setCapacity(-5);
    EXPECT_EQ(cache.capacity(), 0);
    cache.insert(1, picture(1, 1));
    EXPECT_EQ(cache.count(), 0);
}

TEST(largePictureCache, aKeyHoldsItsLargestPicture)
{
    largePictureCache cache(10 * g_Tile);
    cache.insert(7, picture(50, 50));
    EXPECT_TRUE(cache.find(7, QSize(100, 60)).isNull()); // too small for that
    EXPECT_EQ(cache.find(7, QSize(40, 40)).size(), QSize(50, 50));
    cache.insert(7, picture(100, 100));
    EXPECT_EQ(cache.find(7, QSize(100, 60)).size(), QSize(100, 100));
    EXPECT_EQ(cache.bytes(), g_Tile); // the smaller one went
    cache.insert(7, picture(20, 20)); // a smaller one does not replace it
    EXPECT_EQ(cache.find(7, QSize()).size(), QSize(100, 100));

    // Key 0 (a record without small copy) and null pictures are never kept.
    cache.insert(0, picture(10, 10));
    cache.insert(8, QImage());
    EXPECT_EQ(cache.count(), 1);
    cache.remove(7);
    EXPECT_EQ(cache.bytes(), 0);
}

// Any thread may ask a record for its large picture (the canvas's pool stores, the
// panels ask): records decoded and dropped again by four threads at once, in a cache
// too small to keep them all, always come back whole.
TEST(largePictureCache, recordsAskedFromSeveralThreadsComeBackWhole)
{
    largePictureCache cache;
    std::vector<thumbnail> records(8);
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].m_Thumb = picture(160, 120);
        records[i].m_Thumb.fill(qRgb(int(i) * 30, 0, 0));
        records[i].keepSmall();
    }
    cache.setCapacity(3 * 160 * 120 * 4);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 50; ++round) {
                const thumbnail& r = records[std::size_t(round * 3 + t) % records.size()];
                if (r.largePicture(cache).size() != QSize(160, 120))
                    ++wrong;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_LE(cache.bytes(), cache.capacity());
}
