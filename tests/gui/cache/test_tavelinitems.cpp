/*
 * Checks the byte format of the saved tables by writing them to memory, comparing or altering the
 * bytes, and reading them back. Streams start with a magic number, a format version and a record
 * count, then key and record pairs, and many tests build these by hand to feed the reader input
 * that the writer would not produce. Reading goes through one helper that reports success, the
 * resulting table and how far the reader got, so a refusal can be told from a partial read. The
 * last test does the same for the result hash, which has no such header.
 */
#include "cache/tavelinitems.h"
#include "cache/tavelinresult.h"

#include <QBuffer>
#include <QDataStream>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Version 8 is the default because the records are stored at it; tests pass another version to
// show that save does not depend on the caller's.
QByteArray bytesOf(const std::function<void(QDataStream&)>& write, int version = 8)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(version);
    write(out);
    return bytes;
}

struct loadOutcome {
    bool ok;
    tavelinItems items;
    // Buffer position after load, which shows at which field a refused stream was given up.
    qint64 consumed;
};

// The stream keeps its default version, so load itself has to switch to the one the records were
// written with.
loadOutcome loadFrom(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    loadOutcome r{false, {}, 0};
    r.ok = r.items.load(in);
    r.consumed = buffer.pos();
    return r;
}

thumbnail recordWithFlags(quint32 flags)
{
    thumbnail t;
    t.m_uFlags = flags;
    return t;
}

} // namespace

TEST(tavelinItems, emptyTable)
{
    tavelinItems empty;
    const QByteArray bytes = bytesOf([&](QDataStream& s) { empty.save(s); }, QDataStream::Qt_DefaultCompiledVersion);
    // 0x0012d687 is 1234567, followed by version 4 and a count of zero.
    EXPECT_EQ(bytes.toHex(), QByteArray("0012d68700000004" "00000000"));
    const loadOutcome r = loadFrom(bytes);
    EXPECT_TRUE(r.ok);
    EXPECT_TRUE(r.items.m_table.isEmpty());
}

TEST(tavelinItems, oneRecordWithoutPicture)
{
    tavelinItems items;
    items.m_table.insert("/p/a.jpg", recordWithFlags(0x4));
    // Whatever version the caller's stream has, the records go out at version 8.
    const QByteArray bytes = bytesOf([&](QDataStream& s) { items.save(s); }, QDataStream::Qt_DefaultCompiledVersion);
    const QByteArray expected = bytesOf([&](QDataStream& s) {
        s << qint32(1234567) << qint32(tavelinItems::m_Version) << quint32(1) << QString("/p/a.jpg") << items.m_table.value("/p/a.jpg");
    });
    EXPECT_EQ(bytes.toHex(), expected.toHex());
    // 12 bytes of header, 4 for the key's length and 16 for its eight UTF-16 characters; the rest
    // is the record, 461 in total.
    EXPECT_EQ(bytes.size(), 12 + 4 + 16 + 6 * 4 + 99 * 4 + 9);
}

TEST(tavelinItems, refusesOtherMagicOrVersion)
{
    const loadOutcome magic = loadFrom(QByteArray::fromHex("0012d68800000001000000000000"));
    EXPECT_FALSE(magic.ok);
    // Only the magic was read: a wrong one ends the load before the version.
    EXPECT_EQ(magic.consumed, 4);
    // Version 1 tables hold vectors computed from each thumbnail at its own size,
    // version 2 pictures not yet turned upright, version 3 no copy descriptors: they
    // are refused, so that the folder is decoded again and nothing of them survives.
    for (const char* version : {"0012d687000000010000000000", "0012d687000000020000000000",
                                "0012d687000000030000000000", "0012d687000000050000000000"}) {
        // Version 5 is refused as well, so the version must match exactly, not just be recent
        // enough. Stopping at 8 bytes means the count was never read.
        const loadOutcome other = loadFrom(QByteArray::fromHex(version));
        EXPECT_FALSE(other.ok) << version;
        EXPECT_EQ(other.consumed, 8) << version;
    }
    EXPECT_FALSE(loadFrom(QByteArray()).ok);
}

