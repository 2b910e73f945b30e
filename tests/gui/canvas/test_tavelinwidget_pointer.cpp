#include "canvasfixture.h"
#include "urlcatcher.h"

#include "canvas/canvaspixmapcache.h"
#include "thumbs/largepicturecache.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QUrl>

class canvasPointerTest : public canvasTest {
protected:
    void SetUp() override
    {
        canvasTest::SetUp();
        const QString dir = folder("pointer");
        writePictures(dir, 6);
        ASSERT_TRUE(choose({dir}));
        ASSERT_TRUE(loadAndSort());
        // A list keeps the images apart and in a known order.
        model().setSortMode(canvasModel::SortByName, true);
        m_images = model().imagesByName();
    }

    // Qt separates the button that caused the event from the buttons held afterwards: a press
    // carries left in both, a release holds none, and a move has no causing button.
    void send(QEvent::Type type, const QPoint& pos, Qt::MouseButton button, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QMouseEvent event(type, QPointF(pos), m_pCanvas->mapToGlobal(QPointF(pos)), button, buttons, modifiers);
        QApplication::sendEvent(m_pCanvas.get(), &event);
    }

    void click(const QPoint& pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        send(QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton, modifiers);
        send(QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton, modifiers);
    }

    // Two moves are sent, one at the midpoint and one at the end, so the canvas sees movement
    // while the button is held. From (0, 0) to (100, 50) the first goes to (50, 25).
    void drag(const QPoint& from, const QPoint& to, Qt::KeyboardModifiers modifiers)
    {
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, modifiers);
        send(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton, modifiers);
        send(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton, modifiers);
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, modifiers);
    }

    // The rectangle is read anew on each call, so the result follows the present layout although
    // the order of m_images stays as SetUp left it.
    QPoint centre(int i) const { return rectOf(m_images[i]).center(); }

    canvasModel::imageList m_images;
};

TEST_F(canvasPointerTest, ClickTogglesTheImageAndReportsIt)
{
    QSignalSpy clicked(m_pCanvas.get(), &tavelinWidget::imageClicked);
    QSignalSpy selection(m_pCanvas.get(), &tavelinWidget::selectionChanged);
    QSignalSpy count(m_pCanvas.get(), &tavelinWidget::setNumSelected);

    click(centre(1));
    EXPECT_EQ(model().numSelected(), 1u);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked[0][0].value<const thumbnail*>(), record(m_images[1]));
    EXPECT_TRUE(record(m_images[1])->m_uFlags & thumbnail::m_SelectFlag);
    EXPECT_EQ(count.last()[0].toString(), "1");

    // A click on another image adds it; the first stays selected.
    click(centre(3));
    EXPECT_EQ(model().numSelected(), 2u);

    // A second click deselects and reports no image.
    click(centre(1));
    EXPECT_EQ(model().numSelected(), 1u);
    EXPECT_EQ(clicked.last()[0].value<const thumbnail*>(), nullptr);
    EXPECT_FALSE(record(m_images[1])->m_uFlags & thumbnail::m_SelectFlag);
    EXPECT_EQ(selection.count(), 3);

    // The background selects nothing.
    click(QPoint(1, m_pCanvas->height() - 2));
    EXPECT_EQ(model().numSelected(), 1u);
    EXPECT_EQ(selection.count(), 3);

    // A selected image is framed in the highlight colour, outside the picture, at
    // least two pixels wide; an unselected one is not.
    const QColor highlight = m_pCanvas->palette().color(QPalette::Highlight);
    const QImage frame = m_pCanvas->grab().toImage();
    const QRect r = rectOf(m_images[3]);
    for (const QPoint& outside : {QPoint(r.left() - 1, r.center().y()), QPoint(r.left() - 2, r.center().y()),
                                  QPoint(r.center().x(), r.top() - 2), QPoint(r.right() + 2, r.center().y())})
        EXPECT_EQ(frame.pixelColor(outside), highlight) << outside.x() << "," << outside.y();
    EXPECT_NE(frame.pixelColor(r.left() + 1, r.center().y()), highlight) << "the picture itself is not covered";
    EXPECT_NE(frame.pixelColor(rectOf(m_images[1]).left() - 1, rectOf(m_images[1]).center().y()), highlight);
}

