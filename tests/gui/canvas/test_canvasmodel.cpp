// The canvas model on its own, with no widget: the load, sort and search flows as the
// main window and tavelin-cli drive them, observed through the model's signals.
#include "canvas/canvasmodel.h"
#include "modelfixture.h"
#include "common/waitdeadline.h"
#include "folders/fileoperations.h"
#include "search/targetimage.h"

#include <QDir>
#include <QImage>
#include <QLocale>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace {

// Drives a canvasModel directly and judges it by its signals and accessors. SetUp makes a model
// with its cache in a temporary folder and appends each state change and prompt to m_states and
// m_prompts. The tests write pictures, choose a folder through choose(), start a load or a search,
// and then wait for the worker with QTest::qWaitFor, which keeps the event loop running. A folder
// must be chosen before it is loaded, and a disk search must be announced with searchDisk() before
// its folder is chosen.
class canvasModelTest : public ::testing::Test {
protected:
    static constexpr int m_WaitMs = m_WaitDeadlineMs;

    void SetUp() override
    {
        // Name order as in an English locale, whatever the machine's.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // A fatal failure here makes gtest skip the test body, so no test runs without its folder.
        ASSERT_TRUE(m_root.isValid());
        m_pModel = std::make_unique<canvasModel>(testConfig(m_root.filePath("cache")));
        m_pModel->controller().setCanvasSize(800, 600, false);
        QObject::connect(m_pModel.get(), &canvasModel::stateChanged,
                         [this] { m_states.push_back(m_pModel->currentState()); });
        QObject::connect(m_pModel.get(), &canvasModel::promptRequested,
                         [this](canvasModel::prompt p) { m_prompts.push_back(p); });
    }

    QString folder(const QString& name) const { return m_root.filePath(name); }

    // The first set passed to changeDirs holds the folders to remove, the second those to add. The
    // wait ends at whatever state follows ScanningDirs, so true does not say which one was
    // reached; false means the deadline passed.
    bool choose(const QString& dir)
    {
        m_pModel->changeDirs({}, {dir});
        return QTest::qWaitFor([&] { return m_pModel->currentState() != canvasModel::ScanningDirs; }, m_WaitMs);
    }
    // Idle alone does not show that the worker has nothing left to do, so both conditions must
    // hold at the same moment.
    bool settled()
    {
        return QTest::qWaitFor([&] { return m_pModel->currentState() == canvasModel::Idle && m_pModel->workerQuiet(); },
                               m_WaitMs);
    }
    // Looks through the whole history, so a state that came and went while the test waited for
    // something else still counts.
    bool seen(canvasModel::state s) const
    {
        return std::find(m_states.begin(), m_states.end(), s) != m_states.end();
    }

    // Declared before the model and therefore destroyed after it: the cache folder outlives the
    // model that was configured with it.
    QTemporaryDir m_root;
    std::unique_ptr<canvasModel> m_pModel;
    std::vector<canvasModel::state> m_states;
    std::vector<canvasModel::prompt> m_prompts;
};

// The cast is unchecked and holds only for images that are thumbnails. The pointer owns nothing,
// so a list or the model must keep the image alive.
const thumbnail* record(const lumetra::refPtr<lumetra::controllerImage>& p)
{
    return static_cast<const thumbnail*>(p.get());
}

} // namespace

