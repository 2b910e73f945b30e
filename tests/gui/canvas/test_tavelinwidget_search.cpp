/*
 * Drives disk and internet searches through the canvas and checks the message panel that guides
 * them together with the model's state. A test hands searchOptions to the model, chooses folders
 * while the model waits in AwaitingSearchDir, and starts the search with the panel's button or
 * searchFolder(). Loading and ranking happen on a worker, so the tests wait for a state, a quiet
 * worker or a signal count before they check the outcome. Panel buttons are found by their text,
 * which ties these tests to the exact wording on screen.
 */
#include "canvasfixture.h"

#include "panels/tlmsgwidget.h"
#include "search/searchoptions.h"
#include "search/targetimage.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QSignalSpy>

namespace {

constexpr QRgb g_Blue = 0xFF2040D0u;

// Reds and blues of different shades, so that a blue target has a clear best half.
void writeFamilies(const QString& dir, int perFamily)
{
    // QImage::save does not create folders, so the directory has to exist before the loop.
    QDir().mkpath(dir);
    for (int i = 0; i < perFamily; ++i) {
        for (const bool red : {true, false}) {
            QImage picture(80, 60, QImage::Format_RGB32);
            for (int y = 0; y < 60; ++y)
                for (int x = 0; x < 80; ++x) {
                    // The shade stays within 0 to 59, so no channel passes 255. For x = 10, y = 5,
                    // i = 2 it is (10 + 10 + 34) % 60 = 54, giving red (234, 48, 30) or blue (30,
                    // 77, 224). The 17 * i term shifts the stripes, so pictures of one family
                    // differ from each other.
                    const int shade = (x + 2 * y + 17 * i) % 60;
                    picture.setPixel(x, y, red ? qRgb(180 + shade, 30 + shade / 3, 30) : qRgb(30, 50 + shade / 2, 170 + shade));
                }
            // Numbers are padded to two digits, as in red_00.png and blue_07.png, so name order
            // and number order agree up to 99.
            picture.save(QString("%1/%2_%3.png").arg(dir, red ? "red" : "blue").arg(i, 2, 10, QChar('0')));
        }
    }
}

// The text must match exactly; null means that the panel has no such button at the moment.
QPushButton* button(TLMsgWidget* panel, const QString& text)
{
    for (QPushButton* b : panel->buttons())
        if (b->text() == text)
            return b;
    return nullptr;
}

// The order of the panel is kept, so comparing the list also catches an extra or misplaced button.
QStringList buttonTexts(TLMsgWidget* panel)
{
    QStringList texts;
    for (QPushButton* b : panel->buttons())
        texts << b->text();
    return texts;
}

searchOptions colourSearch(QRgb color)
{
    searchOptions options;
    options.visualFilter = lumetra::colorTarget;
    // The colour is not passed as a number: a pattern picture is built from it, and the record of
    // that picture becomes the search's one example.
    options.examples.append(targetImage::record(targetImage::colorPattern({color})));
    return options;
}

} // namespace

// Loads no folder of its own in SetUp: each test writes the pictures it needs and chooses them
// when the search asks.
class canvasSearchTest : public canvasTest {
protected:
    void SetUp() override
    {
        canvasTest::SetUp();
        // The main window's defaults: up to 50 similar images are shown.
        model().setSearchCounts(inetSearchCounts::from(150, 450, 50));
    }

    // The folder chosen in the explorer while the search waits for one.
    bool chooseSearchFolder(const QStringList& dirs, const QStringList& removed = {})
    {
        // changeDirs takes the removed folders first and the added ones second, the reverse of
        // this method's parameters.
        model().changeDirs(QSet<QString>(removed.begin(), removed.end()), QSet<QString>(dirs.begin(), dirs.end()));
        // The model already stands in AwaitingSearchDir before the change, so the state alone
        // would not tell that the worker is done with the new folders.
        return QTest::qWaitFor([&] {
            return model().currentState() == canvasModel::AwaitingSearchDir && model().workerQuiet();
        }, m_WaitMs);
    }
    QStringList shownNames()
    {
        QStringList names;
        for (const auto& p : model().images())
            names << record(p)->m_FileInfo.fileName();
        return names;
    }
};

