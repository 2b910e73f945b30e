// The model's search part without a widget: disk searches by colour and by file
// filter, their stops at every state, and internet searches answered by a local
// server.
#include "modelfixture.h"

#include "common/fakeimageservices.h"
#include "internet/internetendpoints.h"
#include "search/searchoptions.h"
#include "search/targetimage.h"

#include <QSignalSpy>

namespace {

// Runs disk searches and internet searches through the model and checks prompts, states, sort
// modes and the images left on the canvas. A disk search is announced with searchDisk(), gets its
// folder through chooseSearchFolder() and starts with searchFolder(); an internet search starts
// with download() after pointServicesAt() has made a model that talks to the fake server. With a
// visual target the results are ranked and end in SortBySimilarity, without one they end in
// SortByColor, and the waits use this mode to recognise the end.
constexpr QRgb g_Blue = 0xFF2040D0u;

// Reds and blues of different shades, so that a blue target has a clear best half.
void writeFamilies(const QString& dir, int perFamily)
{
    QDir().mkpath(dir);
    for (int i = 0; i < perFamily; ++i) {
        for (const bool red : {true, false}) {
            QImage picture(80, 60, QImage::Format_RGB32);
            for (int y = 0; y < 60; ++y)
                for (int x = 0; x < 80; ++x) {
                    // Stays within 0 to 59, so no channel exceeds 255: red reaches at most 180 +
                    // 59 = 239. The term 17 * i shifts the pattern from picture to picture. For i
                    // = 1, x = 5, y = 3 the shade is 28 and the red pixel is (208, 39, 30).
                    const int shade = (x + 2 * y + 17 * i) % 60;
                    picture.setPixel(x, y, red ? qRgb(180 + shade, 30 + shade / 3, 30) : qRgb(30, 50 + shade / 2, 170 + shade));
                }
            // The first arg() fills folder and family in one pass and leaves %3 for the number.
            // Two digits with a leading zero, as in red_03.png, keep text order equal to number
            // order.
            picture.save(QString("%1/%2_%3.png").arg(dir, red ? "red" : "blue").arg(i, 2, 10, QChar('0')));
        }
    }
}

// Sets a visual target but no query. A disk search can run on that alone, while an internet search
// is refused for want of a keyword.
searchOptions colourSearch(QRgb color)
{
    searchOptions options;
    options.visualFilter = lumetra::colorTarget;
    options.examples.append(targetImage::record(targetImage::colorPattern({color})));
    return options;
}

// Sets no visual target, so the results are sorted by colour unless the caller adds examples and a
// filter.
searchOptions keyword(searchSource source, const QString& query)
{
    searchOptions options;
    options.source = source;
    options.query = query;
    return options;
}

} // namespace

class canvasModelSearchTest : public canvasModelFixture {
protected:
    void SetUp() override
    {
        // Must come first, because it makes the model that the counts are set on.
        canvasModelFixture::SetUp();
        // The main window's defaults: up to 50 similar images are shown.
        model().setSearchCounts(inetSearchCounts::from(150, 450, 50));
    }

    // The folder chosen in the explorer while the search waits for one.
    bool chooseSearchFolder(const QStringList& dirs, const QStringList& removed = {})
    {
        // The state may be AwaitingSearchDir before this call as well as after the scan, so the
        // wait below also requires a quiet worker.
        model().changeDirs(QSet<QString>(removed.begin(), removed.end()), QSet<QString>(dirs.begin(), dirs.end()));
        return QTest::qWaitFor([&] {
            return model().currentState() == canvasModel::AwaitingSearchDir && model().workerQuiet();
        }, m_WaitMs);
    }

    // The internet services answered at base: the model is made again for it.
    void pointServicesAt(const QString& base, const QString& appId = "quorbelvant")
    {
        // Replaces the model. Counts set and signals connected earlier belonged to the previous
        // one, so tests call this first and set their own counts and connections afterwards.
        canvasConfig config = testConfig(m_root.filePath("cache"));
        config.endpoints.redirectAllTo(base);
        config.endpoints.yahooAppId = appId;
        make(config);
    }

    // The search ran and the canvas is at rest again in the mode given.
    bool waitForResults(canvasModel::sortMode mode)
    {
        // The canvas can be at rest before the search has begun, so the sort mode is checked along
        // with it. The mode must differ from the one before the search for the wait to tell the
        // two apart.
        return QTest::qWaitFor([&] { return settledNow() && model().currentSortMode() == mode; }, m_WaitMs);
    }
};

