/*
 * Exercises the thumbnail record: its byte layout in a cache stream, the pictures it keeps, and
 * the scaling and format conversion applied to it. The stream tests build bytes by hand or from a
 * record with streamBytes, pass them through readRecord, and compare the fields, the stream status
 * and the bytes left over. The picture tests follow a gradient through JPEG encoding, the small
 * copy and decoding at several scales, using its known colours to recognise it afterwards. Byte
 * offsets in these tests depend on the stream layout, so a change of format has to be carried
 * through to them.
 */
#include "thumbs/largepicturecache.h"
#include "thumbs/thumbnail.h"
#include "thumbs/thumbnailcalculator.h"

#include <QBuffer>
#include <QDataStream>

#include <gtest/gtest.h>

#include <limits>

#include <array>
#include <functional>

namespace {

// Bytes as a cache file holds them: big-endian, data-stream version 8.
QByteArray streamBytes(const std::function<void(QDataStream&)>& write)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Must come before the callback runs, because the version decides how QDataStream encodes some
    // types; readRecord sets the same number.
    out.setVersion(8);
    write(out);
    return bytes;
}

// Element i is i / 2, which a float holds exactly, so the tests can compare components with plain
// equality.
std::array<float, 99> rampFeatures()
{
    std::array<float, 99> f{};
    for (int i = 0; i < 99; ++i)
        f[i] = float(i) * 0.5f;
    return f;
}

// Red follows x and green follows y, so a pixel's colour tells its relative position at any scale:
// at x = 375 of 500, red is 375 * 255 / 500 = 191. Integer division keeps both below 255 at the
// far edges.
QImage gradient(int w, int h, QImage::Format format = QImage::Format_RGB32)
{
    QImage picture(w, h, format);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            picture.setPixel(x, y, qRgba(x * 255 / w, y * 255 / h, 128, 255));
    return picture;
}

// Gathers what a read leaves behind, so a test can tell a clean stop at the record's end from a
// failure or from reading too far.
struct readOutcome {
    thumbnail record;
    QDataStream::Status status;
    qint64 left; // bytes the reader did not consume
};

// The starting record is taken by value: a test can pass one with fields already set and see which
// of them the read replaces, while its own record stays as it was.
readOutcome readRecord(const QByteArray& bytes, thumbnail start = thumbnail())
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    in.setVersion(8);
    in >> start;
    return {start, in.status(), buffer.bytesAvailable()};
}

} // namespace

TEST(thumbnailStream, recordWithoutPictureIsWrittenFieldByField)
{
    thumbnail record;
    auto features = rampFeatures();
    ASSERT_TRUE(record.setFeatureData(2, features.data()));
    record.m_uFlags |= thumbnail::m_SelectFlag | thumbnail::m_ValidFlag;

    // This is the reference layout of version 6: version, no-picture marker, flags, feature
    // version, feature count, the floats, the descriptor block, then date and rating. The marker
    // is 1 because the record has no picture, so no byte array follows it.
    const QByteArray expected = streamBytes([&](QDataStream& s) {
        s << qint32(6) << qint32(1) << quint32(0x1 | 0x2 | 0x4 | 0x20) << qint32(2) << qint32(99);
        for (float f : features)
            s << f;
        s << qint32(0); // no copy descriptor
        s << std::numeric_limits<qint64>::min() << qint8(0); // no date taken, no rating
    });
    const QByteArray written = streamBytes([&](QDataStream& s) { s << record; });
    EXPECT_EQ(written.toHex(), expected.toHex());
    // Five 32-bit integers stand before the features and one after them, the date takes 8 bytes
    // and the rating 1: 24 + 396 + 9 = 429. The first float therefore starts at byte 20.
    EXPECT_EQ(written.size(), 4 * 6 + 99 * 4 + 9);
    // 0.5f, the second component, is 0x3f000000 in IEEE single precision.
    EXPECT_EQ(written.mid(20 + 4, 4).toHex(), QByteArray("3f000000"));
}

