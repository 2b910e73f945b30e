/*
 * Drives the load command of tavelin-cli on folders of generated pictures and compares its summary
 * line, its errors and the cache it leaves with exact expectations. Several tests load the same
 * folder repeatedly into one cache, because the counts of cached, decoded and failed files show
 * what an earlier run stored; the order of those runs matters. Two tests then open the cache in
 * this process to look at the entries themselves. The last test uses folderLoader directly to get
 * the vector that the features command must print.
 */
#include "cache/filecache.h"
#include "cache/tavelincache.h"
#include "cache/tavelinitems.h"
#include "folders/folderloader.h"

#include "common/clirunner.h"
#include "common/pngfixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace {

struct run {
    int status;
    std::string out;
    std::string err;
};

run runCli(const QStringList& args)
{
    const cliRun r = runTavelinCli(args);
    return {r.status, r.out.toStdString(), r.err.toStdString()};
}

// The seed makes pictures differ while every run draws the same ones: the pixel at 0, 0 is 40, 1,
// 0 for seed 1 and 80, 2, 0 for seed 2.
QImage pattern(int w, int h, int seed)
{
    QImage p(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.setPixel(x, y, qRgb((x * 3 + seed * 40) % 256, (y * 2 + seed) % 256, (x ^ y) % 256));
    return p;
}

// "folders F images N cached C decoded D failed X" of the summary line; seconds dropped.
std::string summary(const std::string& out)
{
    // Only the last line is matched, and a line of another form comes back with its text, so that
    // the failed comparison shows what was printed.
    const QString last = QString::fromStdString(out).trimmed().split('\n').last();
    const QRegularExpressionMatch m = QRegularExpression("^(folders \\d+ images \\d+ cached \\d+ decoded \\d+ failed \\d+) seconds \\d+\\.\\d+$").match(last);
    return m.hasMatch() ? m.captured(1).toStdString() : "bad line: " + last.toStdString();
}

} // namespace