TEST_F(canvasPointerTest, RubberBandSelectsAndWithAltDeselects)
{
    // A band from the corner of image 0 to the middle of image 2 touches 0, 1 and 2
    // (images 0 to 2 fill the first row of the 3x2 list).
    const QPoint from = rectOf(m_images[0]).topLeft() - QPoint(2, 2);
    const QPoint to = centre(2);
    drag(from, to, Qt::ShiftModifier);
    EXPECT_EQ(model().numSelected(), 3u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(bool(record(m_images[i])->m_uFlags & thumbnail::m_SelectFlag), i < 3) << i;

    drag(centre(1), centre(2), Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_EQ(model().numSelected(), 1u);

    // Shift-click without moving toggles the image under the pointer.
    QSignalSpy clicked(m_pCanvas.get(), &tavelinWidget::imageClicked);
    click(centre(4), Qt::ShiftModifier);
    EXPECT_EQ(model().numSelected(), 2u);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked[0][0].value<const thumbnail*>(), record(m_images[4]));
}

TEST_F(canvasPointerTest, PressNearTheEdgeAndMovePansInsteadOfSelecting)
{
    model().setSortMode(canvasModel::SortByColor, true);
    for (int i = 0; i < 4; ++i)
        m_pCanvas->zoomIn();
    // The image in the middle of the canvas, away from the borders where the map wraps.
    const QPoint middle(m_pCanvas->width() / 2, m_pCanvas->height() / 2);
    lumetra::refPtr<lumetra::controllerImage> image;
    for (const auto& p : model().images())
        if (p->visible() && rectOf(p).adjusted(-60, -60, 60, 60).contains(middle))
            image = p;
    ASSERT_TRUE(image);
    const QRect before = rectOf(image);
    const QPoint edge(before.left() + 1, before.top() + 1);
    send(QEvent::MouseButtonPress, edge, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, edge + QPoint(20, 10), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseMove, edge + QPoint(40, 20), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, edge + QPoint(40, 20), Qt::LeftButton, Qt::NoButton);
    const QPoint moved = rectOf(image).topLeft() - before.topLeft();
    EXPECT_NEAR(moved.x(), 40, 1);
    EXPECT_NEAR(moved.y(), 20, 1);
    EXPECT_EQ(model().numSelected(), 0u);
}

TEST_F(canvasPointerTest, HoverReportsTheImageWhenPreviewOnMouseOverIsOn)
{
    QSignalSpy hovered(m_pCanvas.get(), &tavelinWidget::imageHovered);
    // No button is held, so this is a plain hover. The preview has not been enabled yet, and no
    // signal may come.
    send(QEvent::MouseMove, centre(2), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(hovered.count(), 0);

    m_pCanvas->enablePreviewOnMouseOver(true);
    send(QEvent::MouseMove, centre(2), Qt::NoButton, Qt::NoButton);
    ASSERT_EQ(hovered.count(), 1);
    EXPECT_EQ(hovered[0][0].value<const thumbnail*>(), record(m_images[2]));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(m_pCanvas.get(), &leave);
    ASSERT_EQ(hovered.count(), 2);
    EXPECT_EQ(hovered[1][0].value<const thumbnail*>(), nullptr);
}

TEST_F(canvasPointerTest, DoubleClickOpensTheFileThroughTheDesktop)
{
    urlCatcher& catcher = urlCatcher::instance();
    catcher.catchFiles();
    send(QEvent::MouseButtonDblClick, centre(5), Qt::LeftButton, Qt::LeftButton);
    const bool opened = QTest::qWaitFor([&] { return !catcher.urls().isEmpty(); }, m_WaitMs);
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_TRUE(opened);
    EXPECT_EQ(catcher.urls()[0], QUrl::fromLocalFile(record(m_images[5])->m_FileInfo.absoluteFilePath()));
}

// The file is read on the pixmap cache's pool, never inside paint: the frame that
// asks for it does not wait, the picture arrives later and is held only while its
// record is drawn large.
TEST_F(canvasPointerTest, ImagesShownLargerThan300PixelsAreReadFromTheirFilesOnce)
{
    // Larger pictures, so that the full-size image is larger than the thumbnail.
    const QString dir = folder("large");
    writePictures(dir, 6, "big", 400);
    ASSERT_TRUE(choose({dir}, {folder("pointer")}));
    ASSERT_TRUE(loadAndSort());
    model().setSortMode(canvasModel::SortByName, true);
    const auto images = model().imagesByName();
    const thumbnail& first = *record(images[0]);
    canvasPixmapCache& cache = m_pCanvas->pixmapCache();
    m_pCanvas->resetZoom();
    m_pCanvas->grab();
    EXPECT_FALSE(cache.holdsFull(first));

    QSignalSpy working(m_pCanvas.get(), &tavelinWidget::startWorking);
    QSignalSpy stopped(m_pCanvas.get(), &tavelinWidget::stoppedWorking);
    while (rectOf(images[0]).width() <= tavelinWidget::m_FullImageThreshold)
        m_pCanvas->zoomIn();
    ASSERT_TRUE(images[0]->visible());
    m_pCanvas->grab();
    EXPECT_FALSE(cache.holdsFull(first)); // the frame did not wait for the file
    EXPECT_GT(cache.fullPending(), 0);
    EXPECT_EQ(working.count(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cache.fullPending() == 0; }, m_WaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return stopped.count() == 1; }, m_WaitMs));
    m_pCanvas->grab();
    EXPECT_TRUE(cache.holdsFull(first));
    m_pCanvas->grab();
    EXPECT_TRUE(cache.holdsFull(first));
    EXPECT_EQ(cache.fullPending(), 0); // kept while it stays large, not read again
    EXPECT_EQ(working.count(), 1);

    m_pCanvas->resetZoom();
    m_pCanvas->grab();
    EXPECT_FALSE(cache.holdsFull(first));
    EXPECT_FALSE(cache.holdsFull(*record(images[1])));
}