TEST(thumbnailStream, internetRecordAppendsTheYahooAddresses)
{
    thumbnail record;
    record.m_uFlags = thumbnail::m_INetFlag | thumbnail::m_IsFromYahooFlag;
    // The sizes 10 and 20 do not reach the stream. Only the four strings do, each with a 4-byte
    // length and one 2-byte character, which makes a tail of 24 bytes.
    record.m_YahooResult = {"u", "c", "r", "t", 10, 20};
    const QByteArray written = streamBytes([&](QDataStream& s) { s << record; });
    const QByteArray tail = streamBytes([](QDataStream& s) { s << QString("u") << QString("c") << QString("r") << QString("t"); });
    EXPECT_TRUE(written.endsWith(tail));
    EXPECT_EQ(written.size(), 4 * 6 + 99 * 4 + 9 + tail.size());
}

// The date taken and the rating come back from version 6; a record of version 5 says
// that its file must be asked for them, and a stored rating out of range is clamped.
TEST(thumbnailStream, dateTakenAndRatingFromVersion6)
{
    for (const int rating : {-1, 0, 3, 5}) {
        thumbnail record;
        record.m_Taken = QDateTime(QDate(2019, 7, 14), QTime(9, 30, 5));
        record.m_iRating = rating;
        // The extra integer stands for data after the record. Exactly 4 bytes left means the
        // reader took the whole record and nothing behind it, which matters where records follow
        // one another in a stream.
        const readOutcome r = readRecord(streamBytes([&](QDataStream& s) { s << record << qint32(0x7a7a7a7a); }));
        EXPECT_EQ(r.status, QDataStream::Ok);
        EXPECT_EQ(r.left, 4);
        EXPECT_TRUE(r.record.m_bFactsRead);
        EXPECT_EQ(r.record.m_Taken, record.m_Taken);
        // The value -1 has to come back as -1, distinct from 0, so the rating byte must be read as
        // signed.
        EXPECT_EQ(r.record.m_iRating, rating);
    }
    thumbnail undated;
    const readOutcome none = readRecord(streamBytes([&](QDataStream& s) { s << undated; }));
    EXPECT_FALSE(none.record.m_Taken.isValid());

    QByteArray older = streamBytes([&](QDataStream& s) { s << undated; });
    // Turns a version-6 record into a version-5 one: the last 9 bytes are the date and rating, and
    // byte 3 is the low byte of the big-endian version number. Both edits are needed, as the
    // version tells the reader whether those 9 bytes follow.
    older.chop(9);
    older[3] = 5;
    const readOutcome v5 = readRecord(older);
    EXPECT_EQ(v5.status, QDataStream::Ok);
    EXPECT_FALSE(v5.record.m_bFactsRead);

    QByteArray hostile = streamBytes([&](QDataStream& s) { s << undated; });
    // The rating is the record's last byte. 100 fits the signed byte but not the rating range, and
    // comes back as 5.
    hostile[hostile.size() - 1] = char(100);
    EXPECT_EQ(readRecord(hostile).record.m_iRating, 5);
}