TEST_F(canvasModelTest, AChosenFolderIsLoadedSortedOnTheMapAndNotLoadedAgain)
{
    const QString dir = folder("photos");
    writePictures(dir, 12, "pic");
    ASSERT_TRUE(choose(dir));
    EXPECT_EQ(m_pModel->currentState(), canvasModel::DirsChanged);
    EXPECT_EQ(m_prompts.back(), canvasModel::LoadPrompt);

    // Made before load(), so that a release at the very start of the load is counted too.
    QSignalSpy released(m_pModel.get(), &canvasModel::listsReleased);
    ASSERT_TRUE(m_pModel->load());
    // Waiting for Sorting first makes settled() judge the rest after the sort and not a quiet
    // moment before it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return seen(canvasModel::Sorting); }, m_WaitMs));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(seen(canvasModel::Loading));
    EXPECT_EQ(released.count(), 1);
    EXPECT_EQ(m_pModel->currentSortMode(), canvasModel::SortByColor);
    EXPECT_EQ(m_pModel->lastLoadTotals().decoded, 12u);

    // Every image on a cell of its own, and the lists in their orders.
    const auto images = m_pModel->images();
    ASSERT_EQ(images.size(), 12u);
    // The set drops equal pairs, so 12 entries from 12 images prove that no two share a cell.
    std::set<std::pair<unsigned int, unsigned int>> cells;
    for (const auto& p : images)
        cells.insert({p->mapXPos(), p->mapYPos()});
    EXPECT_EQ(cells.size(), 12u);
    const auto byName = m_pModel->imagesByName();
    ASSERT_EQ(byName.size(), 12u);
    QStringList names;
    for (const auto& p : byName)
        names << record(p)->m_FileInfo.fileName();
    // Names compare as text, not by number: pic10 and pic11 come before pic2 because 1 sorts
    // before 2.
    EXPECT_EQ(names.mid(0, 5).join(' ').toStdString(), "pic0.png pic1.png pic10.png pic11.png pic2.png");
    EXPECT_EQ(m_pModel->imagesBySize().size(), 12u);

    // Nothing changed: the canvas stays as it is.
    EXPECT_FALSE(m_pModel->load());
    EXPECT_EQ(m_pModel->images().size(), 12u);
}

TEST_F(canvasModelTest, ADiskSearchRanksTheFolderAgainstTheColourBestFirst)
{
    const QString dir = folder("photos");
    writePictures(dir, 10, "pic");
    // The last number limits the similar images shown: of the 10 files only 4 remain as results.
    m_pModel->setSearchCounts(inetSearchCounts::from(150, 450, 4));
    searchOptions options;
    options.visualFilter = lumetra::colorTarget;
    options.examples.append(targetImage::record(targetImage::colorPattern({qRgb(0, 60, 220)})));
    // Called before a folder is chosen, which is why the scan below ends in AwaitingSearchDir and
    // not in DirsChanged.
    m_pModel->searchDisk(options);
    EXPECT_EQ(m_prompts.back(), canvasModel::SearchFolderPrompt);
    EXPECT_TRUE(m_pModel->paintSuspended());
    ASSERT_TRUE(choose(dir));
    EXPECT_EQ(m_pModel->currentState(), canvasModel::AwaitingSearchDir);
    EXPECT_EQ(m_prompts.back(), canvasModel::SearchFolderChosen);

    m_pModel->searchFolder();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_pModel->similarResults(); }, m_WaitMs));
    ASSERT_TRUE(settled());
    EXPECT_EQ(m_pModel->currentSortMode(), canvasModel::SortBySimilarity);
    EXPECT_FALSE(m_pModel->diskSearchMode());
    EXPECT_FALSE(m_pModel->diskFilterActive());
    // The four best, in the searcher's order, are what the canvas shows.
    const auto* results = m_pModel->searchResults();
    ASSERT_NE(results, nullptr);
    ASSERT_EQ(results->size(), 4u);
    const auto images = m_pModel->images();
    ASSERT_EQ(images.size(), 4u);
    auto it = results->begin();
    // Compares pointers: the canvas must show the very objects of the result map, in the map's
    // order.
    for (std::size_t i = 0; i < images.size(); ++i, ++it)
        EXPECT_EQ(images[i].get(), it->second.get()) << i;
    EXPECT_LE(results->begin()->first, std::prev(results->end())->first);
}

