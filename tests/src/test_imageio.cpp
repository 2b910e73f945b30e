/*
 * Tests JPEG loading and saving by writing small files, reading them back through a loader and
 * comparing sizes and pixels. A loader comes from a path or a memory block, may be told to scale
 * down, and is then handed over to jpegLoad, which either creates the raster or fills one that
 * exists already. Damaged, foreign or mismatched input must end in an imageError, whose cause the
 * tests read through causeOf. The files go to a per-process temporary directory and are removed by
 * the test that made them.
 */
#include "imageio.h"

#include "common/imageerrorcause.h"
#include "common/processtempdir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using image8 = imagev2<unsigned char>;
using bytes = std::vector<unsigned char>;

namespace {

// Nothing is put between directory and prefix, so processTempDir() has to end with a separator for
// the file to land inside it.
std::string tempPath(const std::string& name)
{
    return processTempDir() + "imageio_" + name;
}

// Writes a JPEG of w x h: grey, or a colour made of red, green and blue.
std::string writeJpeg(const std::string& name, unsigned int w, unsigned int h, bool grey,
                      const unsigned char colour[3] = nullptr)
{
    // For grey the colour argument is ignored and only the first default byte, 200, is used,
    // because fill reads one value per primary channel.
    image8 img;
    img.create(w, h, grey ? 1 : 3);
    const unsigned char defaultColour[3] = {200, 100, 50};
    img.fill(grey ? defaultColour : (colour ? colour : defaultColour));
    const std::string path = tempPath(name);
    imageIO::jpegSave(imageIO::jpegGetSaver(path.c_str(), img, 95));
    return path;
}

// A JPEG of noise, whose entropy-coded data is most of the file.
bytes noisyJpeg(unsigned int w, unsigned int h)
{
    image8 img;
    img.create(w, h, 3);
    // The fixed seed repeats the same noise on each run with the same C library. Noise compresses
    // badly, which is what makes the file long.
    std::srand(11);
    // Rows start lineOffset() bytes apart, while only the first w * 3 bytes of a row are written.
    for (unsigned int y = 0; y < h; ++y)
        for (unsigned int x = 0; x < w * 3; ++x)
            img.pFirstPixel()[y * img.lineOffset() + x] = static_cast<unsigned char>(std::rand());
    const std::string path = tempPath("noise.jpg");
    imageIO::jpegSave(imageIO::jpegGetSaver(path.c_str(), img, 90));
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration. The default-constructed iterator marks the end of the stream.
    bytes out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    return out;
}

bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

TEST(ImageIO, ScaleBelowKeepsTheThumbnailSizeAndAShortSideOfEight)
{
    // The ratio r is the longer side divided by maxSide, and the reduction is a power of two no
    // larger than r, at most 1/8. The longer side therefore stays at or above maxSide: 4000
    // becomes 500, not 128. If the shorter side would fall below minSide, a weaker reduction is
    // taken. Fractions round up, so 1100 / 8 = 137.5 gives 138.
    const struct {
        unsigned int w, h, maxSide, minSide;
        bool ok;
        unsigned int outW, outH;
    } cases[] = {
        {4000, 3000, 128, 8, true, 500, 375},  // r = 31.25: 1/8
        {3000, 4000, 128, 8, true, 375, 500},
        {1000, 50, 128, 8, true, 250, 13},     // r = 7.8: 1/4, short side 12.5
        {1000, 20, 128, 8, true, 500, 10},     // 1/4 would leave 5: 1/2
        {200, 10, 128, 8, true, 200, 10},      // r = 1.56: full size
        {100, 80, 128, 8, true, 100, 80},      // fits already: unchanged
        {300, 5, 128, 8, false, 0, 0},         // even full size is below 8
        {1100, 1100, 128, 0, true, 138, 138},  // no minimum: 1/8
    };
    for (const auto& c : cases) {
        const std::string path = writeJpeg("scale.jpg", c.w, c.h, true);
        auto loader = imageIO::jpegGetLoader(path.c_str());
        // The size in the header is known as soon as the loader exists, before any scaling is
        // chosen.
        EXPECT_EQ(loader->imageWidth(), c.w);
        loader->setThumbnailDecoding();
        EXPECT_EQ(loader->scaleBelow(c.maxSide, c.minSide), c.ok) << c.w << "x" << c.h;
        // After a refusal the output size is not looked at; the zeros in that row only fill the
        // columns.
        if (c.ok) {
            EXPECT_EQ(loader->outputWidth(), c.outW) << c.w << "x" << c.h;
            EXPECT_EQ(loader->outputHeight(), c.outH) << c.w << "x" << c.h;
        }
        std::remove(path.c_str());
    }
}

TEST(ImageIO, LoadCreatesTheRasterOnTheDirectPath)
{
    const unsigned char colour[3] = {220, 40, 90};
    const std::string path = writeJpeg("direct.jpg", 40, 24, false, colour);
    auto loader = imageIO::jpegGetLoader(path.c_str());
    loader->setThumbnailDecoding();
    // The ratio 40 / 10 = 4 would allow 1/4, but that leaves 10x6 with a short side under 8, so
    // the result is 20x12.
    ASSERT_TRUE(loader->scaleBelow(10, 8)); // 1/2
    // The image is left uncreated on purpose: jpegLoad then chooses size, channels and colour
    // order itself.
    image8 img;
    imageIO::jpegLoad(std::move(loader), &img);
    ASSERT_TRUE(img.created());
    EXPECT_EQ(img.width(), 20u);
    EXPECT_EQ(img.height(), 12u);
    EXPECT_EQ(img.primChannels(), 3u);
    EXPECT_TRUE(img.isRGB());
    // The steps of 11 and 19 visit just the first and last row and column, so the four corners are
    // compared. The tolerance of 3 allows for JPEG loss.
    for (unsigned int y = 0; y < 12; y += 11)
        for (unsigned int x = 0; x < 20; x += 19)
            for (unsigned int c = 0; c < 3; ++c)
                EXPECT_NEAR(img.tAtChannel(x, y, c), colour[c], 3) << x << "," << y << " channel " << c;
    std::remove(path.c_str());
}

TEST(ImageIO, StagedPathFillsOnlyThePrimaryChannelsOfTheRoi)
{
    const unsigned char colour[3] = {220, 40, 90};
    const std::string path = writeJpeg("staged.jpg", 6, 4, false, colour);
    const struct {
        unsigned int pre, post, border;
        image8::colorSpace space;
        bool roi;
    } cases[] = {
        {0, 1, 0, image8::BGR, false}, // a wrapped QImage: BGRx
        {1, 0, 0, image8::RGB, false}, // xRGB
        {0, 0, 2, image8::RGB, false}, // border: rows copied whole
        {0, 0, 0, image8::BGR, false}, // byte order reversed
        {0, 1, 1, image8::RGB, true},  // ROI inside a larger image
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "pre " << c.pre << " post " << c.post << " border " << c.border
                                        << " space " << c.space << " roi " << c.roi);
        image8 img;
        // The ROI has the 6x4 size of the file, but sits in a 9x7 image so that there are pixels
        // around it that must survive.
        const unsigned int w = c.roi ? 9 : 6, h = c.roi ? 7 : 4;
        img.create(w, h, 3, c.border, c.pre, c.post);
        img.setColorSpace(c.space);
        // Every byte, borders included, starts as 77. With a border of 2 that is 10 * 3 bytes in
        // each of 8 rows, 240 in all. The nearest file colour is 90, well outside the tolerance of
        // 3, so a byte that was wrongly skipped or wrongly written shows up.
        std::fill(img.pBuffer(), img.pBuffer() + img.lineOffset() * (h + 2 * c.border), 77);
        if (c.roi)
            img.setRoi(2, 1, 6, 4);
        // The raster exists already, so the loader has to adapt to its layout, colour order and
        // ROI instead of creating one.
        imageIO::jpegLoad(imageIO::jpegGetLoader(path.c_str()), &img);

        const bool bgr = c.space == image8::BGR;
        // With the ROI off, pPixelAt takes coordinates of the whole image, so the loop also
        // reaches the pixels outside it.
        img.disableRoi();
        img.pushChannelLayout();
        for (unsigned int y = 0; y < h; ++y) {
            for (unsigned int x = 0; x < w; ++x) {
                const bool inside = !c.roi || (x >= 2 && x < 8 && y >= 1 && y < 5);
                const unsigned char* p = img.pPixelAt(x, y);
                for (unsigned int k = 0; k < img.channels(); ++k) {
                    // The index k runs over all bytes of a pixel, skipped ones included. With pre
                    // = 1 the primary bytes are k = 1, 2 and 3.
                    const bool primary = k >= c.pre && k < c.pre + 3;
                    if (!inside || !primary) {
                        ASSERT_EQ(p[k], 77) << x << "," << y << " byte " << k;
                        continue;
                    }
                    // The colour array is in RGB order. In a BGR raster without pre channels, k =
                    // 0 maps to entry 2, the blue value 90.
                    const unsigned int channel = bgr ? 2 - (k - c.pre) : k - c.pre;
                    ASSERT_NEAR(p[k], colour[channel], 3) << x << "," << y << " byte " << k;
                }
            }
        }
        if (c.border) {
            EXPECT_EQ(img.pBuffer()[0], 77); // border untouched
        }
    }
    std::remove(path.c_str());
}

