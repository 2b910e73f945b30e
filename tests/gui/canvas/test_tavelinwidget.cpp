/*
 * Drives the canvas from choosing folders through loading, zooming and cancelling, and checks what
 * its message panels and grabbed frames then show. A test writes its own files, selects their
 * folder with choose(), which leaves the model in DirsChanged, and then loads, either through
 * loadAndSort() or by a button click or load() followed by a wait. That order matters, as the
 * image list is checked only after the model has come to rest. Panels are checked after a
 * repaint() and pixels on a grab(), so the result doesn't hang on when the event loop would next
 * paint.
 */
#include "canvasfixture.h"

#include "panels/tlmsgwidget.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QSignalSpy>

// The model's states and lists along the load are checked in the model's own tests;
// here the panel that starts it and the frame that shows it.
TEST_F(canvasTest, TheFolderCountPanelStartsTheLoadAndTheFrameShowsTheSortedMap)
{
    const QString dir = folder("pictures");
    writePictures(dir, 30);
    ASSERT_TRUE(choose({dir}));
    EXPECT_EQ(model().currentState(), canvasModel::DirsChanged);
    // repaint() paints before it returns, whereas update() would only queue the paint and leave
    // the panel checks below to timing.
    m_pCanvas->repaint();
    ASSERT_TRUE(m_pCanvas->msgStart()->isVisible());
    EXPECT_EQ(m_pCanvas->msgStart()->text(),
              "Selected folder contains 30 image files.\n\nUse Ctrl- or Shift-click to add more folders.");

    // The panel's button starts the load.
    ASSERT_EQ(m_pCanvas->msgStart()->buttons().size(), 1);
    EXPECT_EQ(m_pCanvas->msgStart()->buttons()[0]->text(), "Load and sort images");
    m_pCanvas->msgStart()->buttons()[0]->click();
    // click() returns before the load is done, so qWaitFor keeps the event loop turning until the
    // model is idle, sorted by colour and its worker quiet. It gives up after m_WaitMs, which
    // fails the test here instead of hanging it.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return model().currentState() == canvasModel::Idle && model().currentSortMode() == canvasModel::SortByColor &&
               model().workerQuiet();
    }, m_WaitMs));
    EXPECT_FALSE(m_pCanvas->msgStart()->isVisible());
    const canvasModel::imageList images = model().images();
    ASSERT_EQ(images.size(), 30u);

    // The frame shows the pictures, not only the background.
    const QImage frame = m_pCanvas->grab().toImage();
    const QRect first = rectOf(images[0]);
    EXPECT_NE(frame.pixelColor(first.center()), m_pCanvas->backgroundColor());
}

// Walks one canvas through a series of selections and checks the wording (singular or plural
// folder, "one" or a number) and which of the two message widgets carries it.
TEST_F(canvasTest, FolderCountScreenNamesFoldersAndFiles)
{
    const QString hint = "\n\nUse Ctrl- or Shift-click to add more folders.";
    writePictures(folder("one"), 1, "a");
    writePictures(folder("many"), 4, "b");
    writePictures(folder("alsoOne"), 1, "c");
    QDir().mkpath(folder("none"));
    QDir().mkpath(folder("alsoNone"));
    // Where images of the folders below would come from.
    const QString subfolders = "\nImages in subfolders are loaded with Options > Load Subdirectories.";
    struct row {
        QStringList dirs;
        QString text;
        bool onStartPanel;
    };
    // The count is the sum over the selected folders: "one" and "many" give 1 + 4 = 5. A folder
    // without images still counts for the plural, so "none" with "one" reads "Selected folders
    // contain one image file."
    const std::vector<row> rows = {
        {{"one"}, "Selected folder contains one image file." + hint, true},
        {{"many"}, "Selected folder contains 4 image files." + hint, true},
        {{"none", "one"}, "Selected folders contain one image file." + hint, true},
        {{"one", "many"}, "Selected folders contain 5 image files." + hint, true},
        {{"none"}, "Selected folder does not contain image files." + subfolders, false},
        {{"none", "alsoNone"}, "Selected folders do not contain image files." + subfolders, false},
    };
    QStringList current;
    for (const row& r : rows) {
        QStringList dirs;
        for (const QString& d : r.dirs)
            dirs << folder(d);
        // The second argument takes the previous row's folders out of the selection. Without it
        // the counts would add up from row to row.
        ASSERT_TRUE(choose(dirs, current));
        current = dirs;
        SCOPED_TRACE(r.text.toStdString());
        ASSERT_EQ(model().currentState(), canvasModel::DirsChanged);
        m_pCanvas->repaint();
        TLMsgWidget* shown = r.onStartPanel ? m_pCanvas->msgStart() : m_pCanvas->msgWidget();
        TLMsgWidget* hidden = r.onStartPanel ? m_pCanvas->msgWidget() : m_pCanvas->msgStart();
        EXPECT_TRUE(shown->isVisible());
        EXPECT_FALSE(hidden->isVisible());
        EXPECT_EQ(shown->text(), r.text);
    }

    // Deselecting the loaded folder leaves no folder to show.
    ASSERT_TRUE(choose({folder("one")}, current));
    ASSERT_TRUE(loadAndSort());
    ASSERT_TRUE(choose({}, {folder("one")}));
    ASSERT_EQ(model().currentState(), canvasModel::DirsChanged);
    m_pCanvas->repaint();
    EXPECT_TRUE(m_pCanvas->msgWidget()->isVisible());
    EXPECT_FALSE(m_pCanvas->msgStart()->isVisible());
    EXPECT_EQ(m_pCanvas->msgWidget()->text(), "No folder selected");
}

