/*
 * Checks that folders loaded through a read-ahead prefetch give the same records and cache state
 * as the files on disk demand. The fixture builds three small folders and loads two of them, so
 * their tables are in the cache before a test starts. Each test then changes something on disk,
 * runs all folders through the prefetch and the loader in order, and compares the result counts,
 * the decoder calls and the tables left in the cache.
 */
#include "folders/folderprefetch.h"

#include "common/logcapture.h"
#include "folders/folderloader.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace {

// The count sits behind a shared pointer, so copies of the decoder add to the same number, and it
// is atomic because the loader is set to two threads.
struct countingDecoder {
    std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);
    bool operator()(const QString& path, unsigned int, QImage* picture) const
    {
        ++*calls;
        *picture = QImageReader(path).read().convertToFormat(QImage::Format_RGB32);
        // An unreadable file gives a null image, which stays null through the conversion, so the
        // decoder reports failure; the call has been counted by then.
        return !picture->isNull();
    }
};

QImage picture(int w, int h, int seed)
{
    QImage p(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.setPixel(x, y, qRgb((x * 7 + seed * 31) % 256, (y * 5 + seed * 17) % 256, (x + y + seed) % 256));
    return p;
}

struct loaded {
    folderLoadResult result;
    QStringList targets; // the record's file, for a link its target
};

// The library of the tests: folder a with three pictures, folder b with two and a link
// to one of a's, folder c with two that no load has seen yet.
class prefetchLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        for (const char* name : {"a", "b", "c"})
            ASSERT_TRUE(QDir(m_root.path()).mkdir(name));
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(picture(90 + 10 * i, 60, i).save(path("a", QString("p%1.png").arg(i))));
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(picture(80, 70 + 10 * i, 10 + i).save(path("b", QString("q%1.png").arg(i))));
        // The name sorts after q0 and q1, so the link is the last record of b.
        ASSERT_TRUE(QFile::link(path("a", "p1.png"), path("b", "z.png")));
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(picture(70, 50, 20 + i).save(path("c", QString("r%1.png").arg(i))));
        ASSERT_TRUE(m_cache.initPath(m_cacheDir.path(), "tlc", "tlc"));
        m_loader.setDecoder(m_decoder);
        m_loader.setThreadCount(2);
        // Folder c is left out on purpose: its two pictures must still be decoded in a test's
        // first run.
        for (const char* name : {"a", "b"})
            m_loader.loadFolder(path(name), files(name), [](lumetra::refPtr<thumbnail>) {});
    }

    QString path(const char* folder, const QString& file = QString()) const
    {
        const QString dir = m_root.filePath(folder);
        return file.isEmpty() ? dir : dir + "/" + file;
    }
    QList<QFileInfo> files(const char* folder) const
    {
        // The name order makes the targets comparable as a list; links to files are included.
        return QDir(path(folder)).entryInfoList(QDir::Files, QDir::Name);
    }

    // Loads the three folders through a prefetch that reads ahead this far.
    std::vector<loaded> loadAll(std::size_t ahead)
    {
        // The order holds pointers into this array, so it has to outlive the prefetch.
        const QList<QFileInfo> lists[] = {files("a"), files("b"), files("c")};
        std::vector<folderPrefetch::folder> order;
        for (int i = 0; i < 3; ++i)
            order.push_back({path(i == 0 ? "a" : i == 1 ? "b" : "c"), &lists[i]});
        folderPrefetch prefetch(&m_cache, true, order, ahead);
        std::vector<loaded> out;
        for (std::size_t i = 0; i < prefetch.size(); ++i) {
            preparedFolder prepared = prefetch.take(i);
            loaded l;
            l.result = m_loader.loadFolder(order[i].path, lists[i], &prepared, [&l](lumetra::refPtr<thumbnail> r) {
                l.targets.append(r->m_FileInfo.filePath());
                EXPECT_FALSE(r->m_Small.isNull());
            });
            out.push_back(l);
        }
        return out;
    }

    QTemporaryDir m_root;
    QTemporaryDir m_cacheDir;
    tavelinCache<tavelinItems> m_cache;
    countingDecoder m_decoder;
    // Declared after the cache it points to, so it is destroyed first.
    folderLoader m_loader{&m_cache};
};

} // namespace

TEST_F(prefetchLibrary, preparedFoldersLoadFromTheirTablesAndNoticeEveryChangedFile)
{
    // b's q0 is rewritten in place with another picture and size: the folder's own
    // entries stay the same, the file's key does not.
    ASSERT_TRUE(picture(40, 30, 99).save(path("b", "q0.png")));
    // The order of the rounds matters: the first writes what the second expects to find. Six
    // reaches past the three folders.
    for (const std::size_t ahead : {std::size_t(1), std::size_t(6)}) {
        SCOPED_TRACE(ahead);
        // The loads in SetUp used the same counter, so only the difference counts: 1 for q0 plus 2
        // for c, then 0.
        const int callsBefore = *m_decoder.calls;
        const std::vector<loaded> run = loadAll(ahead);
        ASSERT_EQ(run.size(), 3u);
        EXPECT_TRUE(run[0].result.wasCached);
        EXPECT_EQ(run[0].result.cached, 3u);
        EXPECT_EQ(run[0].result.decoded, 0u);
        // The folder counts as cached even when one of its files has to be decoded again.
        EXPECT_TRUE(run[1].result.wasCached);
        EXPECT_EQ(run[1].result.counted, 3u);
        // The first round decodes the rewritten file and c; the second finds all cached.
        EXPECT_EQ(run[1].result.decoded, ahead == 1 ? 1u : 0u);
        EXPECT_EQ(run[2].result.wasCached, ahead != 1);
        EXPECT_EQ(run[2].result.decoded, ahead == 1 ? 2u : 0u);
        EXPECT_EQ(*m_decoder.calls - callsBefore, ahead == 1 ? 3 : 0);
        // Links count by their target, in the folder's own order.
        EXPECT_EQ(run[1].targets, QStringList({path("b", "q0.png"), path("b", "q1.png"), path("a", "p1.png")}));
    }
    tavelinItems table;
    ASSERT_TRUE(m_cache.get(path("b"), &table));
    // The key is computed after the rewrite, so finding it shows the new entry; a size of 3 shows
    // the old one is gone, as keeping it would give 4.
    EXPECT_TRUE(table.m_table.contains(folderLoader::fileKey(path("b", "q0.png"))));
    EXPECT_EQ(table.m_table.size(), 3);
}

TEST_F(prefetchLibrary, aTableThatCannotBeReadIsRebuiltFromTheFiles)
{
    QString entry;
    ASSERT_TRUE(m_cache.fileName(path("a"), &entry));
    QFile broken(m_cache.path() + entry);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("not a table");
    broken.close();

    // Must exist before the loads to catch their warning. Only a's broken table may warn, not c's
    // absent one.
    logCapture log("tavelin.cache");
    const std::vector<loaded> run = loadAll(2);
    EXPECT_FALSE(run[0].result.wasCached);
    EXPECT_EQ(run[0].result.decoded, 3u);
    EXPECT_TRUE(run[0].result.written);
    ASSERT_EQ(log.warnings().size(), 1);
    EXPECT_TRUE(log.warnings().first().contains("cannot be read"));
    tavelinItems table;
    ASSERT_TRUE(m_cache.get(path("a"), &table));
    EXPECT_EQ(table.m_table.size(), 3);
}