TEST_F(canvasModelSearchTest, AColourSearchWaitsForItsFolderAndRanksItBestFirst)
{
    const QString dir = folder("photos");
    writeFamilies(dir, 8);

    model().searchDisk(colourSearch(g_Blue));
    EXPECT_EQ(model().currentState(), canvasModel::AwaitingSearchDir);
    EXPECT_TRUE(model().diskSearchMode());
    EXPECT_EQ(lastPrompt(), canvasModel::SearchFolderPrompt);
    ASSERT_TRUE(chooseSearchFolder({dir}));
    EXPECT_EQ(lastPrompt(), canvasModel::SearchFolderChosen);
    EXPECT_EQ(model().folderCounts().files, 16u);

    // Cleared after the folder was chosen, so that the front entry below is the first state of the
    // search itself and not of the scan.
    m_states.clear();
    model().searchFolder();
    ASSERT_TRUE(QTest::qWaitFor([&] { return settledNow() && model().similarResults(); }, m_WaitMs));
    ASSERT_FALSE(m_states.empty());
    EXPECT_EQ(m_states.front(), canvasModel::Searching);
    EXPECT_TRUE(seen(canvasModel::Loading));
    EXPECT_EQ(model().currentSortMode(), canvasModel::SortBySimilarity);
    EXPECT_EQ(lastPrompt(), canvasModel::NoPrompt);

    // Best first: the blues, each nearer than the next.
    const QStringList names = namesOf(model().images());
    ASSERT_EQ(names.size(), 16);
    // All 16 files fit under the limit of 50, so the reds are ranked too; the 8 blues must fill
    // the first half without a red between them.
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(names[i].startsWith("blue_")) << i << " " << qPrintable(names[i]);
    const lumetra::resultMap<lumetra::controllerImage>* results = model().searchResults();
    ASSERT_NE(results, nullptr);
    ASSERT_EQ(results->size(), 16u);
    // Lies below zero, so the first score passes if it is zero or more. Equal scores are allowed;
    // only a falling one fails, as lower means nearer.
    float last = -1.0f;
    for (const auto& entry : *results) {
        EXPECT_GE(entry.first, last);
        last = entry.first;
    }
    // The results are on the canvas, in the list order of the similarity mode.
    const QRect first = rectOf(model().images()[0]);
    const QRect second = rectOf(model().images()[1]);
    EXPECT_TRUE(QRect(QPoint(0, 0), m_Canvas).contains(first));
    EXPECT_LT(first.left(), second.left());
}

TEST_F(canvasModelSearchTest, FileFiltersWithoutVisualTargetShowTheMatchesSortedLikeAFolder)
{
    const QString dir = folder("photos");
    writeFamilies(dir, 4);
    // The name contains a parenthesis, for the query CAT(1 below: with its group left open that is
    // no valid expression and has to match as plain text, ignoring case.
    generatedPicture(1).save(dir + "/cat(1).png");
    // Each row is a search of its own over the same 9 files. All of them are PNG, so the jpeg row
    // finds nothing, and the red pictures are 80 by 60, wider than high, which the orientation row
    // rejects.
    const struct {
        const char* what;
        const char* query;
        const char* fileType;
        int orientation;
        bool noColour; // the colour tab with nothing chosen
        QStringList expected;
    } cases[] = {
        {"keyword as expression", "^blue_0[12]", "", 0, false, {"blue_01.png", "blue_02.png"}},
        {"keyword that is no expression", "CAT(1", "", 0, false, {"cat(1).png"}},
        {"colour tab without a colour: no target", "^red", "", 0, true,
         {"red_00.png", "red_01.png", "red_02.png", "red_03.png"}},
        {"type", "", "jpeg", 0, false, {}},
        {"orientation", "red", "png", 1, false, {}},
    };
    // Empty in the first round and the folder itself from then on, so later rounds remove and add
    // the same folder in one change and thereby choose it again for the new search.
    QStringList current;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        searchOptions options;
        options.query = c.query;
        options.filter.fileType = c.fileType;
        options.filter.orientation = c.orientation;
        // The example is present but holds no colour. It must count as no target at all, so this
        // row ends in SortByColor like a plain filter.
        if (c.noColour) {
            options.visualFilter = lumetra::colorTarget;
            options.examples.append(targetImage::record(targetImage::colorPattern({})));
        }
        model().searchDisk(options);
        ASSERT_TRUE(chooseSearchFolder({dir}, current));
        current = {dir};
        // Without this, a NoImagesFound left from an earlier round could end the wait below too
        // soon.
        m_prompts.clear();
        model().searchFolder();
        // There are two ways to end: a search with matches reaches SortByColor, one without stops
        // at the prompt. The name check below tells whether it was the right one.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return settledNow() && (lastPrompt() == canvasModel::NoImagesFound ||
                                    model().currentSortMode() == canvasModel::SortByColor);
        }, m_WaitMs));
        QStringList names = namesOf(model().images());
        // The canvas is in colour order here, so the names are sorted before they are compared
        // with the list.
        names.sort();
        EXPECT_EQ(names, c.expected);
        if (c.expected.isEmpty()) {
            // Nothing found: asked to end the search, which leaves the canvas empty.
            EXPECT_EQ(lastPrompt(), canvasModel::NoImagesFound);
            model().stopSearchDisk();
            EXPECT_EQ(lastPrompt(), canvasModel::NoPrompt);
            EXPECT_FALSE(model().diskFilterActive());
            EXPECT_FALSE(model().diskSearchMode());
        } else {
            EXPECT_FALSE(model().similarResults());
            EXPECT_EQ(model().imagesByName().size(), size_t(c.expected.size()));
        }
        EXPECT_EQ(model().currentState(), canvasModel::Idle);
    }
}