// Each older format keeps its picture and flags, loses its vector, and reads a Yahoo
// record only from version 2 on.
TEST(thumbnailStream, readsEveryVersion)
{
    struct testCase {
        int version;
        bool inet;
        int doubles; // feature block of the old formats
        bool expectYahoo;
    };
    // Version 1 with the internet flag is the odd case: the flag is set, yet no addresses follow,
    // so reading them would swallow the marker written after the record.
    const testCase cases[] = {
        {1, false, 16, false}, {1, true, 16, false}, {2, false, 16, false}, {2, true, 16, true},
        {3, false, 24, false}, {3, true, 24, true},
    };
    for (const testCase& c : cases) {
        SCOPED_TRACE(c.version * 10 + c.inet);
        const quint32 flags = thumbnail::m_SelectFlag | thumbnail::m_ValidFlag | (c.inet ? thumbnail::m_INetFlag : 0);
        const QByteArray bytes = streamBytes([&](QDataStream& s) {
            s << qint32(c.version) << qint32(1) << flags;
            // The old feature block has no count in front of it, so the reader must know its
            // length from the version: 16 doubles are 128 bytes, 24 are 192.
            for (int i = 0; i < c.doubles; ++i)
                s << double(i);
            if (c.expectYahoo)
                s << QString("url") << QString("click") << QString("ref") << QString("thumb");
            s << qint32(0x7a7a7a7a); // whatever follows the record
        });
        const readOutcome r = readRecord(bytes);
        EXPECT_EQ(r.status, QDataStream::Ok);
        EXPECT_EQ(r.left, 4);
        EXPECT_TRUE(r.record.m_Thumb.isNull());
        // The valid flag was written set but comes back cleared, and the out-of-version flag comes
        // back set although it was not written. The selection survives, so flags are adjusted one
        // by one rather than reset.
        EXPECT_EQ(r.record.m_uFlags & thumbnail::m_ValidFlag, 0u);
        EXPECT_NE(r.record.m_uFlags & thumbnail::m_IsOutVersionedFlag, 0u);
        EXPECT_NE(r.record.m_uFlags & thumbnail::m_SelectFlag, 0u);
        EXPECT_FALSE(r.record.featureDataValid());
        EXPECT_EQ(r.record.m_YahooResult.clickUrl, c.expectYahoo ? "click" : "");
    }
}

TEST(thumbnailStream, version4ChecksTheFeatureBlock)
{
    struct testCase {
        qint32 featureVersion;
        qint32 count;
        bool valid;
    };
    // Only feature version 2 with 99 values is accepted. The other rows break one condition each:
    // a version below or above, one value too few, or no values at all.
    const testCase cases[] = {{2, 99, true}, {1, 99, false}, {3, 99, false}, {2, 98, false}, {2, 0, false}};
    for (const testCase& c : cases) {
        SCOPED_TRACE(c.featureVersion * 1000 + c.count);
        const QByteArray bytes = streamBytes([&](QDataStream& s) {
            s << qint32(4) << qint32(1) << quint32(0x20 | 0x1) << c.featureVersion << c.count;
            for (int i = 0; i < c.count; ++i)
                s << float(i);
        });
        const readOutcome r = readRecord(bytes);
        EXPECT_EQ(r.status, QDataStream::Ok);
        // A rejected block must still be consumed to its stated count; otherwise whatever follows
        // in the stream would be read from the wrong place.
        EXPECT_EQ(r.left, 0);
        EXPECT_EQ(r.record.featureDataValid(), c.valid);
        EXPECT_EQ((r.record.m_uFlags & thumbnail::m_IsOutVersionedFlag) != 0, !c.valid);
        EXPECT_EQ(r.record.m_uFlags & thumbnail::m_ValidFlag, 0u);
        if (c.valid) {
            EXPECT_EQ(r.record.featureData()[98], 98.0f);
        }
    }
}