TEST(ImageIO, LoadRefusesARasterThatDoesNotFit)
{
    const std::string path = writeJpeg("mismatch.jpg", 8, 8, false);
    // Each row departs from the 8x8 RGB file in one respect that the loader cannot bridge.
    const struct {
        unsigned int w, h, channels;
        image8::colorSpace space;
    } cases[] = {
        {8, 9, 3, image8::RGB},     // wrong size
        {8, 8, 4, image8::BGRA},    // four primary channels
        {8, 8, 3, image8::NOSPACE}, // unknown order
    };
    for (const auto& c : cases) {
        // The image is created first because an uncreated one would simply be made to fit.
        image8 img;
        img.create(c.w, c.h, c.channels);
        img.setColorSpace(c.space);
        EXPECT_EQ(causeOf([&] { imageIO::jpegLoad(imageIO::jpegGetLoader(path.c_str()), &img); }),
                  imageError::BadParameter);
    }
    image8 grey;
    grey.create(8, 8, 3);
    auto loader = imageIO::jpegGetLoader(path.c_str());
    loader->decompressor().out_color_space = JCS_GRAYSCALE; // one output component
    EXPECT_EQ(causeOf([&] { imageIO::jpegLoad(std::move(loader), &grey); }), imageError::BadParameter);
    // A missing loader or target is reported as a bad parameter, like a raster that does not
    // match.
    EXPECT_EQ(causeOf([&] { imageIO::jpegLoad(nullptr, &grey); }), imageError::BadParameter);
    EXPECT_EQ(causeOf([&] { imageIO::jpegLoad(imageIO::jpegGetLoader(path.c_str()), nullptr); }),
              imageError::BadParameter);
    std::remove(path.c_str());
}

