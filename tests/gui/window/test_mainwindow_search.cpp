#include "mainwindowfixture.h"

#include "gui/panels/panelhelpers.h"
#include "panels/tlfilterimages.h"
#include "panels/tlmsgwidget.h"
#include "panels/tlsearchwidget.h"
#include "panels/tlstatuswidget.h"

#include <QDockWidget>
#include <QPushButton>
#include <QTabWidget>

// The search panel in its dock: three canvas images dropped on "Samples" find
// themselves first among the images of the folder chosen for the search.
TEST_F(mainWindowTest, SamplesDroppedOnThePanelFindTheirLikesOnDisk)
{
    const QString dir = QDir(pictureFolder("photos", 24)).absolutePath();
    openWindow({dir});
    ASSERT_TRUE(waitUntilSorted());
    model().setSearchCounts(inetSearchCounts::from(150, 450, 50));
    TLSearchWidget* panel = m_pWindow->searchView();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(m_pWindow->imageSearchDock()->isAncestorOf(panel));
    EXPECT_EQ(panel->objectName(), "searchView");
    EXPECT_EQ(panel->filterImages()->styleSheet(), "background-color:#404040") << "the canvas colour";

    // A drag starting on the canvas shows the "Samples" page.
    auto* tabs = panel->findChild<QTabWidget*>("visualFilterTabs");
    tabs->setCurrentIndex(2);
    emit canvas().startDrag();
    EXPECT_EQ(tabs->currentIndex(), 0);

    const canvasModel::imageList byName = model().imagesByName();
    QStringList samples;
    for (const int i : {3, 11, 17}) {
        const auto* t = static_cast<const thumbnail*>(byName[i].get());
        ASSERT_TRUE(dropOn(panel->filterImages(), TLMimeData(*t)));
        samples << t->m_FileInfo.fileName();
    }
    samples.sort();

    // The folder shown is searched at once: nothing asks for it, the explorer keeps it.
    QTest::mouseClick(panel->findChild<QPushButton*>("searchBtn"), Qt::LeftButton);
    EXPECT_NE(model().currentState(), canvasModel::AwaitingSearchDir);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return model().currentState() == canvasModel::Idle && model().workerQuiet() && model().similarResults();
    }, m_WaitMs));
    EXPECT_EQ(selectedFolders(), QStringList{dir});
    // No box over the results, and the status counts the folder they came from.
    QTest::qWait(50);
    EXPECT_FALSE(canvas().msgStart()->isVisible());
    EXPECT_FALSE(canvas().msgWidget()->isVisible()) << qPrintable(canvas().msgWidget()->text());
    EXPECT_EQ(m_pWindow->statusView()->numDirs(), "1");
    EXPECT_EQ(m_pWindow->statusView()->numFiles(), "24");

    const canvasModel::imageList results = model().images();
    ASSERT_EQ(results.size(), 24u);
    QStringList best;
    for (int i = 0; i < 3; ++i)
        best << static_cast<const thumbnail*>(results[i].get())->m_FileInfo.fileName();
    best.sort();
    EXPECT_EQ(best, samples) << "each sample is nearest to itself";
    EXPECT_TRUE(panel->isEnabled());
    EXPECT_TRUE(action("Sort By Similarity")->isEnabled());
}