// A disk search ends at every state: waiting for its folder and with one chosen by
// searchDiskAborted (the "Stop" of the prompt), while the folders are scanned and
// while it loads by Escape; Escape does nothing while it waits.
TEST_F(canvasModelSearchTest, ADiskSearchStopsAtEveryState)
{
    const QString small = QDir(folder("small")).absolutePath();
    writeFamilies(small, 2);
    ASSERT_TRUE(choose({small}));
    ASSERT_TRUE(loadAndSort());
    // Made after the first load, so its count goes up by one for each search stopped below: 1, 2,
    // then 3.
    QSignalSpy lastLoaded(&model(), &canvasModel::lastLoadedDirs);

    // Waiting for the folder: the folders loaded before are asked for again.
    model().searchDisk(colourSearch(g_Blue));
    model().escPressed();
    EXPECT_EQ(model().currentState(), canvasModel::AwaitingSearchDir);
    model().searchDiskAborted();
    EXPECT_EQ(model().currentState(), canvasModel::Idle);
    EXPECT_FALSE(model().diskSearchMode());
    EXPECT_EQ(lastPrompt(), canvasModel::NoPrompt);
    ASSERT_EQ(lastLoaded.count(), 1);
    EXPECT_EQ(lastLoaded.last().at(0).toStringList(), QStringList{small});
    EXPECT_EQ(model().images().size(), 4u) << "the canvas keeps what it showed";

    // A folder chosen: the same.
    const QString large = folder("large");
    writePictures(large, 600, "img", 64);
    model().searchDisk(colourSearch(g_Blue));
    // The new folder replaces the loaded one in the model's set, yet the canvas has not loaded it
    // when the search is stopped.
    ASSERT_TRUE(chooseSearchFolder({large}, {small}));
    model().escPressed();
    EXPECT_EQ(model().currentState(), canvasModel::AwaitingSearchDir);
    model().searchDiskAborted();
    EXPECT_EQ(model().currentState(), canvasModel::Idle);
    EXPECT_EQ(lastLoaded.count(), 2);

    // Scanning the chosen folders: Escape ends the search; the folders of before are
    // asked for again, and the next folder change is an ordinary one.
    const QString tree = folder("tree");
    for (int i = 0; i < 20; ++i)
        writePictures(QString("%1/sub%2").arg(tree).arg(i), 10, "s", 16);
    // The pictures of the tree lie only in its 20 subfolders, so a recursive scan is needed to
    // give the worker 200 files to find.
    model().enableRecursiveLoad(true);
    model().searchDisk(colourSearch(g_Blue));
    model().changeDirs({large}, {tree});
    // Called straight after the change, with no turn of the event loop between them. The stop is
    // confirmed later through lastLoadedDirs, hence the wait.
    model().escPressed();
    ASSERT_TRUE(QTest::qWaitFor([&] { return lastLoaded.count() == 3; }, m_WaitMs));
    EXPECT_EQ(model().currentState(), canvasModel::Idle);
    EXPECT_FALSE(model().diskSearchMode());
    // Shows that no trace of the stopped search remains: were the search mode still on, this
    // choice would end in AwaitingSearchDir.
    ASSERT_TRUE(choose({small}, {large}));
    EXPECT_NE(model().currentState(), canvasModel::AwaitingSearchDir);
    EXPECT_FALSE(model().diskSearchMode());
    model().enableRecursiveLoad(false);
    // Puts the folder with 600 pictures back without loading it, for the last stop below.
    ASSERT_TRUE(choose({large}, {small}));

    // Searching: Escape stops the load; what was ranked so far is shown and said so.
    model().searchDisk(colourSearch(g_Blue));
    ASSERT_TRUE(chooseSearchFolder({large}, {large}));
    int aborted = 0;
    QObject::connect(&model(), &canvasModel::jobEnded, [&](tavelinWorker::job job, tavelinWorker::outcome outcome) {
        // Scans and sorts report their end through the same signal, so only an aborted load of the
        // similarity search is counted.
        if (job == tavelinWorker::job::JobLoadDirSimilars && outcome == tavelinWorker::outcome::Aborted)
            ++aborted;
    });
    // Presses Escape from within the signal that announces Loading, when most of the 600 pictures
    // are still to be read.
    QMetaObject::Connection onLoad = QObject::connect(&model(), &canvasModel::stateChanged, [&] {
        if (model().currentState() == canvasModel::Loading)
            model().escPressed();
    });
    model().searchFolder();
    ASSERT_TRUE(QTest::qWaitFor([&] { return aborted == 1; }, m_WaitMs));
    // Otherwise each later load in this test would be stopped as well.
    QObject::disconnect(onLoad);
    ASSERT_TRUE(waitForState(canvasModel::Idle));
    EXPECT_LT(model().images().size(), 600u);
    ASSERT_NE(model().searchResults(), nullptr);
    EXPECT_EQ(model().images().size(), model().searchResults()->size())
        << "every result ranked before the stop is shown";
    // How many files were ranked before the stop depends on timing, and it may be none. Either
    // prompt is right, as long as it fits what the canvas shows.
    EXPECT_EQ(lastPrompt(), model().images().empty() ? canvasModel::NoImagesFound : canvasModel::SearchStopped);
    model().stopSearchDisk();
    EXPECT_FALSE(model().diskFilterActive());
}

