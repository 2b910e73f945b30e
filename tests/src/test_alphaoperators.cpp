/*
 * Checks how a checkerboard is painted behind the transparent pixels of 8-bit images. The first
 * test asks the board for single values; the later ones run it over tiny images and compare bytes,
 * relying on the rule the first one pins. A run changes the pixels in place and needs a created
 * image whose colour space has a known alpha byte. Refusals come back as imageError, and its cause
 * is compared where a table names one.
 */
#include "alphaoperators.h"

#include "common/imageerrorcause.h"

#include <gtest/gtest.h>

#include <vector>

using image8 = imagev2<unsigned char>;

TEST(CheckerBoard, ValuesAlternatePerCheck)
{
    // A check is bright when x / length + y / length is even, in whole-number division. With the
    // default length 32, (95, 63) gives 2 + 1 = 3, hence dark 85, and (64, 0) gives 2, hence
    // bright 170.
    simpleOverCheckerBoard<unsigned char> board;
    const struct {
        unsigned int x, y;
        unsigned char v;
    } cases[] = {
        {0, 0, 170}, {31, 31, 170}, {32, 0, 85}, {32, 32, 170}, {0, 32, 85}, {64, 0, 170}, {95, 63, 85},
    };
    for (const auto& c : cases)
        EXPECT_EQ(board.checkerVal(c.x, c.y), c.v) << c.x << "," << c.y;

    // A length of 0 is raised to 1, so neighbouring pixels alternate: (1, 0) is dark and (1, 1)
    // bright again.
    board.setCheckLength(0);
    EXPECT_EQ(board.checkLength(), 1u);
    board.setDarkValue(1);
    board.setBrightValue(2);
    EXPECT_EQ(board.checkerVal(0, 0), 2);
    EXPECT_EQ(board.checkerVal(1, 0), 1);
    EXPECT_EQ(board.checkerVal(1, 1), 2);
}

TEST(CheckerBoard, ReplacesOnlyFullyTransparentPixels)
{
    // Three pixels per layout: alpha 0, alpha 1, alpha 255; colour bytes 10, 20, 30.
    const struct {
        image8::colorSpace space;
        unsigned int alpha;
    } layouts[] = {{image8::BGRA, 3}, {image8::RGBA, 3}, {image8::ARGB, 0}};
    for (const auto& l : layouts) {
        for (bool opaque : {false, true}) {
            std::vector<unsigned char> px(12);
            const unsigned char alphas[] = {0, 1, 255};
            for (unsigned int i = 0; i < 3; ++i) {
                unsigned char* p = &px[i * 4];
                unsigned char colour = 10;
                for (unsigned int c = 0; c < 4; ++c) {
                    if (c == l.alpha) {
                        p[c] = alphas[i];
                    } else {
                        p[c] = colour;
                        colour += 10;
                    }
                }
            }
            image8 img;
            // The image works on px itself, which is why the results are read from px after the
            // run.
            img.create(3, 1, 4, 0, 0, 0, true, px.data());
            img.setColorSpace(l.space);
            simpleOverCheckerBoard<unsigned char> board;
            board.setCheckLength(1); // pixel 0 bright, pixel 1 dark, pixel 2 bright
            board.enableOpaqueAlpha(opaque);
            board.run(img);
            SCOPED_TRACE(testing::Message() << "space " << l.space << " opaque " << opaque);
            for (unsigned int i = 0; i < 3; ++i) {
                unsigned char colour = 10;
                for (unsigned int c = 0; c < 4; ++c) {
                    const unsigned char v = px[i * 4 + c];
                    if (c == l.alpha) {
                        // Opaque mode sets alpha to 255 in all three pixels; otherwise even the
                        // repainted pixel keeps its alpha 0.
                        EXPECT_EQ(v, opaque ? 255 : alphas[i]);
                    } else {
                        EXPECT_EQ(v, i == 0 ? 170 : colour) << "pixel " << i << " byte " << c;
                        colour += 10;
                    }
                }
            }
        }
    }
}

TEST(CheckerBoard, RunsOverTheRoiOnly)
{
    image8 img;
    img.create(4, 2, 4);
    img.setColorSpace(image8::BGRA);
    const unsigned char clear[] = {1, 1, 1, 0};
    img.fill(clear);
    // Counted from the image's corner, pixel (2, 1) would lie on an odd check and get 85;
    // expecting 170 there shows that the count starts at the region.
    img.setRoi(2, 1, 2, 1);
    simpleOverCheckerBoard<unsigned char> board;
    board.setCheckLength(1);
    board.run(img);
    // The region is lifted so that x and y below address the whole image, including the six pixels
    // that must still hold 1.
    img.disableRoi();
    for (unsigned int y = 0; y < 2; ++y) {
        for (unsigned int x = 0; x < 4; ++x) {
            const bool inRoi = y == 1 && x >= 2;
            // Checks count from the ROI's own corner.
            const unsigned char expected = inRoi ? (x == 2 ? 170 : 85) : 1;
            EXPECT_EQ(img.tAtChannel(x, y, 0), expected) << x << "," << y;
        }
    }
}

TEST(CheckerBoard, RefusesImagesWithoutAKnownAlphaLayout)
{
    const struct {
        unsigned int channels, post;
        image8::colorSpace space;
        int cause;
    } cases[] = {
        {4, 0, image8::ABGR, imageError::BadColorSpace},
        {4, 0, image8::NOSPACE, imageError::BadColorSpace},
        {3, 1, image8::BGRA, imageError::BadColorSpace}, // alpha byte skipped
        {3, 0, image8::RGB, imageError::BadColorSpace},
    };
    for (const auto& c : cases) {
        image8 img;
        img.create(2, 2, c.channels, 0, 0, c.post);
        img.setColorSpace(c.space);
        EXPECT_EQ(causeOf([&] { simpleOverCheckerBoard<unsigned char>().run(img); }), c.cause)
            << "space " << c.space;
    }
    image8 none;
    EXPECT_THROW(simpleOverCheckerBoard<unsigned char>().run(none), imageError);
}
