#include "panelhelpers.h"

#include "panels/tlcolorlabel.h"
#include "panels/tlfiltercolor.h"
#include "panels/tlfilterimages.h"
#include "panels/tlfiltersketch.h"
#include "panels/tlmimedata.h"
#include "panels/tlpenwidthbutton.h"

#include <QAccessible>
#include <QFrame>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

constexpr QRgb g_Red = 0xFFD02020u;
constexpr QRgb g_Green = 0xFF20B040u;
constexpr QRgb g_Blue = 0xFF2040D0u;
constexpr QRgb g_Yellow = 0xFFE0D020u;
constexpr QRgb g_White = 0xFFFFFFFFu;

QRect rectOf(const thumbnail& t)
{
    return QRect(QPoint(t.m_iLeft, t.m_iTop), QPoint(t.m_iRight, t.m_iBottom));
}

} // namespace

TEST(TLMimeData, CarriesTheRecordTheTextAndTheFileAddress)
{
    const TLMimeData file(canvasRecord("/photos/a b.jpg", g_Red));
    EXPECT_EQ(file.text(), "Tavelin thumbnail");
    EXPECT_EQ(file.thumb().m_FileInfo.fileName(), "a b.jpg");
    EXPECT_EQ(file.thumb().m_Thumb.pixel(0, 0), g_Red);
    ASSERT_EQ(file.urls().size(), 1);
    EXPECT_EQ(file.urls()[0], QUrl::fromLocalFile("/photos/a b.jpg"));
    EXPECT_TRUE(file.hasFormat("text/uri-list"));

    thumbnail web = canvasRecord("", g_Blue);
    web.m_uFlags |= thumbnail::m_INetFlag;
    const TLMimeData inet(web);
    EXPECT_EQ(inet.text(), "Tavelin thumbnail");
    EXPECT_TRUE(inet.urls().isEmpty());
}

TEST(TLFilterImages, TakesEachFileNameOnceAndOnlyCanvasRecords)
{
    TLFilterImages page;
    showAt(page, QSize(200, 100));
    EXPECT_TRUE(dropOn(&page, TLMimeData(canvasRecord("/a/one.jpg", g_Red))));
    EXPECT_TRUE(dropOn(&page, TLMimeData(canvasRecord("/a/two.jpg", g_Blue))));
    // The same image again, and another image of the same name in another folder.
    EXPECT_FALSE(dropOn(&page, TLMimeData(canvasRecord("/a/one.jpg", g_Red))));
    EXPECT_FALSE(dropOn(&page, TLMimeData(canvasRecord("/b/two.jpg", g_Green))));
    // Anything that is not a canvas record.
    QMimeData text;
    text.setText("Tavelin thumbnail");
    EXPECT_FALSE(dropOn(&page, text));

    ASSERT_EQ(page.examples().size(), 2);
    EXPECT_EQ(page.examples()[0].m_FileInfo.filePath(), "/a/one.jpg");
    EXPECT_EQ(page.examples()[1].m_Thumb.pixel(0, 0), g_Blue);
    EXPECT_TRUE(page.examples()[1].featureDataValid()) << "the example keeps its feature vector";

    page.clearImages();
    EXPECT_TRUE(page.examples().isEmpty());
    EXPECT_TRUE(dropOn(&page, TLMimeData(canvasRecord("/a/one.jpg", g_Red)))) << "names are free again";
}