TEST(ImageIO, MemoryLoaderFailsOnTruncatedAndForeignData)
{
    const bytes jpeg = noisyJpeg(64, 48);
    // The cut at half the size relies on the headers being a small part of the file; here it falls
    // at byte 1000 or later.
    ASSERT_GT(jpeg.size(), 2000u);

    image8 whole;
    imageIO::jpegLoad(imageIO::jpegGetLoader(jpeg.data(), jpeg.size()), &whole);
    EXPECT_EQ(whole.width(), 64u);

    // Cut inside the entropy-coded data: the header reads, decoding runs out of bytes.
    const std::size_t cut = jpeg.size() / 2;
    // This loader is built outside causeOf, so the header must still parse; the error has to come
    // from the decoding in jpegLoad. Stock libjpeg merely warns when data ends early, whereas here
    // it counts as failure.
    auto truncated = imageIO::jpegGetLoader(jpeg.data(), cut);
    image8 img;
    EXPECT_EQ(causeOf([&] { imageIO::jpegLoad(std::move(truncated), &img); }), imageError::JpegError);
    // Cut inside the header.
    EXPECT_EQ(causeOf([&] { imageIO::jpegGetLoader(jpeg.data(), 20); }), imageError::JpegError);
    // An empty block behind a valid pointer is a JPEG error, whereas the null pointer further down
    // is a bad parameter.
    EXPECT_EQ(causeOf([&] { imageIO::jpegGetLoader(jpeg.data(), 0); }), imageError::JpegError);

    bytes noise(4096);
    std::srand(7);
    for (unsigned char& b : noise)
        b = static_cast<unsigned char>(std::rand());
    EXPECT_EQ(causeOf([&] { imageIO::jpegGetLoader(noise.data(), noise.size()); }), imageError::JpegError);
    // The array has no terminating zero, so sizeof passes exactly the eight signature bytes.
    const unsigned char png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_EQ(causeOf([&] { imageIO::jpegGetLoader(png, sizeof png); }), imageError::JpegError);
    EXPECT_EQ(causeOf([&] { imageIO::jpegGetLoader(nullptr, 10); }), imageError::BadParameter);
}

TEST(ImageIO, FileLoaderErrors)
{
    EXPECT_EQ(causeOf([] { imageIO::jpegGetLoader(static_cast<const char*>(nullptr)); }), imageError::BadParameter);
    EXPECT_EQ(causeOf([] { imageIO::jpegGetLoader("/nonexistent/tavelin.jpg"); }), imageError::JpegError);
    const std::string empty = tempPath("empty.jpg");
    // The temporary stream creates a file of zero bytes and closes it before the loader opens it.
    std::ofstream(empty).close();
    EXPECT_EQ(causeOf([&] { imageIO::jpegGetLoader(empty.c_str()); }), imageError::JpegError);
    std::remove(empty.c_str());
}

