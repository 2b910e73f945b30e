/*
 * Tests the file that stores which cell each photo holds on a map, along with a fingerprint per
 * photo. A sample map is written and read back for the plain case; for the bad cases the bytes of
 * a well-formed file are altered, mostly given a fitting check sum again, and handed to the
 * reader, which must refuse them. The last test covers how the file's name follows from the chosen
 * folders and a flag.
 */
#include "cache/rememberedmap.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Holds edge values on purpose: 7 x 5 places make 35 cells, so 0 and 34 are the first and the
// last, one fingerprint has all 64 bits set, and one path has characters of two and three bytes in
// UTF-8.
rememberedMap sample()
{
    rememberedMap m;
    m.placesX = 7;
    m.placesY = 5;
    const float v[3] = {0.5f, -1.0f, 2.0f};
    m.entries.insert("/photos/a.jpg", {0, rememberedMap::fingerprint(v, 3)});
    m.entries.insert("/photos/b.jpg", {34, 42});
    m.entries.insert(QString::fromUtf8("/photos/\xc3\xa9t\xc3\xa9 \xe2\x80\x94 1.jpg"), {12, ~0ull});
    return m;
}

// Gives empty bytes when the file cannot be opened, so a missing file and an empty one look alike
// to the caller.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncates, because the same file name is used again for contents of other lengths. A failed
// ASSERT leaves only this helper; the calling test runs on.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The bytes with their check sum made anew, as a hostile program would write them.
QByteArray resealed(QByteArray bytes)
{
    // A SHA-1 sum is 20 bytes long. Whatever stands in the last 20 bytes is dropped, so input
    // without a sum needs 20 filler bytes at its end.
    bytes.chop(20);
    return bytes + QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
}

// Overwrites four bytes in place, low byte first on any host; at + 4 must not pass the end of the
// array.
void putU32(QByteArray& bytes, qsizetype at, std::uint32_t v)
{
    qToLittleEndian(v, bytes.data() + at);
}

} // namespace

TEST(rememberedMap, writesAndReadsTheSameMap)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("map.tlm");
    const rememberedMap written = sample();
    QString why;
    ASSERT_TRUE(written.write(file, &why)) << qPrintable(why);
    rememberedMap read;
    ASSERT_TRUE(read.read(file, &why)) << qPrintable(why);
    EXPECT_EQ(read.placesX, 7u);
    EXPECT_EQ(read.placesY, 5u);
    ASSERT_EQ(read.entries.size(), written.entries.size());
    for (auto it = written.entries.begin(); it != written.entries.end(); ++it) {
        ASSERT_TRUE(read.entries.contains(it.key())) << qPrintable(it.key());
        EXPECT_EQ(read.entries[it.key()].cell, it->cell);
        EXPECT_EQ(read.entries[it.key()].fingerprint, it->fingerprint);
    }
    // Written again over the old file, byte for byte the same.
    const QByteArray first = readAll(file);
    // Writes the map that was read, not the one first written, so equal bytes show that the round
    // trip lost nothing the file holds.
    ASSERT_TRUE(read.write(file, &why));
    EXPECT_EQ(readAll(file), first);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"map.tlm"}) << "no temporary file left";
}