TEST(thumbnailStream, badInputFailsWithoutTouchingTheRecord)
{
    thumbnail start;
    start.m_uFlags = thumbnail::m_SelectFlag;
    start.m_Thumb = gradient(16, 16);

    // With the current version at 6 these are 0, 7 and -1: just below the valid range, just above
    // it, and negative.
    for (qint32 version : {0, thumbnail::m_Version + 1, -1}) {
        const readOutcome r = readRecord(streamBytes([&](QDataStream& s) { s << version << qint32(1) << quint32(0); }), start);
        EXPECT_EQ(r.status, QDataStream::ReadCorruptData) << version;
        // The stream holds 12 bytes and only the 4-byte version is taken. The reader decides
        // before it reads the marker and flags, which is why the starting record keeps its own
        // flags and picture.
        EXPECT_EQ(r.left, 8);
        EXPECT_EQ(r.record.m_uFlags, thumbnail::m_SelectFlag);
        EXPECT_FALSE(r.record.m_Thumb.isNull());
    }

    // A feature count far beyond what the stream holds is refused at once.
    const readOutcome huge = readRecord(streamBytes([](QDataStream& s) {
        s << qint32(4) << qint32(1) << quint32(0) << qint32(1) << qint32(0x7fffffff) << float(1);
    }));
    EXPECT_NE(huge.status, QDataStream::Ok);

    // Picture bytes that are no JPEG leave the picture null and the rest readable.
    const readOutcome garbage = readRecord(streamBytes([](QDataStream& s) {
        // The marker 0 announces a picture, so a length-prefixed byte array comes before the
        // flags. That length lets the reader pass over the undecodable bytes and find the flags
        // and features behind them.
        s << qint32(4) << qint32(0) << QByteArray("not a jpeg") << quint32(0x4) << qint32(2) << qint32(99);
        for (int i = 0; i < 99; ++i)
            s << float(i);
    }));
    EXPECT_EQ(garbage.status, QDataStream::Ok);
    EXPECT_TRUE(garbage.record.m_Thumb.isNull());
    EXPECT_TRUE(garbage.record.featureDataValid());
    EXPECT_EQ(garbage.record.m_uFlags & thumbnail::m_SelectFlag, thumbnail::m_SelectFlag);

    // A stream that ends inside the record.
    const QByteArray full = streamBytes([](QDataStream& s) { s << thumbnail(); });
    // Cutting 3 bytes removes the rating and the last two bytes of the date, so the stream ends in
    // the middle of the 64-bit value.
    EXPECT_NE(readRecord(full.left(full.size() - 3)).status, QDataStream::Ok);
}

// Version 5 appends the copy descriptor: a valid one comes back bit for bit; one of
// another version or size is skipped, leaving the descriptor invalid and the Yahoo
// record behind it readable; a version-4 record has none.
TEST(thumbnailStream, copyDescriptorBlock)
{
    thumbnail record;
    record.m_Thumb = gradient(160, 120);
    record.setBaseMembers();
    thumbnailCalculator::calculateFeatureData(&record);
    ASSERT_TRUE(record.m_CopyDescriptor.valid());
    const readOutcome back = readRecord(streamBytes([&](QDataStream& s) { s << record; }));
    ASSERT_EQ(back.status, QDataStream::Ok);
    EXPECT_EQ(back.left, 0);
    EXPECT_TRUE(back.record.m_CopyDescriptor == record.m_CopyDescriptor);

    // One row has a newer descriptor version with the right size, one the right version with a
    // size of 12. In the version-4 row the two -1 values are never written, since the block is
    // added from version 5 on.
    const struct {
        qint32 streamVersion;
        qint32 descriptorVersion;
        qint32 size;
    } foreign[] = {{5, qint32(lumetra::copyDescriptor::m_uVersion) + 1, qint32(lumetra::copyDescriptor::m_uByteSize)},
                   {5, qint32(lumetra::copyDescriptor::m_uVersion), 12},
                   {4, -1, -1}};
    for (const auto& c : foreign) {
        SCOPED_TRACE(c.descriptorVersion * 1000 + c.size);
        const QByteArray bytes = streamBytes([&](QDataStream& s) {
            s << c.streamVersion << qint32(1) << quint32(thumbnail::m_INetFlag) << qint32(2) << qint32(99);
            for (int i = 0; i < 99; ++i)
                s << float(i);
            if (c.streamVersion >= 5) {
                s << c.descriptorVersion << c.size;
                // Raw bytes without a length prefix, because the size has already been written as
                // part of the block's own header.
                s.writeRawData(QByteArray(c.size, 'x').constData(), c.size);
            }
            s << QString("u") << QString("c") << QString("r") << QString("t");
        });
        thumbnail start;
        // The record starts with a valid descriptor, so an invalid one afterwards proves that the
        // read clears it. Without this, a stale descriptor could stay attached to the features of
        // another picture.
        start.m_CopyDescriptor = record.m_CopyDescriptor;
        const readOutcome r = readRecord(bytes, start);
        EXPECT_EQ(r.status, QDataStream::Ok);
        EXPECT_EQ(r.left, 0);
        EXPECT_FALSE(r.record.m_CopyDescriptor.valid());
        // Finding "c" in the second string shows that the block was skipped by exactly its stated
        // size.
        EXPECT_EQ(r.record.m_YahooResult.clickUrl, "c");
    }

    // A block longer than the stream is refused at once.
    const readOutcome huge = readRecord(streamBytes([](QDataStream& s) {
        s << qint32(5) << qint32(1) << quint32(0) << qint32(2) << qint32(99);
        for (int i = 0; i < 99; ++i)
            s << float(i);
        // The block header claims 0x7fffffff bytes while the stream ends right behind it, so the
        // size has to be checked against what is left and not trusted.
        s << qint32(7) << qint32(0x7fffffff);
    }));
    EXPECT_NE(huge.status, QDataStream::Ok);
}