TEST(tavelinItems, laterDuplicateWinsAndReadFlagsAreNotValid)
{
    const QByteArray bytes = bytesOf([](QDataStream& s) {
        s << qint32(1234567) << qint32(tavelinItems::m_Version) << quint32(2);
        s << QString("k") << recordWithFlags(0x4 | 0x20);
        s << QString("k") << recordWithFlags(0x40 | 0x20);
    });
    const loadOutcome r = loadFrom(bytes);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.items.m_table.size(), 1);
    // The second record went out as 0x60 and comes back as 0x40: bit 0x20 is dropped on reading,
    // and 0x4 from the first record is not merged in.
    EXPECT_EQ(r.items.m_table.value("k").m_uFlags & 0xfc, 0x40u);
}

// A count that promises more than the stream holds stops at the first record that
// fails, keeps what was read, and answers false.
TEST(tavelinItems, shortStreamsKeepWhatWasRead)
{
    // A key and record without a header, to be put behind headers with differing counts.
    const QByteArray one = bytesOf([](QDataStream& s) { s << QString("a") << recordWithFlags(0x4); });
    for (quint32 count : {2u, 1000u, 0xffffffffu}) {
        SCOPED_TRACE(count);
        const QByteArray bytes = bytesOf([&](QDataStream& s) { s << qint32(1234567) << qint32(tavelinItems::m_Version) << count; }) + one;
        const loadOutcome r = loadFrom(bytes);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.items.m_table.size(), 1);
    }
    const QByteArray full = bytesOf([](QDataStream& s) { s << qint32(1234567) << qint32(tavelinItems::m_Version) << quint32(1); }) + one;
    // The first cut falls inside the magic, the next at 38 bytes, past the 12-byte header and
    // 6-byte key and so inside the record. The full length is never tried.
    for (int cut = 1; cut < full.size(); cut += 37)
        EXPECT_FALSE(loadFrom(full.left(cut)).ok) << cut;
}

TEST(tavelinItems, smallCopiesComeBackDecoded)
{
    tavelinItems items;
    for (int i = 0; i < 6; ++i) {
        thumbnail t;
        t.m_Thumb = QImage(100 + i, 60, QImage::Format_RGB32);
        t.m_Thumb.fill(qRgb(20 * i, 100, 200));
        t.setBaseMembers();
        items.m_table.insert(QString("f%1").arg(i), t);
    }
    const QByteArray bytes = bytesOf([&](QDataStream& s) { EXPECT_TRUE(items.save(s)); });
    const loadOutcome r = loadFrom(bytes);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.items.m_table.size(), 6);
    for (int i = 0; i < 6; ++i) {
        const thumbnail& t = r.items.m_table[QString("f%1").arg(i)];
        EXPECT_TRUE(t.m_Thumb.isNull());
        EXPECT_EQ(t.thumbSize(), QSize(100 + i, 60));
        // The small copy is 64 wide with its height in proportion: 60 * 64 / 100 = 38.4 gives 38,
        // and for width 105 36.57 gives 37.
        EXPECT_EQ(t.m_Small.size(), QSize(64, qRound(60 * 64.0 / (100 + i))));
        EXPECT_EQ(t.width(), unsigned(100 + i));
        EXPECT_FALSE(t.m_JpegData.isEmpty());
        // The red value may differ by up to 8, since JPEG does not keep colours exactly.
        EXPECT_NEAR(qRed(t.m_Small.pixel(32, 19)), 20 * i, 8);
        EXPECT_NEAR(qRed(t.decodeLarge().pixel(50, 30)), 20 * i, 8);
    }
}

TEST(tavelinResult, streamsAsAQtHash)
{
    tavelinResult result;
    result.m_hash.insert("a", tavelinCoor{3, -4, true});
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    ASSERT_TRUE(result.save(out));
    const QByteArray expected = bytesOf([](QDataStream& s) { s << quint32(1) << QString("a") << qint32(3) << qint32(-4) << true; },
                                        QDataStream::Qt_DefaultCompiledVersion);
    EXPECT_EQ(bytes.toHex(), expected.toHex());

    QDataStream in(bytes);
    tavelinResult back;
    ASSERT_TRUE(back.load(in));
    EXPECT_EQ(back.m_hash.value("a"), (tavelinCoor{3, -4, true}));

    QDataStream shortStream(bytes.left(bytes.size() - 1));
    // 18 of 19 bytes remain, so just the final bool is missing, and that alone must make load
    // fail.
    EXPECT_FALSE(back.load(shortStream));
}
