#include "cache/cachefolderlock.h"
#include "cache/tavelincache.h"
#include "cache/tavelinitems.h"
#include "cache/tavelinresult.h"
#include "common/logcapture.h"

#include <QDir>
#include <QHash>
#include <QFile>
#include <QLockFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>
#include <unistd.h>
#include <utility>

namespace {

// Opens the index for tests that need to set entry times.
class openCache : public tavelinCache<tavelinResult> {
public:
    using fileCache::m_index;
    using fileCache::m_usedNumbers;
    // Sets the times of entries in the index on disk, as if written then.
    void backdate(const QHash<QString, QDateTime>& times)
    {
        ASSERT_TRUE(transact([&](indexState) {
            for (auto it = times.begin(); it != times.end(); ++it)
                m_index[it.key()].time = it.value();
        }));
    }
};

// A writer that has written its table and not yet entered it: the folder lock is held
// shared, as insert holds it, until the entry is committed or the writer ends.
class pausedWriter : public tavelinCache<tavelinResult> {
public:
    explicit pausedWriter(const QString& folder) : m_lock(folder) {}
    QString writeUnnamed(const tavelinResult& table)
    {
        if (!m_lock.lockShared(m_LockTimeoutMs) || !createEntryFile(&m_uNumber) || !putItemToCache(table, m_uNumber))
            return QString();
        return fileName(m_uNumber);
    }
    bool commit(const QString& key) { return commitEntry(key, m_uNumber); }

private:
    cacheFolderLock m_lock;
    std::uint32_t m_uNumber = 0;
};

// A writer killed after its table and before the index: the process ends in the step
// that would enter the table.
class killedBeforeTheIndex : public tavelinCache<tavelinResult> {
protected:
    bool commitEntry(const QString&, std::uint32_t) override { _exit(0); }
};

tavelinResult resultWith(int x)
{
    tavelinResult r;
    r.m_hash.insert("k", tavelinCoor{x, -x, true});
    return r;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QStringList cacheFiles(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}

} // namespace

TEST(fileCache, entryFileNames)
{
    fileCache cache;
    QTemporaryDir dir;
    ASSERT_TRUE(cache.initPath(dir.path(), "tlc", "tlc"));
    EXPECT_EQ(cache.fileName(42u), "cs0000002a.tlc");
    EXPECT_EQ(cache.fileName(4294967295u), "csffffffff.tlc");
    EXPECT_EQ(cache.fileName(0u), "cs00000000.tlc");
}

TEST(fileCache, entriesSurviveARestart)
{
    QTemporaryDir dir;
    {
        tavelinCache<tavelinResult> cache;
        ASSERT_TRUE(cache.initPath(dir.path(), "tlc", "tlc"));
        cache.insert("/photos/a", resultWith(1));
        cache.insert("/photos/b", resultWith(2));
        EXPECT_TRUE(QFile::exists(dir.path() + "/mastercache.tlc"));
    }
    tavelinCache<tavelinResult> cache;
    ASSERT_TRUE(cache.initPath(dir.path(), "tlc", "tlc"));
    EXPECT_EQ(cache.count(), 2);
    tavelinResult out;
    ASSERT_TRUE(cache.get("/photos/b", &out));
    EXPECT_EQ(out.m_hash.value("k"), (tavelinCoor{2, -2, true}));
    EXPECT_FALSE(cache.get("/photos/c", &out));
    EXPECT_FALSE(cache.get("/photos/a", nullptr));
    // Three files: the index and two entries, no temporary files left behind.
    EXPECT_EQ(cacheFiles(dir.path()).size(), 3);
}

// Every write makes a new file, so that a process still reading the old one finds it
// whole; the old file goes once the index names the new one.
TEST(fileCache, reinsertWritesAFreshFileAndRefreshesTheTime)
{
    QTemporaryDir dir;
    openCache cache;
    ASSERT_TRUE(cache.initPath(dir.path(), "tlc", "tlc"));
    cache.insert("a", resultWith(1));
    QString first;
    ASSERT_TRUE(cache.fileName("a", &first));
    cache.backdate({{"a", QDateTime::currentDateTime().addDays(-3)}});
    cache.insert("a", resultWith(5));
    QString second;
    ASSERT_TRUE(cache.fileName("a", &second));
    EXPECT_NE(first, second);
    EXPECT_EQ(cacheFiles(dir.path()), (QStringList{second, "mastercache.tlc"}));
    EXPECT_GT(cache.m_index.value("a").time, QDateTime::currentDateTime().addSecs(-60));
    tavelinResult out;
    ASSERT_TRUE(cache.get("a", &out));
    EXPECT_EQ(out.m_hash.value("k").x, 5);
}

TEST(fileCache, evictsTheTwentyOldestWhenFull)
{
    QTemporaryDir dir;
    openCache cache;
    ASSERT_TRUE(cache.initPath(dir.path(), "tlc", "tlc"));
    const QDateTime base = QDateTime::currentDateTime().addDays(-10);
    QHash<QString, QDateTime> times;
    for (int i = 0; i < fileCache::m_Capacity; ++i) {
        const QString key = QString("k%1").arg(i);
        cache.insert(key, resultWith(i));
        // Entry i was written i minutes after the base time; k0 is the oldest.
        times.insert(key, base.addSecs(60 * i));
        if (i == fileCache::m_Capacity - 2) {
            EXPECT_EQ(cache.count(), 253);
        }
    }
    EXPECT_EQ(cache.count(), 254); // the 254th key did not evict
    cache.backdate(times);
    cache.insert("new", resultWith(-1));
    EXPECT_EQ(cache.count(), 235);
    for (int i = 0; i < fileCache::m_Capacity; ++i)
        EXPECT_EQ(cache.contains(QString("k%1").arg(i)), i >= 20) << i;
    EXPECT_TRUE(cache.contains("new"));
    EXPECT_EQ(cache.m_usedNumbers.size(), 235);
    EXPECT_EQ(cacheFiles(dir.path()).size(), 236);
}

TEST(fileCache, entryFileDeletedByHandIsDropped)
{
    QTemporaryDir dir;
    tavelinCache<tavelinResult> cache;
    ASSERT_TRUE(cache.initPath(dir.path(), "tlc", "tlc"));
    cache.insert("a", resultWith(1));
    cache.insert("b", resultWith(2));
    QString name;
    ASSERT_TRUE(cache.fileName("a", &name));
    ASSERT_TRUE(QFile::remove(dir.path() + "/" + name));
    EXPECT_FALSE(cache.contains("a"));
    EXPECT_EQ(cache.count(), 1);

    // The same is noticed when the index is read at start-up.
    ASSERT_TRUE(cache.fileName("b", &name));
    ASSERT_TRUE(QFile::remove(dir.path() + "/" + name));
    tavelinCache<tavelinResult> again;
    ASSERT_TRUE(again.initPath(dir.path(), "tlc", "tlc"));
    EXPECT_EQ(again.count(), 0);
}

TEST(fileCache, removeAndCreateEntry)
{
    QTemporaryDir dir;
    tavelinCache<tavelinResult> cache;
    ASSERT_TRUE(cache.initPath(dir.path(), "tlc", "tlc"));
    EXPECT_FALSE(cache.remove("a"));
    cache.insert("a", resultWith(1));
    QString name;
    ASSERT_TRUE(cache.fileName("a", &name));
    EXPECT_TRUE(cache.remove("a"));
    EXPECT_FALSE(QFile::exists(dir.path() + "/" + name));
    EXPECT_FALSE(cache.contains("a"));

    QString created;
    EXPECT_FALSE(cache.createEntry("c", nullptr));
    ASSERT_TRUE(cache.createEntry("c", &created));
    EXPECT_TRUE(created.startsWith("cs") && created.endsWith(".tlc"));
}

// A broken index empties the cache folder and the cache starts afresh; files that the
// cache did not write stay where they are.
TEST(fileCache, recoversFromABrokenIndex)
{
    const QByteArray garbage = QByteArray::fromHex("ffffffff0000");
    for (const char* damage : {"truncated", "garbage", "empty"}) {
        SCOPED_TRACE(damage);
        QTemporaryDir dir;
        {
            tavelinCache<tavelinResult> cache;
            ASSERT_TRUE(cache.initPath(dir.path(), "tlc", "tlc"));
            for (int i = 0; i < 5; ++i)
                cache.insert(QString("k%1").arg(i), resultWith(i));
        }
        writeFile(dir.path() + "/notes.txt", "the user's own file");
        QFile master(dir.path() + "/mastercache.tlc");
        if (QByteArray(damage) == "truncated") {
            ASSERT_TRUE(master.resize(master.size() - 5));
        } else {
            writeFile(master.fileName(), QByteArray(damage) == "garbage" ? garbage : QByteArray());
        }
        tavelinCache<tavelinResult> cache;
        const logCapture log("tavelin.cache");
        ASSERT_TRUE(cache.initPath(dir.path(), "tlc", "tlc"));
        EXPECT_EQ(cache.count(), 0);
        EXPECT_EQ(cacheFiles(dir.path()), QStringList{"notes.txt"});
        ASSERT_EQ(log.warnings().size(), 1);
        EXPECT_TRUE(log.warnings()[0].contains(master.fileName())) << qPrintable(log.warnings()[0]);
        cache.insert("fresh", resultWith(9));
        tavelinResult out;
        EXPECT_TRUE(cache.get("fresh", &out));
    }
}

// Clearing a broken cache removes the names the cache writes, no other: the folder may
// be one of the user's, holding names that merely look like ours.
TEST(fileCache, clearRemovesOnlyTheCachesOwnFiles)
{
    QTemporaryDir dir;
    const struct {
        const char* name;
        bool ours;
    } files[] = {
        {"mastercache.tlc", true},
        {"mastercache.tlc.new", true}, // the index of an interrupted write
        {"cs0000002a.tlc", true},      // also an entry that was never entered
        {"csffffffff.tlc", true},
        {"mastercache.tlc.old", false},
        {"mastercache.tlc.backup", false},
        {"mastercache.tlc.lock.txt", false},
        {"cs0000002a.tlc.bak", false},
        {"cs0000002A.tlc", false},
        {"cs00000002a.tlc", false},
        {"csholiday.tlc", false},
        {"cs0000002a.tlc~", false},
        {"notes.txt", false},
    };
    for (const auto& f : files)
        writeFile(dir.path() + "/" + f.name, "broken");
    tavelinCache<tavelinResult> cache;
    ASSERT_TRUE(cache.initPath(dir.path(), "tlc", "tlc")); // the broken index clears the cache
    QStringList kept;
    for (const auto& f : files)
        if (!f.ours)
            kept.append(f.name);
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(cacheFiles(dir.path()).join(' ').toStdString(), kept.join(' ').toStdString());

    cache.insert("a", resultWith(1));
    cache.clear();
    EXPECT_EQ(cacheFiles(dir.path()).join(' ').toStdString(), kept.join(' ').toStdString());
}

// Two writers on one folder (threads here, processes in the CLI tests) each keep
// their own cache object: every entry survives, and each names its own table.
TEST(fileCache, concurrentWritersKeepEachOthersEntries)
{
    QTemporaryDir dir;
    constexpr int writers = 3;
    constexpr int keysEach = 40;
    const auto keyOf = [](int writer, int i) { return QString("/photos/w%1/k%2").arg(writer).arg(i); };
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([&, w] {
            tavelinCache<tavelinResult> cache;
            if (!cache.initPath(dir.path(), "tlc", "tlc"))
                return;
            for (int i = 0; i < keysEach; ++i) {
                tavelinResult table;
                table.m_hash.insert(keyOf(w, i), tavelinCoor{w, i, true});
                cache.insert(keyOf(w, i), table);
                if (i % 10 == 9)
                    cache.insert(keyOf(w, i - 5), table); // a rewrite drops the old file
            }
        });
    }
    for (std::thread& t : threads)
        t.join();