TEST(thumbnailStream, pictureIsEncodedOnceAndItsBytesKept)
{
    thumbnail record;
    record.m_Thumb = gradient(160, 120);
    record.setBaseMembers();
    const QByteArray first = streamBytes([&](QDataStream& s) { s << record; });

    const readOutcome r = readRecord(first);
    ASSERT_EQ(r.status, QDataStream::Ok);
    // Reading fills both the decoded picture and the encoded bytes; the bytes are what a later
    // write sends out again.
    EXPECT_FALSE(r.record.m_JpegData.isEmpty());
    EXPECT_EQ(r.record.m_Thumb.size(), QSize(160, 120));
    EXPECT_EQ(r.record.m_Thumb.format(), QImage::Format_RGB32);
    EXPECT_EQ(r.record.width(), 160u);
    EXPECT_EQ(r.record.height(), 120u);

    // Written again, the stored bytes go out unchanged (no second lossy encoding):
    // version, noPicture, then the byte array with its length.
    const QByteArray second = streamBytes([&](QDataStream& s) { s << r.record; });
    // Three 4-byte integers come first: version, marker and the array's length. The JPEG data thus
    // starts at byte 12, the offset used for the comparison below.
    const int pictureEnd = 4 + 4 + 4 + int(r.record.m_JpegData.size());
    EXPECT_EQ(second.left(pictureEnd), first.left(pictureEnd));
    EXPECT_EQ(second.mid(12, r.record.m_JpegData.size()), r.record.m_JpegData);

    // The stored bytes are a quality-30 JPEG: much smaller than a high-quality one.
    QByteArray q95;
    QBuffer b(&q95);
    b.open(QIODevice::WriteOnly);
    record.m_Thumb.save(&b, "JPEG", 95);
    EXPECT_LT(r.record.m_JpegData.size(), q95.size());
}

// A stored picture beyond the thumbnail limit (an older version stored what a JPEG
// claiming a huge size gave) comes back within the limit, not at its stored size.
TEST(thumbnailStream, storedPictureIsReadWithinTheLimit)
{
    const struct {
        QSize stored;
        QSize read;
    } cases[] = {
        {{1024, 700}, {1024, 700}},
        {{2000, 1500}, {1024, 768}},  // half scale, then shrunk
        {{4100, 300}, {1024, 75}},    // 1/8 scale
        {{300, 1100}, {279, 1024}},
    };
    // The longer side is brought down to 1024 and the other follows in proportion: 4100 x 300
    // gives 300 * 1024 / 4100 = 75 rows. The first case already lies at the limit and stays as
    // stored.
    for (const auto& c : cases) {
        thumbnail record;
        record.m_Thumb = gradient(c.stored.width(), c.stored.height());
        const readOutcome r = readRecord(streamBytes([&](QDataStream& s) { s << record; }));
        ASSERT_EQ(r.status, QDataStream::Ok);
        ASSERT_EQ(r.record.m_Thumb.size(), c.read) << c.stored.width() << "x" << c.stored.height();
        EXPECT_EQ(r.record.width(), unsigned(c.read.width()));
        // The gradient survives the shrink: red grows to the right, green downwards.
        const QImage& p = r.record.m_Thumb;
        // A quarter of the way along, red is about 255 / 4 = 64, and at three quarters 191. The
        // tolerance of 8 allows for JPEG loss and for rounding in the scaling.
        EXPECT_NEAR(qRed(p.pixel(p.width() / 4, 0)), 64, 8);
        EXPECT_NEAR(qRed(p.pixel(p.width() * 3 / 4, 0)), 191, 8);
        EXPECT_NEAR(qGreen(p.pixel(0, p.height() / 2)), 128, 8);
    }
}

