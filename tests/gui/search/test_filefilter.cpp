/*
 * Pins down the rules by which a filter keeps or drops a picture: size class and orientation from
 * its dimensions, type from its file name, and colours from its pixels. Each test sets just the
 * fields it is about on a default filter and compares the verdicts with a table or two small
 * pictures.
 */
#include "search/filefilter.h"

#include <QImage>

#include <gtest/gtest.h>

// Disk thumbnails and Yahoo results are judged by the same rule; the boundaries are
// where the two used to be written differently.
TEST(fileFilter, sizeClassAndOrientationByWidthPlusHeight)
{
    struct testCase {
        int size, orientation;
        // 64 bits wide because the sum is what counts: 4294967295 twice gives 8589934590, which no
        // longer fits in 32 bits.
        std::uint64_t w, h;
        bool kept;
    };
    // Width plus height decides the class: small up to 400, medium from 401 to 1400, large from
    // 1400. Thus 300x100 is small and 300x101 is medium. Orientation compares strictly, so a
    // square is neither portrait nor landscape.
    const testCase cases[] = {
        {fileFilter::m_Small, 0, 300, 100, true},
        {fileFilter::m_Small, 0, 300, 101, false},
        {fileFilter::m_Medium, 0, 300, 100, false},
        {fileFilter::m_Medium, 0, 300, 101, true},
        {fileFilter::m_Medium, 0, 700, 700, true},
        {fileFilter::m_Large, 0, 700, 700, true}, // 1400 is medium and large
        {fileFilter::m_Medium, 0, 700, 701, false},
        {fileFilter::m_Large, 0, 699, 700, false},
        {fileFilter::m_AnySize, 0, 0, 0, true},
        {7, 0, 1, 1, true}, // unknown values mean "any"
        {0, fileFilter::m_Portrait, 77, 128, true},
        {0, fileFilter::m_Portrait, 128, 128, false},
        {0, fileFilter::m_Landscape, 128, 128, false},
        {0, fileFilter::m_Landscape, 128, 77, true},
        {fileFilter::m_Small, fileFilter::m_Landscape, 128, 77, true},
        {fileFilter::m_Large, fileFilter::m_Landscape, 128, 77, false},
        // Sizes of an answer are not trusted to be small.
        {fileFilter::m_Large, fileFilter::m_Portrait, 4294967295u, 4294967295u, false},
        {fileFilter::m_Large, 0, 4294967295u, 4294967295u, true},
    };
    for (const testCase& c : cases) {
        fileFilter f;
        f.size = c.size;
        f.orientation = c.orientation;
        EXPECT_EQ(f.keepsSize(c.w, c.h), c.kept) << c.size << "/" << c.orientation << " " << c.w << "x" << c.h;
    }
}

TEST(fileFilter, typeByCompleteSuffix)
{
    struct testCase {
        const char* type;
        const char* name;
        bool kept;
    };
    // One type covers both spellings of its suffix, in either case. A name without a dot has no
    // suffix, so "gif" alone is no match.
    const testCase cases[] = {
        {"", "anything.xyz", true},
        {"jpeg", "a.JPG", true},
        {"jpeg", "a.jpeg", true},
        {"jpeg", "a.2009.jpg", false}, // the complete suffix is "2009.jpg"
        {"tif", "scan.TIFF", true},
        {"tif", "scan.tif", true},
        {"png", "a.png", true},
        {"png", "a.jpg", false},
        {"gif", "gif", false},
    };
    for (const testCase& c : cases) {
        fileFilter f;
        f.fileType = c.type;
        EXPECT_EQ(f.typeMatches(c.name), c.kept) << c.type << " " << c.name;
    }
}

TEST(fileFilter, picturesByColoursAndSize)
{
    QImage grey(100, 60, QImage::Format_RGB32);
    grey.fill(qRgb(90, 90, 90));
    QImage colour = grey;
    // One coloured pixel among 6000 is enough to make the picture count as coloured. Writing it
    // detaches the shared image data, so grey stays grey.
    colour.setPixel(5, 5, qRgb(200, 10, 10));

    fileFilter f;
    EXPECT_TRUE(f.keepsPicture(grey));
    EXPECT_TRUE(f.keepsPicture(colour));
    f.colors = fileFilter::m_BlackAndWhite;
    EXPECT_TRUE(f.keepsPicture(grey));
    EXPECT_FALSE(f.keepsPicture(colour));
    f.colors = fileFilter::m_Color;
    EXPECT_FALSE(f.keepsPicture(grey));
    EXPECT_TRUE(f.keepsPicture(colour));
    // The conditions add up: the colours still match, but 100x60 is wider than high.
    f.orientation = fileFilter::m_Portrait;
    EXPECT_FALSE(f.keepsPicture(colour));
}