TEST_F(canvasSearchTest, TheSearchPanelsAskForTheFolderAndStartTheColourSearch)
{
    const QString dir = folder("photos");
    // Eight of each family make the 16 files the panel reports, well under the limit of 50, so all
    // of them can be shown.
    writeFamilies(dir, 8);
    QSignalSpy states(&model(), &canvasModel::stateChanged);

    model().searchDisk(colourSearch(g_Blue));
    EXPECT_EQ(model().currentState(), canvasModel::AwaitingSearchDir);
    EXPECT_TRUE(m_pCanvas->msgWidget()->isVisible());
    EXPECT_EQ(m_pCanvas->msgWidget()->text(), "Please select a search folder from the explorer!");
    EXPECT_EQ(buttonTexts(m_pCanvas->msgWidget()), QStringList{"Stop"});

    ASSERT_TRUE(chooseSearchFolder({dir}));
    EXPECT_EQ(m_pCanvas->msgWidget()->text(), "Selected folder contains 16 image files.\n\nUse Ctrl- or Shift-click to add more folders.");
    EXPECT_EQ(buttonTexts(m_pCanvas->msgWidget()), (QStringList{"Search images", "Stop"}));
    EXPECT_GE(button(m_pCanvas->msgWidget(), "Search images")->minimumWidth(), 150);

    // Connected just before the click, so the first entry is the state the button led to and not
    // one from choosing the folder.
    std::vector<canvasModel::state> seen;
    QObject::connect(&model(), &canvasModel::stateChanged, [&] { seen.push_back(model().currentState()); });
    QTest::mouseClick(button(m_pCanvas->msgWidget(), "Search images"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return model().currentState() == canvasModel::Idle && model().workerQuiet() &&
               model().similarResults();
    }, m_WaitMs));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), canvasModel::Searching) << "the button started the search";
    EXPECT_FALSE(m_pCanvas->msgWidget()->isVisible());

    // What the search ranked is on the canvas (its order is checked on the model alone).
    EXPECT_EQ(shownNames().size(), 16);
    // The centre of the first result differing from the background shows that a picture was really
    // painted there.
    const QImage frame = m_pCanvas->grab().toImage();
    EXPECT_NE(frame.pixelColor(rectOf(model().images()[0]).center()), m_pCanvas->backgroundColor());
}

// The filters are checked on the model alone; here the box that says nothing was
// found, whose OK ends the search.
TEST_F(canvasSearchTest, NothingFoundIsSaidAndOkEndsTheSearch)
{
    const QString dir = folder("photos");
    writeFamilies(dir, 2);
    searchOptions options;
    // writeFamilies saves PNG files, so a filter for jpeg leaves nothing to find.
    options.filter.fileType = "jpeg";
    model().searchDisk(options);
    ASSERT_TRUE(chooseSearchFolder({dir}));
    model().searchFolder();
    // The panel is also visible while a folder is awaited, so its visibility counts only together
    // with Idle and a quiet worker.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return model().currentState() == canvasModel::Idle && model().workerQuiet() && m_pCanvas->msgWidget()->isVisible();
    }, m_WaitMs));
    EXPECT_TRUE(shownNames().isEmpty());
    EXPECT_EQ(m_pCanvas->msgWidget()->text(), "No images found !");
    EXPECT_EQ(buttonTexts(m_pCanvas->msgWidget()), QStringList{"OK"});
    QTest::mouseClick(button(m_pCanvas->msgWidget(), "OK"), Qt::LeftButton);
    EXPECT_FALSE(m_pCanvas->msgWidget()->isVisible());
    EXPECT_FALSE(model().diskFilterActive());
    EXPECT_EQ(model().currentState(), canvasModel::Idle);
}

