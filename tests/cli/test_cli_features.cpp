/*
 * Runs the features command through runTavelinCli and checks what a caller sees: the printed
 * vector, the exit status and the error text. The expected vector comes from
 * calculateQImageFeatureData in this process, applied to the same file the tool reads. Each test
 * writes its inputs into a temporary folder of its own.
 */
#include "base/qimagefeatures.h"

#include "lmimage.h"

#include "common/clirunner.h"
#include "common/pngfixture.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>

namespace {

struct result {
    int status;
    std::string out;
};

// Only stdout matters here; the byte checks below work on std::string.
result runCli(const QStringList& args)
{
    const cliRun r = runTavelinCli(args);
    return {r.status, r.out.toStdString()};
}

} // namespace

TEST(CliFeatures, RawPrintsTheVectorOfTheDecodedFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage img(50, 40, QImage::Format_ARGB32);
    // No channel leaves 0 to 255: the largest are 49 * 5 = 245 for red, 39 * 6 = 234 for green and
    // 128 + 49 = 177 for alpha.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 50; ++x)
            img.setPixel(x, y, qRgba(x * 5, y * 6, (x + y) % 256, 128 + x));
    const QString path = dir.filePath("picture.png");
    ASSERT_TRUE(img.save(path));

    const result r = runCli({"features", "--raw", path});
    ASSERT_EQ(r.status, 0);
    ASSERT_FALSE(r.out.empty());
    EXPECT_EQ(r.out.back(), '\n');
    // The stream below skips any run of blanks, so a doubled separator shows only here, in the raw
    // text.
    EXPECT_EQ(r.out.find("  "), std::string::npos);

    lumetra::image record;
    // The picture is read back from the file, not taken from img, so both vectors start from the
    // same decoded pixels.
    ASSERT_TRUE(calculateQImageFeatureData(QImage(path), record));
    std::istringstream in(r.out);
    float value;
    int count = 0;
    while (in >> value) {
        // A hundredth value must stop the test before it indexes past the 99 components.
        ASSERT_LT(count, 99);
        // %.9g gives every float back exactly.
        EXPECT_EQ(value, record.featureData()[count]) << "component " << count;
        ++count;
    }
    EXPECT_EQ(count, 99);
}

TEST(CliFeatures, ExitStatusOfFailures)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString notAnImage = dir.filePath("notes.png");
    {
        FILE* f = std::fopen(notAnImage.toLocal8Bit().constData(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("not a picture", f);
        std::fclose(f);
    }
    const QString tiny = dir.filePath("tiny.png");
    ASSERT_TRUE(QImage(7, 7, QImage::Format_ARGB32).save(tiny));

    // Status 1 means the file was there but gave no vector; status 2 means the command line was
    // wrong, and a missing file counts as that.
    struct Case {
        QStringList args;
        int status;
    } cases[] = {
        {{"features", "--raw", notAnImage}, 1},                // cannot be decoded
        {{"features", "--raw", tiny}, 1},                      // too small for a vector
        {{"features", "--raw", dir.filePath("none.png")}, 2}, // missing file
        {{"features", "--raw"}, 2},
        {{"features", "--bogus", tiny}, 2},
    };
    for (const Case& c : cases) {
        const std::string shown = c.args.join(' ').toStdString();
        const result r = runCli(c.args);
        EXPECT_EQ(r.status, c.status) << shown;
        EXPECT_TRUE(r.out.empty()) << shown;
    }
}

// The whole-file decode meets the 94-byte PNG whose text chunk claims 2 GB as the
// folder load does: it fails at the size of the file, and so does a sketch target.
TEST(CliFeatures, APngChunkClaimingTwoGigabytesFailsWithinTheFile)
{
    QTemporaryDir dir;
    const QString bomb = dir.filePath("bomb.png");
    {
        QFile f(bomb);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pngFixture::bomb());
    }
    const cliRun r = runTavelinCli({"features", "--raw", bomb});
    EXPECT_EQ(r.status, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("claims")) << r.err.toStdString();
    const cliRun sketch = runTavelinCli({"search", "--sketch", bomb, dir.path()});
    EXPECT_TRUE(sketch.err.contains("claims")) << sketch.err.toStdString();
    // The bound is 300 * 2^20 bytes, well below the 2 GB that the chunk claims.
    EXPECT_LT(childrenPeakResidentBytes(), 300ll << 20);
}