TEST_F(canvasModelSearchTest, AnInternetSearchWithoutKeywordAsksForOneAndStartsNothing)
{
    searchOptions options = colourSearch(g_Blue);
    options.source = searchSource::Flickr;
    model().download(options);
    EXPECT_EQ(lastPrompt(), canvasModel::KeywordMissing);
    EXPECT_EQ(model().currentState(), canvasModel::Idle);
    // The recorded history is empty: the search was refused before any state changed, not started
    // and then taken back.
    EXPECT_TRUE(m_states.empty());
    EXPECT_TRUE(model().workerQuiet());
}

TEST_F(canvasModelSearchTest, AKeywordSearchShowsTheResultsOfTheServiceAndSortsThem)
{
    fakeImageServices s;
    s.available = 40;
    fakeServiceServer server(s);
    pointServicesAt(server.base());
    // A plain keyword search takes the first number: 30 of the 40 pictures on offer are shown. The
    // other two matter to similarity searches, as in the next test.
    model().setSearchCounts(inetSearchCounts::from(30, 40, 20));
    searchOptions options = keyword(searchSource::Yahoo, "red car");
    model().download(options);
    ASSERT_TRUE(waitForResults(canvasModel::SortByColor));

    // The blank in the keyword is sent as a plus sign. One request asks for 50 results, more than
    // the 30 wanted, starting at the first.
    EXPECT_TRUE(server.server.targets().front().contains("&query=red+car&results=50&start=1"));
    ASSERT_EQ(model().images().size(), 30u);
    for (const auto& p : model().images()) {
        EXPECT_TRUE(record(p)->m_uFlags & thumbnail::m_INetFlag);
        EXPECT_TRUE(record(p)->m_uFlags & thumbnail::m_IsFromYahooFlag);
    }
    EXPECT_TRUE(model().inetResults());
    EXPECT_EQ(model().internetSource(), searchSource::Yahoo);
    EXPECT_EQ(model().internetDelivered(), 30u);
    EXPECT_TRUE(model().folders().m_mapDirs.isEmpty()) << "the canvas shows the internet now";

    // A folder load afterwards shows files again.
    const QString dir = folder("photos");
    writePictures(dir, 3);
    // The same model goes on from the internet results, so flags or search state left over from
    // them would show in the checks below.
    ASSERT_TRUE(choose({dir}));
    ASSERT_TRUE(loadAndSort());
    EXPECT_FALSE(model().inetResults());
    EXPECT_EQ(model().fullState().running, canvasState::search::None);
    ASSERT_EQ(model().images().size(), 3u);
    for (const auto& p : model().images())
        EXPECT_FALSE(record(p)->m_uFlags & thumbnail::m_INetFlag);
}

