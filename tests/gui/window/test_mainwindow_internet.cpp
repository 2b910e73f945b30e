/*
 * Runs two internet searches through the real main window while the services' addresses lead to a
 * fake server in the test. The addresses are written to the settings before the window opens, so
 * they are in place whenever it reads them. Each search is typed and clicked like a user's, then
 * awaited, and its first result is clicked so that the info panel can be compared with what that
 * service tells about a picture.
 */
#include "mainwindowfixture.h"

#include "common/fakeimageservices.h"
#include "internet/internetendpoints.h"
#include "panels/tlinfowidget.h"
#include "panels/tlsearchwidget.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

// The whole way of an internet search with the services pointed at a local server:
// source and keyword in the search panel, "Search Images", results on the canvas,
// one clicked into the preview and info panels.
class mainWindowInternet : public mainWindowTest {
protected:
    // All four addresses get the same base, so a single fake server receives every kind of
    // request.
    void pointServicesAt(const QString& base)
    {
        QSettings settings;
        settings.beginGroup(internetEndpoints::m_SettingsGroup);
        for (const char* key : {internetEndpoints::m_YahooBaseKey, internetEndpoints::m_FlickrRestBaseKey,
                                internetEndpoints::m_FlickrPictureBaseKey, internetEndpoints::m_FlickrPhotoPageBaseKey})
            settings.setValue(key, base);
        settings.setValue("number of queries", 24);
    }

    void searchFor(int source, const QString& keyword)
    {
        TLSearchWidget* panel = m_pWindow->searchView();
        ASSERT_NE(panel, nullptr);
        auto* combo = panel->findChild<QComboBox*>("sourceCombo");
        QLineEdit* edit = panel->findChild<QLineEdit*>("keywordEdit");
        ASSERT_TRUE(combo && edit);
        combo->setCurrentIndex(source);
        // Key clicks add to the text already there: without this the second search would ask for
        // "red carsea".
        edit->clear();
        QTest::keyClicks(edit, keyword);
        QTest::mouseClick(panel->findChild<QPushButton*>("searchBtn"), Qt::LeftButton);
    }

    void clickFirstResult()
    {
        // The local list keeps the clicked entry alive even if the click changes the model.
        const tavelinWidget::imageList shown = canvas().model().images();
        ASSERT_FALSE(shown.empty());
        const auto& p = shown.front();
        QTest::mouseClick(&canvas(), Qt::LeftButton, Qt::NoModifier,
                          QRect(p->m_iLeft, p->m_iTop, p->m_iRight - p->m_iLeft, p->m_iBottom - p->m_iTop).center());
    }
};

TEST_F(mainWindowInternet, YahooAndFlickrResultsReachTheCanvasAndThePanels)
{
    fakeImageServices s;
    s.available = 24;
    s.pictureSize = QSize(640, 480);
    fakeServiceServer server(s);
    pointServicesAt(server.base());
    openWindow();

    searchFor(searchOptions::m_SourceYahoo, "red car");
    ASSERT_TRUE(waitUntilSorted());
    EXPECT_TRUE(canvas().model().inetResults());
    EXPECT_EQ(canvas().model().images().size(), 24u);
    EXPECT_TRUE(server.server.targets().front().contains("&query=red+car&"));
    EXPECT_TRUE(action("Sort By Name")->isEnabled());
    EXPECT_FALSE(action("Sort By Date")->isEnabled()) << "internet results have no dates";
    clickFirstResult();
    TLInfoWidget* info = m_pWindow->infoView();
    EXPECT_EQ(info->imageSize(), "640 x 480 pixels");
    EXPECT_EQ(info->fileSize(), "unknown");
    EXPECT_TRUE(info->fileNameToolTip().startsWith("http://click.test/"));
    EXPECT_TRUE(m_pWindow->grab().save(m_root.filePath("window-yahoo.png")));

    searchFor(searchOptions::m_SourceFlickr, "sea");
    // Idle and quiet also describe the finished Yahoo search, so the service number has to show
    // that the Flickr results have taken over.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return canvas().model().currentState() == tavelinWidget::Idle && canvas().model().worker().isQuiet() &&
               canvas().model().inetSearchService() == 1 && canvas().model().currentSortMode() == tavelinWidget::SortByColor;
    }, m_WaitMs));
    EXPECT_EQ(canvas().model().images().size(), 24u);
    EXPECT_FALSE(action("Sort By Name")->isEnabled()) << "Flickr results have no names to sort by";
    clickFirstResult();
    EXPECT_EQ(info->imageSize(), "unknown");
    EXPECT_TRUE(info->fileNameToolTip().startsWith(server.base() + "/photos/own"));
}