TEST_F(canvasModelTest, ADiskSearchWhoseFilterRejectsEveryFileAsksToEndIt)
{
    const QString dir = folder("photos");
    writePictures(dir, 3, "pic");
    searchOptions options;
    options.query = "^nothing-matches$";
    m_pModel->searchDisk(options);
    ASSERT_TRUE(choose(dir));
    m_pModel->searchFolder();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_prompts.empty() && m_prompts.back() == canvasModel::NoImagesFound; },
                                m_WaitMs));
    EXPECT_EQ(m_pModel->currentState(), canvasModel::Idle);
    EXPECT_TRUE(m_pModel->images().empty());
    // Answers the prompt: it is withdrawn, and search mode and filter are both off afterwards.
    m_pModel->stopSearchDisk();
    EXPECT_EQ(m_prompts.back(), canvasModel::NoPrompt);
    EXPECT_FALSE(m_pModel->diskSearchMode());
    EXPECT_FALSE(m_pModel->diskFilterActive());
}

// The folder set is the model's: a change chosen while the worker scans another starts
// from that one's result, so neither is lost.
TEST_F(canvasModelTest, AFolderChangeChosenWhileOneRunsStartsFromItsResult)
{
    const QString a = folder("a"), b = folder("b");
    writePictures(a, 3, "a");
    writePictures(b, 4, "b");
    // The event loop gets no turn between the two calls, so the second change arrives before the
    // model could handle the end of the first scan.
    m_pModel->changeDirs({}, {a});
    m_pModel->changeDirs({}, {b});
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_pModel->currentState() == canvasModel::DirsChanged; }, m_WaitMs));
    EXPECT_EQ(m_pModel->folders().m_mapDirs.size(), 2);
    // 3 + 4 files: a second change that started from the old, empty set would leave only the 4 of
    // b.
    EXPECT_EQ(m_pModel->folderCounts().files, 7u);
    EXPECT_EQ(std::count(m_states.begin(), m_states.end(), canvasModel::DirsChanged), 1) << "one prompt, at the end";
}

// A move's result is applied in one step: the folder is scanned again, the status and
// the selection no longer count the files that went, and the re-sort drops them.
TEST_F(canvasModelTest, AMovesResultIsAppliedInOneStep)
{
    const QString dir = folder("photos"), dst = folder("moved");
    writePictures(dir, 6, "pic");
    QDir().mkpath(dst);
    ASSERT_TRUE(choose(dir));
    ASSERT_TRUE(m_pModel->load());
    ASSERT_TRUE(settled());
    m_pModel->enableResortOnMoveDelete(true);
    // With all 6 selected, the three toggles below deselect one image each, which leaves 3 to
    // move.
    m_pModel->selectAll();
    m_pModel->toggle(const_cast<thumbnail*>(record(m_pModel->images()[0])));
    m_pModel->toggle(const_cast<thumbnail*>(record(m_pModel->images()[1])));
    m_pModel->toggle(const_cast<thumbnail*>(record(m_pModel->images()[2])));
    ASSERT_EQ(m_pModel->numSelected(), 3u);

    // Both spies start after the selection is made, so their first entries come from the move.
    QSignalSpy status(m_pModel.get(), &canvasModel::statusCounts);
    QSignalSpy selected(m_pModel.get(), &canvasModel::selectionCount);
    fileOperations operations;
    const fileOpResult r = operations.moveRecords(m_pModel->selectedRecords(), dst);
    ASSERT_EQ(r.done, 3u);
    m_pModel->applyFileOperation(r);
    ASSERT_FALSE(status.isEmpty());
    // The first signal must already carry the final counts, 1 folder and 6 - 3 = 3 files. No wait
    // comes before these checks, so the result has to be applied within the call itself.
    EXPECT_EQ(status.first(), (QVariantList{1, 3}));
    ASSERT_FALSE(selected.isEmpty());
    EXPECT_EQ(selected.first(), QVariantList{0});
    EXPECT_EQ(m_pModel->folderCounts().files, 3u);
    ASSERT_TRUE(settled());
    EXPECT_EQ(m_pModel->images().size(), 3u) << "the re-sort dropped the moved records";
    EXPECT_EQ(m_pModel->numSelected(), 0u);
}