// A record keeps its small copy and stored bytes; the full picture comes back from
// those bytes on demand.
TEST(thumbnailPictures, keepSmallDropsTheFullPictureWhichDecodesAgain)
{
    largePictureCache cache;
    thumbnail record;
    record.m_Thumb = gradient(500, 375);
    record.setBaseMembers();
    // Encodes the picture if needed, makes the small copy and releases the full picture. The size
    // of the full picture must outlive it, as thumbSize() still has to answer 500 x 375.
    record.keepSmall();
    EXPECT_TRUE(record.m_Thumb.isNull());
    EXPECT_FALSE(record.m_JpegData.isEmpty());
    EXPECT_EQ(record.thumbSize(), QSize(500, 375));
    ASSERT_EQ(record.m_Small.size(), QSize(64, 48));
    // Column 48 of 64 lies at three quarters and row 24 of 48 at half, so the expected colours are
    // the same as at those places in the full picture.
    EXPECT_NEAR(qRed(record.m_Small.pixel(48, 0)), 191, 6);
    EXPECT_NEAR(qGreen(record.m_Small.pixel(0, 24)), 128, 6);
    EXPECT_NE(record.pictureKey(), 0);

    const QImage large = record.largePicture(cache);
    ASSERT_EQ(large.size(), QSize(500, 375));
    EXPECT_NEAR(qRed(large.pixel(375, 0)), 191, 8);
    // Asked again (by a copy of the record too), it comes from the cache.
    const thumbnail copy = record;
    // Equal cache keys mean that both images share the same data, so no second decode took place.
    // The count of 1 shows that the copied record did not add an entry of its own.
    EXPECT_EQ(copy.largePicture(cache).cacheKey(), large.cacheKey());
    EXPECT_EQ(cache.count(), 1);

    // Written and read back as a warm load reads it: the same bytes, the same small
    // copy size, no full picture.
    const QByteArray written = streamBytes([&](QDataStream& s) { s << record; });
    EXPECT_EQ(written.mid(12, record.m_JpegData.size()), record.m_JpegData);
    QDataStream in(written);
    in.setVersion(8);
    thumbnail warm;
    // With false the read keeps the encoded bytes but decodes no picture, leaving that to the
    // separate decodeSmall() call. The sizes checked below still describe the full picture, not
    // the 64 x 48 copy.
    warm.read(in, false);
    ASSERT_EQ(in.status(), QDataStream::Ok);
    warm.decodeSmall();
    EXPECT_TRUE(warm.m_Thumb.isNull());
    EXPECT_EQ(warm.m_Small.size(), QSize(64, 48));
    EXPECT_EQ(warm.thumbSize(), QSize(500, 375));
    EXPECT_EQ(warm.width(), 500u);
    EXPECT_NEAR(qRed(warm.m_Small.pixel(48, 0)), 191, 8);

    // The header alone gives the size.
    thumbnail sized;
    // Only the encoded bytes are set, so the size can come from nowhere else; the small copy
    // staying null shows that readSize() makes no picture.
    sized.m_JpegData = record.m_JpegData;
    sized.readSize();
    EXPECT_EQ(sized.thumbSize(), QSize(500, 375));
    EXPECT_EQ(sized.height(), 375u);
    EXPECT_TRUE(sized.m_Small.isNull());
}