TEST_F(canvasTest, ZoomInOutAndResetMoveTheImages)
{
    const QString dir = folder("zoom");
    writePictures(dir, 12);
    ASSERT_TRUE(choose({dir}));
    ASSERT_TRUE(loadAndSort());
    const QSize before = shownSize();

    // Five steps in leave room for the single step out below to land strictly between the first
    // size and the zoomed one.
    for (int i = 0; i < 5; ++i)
        m_pCanvas->zoomIn();
    const QSize zoomed = shownSize();
    EXPECT_GT(zoomed.width(), before.width());
    EXPECT_GT(zoomed.height(), before.height());

    m_pCanvas->zoomOut();
    EXPECT_LT(shownSize().width(), zoomed.width());
    EXPECT_GT(shownSize().width(), before.width());

    m_pCanvas->resetZoom();
    EXPECT_EQ(shownSize(), before);

    // Zooming out beyond the whole canvas stops there.
    m_pCanvas->zoomOut();
    EXPECT_EQ(shownSize(), before);

    // The wheel zooms as well.
    QWheelEvent wheel(QPointF(400, 300), m_pCanvas->mapToGlobal(QPointF(400, 300)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent() returns after the canvas has handled the event and leaves ownership here, so the
    // accepted flag can be read from the stack object. The angle of 120 is one notch of a common
    // wheel.
    QApplication::sendEvent(m_pCanvas.get(), &wheel);
    EXPECT_TRUE(wheel.isAccepted());
    EXPECT_GT(shownSize().width(), before.width());
}

// Escape during a load (what the model does then is checked on the model alone):
// the folder count with its button is painted again.
TEST_F(canvasTest, EscapeDuringALoadPaintsTheFolderCountAgain)
{
    const QString dir = folder("large");
    writePictures(dir, 600, "img", 64);
    ASSERT_TRUE(choose({dir}));
    bool pressed = false;
    QObject::connect(&model(), &canvasModel::stateChanged, m_pCanvas.get(), [&] {
        if (!pressed && model().currentState() == canvasModel::Loading) {
            // Set before the key is sent, because Escape may change the state and bring this
            // handler up again before sendEvent() returns.
            pressed = true;
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(m_pCanvas.get(), &key);
        }
    });
    ASSERT_TRUE(model().load());
    ASSERT_TRUE(QTest::qWaitFor([&] {
        // DirsChanged is also the state before the load, so `pressed` is needed to tell a
        // cancelled load from one not yet begun.
        return pressed && model().currentState() == canvasModel::DirsChanged && model().workerQuiet();
    }, m_WaitMs));
    EXPECT_TRUE(model().images().empty());
    m_pCanvas->repaint();
    EXPECT_TRUE(m_pCanvas->msgStart()->isVisible());
    EXPECT_EQ(m_pCanvas->msgStart()->text(),
              "Selected folder contains 600 image files.\n\nUse Ctrl- or Shift-click to add more folders.");
}

// Files that no decoder reads are drawn with the placeholder picture, not left as
// holes in the canvas.
TEST_F(canvasTest, UnreadableFilesArePaintedWithThePlaceholder)
{
    const QString bad = folder("bad");
    QDir().mkpath(bad);
    for (int i = 0; i < 3; ++i) {
        QFile f(QString("%1/broken%2.jpg").arg(bad).arg(i));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("\xff\xd8\xff\xe0 not really a picture", 26));
    }
    ASSERT_TRUE(choose({bad}));
    ASSERT_TRUE(loadAndSort());
    const QImage frame = m_pCanvas->grab().toImage();
    const auto images = model().images();
    ASSERT_EQ(images.size(), 3u);
    for (const auto& p : images) {
        ASSERT_TRUE(record(p)->m_uFlags & thumbnail::m_NotLoadedFlag);
        // Clipped to the frame because pixelColor() is only valid for coordinates inside the
        // image.
        const QRect r = rectOf(p).intersected(frame.rect());
        ASSERT_FALSE(r.isEmpty());
        int drawn = 0;
        // Every second pixel in both directions is enough, since one pixel unlike the background
        // proves that something was drawn. QRect's bottom() and right() are the last pixels
        // inside, hence <=.
        for (int y = r.top(); y <= r.bottom(); y += 2)
            for (int x = r.left(); x <= r.right(); x += 2)
                drawn += frame.pixelColor(x, y) != m_pCanvas->backgroundColor() ? 1 : 0;
        EXPECT_GT(drawn, 0) << qPrintable(record(p)->m_FileInfo.fileName());
    }
}