// Between its small copy and 300 pixels a picture comes from the large-picture
// cache: the first frame of a zoom shows the small copy scaled up (never an empty
// tile), the pool decodes the large picture, and the canvas paints again with it.
TEST_F(canvasPointerTest, ZoomedPicturesShowTheirSmallCopyUntilTheLargeOneArrives)
{
    model().largePictures().clear();
    m_pCanvas->resetZoom();
    m_pCanvas->grab();
    const thumbnail* first = record(m_images[0]);
    ASSERT_TRUE(first->m_Thumb.isNull());
    while (rectOf(m_images[0]).width() <= thumbnail::m_SmallSide)
        m_pCanvas->zoomIn();
    const QRect shown = rectOf(m_images[0]);
    ASSERT_LE(shown.width(), tavelinWidget::m_FullImageThreshold);
    ASSERT_TRUE(m_images[0]->visible());

    const QImage early = m_pCanvas->grab().toImage();
    const QPoint inside = shown.center();
    const QRgb expected = first->m_Small.pixel(first->m_Small.width() / 2, first->m_Small.height() / 2);
    const QRgb seen = early.pixel(inside);
    EXPECT_NEAR(qRed(seen), qRed(expected), 24);
    EXPECT_NEAR(qGreen(seen), qGreen(expected), 24);
    EXPECT_NEAR(qBlue(seen), qBlue(expected), 24);
    EXPECT_GT(m_pCanvas->pixmapCache().largePending(), 0);

    ASSERT_TRUE(QTest::qWaitFor([&] { return m_pCanvas->pixmapCache().largePending() == 0; }, m_WaitMs));
    // Drawn larger than its whole thumbnail (128x96 here), it holds that.
    EXPECT_TRUE(model().largePictures().covers(first->pictureKey(), shown.size().boundedTo(first->thumbSize())));
    EXPECT_TRUE(first->m_Thumb.isNull()); // the record itself still holds only its small copy
    const QRgb later = m_pCanvas->grab().toImage().pixel(inside);
    EXPECT_NEAR(qRed(later), qRed(expected), 24);
    model().largePictures().clear();
}

// With nothing running Escape has nothing to stop: the folders, the images and the
// selection stay as they are.
TEST_F(canvasPointerTest, EscapeWhenIdleChangesNothing)
{
    click(centre(2));
    QSignalSpy deselect(&model(), &canvasModel::deSelectDirs);
    QSignalSpy status(&model(), &canvasModel::statusCounts);
    const auto folders = model().folders().m_mapDirs.keys();
    QTest::keyClick(m_pCanvas.get(), Qt::Key_Escape);
    EXPECT_EQ(deselect.count(), 0);
    EXPECT_EQ(status.count(), 0);
    EXPECT_EQ(model().currentState(), canvasModel::Idle);
    EXPECT_EQ(model().folders().m_mapDirs.keys(), folders);
    EXPECT_EQ(model().numImages(), m_images.size());
    EXPECT_EQ(model().numSelected(), 1u);
}