TEST(CliLoad, secondRunIsServedFromTheCache)
{
    QTemporaryDir dir;
    const QString photos = dir.filePath("photos");
    QDir().mkpath(photos + "/sub");
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(pattern(300 + 10 * i, 200, i).save(photos + QString("/p%1.png").arg(i)));
    ASSERT_TRUE(pattern(640, 480, 9).save(photos + "/photo.jpg", "JPEG"));
    ASSERT_TRUE(pattern(64, 64, 7).save(photos + "/sub/inner.png"));
    {
        QFile broken(photos + "/broken.jpg");
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write(QByteArray(1000, '\x33'));
    }
    const QString cache = dir.filePath("cache");

    struct step {
        QStringList args;
        std::string expected;
    };
    // The first three steps build on one cache. Without --recursive the folder holds 5 PNG files,
    // photo.jpg and broken.jpg, 7 images; with it inner.png makes 8 and is the one file newly
    // decoded. The last step has a cache of its own, hence cached 0, and names one folder twice,
    // which counts once.
    const step steps[] = {
        {{"load", "--cache", cache, photos}, "folders 1 images 7 cached 0 decoded 6 failed 1"},
        // The broken file is not cached: it is tried again, and fails again.
        {{"load", "--cache", cache, photos}, "folders 1 images 7 cached 6 decoded 0 failed 1"},
        {{"load", "--recursive", "--cache", cache, photos}, "folders 2 images 8 cached 6 decoded 1 failed 1"},
        {{"load", "--cache", dir.filePath("other"), photos + "/sub", photos + "/sub"},
         "folders 1 images 1 cached 0 decoded 1 failed 0"},
    };
    for (const step& s : steps) {
        SCOPED_TRACE(s.args.join(' ').toStdString());
        const run r = runCli(s.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(summary(r.out), s.expected);
    }
    EXPECT_TRUE(QFile::exists(cache + "/mastercache.tlc"));
    // One table file for photos and one for photos/sub; the last step wrote to the other cache
    // folder.
    EXPECT_EQ(QDir(cache).entryList({"cs*.tlc"}, QDir::Files).size(), 2);
}

// Every spelling of a folder finds the table the first one stored, under one entry.
TEST(CliLoad, spellingsOfAFolderShareOneCacheEntry)
{
    QTemporaryDir dir;
    const QString photos = dir.filePath("photos");
    QDir().mkpath(photos + "/sub");
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(pattern(200, 150, i).save(photos + QString("/p%1.png").arg(i)));
    const QString cache = dir.filePath("cache");
    // The plain path must stay first: only that run is expected to decode, and the loop recognises
    // it by comparing the string.
    const QString spellings[] = {photos, photos + "/", photos + "/./", photos + "/sub/..", photos + "//"};
    for (const QString& spelling : spellings) {
        SCOPED_TRACE(spelling.toStdString());
        const run r = runCli({"load", "--cache", cache, spelling});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(summary(r.out), spelling == photos ? "folders 1 images 3 cached 0 decoded 3 failed 0"
                                                     : "folders 1 images 3 cached 3 decoded 0 failed 0");
    }
    fileCache index;
    ASSERT_TRUE(index.initPath(cache, "tlc", "tlc"));
    EXPECT_EQ(index.count(), 1);
    EXPECT_TRUE(index.contains(photos));
}

// The application and the tool share the default cache: two loads of different folders
// into one cache folder at the same time keep every entry, and each entry holds the
// table of its own folder.
TEST(CliLoad, concurrentLoadsIntoOneCacheKeepEveryEntry)
{
    QTemporaryDir dir;
    const QString cache = dir.filePath("cache");
    // Each root counts as a folder too, so a load covers 13 folders of 2 pictures, the 26 images
    // expected below.
    constexpr int subfolders = 12;
    QStringList folders;
    // The second round starts from an index that already holds the 26 folders of the first, so it
    // also tests adding to existing entries.
    for (int round = 0; round < 2; ++round) {
        QStringList roots;
        for (const char* name : {"a", "b"}) {
            const QString root = dir.filePath(QString("%1%2").arg(name).arg(round));
            roots.append(root);
            for (int i = 0; i <= subfolders; ++i) {
                const QString folder = i == 0 ? root : root + QString("/s%1").arg(i);
                QDir().mkpath(folder);
                folders.append(folder);
                ASSERT_TRUE(pattern(40, 30, i).save(folder + "/p.png"));
                ASSERT_TRUE(pattern(30, 40, i + 1).save(folder + "/q.png"));
            }
        }
        QProcess loads[2];
        // Both processes start before either is waited for, so that their writes to the shared
        // cache can overlap.
        for (int p = 0; p < 2; ++p)
            loads[p].start(TAVELIN_CLI, {"load", "--recursive", "--cache", cache, roots[p]});
        for (QProcess& load : loads) {
            ASSERT_TRUE(load.waitForFinished(60000));
            EXPECT_EQ(load.exitCode(), 0) << load.readAllStandardError().toStdString();
            EXPECT_TRUE(load.readAllStandardOutput().contains("images 26 cached 0 decoded 26 failed 0"));
        }
    }

    tavelinCache<tavelinItems> index;
    ASSERT_TRUE(index.initPath(cache, "tlc", "tlc"));
    EXPECT_EQ(index.count(), folders.size());
    for (const QString& folder : folders) {
        tavelinItems table;
        ASSERT_TRUE(index.get(folder, &table)) << "lost: " << folder.toStdString();
        ASSERT_EQ(table.m_table.size(), 2) << folder.toStdString();
        // File names repeat in all folders, so only the full path tells whose table this is. The
        // first half rejects files of another folder, the second those of a subfolder: for root
        // a0, the key a0/s1/p.png has the right start, but s1/p.png still holds a slash.
        for (auto it = table.m_table.constBegin(); it != table.m_table.constEnd(); ++it)
            EXPECT_TRUE(it.key().startsWith(folder + "/") && !it.key().mid(folder.size() + 1).contains('/'))
                << folder.toStdString() << " holds " << it.key().toStdString();
    }
    // 4 roots of 13 folders each give 52 tables, and the index file makes 53.
    EXPECT_EQ(QDir(cache).entryList(QDir::Files).size(), folders.size() + 1) << "no stray files";
}

// A file whose name is no valid UTF-8 cannot be opened through Qt: it counts as failed.
TEST(CliLoad, fileNamedInNoTextCountsAsFailed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(pattern(200, 150, 1).save(dir.filePath("good.png")));
    // In UTF-8 the byte e9 opens a three-byte sequence, and the dot after it cannot continue one,
    // so the name is invalid.
    const QByteArray raw = QFile::encodeName(dir.path()) + "/caf\xe9.png";
    {
        QFile source(dir.filePath("good.png"));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        const QByteArray bytes = source.readAll();
        // fopen takes the name as raw bytes. The content is that of good.png, so only the name can
        // make this file fail.
        std::FILE* f = std::fopen(raw.constData(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), f);
        std::fclose(f);
    }
    const QString cache = dir.filePath("cache");
    for (int run = 0; run < 2; ++run) {
        // The loop variable hides the type run, so the type needs the struct keyword here.
        const struct run r = runCli({"load", "--cache", cache, dir.path()});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(summary(r.out), run == 0 ? "folders 1 images 2 cached 0 decoded 1 failed 1"
                                           : "folders 1 images 2 cached 1 decoded 0 failed 1");
    }
}

// Five PNG files whose text chunks claim 2 GB each cost a load 10 GB at its peak, as
// libpng allocated what they claimed on the loader's threads at once. Each fails with
// the reason at the size of its file, at every load (failed files are tried again).
TEST(CliLoad, pngChunksClaimingGigabytesFailWithTheirReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(pattern(200, 150, 1).save(dir.filePath("good.png")));
    for (int i = 0; i < 5; ++i) {
        QFile f(dir.filePath(QString("bomb%1.png").arg(i)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Files 0, 2 and 4 carry a tEXt chunk, 1 and 3 an iTXt chunk, so both kinds are covered.
        f.write(pngFixture::bomb(i % 2 ? "iTXt" : "tEXt"));
    }
    const QString cache = dir.filePath("cache");
    for (int run = 0; run < 2; ++run) {
        const struct run r = runCli({"load", "--cache", cache, dir.path()});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(summary(r.out), run == 0 ? "folders 1 images 6 cached 0 decoded 1 failed 5"
                                           : "folders 1 images 6 cached 1 decoded 0 failed 5");
        const QString err = QString::fromStdString(r.err);
        EXPECT_EQ(err.count("chunk claims 2147483632 bytes, more than the 94 of the file"), 5) << r.err;
    }
    EXPECT_LT(childrenPeakResidentBytes(), 500ll << 20);
}

TEST(CliLoad, usageErrors)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("file.png");
    ASSERT_TRUE(pattern(10, 10, 1).save(file));
    // In order: no folder, a missing folder, a file in place of a folder, an unknown option and an
    // option without its value.
    for (const QStringList& args : {QStringList{"load"}, QStringList{"load", dir.filePath("missing")}, QStringList{"load", file},
                                    QStringList{"load", "--bogus", dir.path()}, QStringList{"load", "--cache"}}) {
        const run r = runCli(args);
        EXPECT_EQ(r.status, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.out.empty());
        // One line of ours (the platform may add its own notices).
        EXPECT_EQ(QString::fromStdString(r.err).count("tavelin-cli: load: "), 1) << r.err;
    }
}

// Without --raw the vector is that of the thumbnail a folder load makes.
TEST(CliFeatures, thumbnailModeMatchesTheFolderLoad)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("photo.jpg");
    ASSERT_TRUE(pattern(1200, 900, 3).save(path, "JPEG", 90));

    folderLoader loader(nullptr);
    loader.setThreadCount(1);
    lumetra::refPtr<thumbnail> record;
    // The record is read right after the call, so loadFolder has to deliver it before it returns;
    // the refPtr keeps it alive beyond the callback.
    loader.loadFolder(dir.path(), {QFileInfo(path)}, [&record](const lumetra::refPtr<thumbnail>& r) { record = r; });
    ASSERT_TRUE(record);
    ASSERT_TRUE(record->featureDataValid());

    const run thumb = runCli({"features", path});
    ASSERT_EQ(thumb.status, 0) << thumb.err;
    std::istringstream in(thumb.out);
    float value;
    int count = 0;
    while (in >> value && count < 99) {
        EXPECT_EQ(value, record->featureData()[count]) << "component " << count;
        ++count;
    }
    EXPECT_EQ(count, 99);
    // Equal output here would mean that --raw had no effect on a picture of 1200 by 900.
    EXPECT_NE(runCli({"features", "--raw", path}).out, thumb.out);

    QFile broken(dir.filePath("broken.png"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    // QFile buffers what is written; closing it puts the bytes in the file before the tool reads
    // it.
    broken.close();
    EXPECT_EQ(runCli({"features", broken.fileName()}).status, 1);
}