TEST(thumbnailPictures, decodeLargeTakesTheSmallestScaleThatCovers)
{
    thumbnail record;
    record.m_Thumb = gradient(500, 375);
    record.keepSmall();
    // JPEG scales round up: 500 x 375 gives 63 x 47 at 1/8, 125 x 94 at 1/4 and 250 x 188 at 1/2.
    // Both sides must cover the request, so 400 x 10 needs the full picture because half gives a
    // width of only 250. An empty request also takes the full picture.
    const struct {
        QSize atLeast;
        QSize decoded;
    } cases[] = {
        {{}, {500, 375}},
        {{60, 40}, {63, 47}},    // 1/8
        {{64, 48}, {125, 94}},   // 1/4: 1/8 is a pixel short
        {{200, 100}, {250, 188}}, // 1/2
        {{400, 10}, {500, 375}},
        {{900, 900}, {500, 375}}, // never more than the full picture
    };
    for (const auto& c : cases)
        EXPECT_EQ(record.decodeLarge(c.atLeast).size(), c.decoded) << c.atLeast.width() << "x" << c.atLeast.height();
}

TEST(thumbnailPictures, smallSizeAndBytesThatDoNotDecode)
{
    EXPECT_EQ(thumbnail::smallSize(QSize(500, 375)), QSize(64, 48));
    // The longer side becomes 64 and the other is rounded: 300 * 64 / 1100 = 17.5 at most, giving
    // 17. For 4000 x 8 the short side would come to 0.128, so it is held at 1 to keep the picture
    // from vanishing.
    EXPECT_EQ(thumbnail::smallSize(QSize(300, 1100)), QSize(17, 64));
    EXPECT_EQ(thumbnail::smallSize(QSize(40, 30)), QSize(40, 30)); // never enlarged
    EXPECT_EQ(thumbnail::smallSize(QSize(4000, 8)), QSize(64, 1));
    EXPECT_FALSE(thumbnail::smallSize(QSize()).isValid());

    // Garbage bytes: no picture, and the record is written as one without picture.
    thumbnail record;
    record.m_JpegData = QByteArray(200, '\x5a');
    // A failed decode also empties the stored bytes. Were they kept, the next write would announce
    // a picture that cannot be read back; instead the marker at byte 4 is 1.
    record.decodeSmall();
    EXPECT_TRUE(record.m_Small.isNull());
    EXPECT_TRUE(record.m_JpegData.isEmpty());
    EXPECT_TRUE(record.decodeLarge().isNull());
    const QByteArray written = streamBytes([&](QDataStream& s) { s << record; });
    EXPECT_EQ(written.mid(4, 4).toHex(), QByteArray("00000001"));
}

TEST(thumbnail, copiesEveryField)
{
    thumbnail a;
    a.m_uFlags = thumbnail::m_INetFlag | thumbnail::m_SelectFlag;
    a.m_YahooResult.url = "y";
    a.m_FlickrResult.id = "f";
    a.m_Thumb = gradient(8, 8);
    a.m_JpegData = "bytes";
    a.m_FileInfo = QFileInfo("/photos/x.jpg");
    auto features = rampFeatures();
    a.setFeatureData(2, features.data());
    thumbnail b;
    b = a;
    const thumbnail c(a);
    // Checks assignment and copy construction alike. The cast gives both list elements the same
    // pointer type, since b is not const and c is.
    for (const thumbnail* t : {static_cast<const thumbnail*>(&b), &c}) {
        EXPECT_EQ(t->m_uFlags, a.m_uFlags);
        EXPECT_EQ(t->m_YahooResult.url, "y");
        EXPECT_EQ(t->m_FlickrResult.id, "f");
        EXPECT_EQ(t->m_Thumb, a.m_Thumb);
        EXPECT_EQ(t->m_JpegData, "bytes");
        EXPECT_EQ(t->m_FileInfo.fileName(), "x.jpg");
        EXPECT_EQ(t->featureData()[10], 5.0f);
    }
}

