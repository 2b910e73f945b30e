/*
 * Runs the folder loader over temporary folders of generated pictures and checks what it delivers,
 * counts and caches. Pictures come from pattern(), a photoFolder writes them to disk, and a
 * delivered object collects the records that loadFolder() hands to its sink. Most tests put
 * readerDecoder in place of the application's decoding chain, which keeps sizes predictable and
 * lets a test count decodes. Tests with a cache load the same folder repeatedly, so the order of
 * loads and file changes matters: a cold load fills the table that later loads are measured
 * against.
 */
#include "folders/folderloader.h"

#include "common/logcapture.h"
#include "base/qimagefeatures.h"
#include "thumbs/thumbnailcalculator.h"
#include "thumbs/thumbnailloader.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <future>
#include <thread>
#include <vector>

namespace {

// A stand-in for the decoding chain: Qt's reader at the fitted size. Counts its calls.
struct readerDecoder {
    // Copies of the functor share this one counter, so a test can give the decoder to a loader and
    // still read the count from its own object. It is atomic because a loader with several threads
    // may decode on more than one at a time.
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
    bool operator()(const QString& path, unsigned int S, QImage* picture) const
    {
        // Counted before anything can fail, so undecodable files add to the count too.
        ++*calls;
        QImageReader reader(path);
        const QSize size = reader.size();
        // An empty file or one of no known format has no valid size; it fails here and leaves the
        // picture untouched.
        if (!size.isValid())
            return false;
        // Must be set before read(), since the reader scales while it decodes.
        reader.setScaledSize(thumbnailCalculator::fittedSize(size, S));
        *picture = reader.read();
        if (picture->isNull())
            return false;
        // Formats of another depth, such as 8-bit indexed, are converted, so that a successful
        // call yields 32-bit pixels.
        if (picture->depth() != 32)
            *picture = picture->convertToFormat(QImage::Format_ARGB32);
        return true;
    }
};

// Makes a picture that depends on its arguments alone, so the same call gives the same pixels in
// every run and different seeds give pictures with different vectors to compare. With grey set,
// red is reused for all three channels.
QImage pattern(int w, int h, int seed, bool grey = false)
{
    QImage p(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // For seed 1 the pixel at x = 1, y = 2 gets red 7 + 31 = 38, green 10 + 17 = 27 and
            // blue 9 + 1 = 10. The remainder keeps larger values within a byte.
            const int r = (x * 7 + seed * 31) % 256;
            const int g = grey ? r : (y * 5 + seed * 17) % 256;
            const int b = grey ? r : ((x + y) * 3 + seed) % 256;
            p.setPixel(x, y, qRgb(r, g, b));
        }
    return p;
}

// A temporary folder that is removed with its contents when the object goes away. Adding a name
// that exists already overwrites that file, which the tests use to change a picture between two
// loads.
class photoFolder {
public:
    void add(const QString& name, const QImage& picture, const char* format = "PNG")
    {
        // A failed assertion leaves only this helper; the calling test goes on, hence the name in
        // the message.
        ASSERT_TRUE(picture.save(path(name), format)) << qPrintable(name);
    }
    void addBytes(const QString& name, const QByteArray& bytes)
    {
        // The file is flushed and closed when f goes out of scope, so its size and time are
        // settled once the helper returns.
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QString path(const QString& name = QString()) const { return name.isEmpty() ? m_dir.path() : m_dir.path() + "/" + name; }
    // Read from disk anew on each call and sorted by name. Tests rely on that order when they
    // match records to files by position.
    QList<QFileInfo> files() const { return QDir(m_dir.path()).entryInfoList(QDir::Files, QDir::Name); }

private:
    QTemporaryDir m_dir;
};

// Collects the records of a load in the order of delivery. The sink keeps a pointer to this
// object, which therefore has to live until the load returns.
struct delivered {
    std::vector<lumetra::refPtr<thumbnail>> records;
    folderLoader::delivery sink()
    {
        return [this](const lumetra::refPtr<thumbnail>& r) { records.push_back(r); };
    }
    QStringList names() const
    {
        QStringList n;
        for (const auto& r : records)
            n.append(r->m_FileInfo.fileName());
        return n;
    }
};

// Builds a new image on each call: two results are equal in their pixels but do not share a
// buffer. A test that checks for sharing has to keep one of them.
QImage placeholder()
{
    QImage p(32, 32, QImage::Format_RGB32);
    p.fill(qRgb(200, 0, 0));
    return p;
}

// Decoding fixtures named after what they show.
void fillMixedFolder(photoFolder& folder)
{
    // Twenty readable pictures from 60x40 (i = 0) to 307x68 (i = 19), so that the fitted sizes
    // differ. The zero-padded number keeps name order and creation order the same.
    for (int i = 0; i < 20; ++i)
        folder.add(QString("p%1.png").arg(i, 2, 10, QChar('0')), pattern(60 + 13 * i, 40 + 7 * (i % 5), i));
    folder.add("grey.png", pattern(90, 60, 3, true));
    // Neither three hundred equal bytes nor an empty file is a picture; these two are the failures
    // the tests count.
    folder.addBytes("random.png", QByteArray(300, '\x5a'));
    folder.addBytes("empty.png", QByteArray());
    folder.add("tiny.png", pattern(3, 600, 4));
}

} // namespace

// Worker threads may finish in any order, yet the records must arrive in list order and match
// those of a single thread.
TEST(folderLoader, parallelLoadEqualsSequentialLoadInListOrder)
{
    photoFolder folder;
    fillMixedFolder(folder);
    const QList<QFileInfo> files = folder.files();

    delivered seq;
    delivered par;
    for (int threads : {1, 8}) {
        // A new loader without a cache, so the second round decodes every file again instead of
        // reusing the first round's work.
        folderLoader loader(nullptr);
        loader.setDecoder(readerDecoder());
        loader.setPlaceholder(placeholder());
        loader.setThreadCount(threads);
        const folderLoadResult r = loader.loadFolder(folder.path(), files, (threads == 1 ? seq : par).sink());
        EXPECT_EQ(r.counted, unsigned(files.size()));
        // A failed file is counted but not decoded: of the 24 files, 2 fail and 22 are decoded.
        EXPECT_EQ(r.failed, 2u);
        EXPECT_EQ(r.decoded, unsigned(files.size()) - 2);
    }

    QStringList listOrder;
    for (const QFileInfo& f : files)
        listOrder.append(f.fileName());
    EXPECT_EQ(seq.names(), listOrder);
    // Stops the test on a mismatch, because the loop below uses the same index for both lists.
    ASSERT_EQ(par.names(), listOrder);
    for (size_t i = 0; i < seq.records.size(); ++i) {
        const thumbnail& a = *seq.records[i];
        const thumbnail& b = *par.records[i];
        SCOPED_TRACE(qPrintable(a.m_FileInfo.fileName()));
        EXPECT_EQ(a.m_uFlags, b.m_uFlags);
        EXPECT_EQ(a.m_Thumb, b.m_Thumb);
        EXPECT_EQ(a.width(), b.width());
        EXPECT_TRUE(a.featureDataValid());
        // Compared byte for byte, without a tolerance: the thread count must not change a single
        // one of the 99 floats.
        EXPECT_EQ(std::memcmp(a.featureData(), b.featureData(), 99 * sizeof(float)), 0);
        EXPECT_NE(a.m_uFlags & thumbnail::m_ValidFlag, 0u);
    }
}

TEST(folderLoader, recordsCarryTheirSizeFeaturesAndFailures)
{
    photoFolder folder;
    fillMixedFolder(folder);
    delivered out;
    folderLoader loader(nullptr);
    loader.setDecoder(readerDecoder());
    loader.setPlaceholder(placeholder());
    loader.loadFolder(folder.path(), folder.files(), out.sink());
    for (const auto& r : out.records) {
        const QString name = r->m_FileInfo.fileName();
        SCOPED_TRACE(qPrintable(name));
        const bool broken = name == "random.png" || name == "empty.png";
        EXPECT_EQ((r->m_uFlags & thumbnail::m_NotLoadedFlag) != 0, broken);
        EXPECT_EQ(r->width(), unsigned(r->thumbSize().width()));
        EXPECT_EQ(r->height(), unsigned(r->thumbSize().height()));
        QImage decoded;
        if (broken) {
            EXPECT_EQ(r->m_Thumb, placeholder()); // shared, so held
            // A broken file's record carries the vector of the placeholder, so that is the picture
            // the reference below is computed from.
            decoded = placeholder();
        } else {
            // The full picture is dropped once the vector is made; the small copy stays.
            EXPECT_TRUE(r->m_Thumb.isNull());
            EXPECT_EQ(r->m_Small.size(), thumbnail::smallSize(r->thumbSize()));
            // (The stored picture is read within the thumbnail limit.)
            EXPECT_EQ(r->decodeLarge().size(), thumbnailLoader::limitedSize(r->thumbSize()));
            // Decodes the file once more, independently of the loader, at the size limit that the
            // expected thumbnail sizes correspond to.
            ASSERT_TRUE(readerDecoder()(r->m_FileInfo.filePath(), 128, &decoded));
        }
        // Placeholders are no copies of one another; every picture has its descriptor.
        EXPECT_EQ(r->m_CopyDescriptor.valid(), !broken);
        // The same vector the application computes for any picture.
        lumetra::image reference;
        ASSERT_TRUE(calculateQImageFeatureData(thumbnailCalculator::featurePicture(decoded), reference));
        EXPECT_EQ(std::memcmp(reference.featureData(), r->featureData(), 99 * sizeof(float)), 0);
    }
    // The picture is 3x600. Its short side is brought up to 8 and the long side follows in
    // proportion, 600 * 8 / 3 = 1600, well past the usual 128. Records are in list order, so the
    // file's index is also the record's.
    EXPECT_EQ(out.records[size_t(folder.files().indexOf(QFileInfo(folder.path("tiny.png"))))]->thumbSize(), QSize(8, 1600));

    // A similarity load leaves undecodable files out.
    delivered similar;
    loader.setSimilar(true);
    const folderLoadResult r = loader.loadFolder(folder.path(), folder.files(), similar.sink());
    // The two files still count as failed although no record is delivered for them.
    EXPECT_EQ(r.failed, 2u);
    EXPECT_EQ(similar.records.size(), out.records.size() - 2);
    EXPECT_FALSE(similar.names().contains("random.png"));
}

// Takes one table through its life: filled by a cold load, read by a warm one, rewritten after
// changes and dropped when the folder has no files left.
TEST(folderLoader, secondLoadComesFromTheCacheAndChangesAreNoticed)
{
    photoFolder folder;
    for (int i = 0; i < 6; ++i)
        folder.add(QString("f%1.png").arg(i), pattern(200, 150, i));
    QTemporaryDir cacheDir;
    tavelinCache<tavelinItems> cache;
    ASSERT_TRUE(cache.initPath(cacheDir.path(), "tlc", "tlc"));
    // Kept in a variable so that its counter can be read after the loads.
    readerDecoder decoder;
    folderLoader loader(&cache);
    loader.setDecoder(decoder);

    delivered first;
    folderLoadResult r = loader.loadFolder(folder.path(), folder.files(), first.sink());
    EXPECT_FALSE(r.wasCached);
    EXPECT_TRUE(r.written);
    EXPECT_EQ(r.decoded, 6u);
    EXPECT_EQ(*decoder.calls, 6);

    delivered second;
    r = loader.loadFolder(folder.path(), folder.files(), second.sink());
    EXPECT_TRUE(r.wasCached);
    EXPECT_EQ(r.cached, 6u);
    EXPECT_EQ(r.decoded, 0u);
    EXPECT_FALSE(r.written); // nothing changed, nothing written
    // The decoder's own count backs up the loader's figures: still 6, so the warm load did not
    // touch the original pictures.
    EXPECT_EQ(*decoder.calls, 6);
    ASSERT_EQ(second.names(), first.names());
    for (size_t i = 0; i < first.records.size(); ++i) {
        EXPECT_EQ(second.records[i]->thumbSize(), first.records[i]->thumbSize());
        // The warm load decodes the small copy alone, at the size the cold load made.
        EXPECT_EQ(second.records[i]->m_Small.size(), first.records[i]->m_Small.size());
        EXPECT_TRUE(second.records[i]->m_Thumb.isNull());
        // 396 bytes are the 99 floats of the vector.
        EXPECT_EQ(std::memcmp(second.records[i]->featureData(), first.records[i]->featureData(), 396), 0);
        EXPECT_NE(second.records[i]->m_uFlags & thumbnail::m_ValidFlag, 0u);
    }

    // f1 changes size (a new key), f2 goes away: one decode, the old entries dropped.
    folder.add("f1.png", pattern(300, 100, 9));
    ASSERT_TRUE(QFile::remove(folder.path("f2.png")));
    // The temporary lives until the end of the full expression, and so through the whole load that
    // calls its sink.
    r = loader.loadFolder(folder.path(), folder.files(), delivered().sink());
    // f0, f3, f4 and f5 are found in the table; only the new f1 is decoded, which takes the
    // decoder's count from 6 to 7.
    EXPECT_EQ(r.cached, 4u);
    EXPECT_EQ(r.decoded, 1u);
    EXPECT_TRUE(r.written);
    EXPECT_EQ(*decoder.calls, 7);
    tavelinItems table;
    ASSERT_TRUE(cache.get(folder.path(), &table));
    // Four kept entries and the new f1 make five. Since the new key is among them, the old key of
    // f1 and the entry of f2 must be gone.
    EXPECT_EQ(table.m_table.size(), 5);
    EXPECT_TRUE(table.m_table.contains(folderLoader::fileKey(folder.path("f1.png"))));

    // A file that only went away still makes the table be written without it.
    ASSERT_TRUE(QFile::remove(folder.path("f3.png")));
    r = loader.loadFolder(folder.path(), folder.files(), delivered().sink());
    EXPECT_EQ(r.cached, 4u);
    EXPECT_EQ(r.decoded, 0u);
    // Nothing was decoded here, so the missing file alone has to cause the write.
    EXPECT_TRUE(r.written);
    tavelinItems smaller;
    ASSERT_TRUE(cache.get(folder.path(), &smaller));
    EXPECT_EQ(smaller.m_table.size(), 4);

    // A folder whose files all vanished leaves the cache.
    r = loader.loadFolder(folder.path(), {}, delivered().sink());
    EXPECT_TRUE(r.removedFromCache);
    EXPECT_FALSE(cache.contains(folder.path()));
}

// tavelin-cli's sort and search need the vectors alone: the records carry no picture,
// cold or warm, while the table still gets the stored pictures.
TEST(folderLoader, withoutPicturesOnlyTheTableKeepsThem)
{
    photoFolder folder;
    for (int i = 0; i < 4; ++i)
        folder.add(QString("f%1.png").arg(i), pattern(200, 150, i));
    QTemporaryDir cacheDir;
    tavelinCache<tavelinItems> cache;
    ASSERT_TRUE(cache.initPath(cacheDir.path(), "tlc", "tlc"));
    folderLoader loader(&cache);
    loader.setDecoder(readerDecoder());
    // Set before the first load, so that the cold and the warm round are both made without
    // pictures in the records.
    loader.setKeepPictures(false);
    for (const char* load : {"cold", "warm"}) {
        SCOPED_TRACE(load);
        delivered out;
        loader.loadFolder(folder.path(), folder.files(), out.sink());
        ASSERT_EQ(out.records.size(), 4u);
        for (const auto& r : out.records) {
            EXPECT_TRUE(r->m_Thumb.isNull() && r->m_Small.isNull() && r->m_JpegData.isEmpty());
            // The size must survive without a picture to measure: 200x150 fitted to 128 is 128x96,
            // and a warm load has to take it from the table.
            EXPECT_EQ(r->thumbSize(), QSize(128, 96));
            EXPECT_EQ(r->width(), 128u);
            EXPECT_EQ(r->height(), 96u);
            EXPECT_TRUE(r->featureDataValid());
        }
    }
    tavelinItems table;
    ASSERT_TRUE(cache.get(folder.path(), &table));
    ASSERT_EQ(table.m_table.size(), 4);
    // The stored small copies are half of 128x96.
    for (const thumbnail& t : table.m_table)
        EXPECT_EQ(t.m_Small.size(), QSize(64, 48));
}

// A file that could not be read is tried again on every load: fixing its permission
// or finishing its copy changes neither its time nor its size, so a stored failure
// would stay for ever. Until then all failures share the one placeholder picture.
TEST(folderLoader, failuresAreNotStoredAndShareThePlaceholder)
{
    photoFolder folder;
    folder.add("good.png", pattern(200, 150, 1));
    QByteArray fixed;
    {
        // The inner scope destroys the buffer before its bytes are used below.
        QBuffer buffer(&fixed);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(pattern(180, 120, 2).save(&buffer, "PNG"));
    }
    // Unreadable for now: as many bytes as the picture will have, of no format.
    folder.addBytes("later.png", QByteArray(fixed.size(), '\x5a'));
    for (int i = 0; i < 20; ++i)
        folder.addBytes(QString("empty%1.png").arg(i, 2, 10, QChar('0')), QByteArray());
    const QString later = folder.path("later.png");
    const QDateTime stamp = QFileInfo(later).lastModified();
    // Taken while the file is still unreadable, to show later that the repaired file has the very
    // same key.
    const QString laterKey = folderLoader::fileKey(later);

    QTemporaryDir cacheDir;
    tavelinCache<tavelinItems> cache;
    ASSERT_TRUE(cache.initPath(cacheDir.path(), "tlc", "tlc"));
    const QImage stand = placeholder();
    folderLoader loader(&cache);
    loader.setDecoder(readerDecoder());
    loader.setPlaceholder(stand);

    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load == 0 ? "cold" : "warm");
        delivered out;
        const folderLoadResult r = loader.loadFolder(folder.path(), folder.files(), out.sink());
        EXPECT_EQ(r.counted, 22u);
        // The 22 files are good.png, later.png and 20 empty ones; all but good.png fail. On the
        // warm load only good.png comes from the cache.
        EXPECT_EQ(r.failed, 21u);
        EXPECT_EQ(r.cached, load == 0 ? 0u : 1u);
        tavelinItems table;
        ASSERT_TRUE(cache.get(folder.path(), &table));
        // Comparing the joined keys with the single expected one also shows the name of any entry
        // that should not have been stored.
        EXPECT_EQ(table.m_table.keys().join(" ").toStdString(), folderLoader::fileKey(folder.path("good.png")).toStdString());
        const float* features = nullptr;
        for (const auto& record : out.records) {
            if (!(record->m_uFlags & thumbnail::m_NotLoadedFlag))
                continue;
            // Equal addresses mean one shared pixel buffer. constBits() is needed here, as bits()
            // would detach the image and give it a buffer of its own.
            EXPECT_EQ(record->m_Thumb.constBits(), stand.constBits()) << "a copy of the placeholder";
            EXPECT_TRUE(record->featureDataValid());
            // The first failure has nothing to be compared with; each later one is compared with
            // the failure before it.
            if (features) {
                EXPECT_EQ(std::memcmp(features, record->featureData(), 99 * sizeof(float)), 0);
            }
            features = record->featureData();
        }
    }

    // The picture becomes readable under the same key.
    folder.addBytes("later.png", fixed);
    {
        QFile f(later);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Writing the real picture gave the file a new modification time. Putting the old one
        // back, with the length already equal, makes the key the same as before.
        ASSERT_TRUE(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    ASSERT_EQ(folderLoader::fileKey(later), laterKey);
    delivered out;
    const folderLoadResult r = loader.loadFolder(folder.path(), folder.files(), out.sink());
    // Only later.png is decoded now; good.png is cached and the 20 empty files fail again.
    EXPECT_EQ(r.decoded, 1u);
    EXPECT_EQ(r.failed, 20u);
    const auto it = std::find_if(out.records.begin(), out.records.end(),
                                 [](const auto& rec) { return rec->m_FileInfo.fileName() == "later.png"; });
    ASSERT_NE(it, out.records.end());
    // 180x120 fitted to 128 gives a height of 128 * 120 / 180 = 85.3, cut to 85.
    EXPECT_EQ((*it)->thumbSize(), QSize(128, 85));
    EXPECT_EQ((*it)->m_uFlags & thumbnail::m_NotLoadedFlag, 0u);
}

// Two pictures loaded once into a fresh cache; reload() changes every stored record as
// an older program might have written it and loads the folder again.
struct spoiledTable {
    photoFolder folder;
    QTemporaryDir cacheDir;
    tavelinCache<tavelinItems> cache;
    // Declared after the cache it points to, so it is constructed later and destroyed earlier.
    folderLoader loader{&cache};
    delivered second;

    // Returns its result through a reference because the ASSERT macros need a void function. They
    // leave only reload(), so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
    template <typename Spoil>
    void reload(Spoil spoil, folderLoadResult& result)
    {
        folder.add("a.png", pattern(120, 90, 1));
        folder.add("b.png", pattern(120, 90, 2));
        ASSERT_TRUE(cache.initPath(cacheDir.path(), "tlc", "tlc"));
        loader.setDecoder(readerDecoder());
        delivered first;
        loader.loadFolder(folder.path(), folder.files(), first.sink());
        tavelinItems table;
        ASSERT_TRUE(cache.get(folder.path(), &table));
        // Goes through the table by reference, so that spoil changes the stored records and not
        // copies of them.
        for (thumbnail& t : table.m_table)
            spoil(t);
        // Puts the spoiled table back under the same folder. The files are unchanged, so their
        // keys still match and the next load finds the spoiled records.
        cache.insert(folder.path(), table);
        result = loader.loadFolder(folder.path(), folder.files(), second.sink());
    }
};

TEST(folderLoader, outOfVersionVectorsAreComputedAgain)
{
    spoiledTable set;
    folderLoadResult r;
    // Vectors unusable.
    ASSERT_NO_FATAL_FAILURE(set.reload(
        [](thumbnail& t) {
            // All zeros, so the comparison with the reference below can succeed only if the vector
            // was really replaced.
            const float zeros[99] = {};
            t.setFeatureData(2, const_cast<float*>(zeros));
            t.m_uFlags = (t.m_uFlags | thumbnail::m_IsOutVersionedFlag) & thumbnail::m_ValidFeatureDataMask;
        },
        r));
    EXPECT_EQ(r.recomputed, 2u);
    EXPECT_TRUE(r.written);
    for (const auto& t : set.second.records) {
        EXPECT_TRUE(t->featureDataValid());
        EXPECT_EQ(t->m_uFlags & thumbnail::m_IsOutVersionedFlag, 0u);
        lumetra::image reference;
        // Computed from the stored picture, which is what decodes again.
        ASSERT_TRUE(calculateQImageFeatureData(thumbnailCalculator::featurePicture(t->decodeLarge()), reference));
        EXPECT_EQ(std::memcmp(reference.featureData(), t->featureData(), 396), 0);
    }
    tavelinItems again;
    ASSERT_TRUE(set.cache.get(set.folder.path(), &again));
    // The flag must be gone from the stored table too, or the next load would compute the vectors
    // again.
    for (const thumbnail& t : again.m_table)
        EXPECT_EQ(t.m_uFlags & thumbnail::m_IsOutVersionedFlag, 0u);
}

// A table whose records lack their copy descriptors (written before descriptors were
// stored, or with another version of them) gets them computed and written back.
TEST(folderLoader, missingCopyDescriptorsAreComputedAgain)
{
    spoiledTable set;
    folderLoadResult r;
    ASSERT_NO_FATAL_FAILURE(set.reload([](thumbnail& t) { t.m_CopyDescriptor.clear(); }, r));
    // Both records count as recomputed although only their descriptors were missing.
    EXPECT_EQ(r.recomputed, 2u);
    EXPECT_TRUE(r.written);
    tavelinItems again;
    ASSERT_TRUE(set.cache.get(set.folder.path(), &again));
    for (const thumbnail& t : again.m_table)
        EXPECT_TRUE(t.m_CopyDescriptor.valid());
    // A third load finds nothing to do.
    delivered third;
    EXPECT_EQ(set.loader.loadFolder(set.folder.path(), set.folder.files(), third.sink()).recomputed, 0u);
}

// Each file that no decoder reads is warned of once, with its path and why; the real
// chain, so that the reason is that of the application's own load.
TEST(folderLoader, undecodableFilesAreLoggedWithPathAndReason)
{
    photoFolder folder;
    folder.add("good.png", pattern(60, 40, 1));
    // Three different ways to fail: content of no known format, no content, and a file that is
    // gone by the time it is read.
    folder.addBytes("random.png", QByteArray(300, '\x5a'));
    folder.addBytes("empty.jpg", QByteArray());
    folder.addBytes("gone.png", QByteArray("x"));
    const QList<QFileInfo> files = folder.files();
    ASSERT_TRUE(QFile::remove(folder.path("gone.png"))); // listed, then removed

    folderLoader loader(nullptr);
    loader.setDecoder(&folderLoader::decodeWithChain);
    loader.setPlaceholder(placeholder());
    // Created before the load so that it is there to catch the warnings.
    const logCapture log("tavelin.load");
    delivered out;
    EXPECT_EQ(loader.loadFolder(folder.path(), files, out.sink()).failed, 3u);
    QStringList warnings = log.warnings();
    // Sorted by text, the warnings line up with the expected list, which is in name order: empty,
    // gone, random.
    warnings.sort();
    ASSERT_EQ(warnings.size(), 3) << qPrintable(warnings.join('\n'));
    const struct {
        const char* name;
        const char* reason;
    } expected[] = {{"empty.jpg", "empty"}, {"gone.png", "No such file"}, {"random.png", "Unsupported image format"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(warnings[i].contains(folder.path(expected[i].name))) << qPrintable(warnings[i]);
        EXPECT_TRUE(warnings[i].contains(expected[i].reason)) << qPrintable(warnings[i]);
    }
}

// Each case loads the same eight files through one filter and compares the names that are left.
TEST(folderLoader, searchFilters)
{
    photoFolder folder;
    folder.add("Black_Cat.png", pattern(100, 60, 1));
    folder.add("dog.png", pattern(60, 100, 2));
    folder.add("scan.tif", pattern(80, 80, 3, true), "TIFF");
    folder.add("SCAN2.TIFF", pattern(80, 40, 4), "TIFF");
    folder.add("holiday.2009.jpg", pattern(100, 60, 5), "JPEG");
    folder.add("beach.jpeg", pattern(100, 60, 6), "JPEG");
    folder.add("big.png", pattern(1000, 20, 7));
    folder.add("cat(1).png", pattern(100, 60, 8));

    struct testCase {
        const char* what;
        const char* namePattern;
        // The fields are file type, size class (1 small, 2 medium, 3 large), orientation (1
        // portrait, 2 landscape) and colour (1 colour, 2 grey); an empty text or 0 sets no limit.
        // The cases show that the type goes by the name: "jpeg" takes beach.jpeg but not
        // holiday.2009.jpg, while "tif" takes SCAN2.TIFF too. A square picture such as scan.tif is
        // neither portrait nor landscape.
        fileFilter filter;
        QStringList expected;
    };
    // Thumbnails (S = 128): Black_Cat 128x77, dog 77x128, scans 128x128 and 128x64,
    // jpegs 128x77, big 400x8.
    const testCase cases[] = {
        {"keyword", "cat", {"", 0, 0, 0}, {"Black_Cat.png", "cat(1).png"}},
        {"keyword regexp", "^(dog|beach)\\.", {"", 0, 0, 0}, {"beach.jpeg", "dog.png"}},
        // Texts that are no valid expression are matched as they stand.
        {"keyword plain text", "CAT(1", {"", 0, 0, 0}, {"cat(1).png"}},
        {"jpeg", "", {"jpeg", 0, 0, 0}, {"beach.jpeg"}},
        {"tif", "", {"tif", 0, 0, 0}, {"SCAN2.TIFF", "scan.tif"}},
        {"png", "", {"png", 0, 0, 0}, {"Black_Cat.png", "big.png", "cat(1).png", "dog.png"}},
        {"portrait", "", {"", 0, 1, 0}, {"dog.png"}},
        {"landscape", "", {"png", 0, 2, 0}, {"Black_Cat.png", "big.png", "cat(1).png"}},
        {"small", "", {"", 1, 0, 0}, {"Black_Cat.png", "SCAN2.TIFF", "beach.jpeg", "cat(1).png", "dog.png", "holiday.2009.jpg", "scan.tif"}},
        {"medium", "", {"", 2, 0, 0}, {"big.png"}},
        {"large", "", {"", 3, 0, 0}, {}},
        {"grey", "", {"", 0, 0, 2}, {"scan.tif"}},
        {"colour tiffs", "", {"tif", 0, 0, 1}, {"SCAN2.TIFF"}},
    };
    QTemporaryDir cacheDir;
    tavelinCache<tavelinItems> cache;
    ASSERT_TRUE(cache.initPath(cacheDir.path(), "tlc", "tlc"));
    for (const testCase& c : cases) {
        SCOPED_TRACE(c.what);
        folderLoader loader(&cache);
        loader.setDecoder(readerDecoder());
        loader.setFilter(&c.filter, c.namePattern);
        delivered out;
        const folderLoadResult r = loader.loadFolder(folder.path(), folder.files(), out.sink());
        QStringList names = out.names();
        // The sort is case-sensitive, so the expected lists have capitals first: SCAN2.TIFF comes
        // before beach.jpeg.
        names.sort();
        EXPECT_EQ(names, c.expected);
        EXPECT_FALSE(r.written);
    }
    EXPECT_FALSE(cache.contains(folder.path())); // a filtered load never writes the cache
}

// Both thread counts must stop at the same point, since a request made during a delivery has to
// prevent the next one even if workers have further pictures ready.
TEST(folderLoader, abortStopsBetweenFilesAndWritesNothing)
{
    photoFolder folder;
    for (int i = 0; i < 40; ++i)
        folder.add(QString("f%1.png").arg(i, 2, 10, QChar('0')), pattern(64, 48, i));
    QTemporaryDir cacheDir;
    tavelinCache<tavelinItems> cache;
    ASSERT_TRUE(cache.initPath(cacheDir.path(), "tlc", "tlc"));
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        folderLoader loader(&cache);
        loader.setDecoder(readerDecoder());
        loader.setThreadCount(threads);
        lumetra::abortFlag abort;
        loader.setAbortFlag(&abort);
        delivered out;
        // Another thread requests the abort while the fifth record is being delivered.
        std::promise<void> reached, requested;
        std::thread requester([&] {
            // The two promises form a handshake: the sink reports the fifth record, this thread
            // requests the abort, and only then does the sink continue.
            reached.get_future().wait();
            abort.request();
            requested.set_value();
        });
        std::future<void> done = requested.get_future();
        const folderLoadResult r =
            loader.loadFolder(folder.path(), folder.files(), [&](const lumetra::refPtr<thumbnail>& t) {
                out.records.push_back(t);
                if (out.records.size() == 5) {
                    reached.set_value();
                    // Holds the delivery open until the request has been made. Without the wait
                    // the loader could deliver a sixth record first and the count below would
                    // depend on timing.
                    done.wait();
                }
            });
        // Must come before the end of the loop body: the thread uses local variables by reference,
        // and destroying a thread that is still joinable ends the program.
        requester.join();
        EXPECT_TRUE(r.aborted);
        EXPECT_EQ(out.records.size(), 5u) << "no delivery after the request";
        EXPECT_FALSE(r.written);
        // An incomplete table would pass for the whole folder. The empty cache also means that the
        // round with four threads starts cold.
        EXPECT_FALSE(cache.contains(folder.path()));
        // What was delivered is a prefix of the list.
        for (size_t i = 0; i < out.records.size(); ++i)
            EXPECT_EQ(out.records[i]->m_FileInfo.fileName(), QString("f%1.png").arg(int(i), 2, 10, QChar('0')));
    }
}

TEST(folderLoader, transparentPixelsShowTheCheckerboard)
{
    photoFolder folder;
    // The left half is opaque red, the right half fully transparent with blue underneath. If
    // transparency were ignored, that blue would show and the test for grey below would fail.
    QImage alpha(128, 64, QImage::Format_ARGB32);
    alpha.fill(qRgba(255, 0, 0, 255));
    for (int y = 0; y < 64; ++y)
        for (int x = 64; x < 128; ++x)
            alpha.setPixel(x, y, qRgba(0, 0, 255, 0));
    folder.add("alpha.png", alpha);
    delivered out;
    folderLoader loader(nullptr);
    loader.setDecoder(readerDecoder());
    loader.loadFolder(folder.path(), folder.files(), out.sink());
    ASSERT_EQ(out.records.size(), 1u);
    // The small copy halves the picture exactly: each pixel is one check's.
    const QImage& t = out.records[0]->m_Small;
    ASSERT_EQ(t.size(), QSize(64, 32));
    EXPECT_EQ(qRed(t.pixel(5, 5)), 255); // opaque pixels keep their colour
    // Pixel 50 of the small copy stands for columns 100 and 101 of the picture, inside the
    // transparent half.
    const QRgb checker = t.pixel(50, 5);
    EXPECT_TRUE(qRed(checker) == qGreen(checker) && qGreen(checker) == qBlue(checker));
    // Either shade is accepted, so the test does not depend on which check lies at this point.
    EXPECT_TRUE(qRed(checker) == 85 || qRed(checker) == 170) << qRed(checker);
}

// The key starts with the path, contains the modification time as text and ends with the size, so
// a change of time or size leads to a new cache entry.
TEST(folderLoader, fileKeyChangesWithTheFile)
{
    photoFolder folder;
    folder.addBytes("a.jpg", "12345");
    const QString key = folderLoader::fileKey(folder.path("a.jpg"));
    EXPECT_TRUE(key.startsWith(folder.path("a.jpg")));
    EXPECT_TRUE(key.endsWith("5"));
    EXPECT_TRUE(key.contains(QFileInfo(folder.path("a.jpg")).lastModified().toString(Qt::TextDate)));
    // Qt::TextDate has a resolution of one second and both writes may fall within the same one, so
    // the size going from 5 to 6 has to be enough to change the key.
    folder.addBytes("a.jpg", "123456");
    EXPECT_NE(folderLoader::fileKey(folder.path("a.jpg")), key);
}
