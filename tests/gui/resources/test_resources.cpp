/*
 * Loads the program's icons and pictures from the Qt resources by name and checks what they show,
 * not just that they exist. Icons must fill enough of their square at three sizes, pictures must
 * have their exact size and opacity, and the two colour pickers are sampled at a few telling
 * points.
 */
#include <QIcon>
#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

// Pixels that are not fully transparent.
int paintedPixels(const QImage& image)
{
    // Faint edge pixels count too, as any alpha above zero will do; a picture without an alpha
    // channel counts as fully painted.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 0;
    return count;
}

}

TEST(Resources, EveryIconDrawsAtToolStripAndLargeSizes)
{
    const char* icons[] = {":/tavelinIcon", ":/backgroundColorIcon", ":/sortByNameIcon", ":/sortBySizeIcon",
                           ":/sortByDateIcon", ":/sortByColorIcon", ":/sortBySimilarityIcon", ":/zoomOrigSizeIcon",
                           ":/zoomInIcon", ":/zoomOutIcon", ":/fullscreen", ":/cross", ":/hardDiskIcon",
                           ":/yahooSearchIcon", ":/flickrSearchIcon"};
    for (const char* name : icons) {
        const QIcon icon(name);
        for (int side : {16, 24, 48}) {
            const QImage image = icon.pixmap(side, side).toImage();
            // QIcon may return a pixmap smaller than asked for, and a null one for a missing
            // resource, so both stop here. At side 16 the next check needs more than 64 of 256
            // pixels.
            ASSERT_EQ(image.size(), QSize(side, side)) << name << " at " << side;
            // Drawn over a good part of the square, not a dot in a corner.
            EXPECT_GT(paintedPixels(image), side * side / 4) << name << " at " << side;
        }
    }
}

TEST(Resources, PicturesLoadAtTheirOwnSize)
{
    // The start-up picture has round corners; the others fill their rectangle.
    const struct {
        const char* name;
        QSize size;
        bool opaque;
    } pictures[] = {
        {":/splash", {520, 300}, false},        {":/about3", {616, 345}, true},
        {":/loadFailureImage", {128, 96}, true}, {":/colorChooser1", {256, 105}, true},
        {":/colorChooser2", {185, 60}, true},
    };
    for (const auto& p : pictures) {
        const QImage image(p.name);
        ASSERT_EQ(image.size(), p.size) << p.name;
        // For the splash picture this is 156000, so more than 140400 pixels must be painted.
        const int area = p.size.width() * p.size.height();
        if (p.opaque)
            EXPECT_EQ(paintedPixels(image), area) << p.name;
        else
            EXPECT_GT(paintedPixels(image), area * 9 / 10) << p.name;
    }
}

TEST(Resources, ColourPickersOfferBrightDarkAndSaturatedColours)
{
    for (const char* name : {":/colorChooser1", ":/colorChooser2"}) {
        const QImage image = QImage(name).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(image.isNull()) << name;
        const int w = image.width();
        const int h = image.height();
        // Samples sit a pixel or so inside the edges. Lightness falls from top to bottom, and the
        // last column is grey.
        const QColor topLeft = image.pixelColor(1, 1);
        const QColor middleLeft = image.pixelColor(1, h / 2);
        const QColor bottomLeft = image.pixelColor(1, h - 2);
        // The hues are taken to span the left nine tenths, with red at the left and green a third
        // along: x = 76 for a width of 256, 55 for 185.
        const QColor middleThird = image.pixelColor(w * 9 / 10 / 3, h / 2);
        const QColor greyTop = image.pixelColor(w - 2, 1);
        const QColor greyBottom = image.pixelColor(w - 2, h - 2);
        EXPECT_GT(topLeft.lightness(), 220) << name;
        EXPECT_GT(middleLeft.red(), 200) << name;
        EXPECT_LT(middleLeft.green(), 60) << name;
        EXPECT_LT(bottomLeft.lightness(), 40) << name;
        EXPECT_GT(middleThird.green(), 200) << name;
        EXPECT_LT(middleThird.red(), 60) << name;
        EXPECT_GT(greyTop.lightness(), 220) << name;
        EXPECT_LT(greyBottom.lightness(), 30) << name;
        // Lightness alone would not tell the grey column from the hues, which are also bright at
        // the top.
        EXPECT_LT(greyTop.hslSaturation(), 20) << name;
    }
}
