/*
 * Runs the tool's sort and search commands on small generated picture folders and checks the exit
 * status, the printed lines and the files written. A photoFolder fills a temporary folder with 32
 * red and blue pictures, cli passes the arguments to runTavelinCli, and the tests read back the
 * text and the positions file. The sort tests cover the map, its independence from creation order
 * and the arrangement remembered in the cache folder, where each run builds on the one before. The
 * search tests cover ranking by colours, sketch or example. Each command also gets arguments it
 * must refuse.
 */
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

#include "common/clirunner.h"

namespace {

cliRun cli(const QStringList& args)
{
    return runTavelinCli(args, 120000);
}

// Two families of pictures: reds and blues, each with its own shading, so that a
// good arrangement puts each family together. Written in the given order.
void writePictures(const QString& folder, bool reversed)
{
    QDir().mkpath(folder);
    QStringList names;
    for (int i = 0; i < 16; ++i)
        for (const char* family : {"red", "blue"})
            names.append(QString("%1_%2").arg(family).arg(i, 2, 10, QChar('0')));
    // Only the order of creation changes. The pixels depend on the name alone, so both orders give
    // the same 32 files.
    if (reversed)
        std::reverse(names.begin(), names.end());
    for (const QString& name : names) {
        const bool red = name.startsWith('r');
        const int i = name.right(2).toInt();
        QImage picture(64, 48, QImage::Format_RGB32);
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                // shade stays within 0 to 79, so no channel passes 255: the highest is 170 + 79 =
                // 249. For red_15 at x 63, y 47 it is (126 + 47 + 135) % 80 = 68, which gives
                // qRgb(238, 54, 30).
                const int shade = (x * 2 + y + i * 9) % 80;
                picture.setPixel(x, y, red ? qRgb(170 + shade, 20 + shade / 2, 30) : qRgb(20, 40 + shade / 2, 170 + shade));
            }
        picture.save(folder + "/" + name + ".png");
    }
}

// root must stay the first member, as the initialisers of images and cache call it. The cache lies
// in the same temporary folder, so no test sees a map remembered by another.
struct photoFolder {
    QTemporaryDir root;
    QString images = root.filePath("images");
    QString cache = root.filePath("cache");

    photoFolder() { writePictures(images, false); }
};

