/*
 * Paints hand-made records onto a small in-memory canvas and checks single pixels to see what was
 * drawn where. Records get their flags and rectangle directly, so no model, widget or image file
 * takes part. The painter asks a callback for each picture, and here that callback hands back the
 * record's own small copy. The tests cover which records are drawn, the two kinds of frame, the
 * name band, and rendering to a fresh image.
 */
#include "canvas/canvaspainter.h"
#include "thumbs/thumbnail.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace {

using lumetra::controllerImage;
using lumetra::refPtr;

// Three distinct opaque colours, so one pixel tells background, picture and frame apart; RGB32
// pixels also read back with full alpha and compare directly.
const QRgb m_Background = qRgb(64, 64, 64);
const QRgb m_Picture = qRgb(200, 30, 30);
const QRgb m_Highlight = qRgb(30, 200, 30);

// One record of a red small copy at (left, top), 40x30 pixels on the canvas.
refPtr<controllerImage> record(int left, int top, std::uint32_t flags)
{
    auto* t = new thumbnail();
    t->m_Small = QImage(40, 30, QImage::Format_RGB32);
    t->m_Small.fill(m_Picture);
    t->m_FileInfo = QFileInfo("/photos/a-rather-long-file-name.jpg");
    // Assigned, not or-ed, so a record carries exactly the flags its test names.
    t->m_uFlags = flags;
    t->m_iLeft = left;
    t->m_iTop = top;
    // Right and bottom are one past the last pixel: a record at left 10 covers x 10 to 49.
    t->m_iRight = left + 40;
    t->m_iBottom = top + 30;
    return refPtr<controllerImage>(t);
}

// Points into the record's own image, so the record must outlive the paint call.
canvasPainter::picture smallCopy(const thumbnail& t, const QRect&)
{
    return {&t.m_Small, true};
}

QImage paint(const lumetra::refPtrArray<controllerImage>& images, const canvasPainter::style& style,
             const QRect& dirty = QRect(0, 0, 200, 100))
{
    QImage canvas(200, 100, QImage::Format_RGB32);
    canvas.fill(m_Background);
    QPainter painter(&canvas);
    canvasPainter(style).paint(painter, images, dirty, smallCopy);
    return canvas;
}

canvasPainter::style plain()
{
    canvasPainter::style s;
    s.background = QColor(m_Background);
    s.highlight = QColor(m_Highlight);
    return s;
}

constexpr std::uint32_t m_Shown = thumbnail::m_ValidFlag | controllerImage::m_VisibleFlag;

TEST(canvasPainter, drawsOnlyValidShownRecordsThatMeetTheDirtyRectangle)
{
    struct drawCase {
        const char* name;
        std::uint32_t flags;
        QRect dirty;
        bool drawn;
    };
    // The record covers x 10 to 49: a dirty area from x 150 misses it, one from x 30 to 79
    // overlaps it.
    const drawCase cases[] = {
        {"valid and shown", m_Shown, QRect(0, 0, 200, 100), true},
        {"not valid", controllerImage::m_VisibleFlag, QRect(0, 0, 200, 100), false},
        {"hidden by the view", thumbnail::m_ValidFlag, QRect(0, 0, 200, 100), false},
        {"moved or deleted", m_Shown | thumbnail::m_MovedOrDeletedFlag, QRect(0, 0, 200, 100), false},
        {"outside the dirty rectangle", m_Shown, QRect(150, 0, 50, 100), false},
        {"partly inside it", m_Shown, QRect(30, 0, 50, 100), true},
    };
    for (const drawCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage canvas = paint({record(10, 10, c.flags)}, plain(), c.dirty);
        // (30, 25) is the picture's centre and also the first dirty column of the partial case, so
        // it must be painted there too.
        EXPECT_EQ(canvas.pixel(30, 25), c.drawn ? m_Picture : m_Background);
        EXPECT_EQ(canvas.pixel(100, 50), m_Background);
    }
}

TEST(canvasPainter, framesTheSelectedAndTheCurrentPictureOutsideIt)
{
    const refPtr<controllerImage> selected = record(20, 20, m_Shown | thumbnail::m_SelectFlag);
    const refPtr<controllerImage> current = record(120, 20, m_Shown);
    canvasPainter::style style = plain();
    style.current = static_cast<const thumbnail*>(current.get());
    const QImage canvas = paint({selected, current}, style);
    // The selection frame lies outside the picture, which stays whole.
    EXPECT_EQ(canvas.pixel(19, 35), m_Highlight);
    EXPECT_EQ(canvas.pixel(20, 35), m_Picture);
    EXPECT_EQ(canvas.pixel(40, 19), m_Highlight);
    // The current picture's frame: white and black dashes, two pixels out.
    const QRgb around = canvas.pixel(140, 17);
    // Either colour passes, since the test does not fix where a dash begins.
    EXPECT_TRUE(around == qRgb(255, 255, 255) || around == qRgb(0, 0, 0)) << std::hex << around;
    EXPECT_EQ(canvas.pixel(120, 35), m_Picture);
    // Column 119 is where a selection frame would run, as column 19 does for the first record.
    EXPECT_EQ(canvas.pixel(119, 35), m_Background); // no selection frame
}

TEST(canvasPainter, aNameTakesABandUnderThePictureWhereThereIsRoom)
{
    canvasPainter::style style = plain();
    style.showNames = true;
    const refPtr<controllerImage> large = record(10, 0, m_Shown);
    large->m_iRight = 110;
    large->m_iBottom = 100;
    const QImage canvas = paint({large}, style);
    // The picture fits above the band and keeps its shape, centred.
    EXPECT_EQ(canvas.pixel(60, 40), m_Picture);
    // At the full width of 100 the 40x30 picture would be 75 high; background at x = 12 shows it
    // was scaled narrower than that.
    EXPECT_EQ(canvas.pixel(12, 40), m_Background);
    bool text = false;
    // Glyph positions depend on the font, so one pixel of another colour anywhere in the bottom 20
    // rows counts as text.
    for (int x = 10; x < 110 && !text; ++x)
        for (int y = 80; y < 100 && !text; ++y)
            text = canvas.pixel(x, y) != m_Background && canvas.pixel(x, y) != m_Picture;
    EXPECT_TRUE(text);

    // Too small for a readable name: the picture alone, filling its rectangle.
    const QImage small = paint({record(10, 10, m_Shown)}, style);
    // Row 38 is the last but one of the picture's rows 10 to 39, where a band would have shown.
    EXPECT_EQ(small.pixel(11, 38), m_Picture);
}

TEST(canvasPainter, renderFillsTheBackgroundAndDrawsEveryPicture)
{
    const QImage canvas =
        canvasPainter(plain()).render(QSize(200, 100), {record(10, 10, m_Shown), record(150, 60, m_Shown)}, smallCopy);
    EXPECT_EQ(canvas.size(), QSize(200, 100));
    EXPECT_EQ(canvas.pixel(0, 0), m_Background);
    EXPECT_EQ(canvas.pixel(30, 25), m_Picture);
    EXPECT_EQ(canvas.pixel(170, 75), m_Picture);
}

} // namespace
