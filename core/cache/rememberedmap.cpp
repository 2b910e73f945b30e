/*
 * Converts a map between memory and one block of bytes that ends in its own hash. Writing builds
 * the whole block in memory before a file is opened; reading takes in the whole file, compares the
 * hash and only then parses through a bounded cursor. Entries are filled while parsing, so each
 * refusal goes through a lambda that empties the map again. Both directions spell out the same
 * field order by hand, so a change to one needs the matching change in the other and a new version
 * number.
 */
#include "cache/rememberedmap.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

constexpr char m_Magic[8] = {'T', 'L', 'M', 'A', 'P', '\r', '\n', '\x1a'};
constexpr int m_HashBytes = 20;
// The magic and four 32-bit numbers make 24 bytes; with the 20 of the hash, a file under 44 bytes
// is refused unparsed.
constexpr qsizetype m_HeaderBytes = 8 + 4 * 4;

void putU32(QByteArray& out, std::uint32_t v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void putU64(QByteArray& out, std::uint64_t v)
{
    char b[8];
    qToLittleEndian(v, b);
    out.append(b, 8);
}

// Reads little-endian values from a byte range, never past its end.
class reader {
public:
    reader(const char* data, qsizetype size) : m_p(data), m_left(size) {}
    bool u32(std::uint32_t* v)
    {
        if (m_left < 4)
            return false;
        *v = qFromLittleEndian<std::uint32_t>(m_p);
        skip(4);
        return true;
    }
    bool u64(std::uint64_t* v)
    {
        if (m_left < 8)
            return false;
        *v = qFromLittleEndian<std::uint64_t>(m_p);
        skip(8);
        return true;
    }
    bool bytes(qsizetype n, const char** at)
    {
        // Compared with the bytes left before the pointer moves, so a refused read leaves the
        // position as it was.
        if (n < 0 || m_left < n)
            return false;
        *at = m_p;
        skip(n);
        return true;
    }
    qsizetype left() const { return m_left; }

private:
    void skip(qsizetype n)
    {
        m_p += n;
        m_left -= n;
    }
    const char* m_p;
    qsizetype m_left;
};

} // namespace

QString rememberedMap::fileFor(const QString& cacheFolder, const QStringList& folders, bool recursive)
{
    QStringList sorted = folders;
    // The same folders given in another order must lead to the same file name.
    sorted.sort();
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(recursive ? QByteArrayView("recursive\n") : QByteArrayView("folders\n"));
    for (const QString& folder : sorted) {
        hash.addData(folder.toUtf8());
        // The separator keeps folder lists apart whose names join to the same text, such as "ab",
        // "c" and "a", "bc".
        hash.addData(QByteArrayView("\n"));
    }
    return QDir(cacheFolder).filePath("map-" + QString::fromLatin1(hash.result().toHex()) + ".tlm");
}