// A file that cannot be opened reads as empty, so callers check the number of rows as well.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(CliSort, WritesTheMapThePositionsAndTheSummary)
{
    photoFolder f;
    const QString tsv = f.root.filePath("pos.tsv"), png = f.root.filePath("map.png");
    const cliRun r = cli({"sort", "--cache", f.cache, "--canvas", "400x300", "--positions", tsv, "--out", png, f.images});
    ASSERT_EQ(r.status, 0) << qPrintable(r.err);
    const QStringList lines = r.out.trimmed().split('\n');
    static const QRegularExpression summary("^map (\\d+)x(\\d+) images 32 seconds [0-9.]+ quality ([0-9.]+)$");
    const QRegularExpressionMatch m = summary.match(lines.last());
    ASSERT_TRUE(m.hasMatch()) << qPrintable(lines.last());
    const int px = m.captured(1).toInt(), py = m.captured(2).toInt();
    // 32 images at 1.2 places each make 38.4, so a grid of 38 cells is the least accepted.
    EXPECT_GE(px * py, 38) << "1.2 places per image";
    EXPECT_LT(m.captured(3).toDouble(), 0.9) << "reds and blues gathered, better than chance";

    QFile file(tsv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList rows = QString::fromUtf8(file.readAll()).trimmed().split('\n');
    ASSERT_EQ(rows.size(), 32);
    QSet<QString> cells;
    for (const QString& row : rows) {
        const QStringList parts = row.split('\t');
        ASSERT_EQ(parts.size(), 3) << qPrintable(row);
        EXPECT_TRUE(QFileInfo(parts[0]).isAbsolute());
        EXPECT_LT(parts[1].toInt(), px);
        EXPECT_LT(parts[2].toInt(), py);
        // The column and row are joined into one key, so two images in the same cell would leave
        // fewer than 32 entries.
        cells.insert(parts[1] + "," + parts[2]);
    }
    EXPECT_EQ(cells.size(), 32) << "one image per cell";

    const QImage map(png);
    ASSERT_EQ(map.size(), QSize(400, 300));
    // Every third pixel in both directions is sampled, 134 x 100 = 13400 in all. The last check
    // therefore wants more than 3350 samples that differ from the background grey.
    int background = 0, drawn = 0;
    for (int y = 0; y < 300; y += 3)
        for (int x = 0; x < 400; x += 3)
            (map.pixel(x, y) == qRgb(64, 64, 64) ? background : drawn)++;
    EXPECT_GT(background, 0);
    EXPECT_GT(drawn * 4, background + drawn) << "thumbnails cover a good part of the canvas";
}

// The map follows the order of the images, so the folder's files come in name order,
// not in the order the file system keeps them. A memory file system (where there is
// one) lists files in reverse creation order, which shows the difference.
TEST(CliSort, sameFilesCreatedInAnotherOrderGiveTheSameMap)
{
    const QString shm = "/dev/shm";
    const bool memory = QFileInfo(shm).isDir() && QFileInfo(shm).isWritable();
    QTemporaryDir root(memory ? shm + "/tavelin-sort-XXXXXX" : QDir::tempPath() + "/tavelin-sort-XXXXXX");
    ASSERT_TRUE(root.isValid());
    const QString images = root.filePath("images");
    QByteArray positions[2];
    for (int order = 0; order < 2; ++order) {
        // The second round reuses the same folder path, because the positions file holds absolute
        // paths and the two files are compared byte for byte.
        QDir(images).removeRecursively();
        writePictures(images, order == 1);
        const QString tsv = root.filePath(QString("pos%1.tsv").arg(order));
        // Each round has its own cache folder. With a shared one the second run could keep the
        // remembered map instead of sorting again.
        const cliRun r = cli({"sort", "--cache", root.filePath(QString("cache%1").arg(order)), "--canvas", "400x300",
                              "--positions", tsv, images});
        ASSERT_EQ(r.status, 0) << qPrintable(r.err);
        positions[order] = readAll(tsv);
    }
    // Two missing files would both read as empty and compare equal, so the row count is checked
    // first.
    EXPECT_EQ(positions[0].count('\n'), 32);
    EXPECT_EQ(positions[0].toStdString(), positions[1].toStdString());
}

// The positions file as PATH -> "X,Y".
QHash<QString, QString> cellsIn(const QString& tsv)
{
    QHash<QString, QString> cells;
    for (const QString& row : QString::fromUtf8(readAll(tsv)).trimmed().split('\n')) {
        const QStringList parts = row.split('\t');
        // An empty file splits into one empty row, which has a single part and is passed over,
        // leaving the hash empty.
        if (parts.size() == 3)
            cells.insert(parts[0], parts[1] + "," + parts[2]);
    }
    return cells;
}

// The map of a folder stays as it was: sorted once, kept when nothing changed, the
// photos that went leave their cells free, new ones are placed without a new sort; a
// new sort on --resort, or over a remembered map that is damaged.
TEST(CliSort, keepsTheRememberedMapOfTheFolders)
{
    photoFolder f;
    const QString tsv = f.root.filePath("pos.tsv");
    // Returns the line before the summary, which tells how the arrangement came about, or an empty
    // string when there are fewer than two lines. Each call overwrites tsv, so cellsIn has to read
    // it before the next call.
    const auto sort = [&](const QStringList& more = {}) {
        const cliRun r = cli(QStringList{"sort", "--cache", f.cache, "--canvas", "400x300", "--positions", tsv} + more +
                             QStringList{f.images});
        EXPECT_EQ(r.status, 0) << qPrintable(r.err);
        const QStringList lines = r.out.trimmed().split('\n');
        return lines.size() >= 2 ? lines[lines.size() - 2] : QString();
    };
    EXPECT_TRUE(sort().startsWith("arrangement sorted anew"));
    const QHash<QString, QString> first = cellsIn(tsv);
    ASSERT_EQ(first.size(), 32);
    EXPECT_EQ(sort(), "arrangement remembered: kept, 0 gone");
    EXPECT_EQ(cellsIn(tsv), first);

    ASSERT_TRUE(QFile::remove(f.images + "/red_03.png"));
    ASSERT_TRUE(QFile::remove(f.images + "/blue_11.png"));
    EXPECT_EQ(sort(), "arrangement remembered: kept, 2 gone");
    QHash<QString, QString> kept = first;
    kept.remove(f.images + "/red_03.png");
    kept.remove(f.images + "/blue_11.png");
    EXPECT_EQ(cellsIn(tsv), kept) << "the others stay where they were";

    QImage red(64, 48, QImage::Format_RGB32);
    red.fill(qRgb(200, 30, 30));
    ASSERT_TRUE(red.save(f.images + "/red_new.png"));
    // 30 photos were left and one is added, hence 31 below. The two removed earlier were reported
    // by the previous run and are not counted as gone again.
    EXPECT_EQ(sort(), "arrangement remembered: kept, 1 placed, 0 gone");
    const QHash<QString, QString> grown = cellsIn(tsv);
    EXPECT_EQ(grown.size(), 31);
    // Iterating a QHash yields its values, so this set holds the cells, not the paths.
    EXPECT_EQ(QSet<QString>(grown.begin(), grown.end()).size(), 31) << "one photo per cell";
    EXPECT_EQ(sort(), "arrangement remembered: kept, 0 gone");
    EXPECT_EQ(cellsIn(tsv), grown);

    EXPECT_TRUE(sort({"--resort"}).startsWith("arrangement sorted anew"));
    // The new sort replaces the remembered map of these folders, so there is still one file.
    const QStringList maps = QDir(f.cache).entryList({"map-*.tlm"}, QDir::Files);
    ASSERT_EQ(maps.size(), 1);
    QFile file(f.cache + "/" + maps[0]);
    // ReadWrite keeps the existing content; WriteOnly would truncate the file. Seven bytes in the
    // middle change while the rest stays, and close() flushes them before the next run.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    file.seek(40);
    file.write("garbage");
    file.close();
    EXPECT_TRUE(sort().startsWith("arrangement sorted anew (damaged"));
    EXPECT_EQ(sort(), "arrangement remembered: kept, 0 gone") << "the new sort was remembered";
}

TEST(CliSort, RefusesBadInput)
{
    photoFolder f;
    // Status 2 stands for arguments that are refused as such, status 1 for a well-formed canvas
    // that cannot hold the map.
    const struct {
        QStringList args;
        int status;
    } cases[] = {
        {{"--dim", "2.5"}, 2},
        {{"--dim", "x"}, 2},
        {{"--canvas", "0x300"}, 2},
        {{"--canvas", "400"}, 2},
        {{"--canvas", "99999x2"}, 2},
        {{"--bogus"}, 2},
        {{"--canvas", "4x4"}, 1}, // 38 places wanted, 16 pixels
    };
    for (const auto& c : cases) {
        const cliRun r = cli(QStringList{"sort", "--cache", f.cache} + c.args + QStringList{f.images});
        EXPECT_EQ(r.status, c.status) << qPrintable(c.args.join(' '));
        EXPECT_FALSE(r.err.isEmpty());
    }
    EXPECT_EQ(cli({"sort", f.root.filePath("missing")}).status, 2);
}

TEST(CliSearch, RanksByTheVisualTarget)
{
    photoFolder f;
    const struct {
        QStringList target;
        const char* family;
    } cases[] = {
        {{"--colors", "E02010"}, "red_"},
        {{"--colors", "1020E0,2040C0"}, "blue_"},
        {{"--sketch", "red_03.png"}, "red_"},
        {{"--example", "blue_07.png"}, "blue_"},
    };
    for (const auto& c : cases) {
        QStringList target = c.target;
        // Picture names in the table become full paths inside the temporary folder; colour lists
        // pass unchanged.
        target.last() = target.last().endsWith(".png") ? f.images + "/" + target.last() : target.last();
        const cliRun r = cli(QStringList{"search"} + target + QStringList{"--top", "10", "--cache", f.cache, f.images});
        ASSERT_EQ(r.status, 0) << qPrintable(r.err);
        const QStringList lines = r.out.trimmed().split('\n');
        ASSERT_EQ(lines.size(), 10) << qPrintable(c.target.join(' '));
        // Starts below any distance, so a first result at 0 passes. Equal neighbours are allowed.
        // With 16 pictures in a family, all ten results can come from the right one.
        double last = -1.0;
        for (const QString& line : lines) {
            const QStringList parts = line.split('\t');
            ASSERT_EQ(parts.size(), 2);
            EXPECT_GE(parts[0].toDouble(), last) << "best first";
            last = parts[0].toDouble();
            EXPECT_TRUE(QFileInfo(parts[1]).fileName().startsWith(c.family)) << qPrintable(line);
        }
        // The example is itself in the searched folder, so it must come first with a distance
        // printed as plain 0.
        if (c.target[0] == "--example") {
            EXPECT_TRUE(lines[0].startsWith("0\t") && lines[0].endsWith("blue_07.png")) << qPrintable(lines[0]);
        }
    }
}

TEST(CliSearch, RefusesBadInput)
{
    photoFolder f;
    const QString red = f.images + "/red_00.png";
    // Two kinds of target at once, five colours, a colour name, a top of zero, an option without
    // its value, a missing sketch and no target at all.
    const QStringList cases[] = {
        {"--colors", "FF0000", "--sketch", red},
        {"--colors", "FF0000,00FF00,0000FF,FFFFFF,000000"},
        {"--colors", "red"},
        {"--top", "0", "--colors", "FF0000"},
        {"--example"},
        {"--sketch", f.root.filePath("none.png")},
        {},
    };
    for (const QStringList& c : cases) {
        const cliRun r = cli(QStringList{"search"} + c + QStringList{f.images});
        EXPECT_EQ(r.status, 2) << qPrintable(c.join(' '));
        EXPECT_FALSE(r.err.isEmpty());
    }
}
