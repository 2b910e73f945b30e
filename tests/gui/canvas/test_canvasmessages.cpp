// What the canvas says while and after it works: the scanning message ends with its
// scan, and a disk search stopped with Escape keeps and says what it found.
#include "canvasfixture.h"

#include "panels/tlmsgwidget.h"
#include "search/searchoptions.h"

#include <QPushButton>

#include <mutex>

namespace {

QPushButton* button(TLMsgWidget* panel, const QString& text)
{
    for (QPushButton* b : panel->buttons())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

class canvasMessagesTest : public canvasTest {
protected:
    bool settled()
    {
        return QTest::qWaitFor([&] {
            const canvasModel::state s = model().currentState();
            return (s == canvasModel::Idle || s == canvasModel::DirsChanged) && model().workerQuiet();
        }, m_WaitMs);
    }
};

// The race of a finished disk search: clearing the explorer's selection starts a
// folder change (and its scanning message) just before the search's sort is queued.
// Here the worker is held inside a sort (on the canvas lock) while both are queued: the
// folder change must still run, and its message must not stay over the canvas.
TEST_F(canvasMessagesTest, AFolderChangeQueuedBehindARunningJobIsNeitherLostNorLeftOnScreen)
{
    const QString dir = QDir(folder("photos")).absolutePath();
    writePictures(dir, 40);
    ASSERT_TRUE(choose({dir}));
    ASSERT_TRUE(loadAndSort());
    canvasModel& m = model();
    ASSERT_EQ(m.folders().m_mapDirs.size(), 1);
    {
        std::unique_lock<TLMutex> held(m.canvasMutex());
        m.resort(); // the sort blocks on the lock at its first step
        m.changeDirs({dir}, {});
        m.resort(); // queued right behind the folder change, as after a search
        m_pCanvas->repaint();
        EXPECT_TRUE(m_pCanvas->msgWidget()->isVisible()) << "the scan is on";
        EXPECT_EQ(m_pCanvas->msgWidget()->text(), "Scanning directories, please wait... Press ESC to abort...");
    }
    ASSERT_TRUE(settled());
    QTest::qWait(50);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(m.folders().m_mapDirs.isEmpty()) << "the folder change ran";
    EXPECT_NE(m.currentState(), canvasModel::ScanningDirs);
    m_pCanvas->repaint();
    EXPECT_FALSE(m_pCanvas->msgWidget()->isVisible() &&
                 m_pCanvas->msgWidget()->text().startsWith("Scanning folders"));
}

// Escape during a disk search without a visual filter keeps the images found so far,
// sorts them like a folder and says "Search stopped" with the count; OK takes the message away.
TEST_F(canvasMessagesTest, EscapeDuringADiskSearchKeepsWhatWasFoundAndSaysSo)
{
    const QString small = folder("small");
    writePictures(small, 4, "s");
    ASSERT_TRUE(choose({small}));
    ASSERT_TRUE(loadAndSort());
    const QString large = folder("large");
    writePictures(large, 400, "img", 64);

    canvasModel& m = model();
    m.searchDisk(searchOptions());
    m.changeDirs({small}, {large});
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return m.currentState() == canvasModel::AwaitingSearchDir && m.workerQuiet();
    }, m_WaitMs));
    // Stopped at its first frame, when some images have arrived.
    bool pressed = false;
    QObject::connect(&m, &canvasModel::frameRequested, m_pCanvas.get(), [&] {
        if (!pressed && m.currentState() == canvasModel::Loading) {
            pressed = true;
            QTest::keyClick(m_pCanvas.get(), Qt::Key_Escape);
        }
    });
    m.searchFolder();
    ASSERT_TRUE(QTest::qWaitFor([&] { return pressed; }, m_WaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return m.currentState() == canvasModel::Idle && m.workerQuiet() &&
               m.currentSortMode() == canvasModel::SortByColor;
    }, m_WaitMs));
    const std::size_t found = m.numImages();
    EXPECT_GT(found, 0u);
    EXPECT_LT(found, 400u);
    EXPECT_EQ(m.imagesByName().size(), found) << "sorted like a folder";
    ASSERT_TRUE(m_pCanvas->msgWidget()->isVisible());
    // How far it got: the number found.
    EXPECT_EQ(m_pCanvas->msgWidget()->text(), found == 1 ? QString("Search stopped: one image found.")
                                                         : QString("Search stopped: %1 images found.").arg(found));
    QTest::mouseClick(button(m_pCanvas->msgWidget(), "OK"), Qt::LeftButton);
    EXPECT_FALSE(m_pCanvas->msgWidget()->isVisible());
    EXPECT_EQ(m.numImages(), found);
    EXPECT_FALSE(m.diskFilterActive());
}
