#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QTemporaryDir>
#include <QTransform>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "common/blobscene.h"
#include "common/clirunner.h"

namespace {

// The copies scene: 100 small blobs, a second shot made by moving the box.
QImage scene(unsigned int seed, int w, int h, double left = 0.0, double top = 0.0)
{
    return blobScene{100, 0.015, 0.08}.render(seed, w, h, left, top);
}

// A capture: the picture with its own sensor-like grain (grey, sigma 3, seeded).
QImage grained(QImage p, unsigned int seed)
{
    p = p.convertToFormat(QImage::Format_RGB32);
    std::mt19937 rng(seed);
    std::normal_distribution<double> grain(0.0, 3.0);
    for (int y = 0; y < p.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(p.scanLine(y));
        for (int x = 0; x < p.width(); ++x) {
            const int g = int(std::lround(grain(rng)));
            auto c = [g](int v) { return std::clamp(v + g, 0, 255); };
            row[x] = qRgb(c(qRed(row[x])), c(qGreen(row[x])), c(qBlue(row[x])));
        }
    }
    return p;
}

QImage framed(const QImage& p, int border)
{
    QImage out(p.width() + 2 * border, p.height() + 2 * border, QImage::Format_RGB32);
    out.fill(Qt::white);
    QPainter(&out).drawImage(border, border, p);
    return out;
}

// One photograph, five copies of it, another shot of the same scene, another scene
// and two files no decoder reads.
struct copiesFolder {
    QTemporaryDir root;
    QString images = root.filePath("images");
    QString cache = root.filePath("cache");
    QStringList copies; // the original and its copies
    QString path(const char* name) const { return images + "/" + name; }

    copiesFolder()
    {
        QDir().mkpath(images);
        const QImage original = grained(scene(3, 640, 480), 1);
        auto save = [&](const QImage& p, const char* name, bool copy) {
            EXPECT_TRUE(p.save(path(name), "JPEG", 90));
            if (copy)
                copies.append(path(name));
        };
        save(original, "original.jpg", true);
        save(original.scaled(320, 240, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), "half.jpg", true);
        save(original.mirrored(true, false), "mirror.jpg", true);
        QImage grey(original.size(), QImage::Format_Grayscale8);
        for (int y = 0; y < grey.height(); ++y)
            for (int x = 0; x < grey.width(); ++x) {
                const QRgb c = original.pixel(x, y);
                grey.scanLine(y)[x] = uchar(std::lround(0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c)));
            }
        save(grey, "grey.jpg", true); // luma as the usual tools compute it
        save(original.transformed(QTransform().rotate(90)), "turned.jpg", true);
        save(framed(original.copy(72, 54, 496, 372), 24), "cropframed.jpg", true);
        save(grained(scene(3, 640, 480, 0.04, 0.0), 2), "othershot.jpg", false);
        save(scene(4, 640, 480), "otherscene.jpg", false);
        for (const char* broken : {"broken1.jpg", "broken2.jpg"}) {
            QFile f(path(broken));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("no picture here");
        }
    }
};

} // namespace