std::uint64_t rememberedMap::fingerprint(const float* features, unsigned int count)
{
    std::uint64_t h = 14695981039346656037ull;
    const auto* p = reinterpret_cast<const unsigned char*>(features);
    // Works on the bytes, not the values: 0.0 and -0.0 give different results. A count of 0
    // returns the starting value.
    for (std::size_t i = 0; i < std::size_t(count) * sizeof(float); ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

bool rememberedMap::read(const QString& file, QString* why)
{
    placesX = placesY = 0;
    entries.clear();
    const auto fail = [&](const QString& reason) {
        placesX = placesY = 0;
        entries.clear();
        if (why)
            *why = reason;
        return false;
    };
    QFile in(file);
    if (!in.exists())
        return fail("no remembered map");
    if (!in.open(QIODevice::ReadOnly))
        return fail("cannot be read: " + in.errorString());
    const qint64 size = in.size();
    if (size > m_MaxFileBytes)
        return fail(QString("larger than %1 bytes").arg(m_MaxFileBytes));
    if (size < m_HeaderBytes + m_HashBytes)
        return fail("cut short");
    const QByteArray data = in.read(size);
    // The file may shrink or grow after its size was taken; a short read shows the first, bytes
    // still waiting the second.
    if (data.size() != size || !in.atEnd())
        return fail("changed while it was read");
    const qsizetype body = data.size() - m_HashBytes;
    // A match shows only that the bytes belong together, so the values are still checked one by
    // one below.
    if (QCryptographicHash::hash(QByteArrayView(data.constData(), body), QCryptographicHash::Sha1) !=
        QByteArrayView(data.constData() + body, m_HashBytes))
        return fail("damaged (its check sum does not match)");

    reader r(data.constData(), body);
    const char* magic = nullptr;
    std::uint32_t version = 0, X = 0, Y = 0, count = 0;
    if (!r.bytes(8, &magic) || std::memcmp(magic, m_Magic, 8) != 0)
        return fail("not a remembered map");
    if (!r.u32(&version) || version != m_uVersion)
        return fail(QString("of version %1, not %2").arg(version).arg(m_uVersion));
    if (!r.u32(&X) || !r.u32(&Y) || !r.u32(&count))
        return fail("cut short");
    // Widened before multiplying: 65536 x 65536 would wrap to 0 in 32 bits and pass the limit.
    const std::uint64_t places = std::uint64_t(X) * Y;
    if (X == 0 || Y == 0 || places > m_MaxPlaces)
        return fail(QString("of an impossible size %1x%2").arg(X).arg(Y));
    // Every entry takes at least 16 bytes: a count the file cannot hold is refused
    // before anything is reserved for it.
    if (count > places || std::uint64_t(count) * 16 > std::uint64_t(r.left()))
        return fail(QString("naming %1 photos it cannot hold").arg(count));
    std::vector<char> taken(places, 0);
    entries.reserve(qsizetype(count));
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t length = 0, cell = 0;
        std::uint64_t print = 0;
        const char* path = nullptr;
        // The order matters: the length is checked before it is used to step over the path, and
        // the cell and fingerprint follow the path.
        if (!r.u32(&length) || length == 0 || length > m_uMaxPathBytes || !r.bytes(length, &path) || !r.u32(&cell) ||
            !r.u64(&print))
            return fail(QString("damaged at photo %1").arg(i));
        // Cells count from 0, so a 3x2 map accepts 0 to 5, each for one photo at most.
        if (cell >= places || taken[cell])
            return fail(QString("damaged: photo %1 on a cell outside the map or taken").arg(i));
        taken[cell] = 1;
        const QString name = QString::fromUtf8(path, length);
        if (entries.contains(name))
            return fail(QString("damaged: photo %1 named twice").arg(i));
        entries.insert(name, entry{cell, print});
    }
    if (r.left() != 0)
        return fail("damaged: bytes after the last photo");
    placesX = X;
    placesY = Y;
    return true;
}

bool rememberedMap::write(const QString& file, QString* why) const
{
    const auto fail = [&](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    QByteArray out;
    // Only an estimate to save reallocations: 16 fixed bytes per entry leave 64 for the path.
    out.reserve(m_HeaderBytes + entries.size() * 80 + m_HashBytes);
    out.append(m_Magic, 8);
    putU32(out, m_uVersion);
    putU32(out, placesX);
    putU32(out, placesY);
    putU32(out, std::uint32_t(entries.size()));
    // In path order, so that the same map always makes the same file.
    QStringList paths = entries.keys();
    paths.sort();
    for (const QString& path : paths) {
        const QByteArray name = path.toUtf8();
        // The same limits as in reading, measured in UTF-8 bytes rather than characters.
        if (name.isEmpty() || name.size() > qsizetype(m_uMaxPathBytes))
            return fail("a path is empty or too long: " + path);
        const entry e = entries.value(path);
        putU32(out, std::uint32_t(name.size()));
        out.append(name);
        putU32(out, e.cell);
        putU64(out, e.fingerprint);
    }
    out.append(QCryptographicHash::hash(out, QCryptographicHash::Sha1));
    if (out.size() > m_MaxFileBytes)
        return fail("too large");
    QSaveFile save(file);
    if (!save.open(QIODevice::WriteOnly))
        return fail(save.errorString());
    if (save.write(out) != out.size())
        return fail(save.errorString());
    // The old file is replaced only here; the returns above leave it untouched.
    if (!save.commit())
        return fail(save.errorString());
    return true;
}