TEST(TLFilterImages, LaysExamplesOutAndRemovesOneByClick)
{
    TLFilterImages page;
    showAt(page, QSize(200, 100));
    // One 128x96 example: a grid of two cells of 100x100; 90 % of the cell.
    ASSERT_TRUE(dropOn(&page, TLMimeData(canvasRecord("/a/one.jpg", g_Red))));
    EXPECT_EQ(page.columns(), 2);
    EXPECT_EQ(page.rows(), 1);
    const QRect one = rectOf(page.examples()[0]);
    EXPECT_EQ(one, QRect(QPoint(5, 16), QPoint(95, 83)));

    // A small picture is never enlarged; it sits in the middle of its cell.
    ASSERT_TRUE(dropOn(&page, TLMimeData(canvasRecord("/a/small.jpg", g_Green, QSize(20, 10)))));
    EXPECT_EQ(rectOf(page.examples()[1]), QRect(QPoint(140, 45), QPoint(160, 55)));

    // Three examples in 200x100: cells of 66.7 x 100 ... the grid grows by columns.
    ASSERT_TRUE(dropOn(&page, TLMimeData(canvasRecord("/a/three.jpg", g_Blue))));
    EXPECT_EQ(page.columns() * page.rows() >= 3, true);
    for (const thumbnail& t : page.examples())
        EXPECT_TRUE(QRect(0, 0, 200, 100).contains(rectOf(t))) << qPrintable(t.m_FileInfo.fileName());

    // A click on the first removes it; the others move up in the grid.
    const QPoint middle = rectOf(page.examples()[0]).center();
    EXPECT_EQ(page.getPictureAt(middle), 0);
    QTest::mouseClick(&page, Qt::LeftButton, Qt::NoModifier, middle);
    ASSERT_EQ(page.examples().size(), 2);
    EXPECT_EQ(page.examples()[0].m_FileInfo.fileName(), "small.jpg");
    EXPECT_EQ(rectOf(page.examples()[0]), QRect(QPoint(40, 45), QPoint(60, 55)));
    EXPECT_TRUE(dropOn(&page, TLMimeData(canvasRecord("/a/one.jpg", g_Red)))) << "its name is free again";

    // A click beside every picture removes nothing.
    QTest::mouseClick(&page, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    EXPECT_EQ(page.examples().size(), 3);
}

TEST(TLFilterSketch, DabsAreDiscsOfTwiceThePenWidth)
{
    // (pen width, offset from the press point to a pixel, painted?)
    const struct {
        int pen;
        QPoint offset;
        bool painted;
    } cases[] = {
        {10, {5, 5}, true},   {10, {13, 5}, true},   {10, {18, 5}, false}, {10, {5, -7}, false},
        {15, {7, 7}, true},   {15, {21, 7}, true},   {15, {27, 7}, false},
        {20, {10, 10}, true}, {20, {27, 10}, true},  {20, {10, -7}, true}, {20, {35, 10}, false},
    };
    for (const auto& c : cases) {
        TLFilterSketch sketch;
        showAt(sketch, QSize(200, 260));
        sketch.setPenWidth(c.pen);
        const QPoint frame = sketch.drawingFrame()->frameGeometry().topLeft();
        const QPoint press(60, 40);
        QTest::mousePress(&sketch, Qt::LeftButton, Qt::NoModifier, frame + press);
        const QPoint pixel = press + c.offset;
        EXPECT_EQ(sketch.picture().pixel(pixel) != g_White, c.painted)
            << "pen " << c.pen << " pixel " << pixel.x() << "," << pixel.y();
        EXPECT_EQ(sketch.picture().pixel(pixel) == 0xFF000000u, c.painted) << "the current colour, black";
    }
}

TEST(TLFilterSketch, DrawsOnlyInsideTheFrameAndGivesTheTarget)
{
    TLFilterSketch sketch;
    showAt(sketch, QSize(200, 260));
    EXPECT_FALSE(sketch.sketchImage().m_uFlags & thumbnail::m_ValidFlag) << "nothing drawn: no target";

    const QRect frame = sketch.drawingFrame()->frameGeometry();
    // A press on the frame's border and one beside it draw nothing.
    QTest::mousePress(&sketch, Qt::LeftButton, Qt::NoModifier, frame.topLeft());
    QTest::mousePress(&sketch, Qt::LeftButton, Qt::NoModifier, frame.bottomRight() + QPoint(0, 3));
    EXPECT_FALSE(sketch.drawn());

    // Press and drag with the left button: dabs along the way.
    QTest::mousePress(&sketch, Qt::LeftButton, Qt::NoModifier, frame.topLeft() + QPoint(20, 30));
    QMouseEvent drag(QEvent::MouseMove, QPointF(frame.topLeft() + QPoint(120, 30)), QPointF(), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&sketch, &drag);
    // Moving with the right button held paints nothing.
    QMouseEvent right(QEvent::MouseMove, QPointF(frame.topLeft() + QPoint(60, 80)), QPointF(), Qt::NoButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(&sketch, &right);
    EXPECT_NE(sketch.picture().pixel(125, 35), g_White);
    EXPECT_EQ(sketch.picture().pixel(65, 85), g_White);

    const thumbnail target = sketch.sketchImage();
    EXPECT_TRUE(target.m_uFlags & thumbnail::m_ValidFlag);
    EXPECT_TRUE(target.featureDataValid());
    EXPECT_EQ(target.m_Thumb.size(), QSize(185, 99));
    EXPECT_EQ(target.m_Thumb, sketch.picture());

    // What the page shows is the drawing.
    const QImage shown = sketch.grab(frame).toImage();
    EXPECT_EQ(shown.pixel(25, 35), sketch.picture().pixel(25, 35));

    sketch.clearSketch();
    EXPECT_FALSE(sketch.drawn());
    EXPECT_EQ(sketch.picture().pixel(125, 35), g_White);
    EXPECT_FALSE(sketch.sketchImage().m_uFlags & thumbnail::m_ValidFlag);
}

TEST(TLFilterSketch, PickerChoosesOnPressAndPreviewsOnHover)
{
    TLFilterSketch sketch;
    showAt(sketch, QSize(200, 260));
    QLabel* picker = sketch.colorPicker();
    sketch.setPickerPicture(stripes({g_Red, g_Blue}, picker->size()));
    QApplication::processEvents();
    const QRect p = picker->frameGeometry();
    const QPoint redSpot(p.left() + p.width() / 4, p.center().y());
    const QPoint blueSpot(p.left() + 3 * p.width() / 4, p.center().y());
    TLPenWidthButton* checked = sketch.penButton(0);
    ASSERT_TRUE(checked->isChecked());

    QTest::mousePress(&sketch, Qt::LeftButton, Qt::NoModifier, redSpot);
    EXPECT_EQ(sketch.currentColor(), g_Red);
    EXPECT_EQ(checked->color(), g_Red);

    // Hovering over blue shows blue in the buttons but keeps red for the dabs.
    QTest::mouseMove(&sketch, blueSpot);
    EXPECT_EQ(checked->color(), g_Blue);
    EXPECT_EQ(sketch.currentColor(), g_Red);
    // Away from the picture (not on the frame) the buttons show red again, and so when
    // the pointer leaves the page from the picture.
    QTest::mouseMove(&sketch, QPoint(2, p.top() - 3));
    EXPECT_EQ(checked->color(), g_Red);
    QTest::mouseMove(&sketch, blueSpot);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&sketch, &leave);
    EXPECT_EQ(checked->color(), g_Red);

    const QPoint frame = sketch.drawingFrame()->frameGeometry().topLeft();
    QTest::mousePress(&sketch, Qt::LeftButton, Qt::NoModifier, frame + QPoint(50, 50));
    EXPECT_EQ(sketch.picture().pixel(55, 55), g_Red);

    // The third pen button sets the widest pen.
    QTest::mouseClick(sketch.penButton(2), Qt::LeftButton);
    EXPECT_EQ(sketch.penWidth(), 20);
    EXPECT_TRUE(sketch.penButton(2)->isChecked());
    EXPECT_FALSE(checked->isChecked());
}

TEST(TLFilterColor, ChoosesUpToFourColoursAndRemovesByClick)
{
    TLFilterColor page;
    showAt(page, QSize(200, 300));
    QLabel* picker = page.colorPicker();
    const QList<QRgb> palette = {g_Red, g_Green, g_Blue, g_Yellow};
    page.setPickerPicture(stripes(palette, QSize(200, 105)));
    QApplication::processEvents();
    const QRect p = picker->frameGeometry();
    auto spot = [&p](int stripe) { return QPoint(p.left() + (2 * stripe + 1) * p.width() / 8, p.center().y()); };

    EXPECT_FALSE(page.colorImage().m_uFlags & thumbnail::m_ValidFlag) << "no colour: no target";

    for (int i = 0; i < 4; ++i) {
        QTest::mouseMove(&page, spot(i));
        ASSERT_NE(page.preview(), nullptr) << i;
        EXPECT_EQ(page.preview()->color(), palette[i]);
        QTest::mouseRelease(&page, Qt::LeftButton, Qt::NoModifier, spot(i));
        EXPECT_EQ(page.preview(), nullptr);
    }
    EXPECT_EQ(page.colors(), palette);
    EXPECT_EQ(page.infoText(), "Select up to 4 colors");

    // Full: no preview over the picture; another release asks to remove one.
    QTest::mouseMove(&page, spot(1));
    EXPECT_EQ(page.preview(), nullptr);
    QTest::mouseRelease(&page, Qt::LeftButton, Qt::NoModifier, spot(1));
    EXPECT_EQ(page.colors().size(), 4);
    EXPECT_EQ(page.infoText(), "Please remove a color");

    // The chosen colours are shown as bars; clicking the green one removes it.
    QApplication::processEvents();
    TLColorLabel* green = page.colorLabels()[1];
    EXPECT_EQ(green->grab().toImage().pixel(3, green->height() / 2), g_Green);
    // A screen reader reads each bar by its colour.
    QStringList names;
    for (TLColorLabel* bar : page.colorLabels())
        names << QAccessible::queryAccessibleInterface(bar)->text(QAccessible::Name);
    EXPECT_EQ(names, (QStringList{"Colour red (#d02020)", "Colour green (#20b040)", "Colour blue (#2040d0)",
                                  "Colour yellow (#e0d020)"}));
    QTest::mouseClick(green, Qt::LeftButton);
    EXPECT_EQ(page.colors(), (QList<QRgb>{g_Red, g_Blue, g_Yellow}));
    EXPECT_EQ(page.infoText(), "Select up to 4 colors");

    const thumbnail target = page.colorImage();
    EXPECT_TRUE(target.m_uFlags & thumbnail::m_ValidFlag);
    EXPECT_TRUE(target.featureDataValid());
    ASSERT_EQ(target.m_Thumb.size(), QSize(44, 44));
    EXPECT_EQ(target.m_Thumb.pixel(0, 0), g_Red);
    EXPECT_EQ(target.m_Thumb.pixel(7, 0), g_Blue);
    EXPECT_EQ(target.m_Thumb.pixel(14, 0), g_Yellow);

    // Leaving the page takes the preview away.
    QTest::mouseMove(&page, spot(0));
    ASSERT_NE(page.preview(), nullptr);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&page, &leave);
    EXPECT_EQ(page.preview(), nullptr);
    EXPECT_EQ(page.colors().size(), 3);

    page.clearColors();
    EXPECT_TRUE(page.colors().isEmpty());
    EXPECT_FALSE(page.colorImage().m_uFlags & thumbnail::m_ValidFlag);
    // After clearing a full page the next colour is taken without complaint.
    QTest::mouseMove(&page, spot(2));
    QTest::mouseRelease(&page, Qt::LeftButton, Qt::NoModifier, spot(2));
    EXPECT_EQ(page.colors(), QList<QRgb>{g_Blue});
    EXPECT_EQ(page.infoText(), "Select up to 4 colors");
}