// A local file sorts by its name without the directory, a Yahoo result by its click address, and
// an internet record without the Yahoo flag by its Flickr photo page.
TEST(thumbnail, nameToSortByKind)
{
    thumbnail file;
    file.m_FileInfo = QFileInfo("/photos/2009/beach.jpg");
    EXPECT_EQ(file.nameToSort(), "beach.jpg");

    thumbnail yahoo;
    yahoo.m_uFlags = thumbnail::m_INetFlag | thumbnail::m_IsFromYahooFlag;
    yahoo.m_YahooResult.clickUrl = "http://example.org/click";
    EXPECT_EQ(yahoo.nameToSort(), "http://example.org/click");

    thumbnail flickr;
    flickr.m_uFlags = thumbnail::m_INetFlag;
    flickr.m_FlickrResult.owner = "12@N01";
    flickr.m_FlickrResult.id = "987";
    EXPECT_TRUE(flickr.nameToSort().endsWith("/photos/12@N01/987")) << qPrintable(flickr.nameToSort());
}

TEST(thumbnailCalculator, formatFitsIntoTheThumbnailSize)
{
    struct testCase {
        QSize in;
        QSize out;
    };
    // The longer side is fitted to 128, enlarging small pictures too, but no side may fall below
    // 8. For 1000 x 20 the fit would give 2.56 rows, so the height is set to 8 and the width
    // follows as 1000 * 8 / 20 = 400, beyond 128.
    const testCase cases[] = {
        {{1000, 500}, {128, 64}}, {{1000, 20}, {400, 8}}, {{64, 48}, {128, 96}},  {{3, 600}, {8, 1600}},
        {{128, 128}, {128, 128}}, {{500, 1000}, {64, 128}}, {{20, 1000}, {8, 400}},
    };
    for (const testCase& c : cases) {
        SCOPED_TRACE(c.in.width() * 10000 + c.in.height());
        EXPECT_EQ(thumbnailCalculator::fittedSize(c.in, 128), c.out);
        thumbnail record;
        record.m_Thumb = gradient(c.in.width(), c.in.height());
        thumbnailCalculator::format(&record, 128);
        EXPECT_EQ(record.m_Thumb.size(), c.out);
    }
    // The minimum of 8 wins here as well: 2000 * 8 / 3 = 5333. Just the size is computed, without
    // scaling a picture.
    EXPECT_EQ(thumbnailCalculator::fittedSize({2000, 3}, 128), QSize(5333, 8));
}

TEST(thumbnailCalculator, formatMakes32BitPicturesAndLeavesNullAlone)
{
    thumbnail grey;
    // An 8-bit picture has to come out with 32 bits per pixel, while the ARGB32 one below keeps
    // its format and with it the alpha channel.
    grey.m_Thumb = gradient(64, 64).convertToFormat(QImage::Format_Grayscale8);
    thumbnailCalculator::format(&grey, 128);
    EXPECT_EQ(grey.m_Thumb.format(), QImage::Format_RGB32);
    EXPECT_EQ(grey.m_Thumb.size(), QSize(128, 128));

    thumbnail alpha;
    alpha.m_Thumb = gradient(256, 128, QImage::Format_ARGB32);
    thumbnailCalculator::format(&alpha, 128);
    EXPECT_EQ(alpha.m_Thumb.format(), QImage::Format_ARGB32);

    thumbnail empty;
    thumbnailCalculator::format(&empty, 128);
    EXPECT_TRUE(empty.m_Thumb.isNull());
    // A null record has to be accepted too; the call passes simply by returning.
    thumbnailCalculator::format(nullptr, 128);
}