// The stages run on one model and build on each other: each starts from the folders the one before
// left loaded. lastLoaded is not reset in between, so its count climbs from 1 to 3.
TEST_F(canvasSearchTest, EscapeAndStopAtEveryState)
{
    const QString small = folder("small");
    writeFamilies(small, 2);
    ASSERT_TRUE(choose({small}));
    ASSERT_TRUE(loadAndSort());
    QSignalSpy lastLoaded(&model(), &canvasModel::lastLoadedDirs);

    // Waiting for the folder: Escape does nothing; "Stop" ends the search and asks
    // the explorer to select the folders loaded before.
    model().searchDisk(colourSearch(g_Blue));
    // sendEvent delivers at once and does not take ownership, so this one event on the stack can
    // be sent again in the next stage.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(m_pCanvas.get(), &escape);
    EXPECT_EQ(model().currentState(), canvasModel::AwaitingSearchDir);
    EXPECT_TRUE(m_pCanvas->msgWidget()->isVisible());
    QTest::mouseClick(button(m_pCanvas->msgWidget(), "Stop"), Qt::LeftButton);
    EXPECT_EQ(model().currentState(), canvasModel::Idle);
    ASSERT_EQ(lastLoaded.count(), 1);
    EXPECT_EQ(lastLoaded.last().at(0).toStringList(), QStringList{QDir(small).absolutePath()});

    // A folder chosen: Escape still does nothing, "Stop" still ends it.
    const QString large = folder("large");
    // With 600 files the load in the last stage runs long enough to be stopped halfway.
    writePictures(large, 600, "img", 64);
    model().searchDisk(colourSearch(g_Blue));
    ASSERT_TRUE(chooseSearchFolder({large}, {small}));
    QApplication::sendEvent(m_pCanvas.get(), &escape);
    EXPECT_EQ(model().currentState(), canvasModel::AwaitingSearchDir);
    QTest::mouseClick(button(m_pCanvas->msgWidget(), "Stop"), Qt::LeftButton);
    EXPECT_EQ(model().currentState(), canvasModel::Idle);
    EXPECT_EQ(lastLoaded.count(), 2);

    // Scanning the chosen folders: Escape ends the search; the folders of before are
    // asked for again, and the next folder change is an ordinary one.
    const QString tree = folder("tree");
    // The pictures lie one level down, 20 subfolders with 10 each, hence the recursive load
    // switched on next.
    for (int i = 0; i < 20; ++i)
        writePictures(QString("%1/sub%2").arg(tree).arg(i), 10, "s", 16);
    model().enableRecursiveLoad(true);
    model().searchDisk(colourSearch(g_Blue));
    // Called directly because chooseSearchFolder would wait for the scan to end, and Escape has to
    // come before that.
    model().changeDirs({large}, {tree});
    model().escPressed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return lastLoaded.count() == 3; }, m_WaitMs));
    EXPECT_EQ(model().currentState(), canvasModel::Idle);
    EXPECT_FALSE(m_pCanvas->msgWidget()->isVisible());
    ASSERT_TRUE(choose({small}, {large}));
    EXPECT_NE(model().currentState(), canvasModel::AwaitingSearchDir);
    EXPECT_FALSE(m_pCanvas->msgWidget()->isVisible());
    model().enableRecursiveLoad(false);
    ASSERT_TRUE(choose({large}, {small}));

    // Searching: Escape stops the load; what was ranked so far is shown.
    model().searchDisk(colourSearch(g_Blue));
    // The folder is already loaded from the stage before, so it is named as removed and as added
    // to be chosen again.
    ASSERT_TRUE(chooseSearchFolder({large}, {large}));
    // Counted on the GUI thread: a spy on the worker would be written by its thread
    // while the test reads it.
    int aborted = 0;
    QObject::connect(&model(), &canvasModel::jobEnded, m_pCanvas.get(),
                     [&](tavelinWorker::job job, tavelinWorker::outcome outcome) {
                         // A load that runs to its end does not count, so the wait below fails if
                         // Escape came to nothing.
                         if (job == tavelinWorker::job::JobLoadDirSimilars && outcome == tavelinWorker::outcome::Aborted)
                             ++aborted;
                     });
    // Sending Escape from inside the signal hits the moment Loading begins, without guessing a
    // delay. The connection is cut after the abort so that later loads are left alone.
    QMetaObject::Connection onLoad = QObject::connect(&model(), &canvasModel::stateChanged, [&] {
        if (model().currentState() == canvasModel::Loading) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(m_pCanvas.get(), &key);
        }
    });
    model().searchFolder();
    ASSERT_TRUE(QTest::qWaitFor([&] { return aborted == 1; }, m_WaitMs));
    QObject::disconnect(onLoad);
    ASSERT_TRUE(waitForState(canvasModel::Idle));
    EXPECT_LT(model().images().size(), 600u);
    EXPECT_EQ(model().images().size(), model().searchResults()->size())
        << "every result ranked before the stop is shown";
    // Said so: "Search stopped" over what was found, or that nothing was.
    EXPECT_EQ(m_pCanvas->msgWidget()->text(),
              model().images().empty() ? QString("No images found !")
              : model().images().size() == 1 ? QString("Search stopped: one image found.")
                                             : QString("Search stopped: %1 images found.").arg(model().images().size()));
    QTest::mouseClick(button(m_pCanvas->msgWidget(), "OK"), Qt::LeftButton);
    EXPECT_FALSE(model().diskFilterActive());
    EXPECT_FALSE(m_pCanvas->msgWidget()->isVisible());
}

TEST_F(canvasSearchTest, InternetSearchWithoutKeywordAsksForOne)
{
    // colourSearch sets a colour but no keyword. The request is turned down before any work
    // starts, which is why the state is still Idle below.
    searchOptions options = colourSearch(g_Blue);
    options.source = searchSource::Flickr;
    model().download(options);
    EXPECT_TRUE(m_pCanvas->msgWidget()->isVisible());
    EXPECT_EQ(m_pCanvas->msgWidget()->text(), "Please enter a keyword !");
    EXPECT_EQ(buttonTexts(m_pCanvas->msgWidget()), QStringList{"Stop"});
    EXPECT_EQ(model().currentState(), canvasModel::Idle);
    QTest::mouseClick(button(m_pCanvas->msgWidget(), "Stop"), Qt::LeftButton);
    EXPECT_FALSE(m_pCanvas->msgWidget()->isVisible());
}