TEST(ImageIO, SaverWritesGreyRgbAndBgrWithSkippedChannels)
{
    // This is the expected colour in RGB order, whatever order the saved raster used.
    const unsigned char rgb[3] = {30, 160, 240};
    const struct {
        unsigned int channels, post;
        image8::colorSpace space;
        unsigned char value[3];
        unsigned int components;
    } cases[] = {
        {1, 0, image8::GREY, {90}, 1},
        {3, 0, image8::RGB, {30, 160, 240}, 3},
        {3, 1, image8::BGR, {240, 160, 30}, 3}, // stored order reversed, fourth byte skipped
    };
    for (const auto& c : cases) {
        image8 img;
        img.create(16, 8, c.channels, 0, 0, c.post);
        img.setColorSpace(c.space);
        // Values are given in stored order and cover the primary channels only, so the BGR row
        // lists them reversed and the fourth byte stays unset.
        img.fill(c.value);
        const std::string path = tempPath("saved.jpg");
        imageIO::jpegSave(imageIO::jpegGetSaver(path.c_str(), img, 100));

        auto loader = imageIO::jpegGetLoader(path.c_str());
        // The count comes from the file itself: the four-byte BGR raster must be saved with three
        // components, without its skipped byte.
        EXPECT_EQ(loader->decompressor().num_components, int(c.components));
        // Loading into an uncreated image gives RGB again, so both colour rows can be compared
        // with the same array.
        image8 back;
        imageIO::jpegLoad(std::move(loader), &back);
        EXPECT_EQ(back.width(), 16u);
        EXPECT_EQ(back.height(), 8u);
        for (unsigned int k = 0; k < c.components; ++k)
            EXPECT_NEAR(back.tAtChannel(5, 5, k), c.components == 1 ? 90 : rgb[k], 3) << "space " << c.space;
        std::remove(path.c_str());
    }

    image8 rgba;
    // Four primary channels are refused when the saver is requested, before jpegSave is involved.
    rgba.create(4, 4, 4);
    rgba.setColorSpace(image8::RGBA);
    EXPECT_EQ(causeOf([&] { imageIO::jpegGetSaver(tempPath("x.jpg").c_str(), rgba); }), imageError::BadParameter);
    image8 none;
    EXPECT_EQ(causeOf([&] { imageIO::jpegGetSaver(tempPath("x.jpg").c_str(), none); }), imageError::BadParameter);
    image8 ok;
    // This raster is acceptable, which leaves the missing directory as the only reason to fail.
    ok.create(4, 4, 3);
    EXPECT_EQ(causeOf([&] { imageIO::jpegGetSaver("/nonexistent/dir/x.jpg", ok); }), imageError::JpegError);
    EXPECT_EQ(causeOf([] { imageIO::jpegSave(nullptr); }), imageError::BadParameter);
}

TEST(ImageIO, GiantHeaderFailsInsteadOfExhaustingMemory)
{
    // A progressive JPEG keeps every coefficient; its header claims 60000 x 60000
    // (about 20 GB of coefficients) but holds almost no data.
    const std::string path = writeJpeg("giant_src.jpg", 16, 16, false);
    bytes jpeg = readFile(path);
    std::remove(path.c_str());
    // Rewrite the frame marker to progressive (SOF2) and its size to 60000 x 60000.
    bool patched = false;
    // The scan starts behind the two-byte start marker, and its bound keeps the highest index
    // used, i + 8, inside the data.
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
        // After the two marker bytes come two of length and one of precision, so height sits at i
        // + 5 and width at i + 7, high byte first. 0xEA60 is 234 * 256 + 96 = 60000.
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 1] = 0xC2;
            jpeg[i + 5] = 0xEA;
            jpeg[i + 6] = 0x60;
            jpeg[i + 7] = 0xEA;
            jpeg[i + 8] = 0x60;
            patched = true;
            break;
        }
    }
    ASSERT_TRUE(patched);
    auto loader = imageIO::jpegGetLoader(jpeg.data(), jpeg.size());
    EXPECT_EQ(loader->imageWidth(), 60000u);
    loader->setThumbnailDecoding();
    // The ratio 60000 / 128 is far above 8, but 1/8 is the strongest reduction, hence 7500.
    ASSERT_TRUE(loader->scaleBelow(128, 8));
    // The output raster (7500 x 7500) is fine; the coefficient buffers are not.
    image8 img;
    // A plain try block is used instead of causeOf because the error text is checked as well as
    // the cause.
    try {
        imageIO::jpegLoad(std::move(loader), &img);
        ADD_FAILURE() << "decoded a giant progressive image";
    } catch (const imageError& e) {
        EXPECT_EQ(e.cause(), imageError::JpegError);
        // libjpeg's own words for reaching its memory limit
        EXPECT_NE(e.text().find("Backing store"), std::string::npos) << e.text();
    }
}