// One group of copies, checked on the pixels, the largest file first: the copies that
// keep the capture's pixel grid (mirrored, grey) are in it; resampled or framed copies
// may be left to the similar shots, the other shot of the scene never joins it. With
// --similar the other shot is among the similar shots, each group marked; the other
// scene and the unreadable files belong to none. A second run, from the cache, says
// the same.
TEST(CliDuplicates, GroupsTheCopiesLargestFirst)
{
    copiesFolder f;
    const cliRun first = runTavelinCli({"duplicates", "--cache", f.cache, f.images});
    ASSERT_EQ(first.status, 0) << qPrintable(first.err);
    const QStringList lines = first.out.trimmed().split('\n');
    for (const char* copy : {"original.jpg", "mirror.jpg", "grey.jpg"})
        EXPECT_TRUE(lines.contains(f.path(copy))) << copy << "\n" << qPrintable(first.out);
    for (const QString& line : lines)
        EXPECT_TRUE(f.copies.contains(line)) << qPrintable(line) << " is no copy";
    EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end(), [](const QString& a, const QString& b) {
        return QFileInfo(a).size() > QFileInfo(b).size();
    })) << qPrintable(first.out);

    const cliRun cached = runTavelinCli({"duplicates", "--cache", f.cache, f.images});
    EXPECT_EQ(cached.status, 0);
    EXPECT_EQ(cached.out, first.out);

    // The other shot, moved by 4 %, lies within 0.4.
    const cliRun similar =
        runTavelinCli({"duplicates", "--similar", "--threshold", "0.4", "--cache", f.cache, f.images});
    ASSERT_EQ(similar.status, 0) << qPrintable(similar.err);
    const QStringList groups = similar.out.trimmed().split("\n\n");
    ASSERT_GE(groups.size(), 2) << qPrintable(similar.out);
    EXPECT_TRUE(groups[0].startsWith("# copies\n")) << qPrintable(groups[0]);
    EXPECT_TRUE(groups[0].contains(f.path("original.jpg"))) << qPrintable(groups[0]);
    EXPECT_FALSE(groups[0].contains("othershot.jpg")) << qPrintable(similar.out);
    EXPECT_TRUE(groups[1].startsWith("# similar shots\n")) << qPrintable(groups[1]);
    EXPECT_TRUE(groups[1].contains("othershot.jpg")) << qPrintable(similar.out);
    EXPECT_FALSE(similar.out.contains("otherscene.jpg")) << qPrintable(similar.out);
    EXPECT_FALSE(similar.out.contains("broken")) << qPrintable(similar.out);

    // With no tolerance at all only exact copies are candidates, and the mirrored copy
    // of the original is one.
    const cliRun strict = runTavelinCli({"duplicates", "--cache", f.cache, "--threshold", "0", f.images});
    EXPECT_EQ(strict.status, 0);
    EXPECT_TRUE(strict.out.contains("mirror.jpg")) << qPrintable(strict.out);
    EXPECT_FALSE(strict.out.contains("cropframed.jpg")) << qPrintable(strict.out);
}

TEST(CliSearch, CopiesOfRanksTheCopiesFirst)
{
    copiesFolder f;
    const cliRun r = runTavelinCli({"search", "--copies-of", f.path("mirror.jpg"), "--cache", f.cache, f.images});
    ASSERT_EQ(r.status, 0) << qPrintable(r.err);
    const QStringList lines = r.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), f.copies.size() + 2) << "the unreadable files are left out";
    double last = -1.0;
    for (int i = 0; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split('\t');
        ASSERT_EQ(fields.size(), 2) << qPrintable(lines[i]);
        const double d = fields[0].toDouble();
        EXPECT_GE(d, last) << "best first";
        last = d;
        EXPECT_EQ(f.copies.contains(fields[1]), i < f.copies.size()) << qPrintable(lines[i]);
    }
    EXPECT_TRUE(lines.contains("0\t" + f.path("mirror.jpg"))) << "the image itself at distance 0";

    // Several images: the distance to the nearest; --top cuts the list.
    const cliRun two = runTavelinCli(
        {"search", "--top", "2", "--copies-of", f.path("otherscene.jpg"), f.path("half.jpg"), "--cache", f.cache, f.images});
    ASSERT_EQ(two.status, 0) << qPrintable(two.err);
    const QStringList best = two.out.trimmed().split('\n');
    ASSERT_EQ(best.size(), 2);
    EXPECT_TRUE(best[0].startsWith("0\t"));
    EXPECT_TRUE(best[1].startsWith("0\t"));
}

TEST(CliCopies, BadOptionsExitWithStatus2)
{
    copiesFolder f;
    const QString image = f.path("original.jpg");
    const QStringList cases[] = {
        {"duplicates"},
        {"duplicates", "--threshold", "1.5", f.images},
        {"duplicates", "--threshold", "many", f.images},
        {"duplicates", "--top", "3", f.images},
        {"search", "--copies-of", f.images},
        {"search", "--copies-of", f.path("missing.jpg"), f.images},
        {"search", "--copies-of", image, "--example", image, f.images},
        {"search", "--copies-of", image, "--top", "0", f.images},
        {"search", "--copies-of", image},
    };
    for (const QStringList& args : cases) {
        const cliRun r = runTavelinCli(args);
        EXPECT_EQ(r.status, 2) << qPrintable(args.join(' '));
        EXPECT_EQ(r.err.count('\n'), 1) << qPrintable(r.err);
    }
    // An image no decoder reads has no descriptor: status 1.
    EXPECT_EQ(runTavelinCli({"search", "--copies-of", f.path("broken1.jpg"), f.images}).status, 1);
}