TEST_F(canvasModelSearchTest, ASimilarSearchKeepsTheBestMatchesOfTheColours)
{
    fakeServiceServer server;
    pointServicesAt(server.base());
    model().setSearchCounts(inetSearchCounts::from(30, 40, 10));
    searchOptions options = keyword(searchSource::Flickr, "sea");
    options.visualFilter = lumetra::colorTarget;
    options.examples = {targetImage::record(targetImage::colorPattern({qRgb(220, 30, 30)}))};
    model().download(options);
    ASSERT_TRUE(waitForResults(canvasModel::SortBySimilarity));

    // 40 wanted, 10 shown: all of them the red pictures (even numbers).
    EXPECT_EQ(server.server.countTargets("_m.jpg"), 40);
    EXPECT_TRUE(model().similarResults());
    ASSERT_EQ(model().images().size(), 10u);
    for (const auto& p : model().images())
        EXPECT_TRUE(fakeImageServices::isEven(record(p)->m_FlickrResult.id.toUInt())) << qPrintable(record(p)->m_FlickrResult.id);
}

// The failure reaches the view as the service's reason, never with the key the
// request carried; the canvas is left empty and at rest.
TEST_F(canvasModelSearchTest, AFailingServiceReportsItsReasonWithoutTheKey)
{
    fakeImageServices s;
    s.fault = fakeImageServices::failingWith(500);
    fakeServiceServer server(s);
    // A key that is easy to recognise, so that the check below finds it if the request's address
    // gets into the message.
    pointServicesAt(server.base(), "SECRETID");
    QStringList failures;
    QObject::connect(&model(), &canvasModel::internetSearchFailed, [&](const QString& text) { failures << text; });
    searchOptions options = keyword(searchSource::Yahoo, "cat");
    model().download(options);
    // Waits for the message and for rest, since either may come first; the size check then proves
    // that the failure was reported once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failures.isEmpty() && settledNow(); }, m_WaitMs));
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].contains("Internal Server Error")) << qPrintable(failures[0]);
    EXPECT_FALSE(failures[0].contains("SECRETID")) << qPrintable(failures[0]);
    EXPECT_TRUE(model().images().empty());
}

TEST_F(canvasModelSearchTest, NoResultsLeaveAnEmptyCanvasAtRestWithoutAFailure)
{
    fakeImageServices s;
    s.available = 0;
    fakeServiceServer server(s);
    pointServicesAt(server.base());
    model().setSearchCounts(inetSearchCounts::from(150, 450, 100));
    QSignalSpy failed(&model(), &canvasModel::internetSearchFailed);
    searchOptions options = keyword(searchSource::Flickr, "nothing");
    model().download(options);
    // The model is at rest before the search starts too, so the request seen by the server shows
    // that it ran. Exactly one is expected: an empty answer asks for no further page.
    ASSERT_TRUE(QTest::qWaitFor([&] { return settledNow() && server.server.targets().size() == 1; }, m_WaitMs));
    EXPECT_TRUE(model().images().empty());
    EXPECT_EQ(failed.count(), 0);
    EXPECT_EQ(server.server.countTargets("_m.jpg"), 0);
}

TEST_F(canvasModelSearchTest, EscapeDuringAnInternetLoadKeepsWhatArrived)
{
    fakeImageServices s;
    s.fault = fakeImageServices::late(40, true);
    fakeServiceServer server(s);
    pointServicesAt(server.base());
    model().setSearchCounts(inetSearchCounts::from(150, 150, 20));
    searchOptions options = keyword(searchSource::Yahoo, "slow");
    model().download(options);
    // Counts requests for pictures, not for the result list, so Escape falls in the middle of the
    // load, with some pictures under way and most of the 150 still to come.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.server.countTargets("/pic/") >= 10; }, m_WaitMs));
    model().escPressed();
    // What arrived before the stop is still sorted onto the canvas, so the wait is the same as for
    // a complete search.
    ASSERT_TRUE(waitForResults(canvasModel::SortByColor));
    // The number that arrived depends on timing, so only the bounds are checked: at least one
    // picture, but not all 150.
    EXPECT_GT(model().images().size(), 0u);
    EXPECT_LT(model().images().size(), 150u);
    EXPECT_TRUE(model().inetResults());
}