// A file cut short, damaged, from another program or made to make the reader allocate
// without bound: refused with a reason, the map left empty.
TEST(rememberedMap, refusesDamagedAndHostileFiles)
{
    QTemporaryDir dir;
    const QString good = dir.filePath("good.tlm");
    ASSERT_TRUE(sample().write(good, nullptr));
    const QByteArray bytes = readAll(good);
    // Header: magic 0-7, version 8, X 12, Y 16, count 20; the first path length at 24.
    const struct {
        const char* what;
        // Every case after the first three is resealed, so the check sum fits and the reader has
        // to notice the bad field itself. Sides of ~0u would multiply to 1 in 32 bits. The last
        // case keeps the 24 header bytes and adds one 17-byte entry: length 1, "a", cell 0x23 = 35
        // where 34 is the highest, and an 8-byte fingerprint; its 20 zero bytes are the filler
        // that resealed drops.
        std::function<QByteArray()> make;
    } cases[] = {
        {"empty", [] { return QByteArray(); }},
        {"cut short", [&] { return bytes.left(bytes.size() - 9); }},
        {"one byte changed", [&] { QByteArray b = bytes; b[30] = char(b[30] ^ 0x20); return b; }},
        {"another program's file", [&] { QByteArray b = bytes; b[0] = 'X'; return resealed(b); }},
        {"a later version", [&] { QByteArray b = bytes; putU32(b, 8, 2); return resealed(b); }},
        {"a map of no cells", [&] { QByteArray b = bytes; putU32(b, 12, 0); return resealed(b); }},
        {"a map of 2^32 x 2^32 cells", [&] { QByteArray b = bytes; putU32(b, 12, ~0u); putU32(b, 16, ~0u); return resealed(b); }},
        {"four billion photos", [&] { QByteArray b = bytes; putU32(b, 20, ~0u); return resealed(b); }},
        {"a path of 4 GB", [&] { QByteArray b = bytes; putU32(b, 24, ~0u); return resealed(b); }},
        {"bytes after the last photo", [&] { QByteArray b = bytes; b.insert(b.size() - 20, "xyz"); return resealed(b); }},
        {"a cell outside the map", [&] { QByteArray b = bytes; putU32(b, 20, 1); b.truncate(24); b.append(QByteArray("\x01\x00\x00\x00" "a" "\x23\x00\x00\x00" "\0\0\0\0\0\0\0\0", 17)); return resealed(b + QByteArray(20, 0)); }},
    };
    for (const auto& c : cases) {
        const QString file = dir.filePath("bad.tlm");
        writeAll(file, c.make());
        rememberedMap m;
        QString why;
        EXPECT_FALSE(m.read(file, &why)) << c.what;
        EXPECT_FALSE(why.isEmpty()) << c.what;
        EXPECT_TRUE(m.entries.isEmpty()) << c.what;
        EXPECT_EQ(m.placesX, 0u) << c.what;
    }
    rememberedMap m;
    QString why;
    EXPECT_FALSE(m.read(dir.filePath("missing.tlm"), &why));
    EXPECT_FALSE(why.isEmpty());
}

// Two photos on one cell, or one photo twice: not a map.
TEST(rememberedMap, refusesSharedCellsAndNames)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("map.tlm");
    for (bool sameName : {false, true}) {
        rememberedMap m;
        m.placesX = m.placesY = 4;
        m.entries.insert("/a.jpg", {3, 1});
        // In the same-name round the cells are 3 and 5, so that only the name can be the cause of
        // the refusal.
        m.entries.insert("/b.jpg", {sameName ? 5u : 3u, 2});
        // Writing accepts two photos on one cell; the refusal is expected from the reader.
        ASSERT_TRUE(m.write(file, nullptr));
        QByteArray b = readAll(file);
        // One key cannot be entered twice with different values here, so the name is changed in
        // the bytes. Both names have six characters, which keeps the stored path length right.
        if (sameName) // "/b.jpg" becomes "/a.jpg"
            b.replace("/b.jpg", "/a.jpg");
        writeAll(file, resealed(b));
        rememberedMap read;
        QString why;
        EXPECT_FALSE(read.read(file, &why)) << (sameName ? "one name twice" : "one cell twice");
    }
}

TEST(rememberedMap, oneFilePerFolderSet)
{
    const QString a = rememberedMap::fileFor("/c", {"/p/one", "/p/two"}, false);
    EXPECT_EQ(rememberedMap::fileFor("/c", {"/p/two", "/p/one"}, false), a) << "the order of choosing does not count";
    EXPECT_NE(rememberedMap::fileFor("/c", {"/p/one", "/p/two"}, true), a);
    EXPECT_NE(rememberedMap::fileFor("/c", {"/p/one"}, false), a);
    // This single folder is the two paths run together, so a name made by merely joining the paths
    // would be the same for both sets.
    EXPECT_NE(rememberedMap::fileFor("/c", {"/p/one/p/two"}, false), a);
    EXPECT_TRUE(a.startsWith("/c/map-"));
}