    tavelinCache<tavelinResult> cache;
    ASSERT_TRUE(cache.initPath(dir.path(), "tlc", "tlc"));
    EXPECT_EQ(cache.count(), writers * keysEach);
    for (int w = 0; w < writers; ++w) {
        for (int i = 0; i < keysEach; ++i) {
            tavelinResult out;
            ASSERT_TRUE(cache.get(keyOf(w, i), &out)) << keyOf(w, i).toStdString();
            const QString expected = keyOf(w, i % 10 == 4 ? i + 5 : i);
            EXPECT_EQ(out.m_hash.keys().join(' ').toStdString(), expected.toStdString());
        }
    }
    // The index, one file per entry, and no files of rewritten entries or locks.
    EXPECT_EQ(cacheFiles(dir.path()).size(), writers * keysEach + 1);
}

// A process killed while it held the lock leaves the lock file behind; the next writer
// takes it over instead of waiting for ever or giving up.
TEST(fileCache, staleLockOfAKilledProcessIsTakenOver)
{
    // The child runs this test again from the start in a process of its own (whose
    // parent is this one), so the folder is named after the process that makes it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto folderOf = [](qint64 pid) { return QDir::tempPath() + QString("/tavelin-stale-lock-%1").arg(pid); };
    const QString folder = folderOf(getpid());
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString lockName = "/mastercache.tlc.lock";
    EXPECT_EXIT(
        {
            QLockFile held(folderOf(getppid()) + lockName);
            held.lock();
            const bool locked = held.isLocked();
            // The child made a folder of its own on its way here; only the parent's stays.
            QDir(folder).removeRecursively();
            _exit(locked ? 0 : 1); // no unlock: the file stays with a dead owner
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(QFile::exists(folder + lockName));

    tavelinCache<tavelinResult> cache;
    ASSERT_TRUE(cache.initPath(folder, "tlc", "tlc"));
    cache.insert("a", resultWith(7));
    tavelinCache<tavelinResult> again;
    ASSERT_TRUE(again.initPath(folder, "tlc", "tlc"));
    tavelinResult out;
    EXPECT_TRUE(again.get("a", &out));
    EXPECT_FALSE(QFile::exists(folder + lockName));
    QDir(folder).removeRecursively();
}

// Tables that no entry names are left by writers that died between the table and the
// index. A load reclaims all of them when no writer runs, and only those too old to be
// a running writer's while one does; named tables, the user's files and the index stay.
TEST(fileCache, unnamedTablesAreReclaimedUnlessARunningWriterMayOwnThem)
{
    const struct {
        const char* name;
        bool writerRuns;
        bool fresh;
        bool reclaimed;
    } cases[] = {
        {"no writer, fresh table", false, true, true},
        {"no writer, old table", false, false, true},
        {"a writer runs, fresh table", true, true, false},
        {"a writer runs, old table", true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        {
            tavelinCache<tavelinResult> cache;
            ASSERT_TRUE(cache.initPath(dir.path(), "tlc", "tlc"));
            cache.insert("/photos/a", resultWith(1));
        }
        // The writer's own load comes before the leftover is there.
        pausedWriter writer(dir.path());
        if (c.writerRuns) {
            ASSERT_TRUE(writer.initPath(dir.path(), "tlc", "tlc"));
        }
        writeFile(dir.path() + "/notes.txt", "the user's own file");
        writeFile(dir.path() + "/cs0000002A.tlc", "not a name this cache writes");
        const QString orphan = dir.path() + "/cs0000002a.tlc";
        writeFile(orphan, "a table nobody entered");
        if (!c.fresh) {
            QFile file(orphan);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            const QDateTime old = QDateTime::currentDateTime().addSecs(-fileCache::m_OrphanAgeSecs - 60);
            ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
        }
        if (c.writerRuns) {
            ASSERT_FALSE(writer.writeUnnamed(resultWith(2)).isEmpty());
        }

        tavelinCache<tavelinResult> next;
        ASSERT_TRUE(next.initPath(dir.path(), "tlc", "tlc"));
        EXPECT_EQ(QFile::exists(orphan), !c.reclaimed);
        EXPECT_TRUE(QFile::exists(dir.path() + "/notes.txt"));
        EXPECT_TRUE(QFile::exists(dir.path() + "/cs0000002A.tlc"));
        EXPECT_EQ(next.count(), 1);
        tavelinResult out;
        EXPECT_TRUE(next.get("/photos/a", &out));
        if (c.writerRuns) {
            // The running writer's table was left alone and is entered as usual.
            ASSERT_TRUE(writer.commit("/photos/b"));
            tavelinCache<tavelinResult> after;
            ASSERT_TRUE(after.initPath(dir.path(), "tlc", "tlc"));
            EXPECT_TRUE(after.get("/photos/b", &out));
            EXPECT_EQ(out.m_hash.value("k").x, 2);
        }
    }
}

// A process killed between its table and the index leaves the table behind; its hold
// on the folder lock ends with it, so the next load reclaims the table.
TEST(fileCache, aKilledWritersTableIsReclaimedByTheNextLoad)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto folderOf = [](qint64 pid) { return QDir::tempPath() + QString("/tavelin-killed-writer-%1").arg(pid); };
    const QString folder = folderOf(getpid());
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        tavelinCache<tavelinResult> cache;
        ASSERT_TRUE(cache.initPath(folder, "tlc", "tlc"));
        cache.insert("/photos/a", resultWith(1));
    }
    EXPECT_EXIT(
        {
            // The child made a folder of its own on its way here; only the parent's stays.
            QDir(folderOf(getpid())).removeRecursively();
            killedBeforeTheIndex cache;
            if (cache.initPath(folderOf(getppid()), "tlc", "tlc"))
                cache.insert("/photos/b", resultWith(2));
            _exit(1); // not reached when the table was written
        },
        ::testing::ExitedWithCode(0), "");
    ASSERT_EQ(cacheFiles(folder).size(), 3) << cacheFiles(folder).join(' ').toStdString(); // index, a, b's table

    tavelinCache<tavelinResult> next;
    ASSERT_TRUE(next.initPath(folder, "tlc", "tlc"));
    QString named;
    ASSERT_TRUE(next.fileName("/photos/a", &named));
    EXPECT_EQ(cacheFiles(folder).join(' ').toStdString(), (named + " mastercache.tlc").toStdString());
    EXPECT_FALSE(next.contains("/photos/b"));
    QDir(folder).removeRecursively();
}

TEST(fileCache, brokenEntryIsAMissAndIsOverwritten)
{
    QTemporaryDir dir;
    tavelinCache<tavelinItems> cache;
    ASSERT_TRUE(cache.initPath(dir.path(), "tlc", "tlc"));
    tavelinItems table;
    table.m_table.insert("key", thumbnail());
    cache.insert("/photos", table);
    QString name;
    ASSERT_TRUE(cache.fileName("/photos", &name));

    for (const QByteArray& bytes : {QByteArray(), QByteArray("random bytes, no table"),
                                    QByteArray::fromHex("0012d68700000003ffffffff")}) {
        writeFile(dir.path() + "/" + name, bytes);
        tavelinItems out;
        const logCapture log("tavelin.cache");
        EXPECT_FALSE(cache.get("/photos", &out)) << bytes.toHex().constData();
        // Each broken table is warned of once, with its folder and file.
        ASSERT_EQ(log.warnings().size(), 1);
        EXPECT_TRUE(log.warnings()[0].contains("/photos") && log.warnings()[0].contains(name))
            << qPrintable(log.warnings()[0]);
    }
    {
        // A miss of a folder the index does not name is no fault.
        const logCapture log("tavelin.cache");
        tavelinItems out;
        EXPECT_FALSE(cache.get("/elsewhere", &out));
        EXPECT_TRUE(log.warnings().isEmpty());
    }
    cache.insert("/photos", table);
    tavelinItems out;
    EXPECT_TRUE(cache.get("/photos", &out));
    EXPECT_EQ(out.m_table.size(), 1);
}

TEST(fileCache, emptyIndexSavesAsNoFiles)
{
    QTemporaryDir dir;
    tavelinCache<tavelinResult> cache;
    ASSERT_TRUE(cache.initPath(dir.path(), "tlc", "tlc"));
    cache.insert("a", resultWith(1));
    ASSERT_TRUE(cache.remove("a"));
    EXPECT_TRUE(cache.saveCache());
    EXPECT_TRUE(cacheFiles(dir.path()).isEmpty());
}

TEST(fileCache, unusableFolderSwitchesTheCacheOff)
{
    QTemporaryDir dir;
    writeFile(dir.path() + "/plainfile", "x");
    tavelinCache<tavelinResult> cache;
    EXPECT_FALSE(cache.initPath(dir.path() + "/plainfile/sub", "tlc", "tlc"));
    EXPECT_FALSE(cache.isInit());
    cache.insert("a", resultWith(1));
    tavelinResult out;
    EXPECT_FALSE(cache.get("a", &out));
    EXPECT_FALSE(cache.contains("a"));
    QString name;
    EXPECT_FALSE(cache.createEntry("a", &name));
}

// The application's folder when the cache can live there, else the per-user location.
TEST(fileCache, defaultFolder)
{
    QTemporaryDir app;
    writeFile(app.path() + "/occupied", "a file where the cache folder would go");
    const QString perUser = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/thumbscache";
    EXPECT_EQ(fileCache::defaultFolder("thumbscache", app.path()), app.path() + "/thumbscache");
    EXPECT_EQ(fileCache::defaultFolder("occupied", app.path()), QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/occupied");
    EXPECT_EQ(fileCache::defaultFolder("thumbscache", app.path() + "/missing"), perUser);
    EXPECT_EQ(fileCache::defaultFolder("thumbscache", app.path() + "/occupied"), perUser);

    tavelinCache<tavelinResult> cache;
    EXPECT_TRUE(cache.initPath(fileCache::defaultFolder("thumbscache"), "tlc", "tlc"));
}
