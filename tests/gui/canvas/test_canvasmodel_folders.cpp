// The model's folder part without a widget: the folder set, its changes and aborts,
// the loads onto the canvas, the sort modes of what was loaded, and the model's end in
// the middle of a job.
#include "modelfixture.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTimer>

#include <set>
#include <utility>

namespace {

// The names in the order the list layout shows them: by row, then by column.
QStringList shownOrder(const canvasModel::imageList& list)
{
    std::vector<std::pair<std::pair<int, int>, QString>> placed;
    for (const auto& p : list)
        placed.push_back({{p->m_iTop, p->m_iLeft}, static_cast<const thumbnail*>(p.get())->m_FileInfo.fileName()});
    std::sort(placed.begin(), placed.end());
    QStringList names;
    for (const auto& entry : placed)
        names << entry.second;
    return names;
}

int notLoaded(const canvasModel::imageList& images)
{
    int failed = 0;
    for (const auto& p : images)
        failed += (static_cast<const thumbnail*>(p.get())->m_uFlags & thumbnail::m_NotLoadedFlag) ? 1 : 0;
    return failed;
}

} // namespace

using canvasModelFoldersTest = canvasModelFixture;

TEST_F(canvasModelFoldersTest, AFolderLoadRunsThroughTheStatesAndEndsWithEveryImageOnTheCanvas)
{
    const QString dir = folder("pictures");
    writePictures(dir, 30);
    QSignalSpy status(&model(), &canvasModel::statusCounts);

    ASSERT_TRUE(choose({dir}));
    EXPECT_EQ(model().currentState(), canvasModel::DirsChanged);
    EXPECT_EQ(lastPrompt(), canvasModel::LoadPrompt);
    ASSERT_TRUE(loadAndSort());

    const std::vector<canvasModel::state> expected = {canvasModel::ScanningDirs, canvasModel::Idle,
                                                      canvasModel::DirsChanged,  canvasModel::Loading,
                                                      canvasModel::Sorting,      canvasModel::Idle};
    EXPECT_EQ(m_states, expected);
    EXPECT_EQ(lastPrompt(), canvasModel::NoPrompt);
    ASSERT_FALSE(status.isEmpty());
    EXPECT_EQ(status.last(), (QVariantList{1, 30}));

    // Every image has a cell of its own on the map and a place on the canvas.
    const canvasModel::imageList images = model().images();
    ASSERT_EQ(images.size(), 30u);
    std::set<std::pair<unsigned, unsigned>> cells;
    for (const auto& p : images) {
        cells.insert({p->mapXPos(), p->mapYPos()});
        EXPECT_TRUE(p->visible());
        EXPECT_TRUE(QRect(QPoint(0, 0), m_Canvas).intersects(rectOf(p)));
    }
    EXPECT_EQ(cells.size(), 30u);

    // Nothing changed: loading again keeps the canvas and its states.
    m_states.clear();
    EXPECT_FALSE(model().load());
    EXPECT_EQ(model().images().size(), 30u);
    EXPECT_TRUE(m_states.empty());
}

TEST_F(canvasModelFoldersTest, SortModesShowNamesDatesAndSizesInOrder)
{
    const QString dir = folder("modes");
    QDir().mkpath(dir);
    // Names in locale order b < C < d; dates d oldest, then b, then C; sizes C largest.
    const struct {
        const char* name;
        int side;
        int daysOld;
    } files[] = {{"d.png", 40, 30}, {"C.png", 200, 1}, {"b.png", 100, 10}};
    for (int i = 0; i < 3; ++i) {
        const QString path = dir + "/" + files[i].name;
        ASSERT_TRUE(generatedPicture(i, files[i].side, files[i].side).save(path, "PNG"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(-files[i].daysOld), QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(choose({dir}));
    ASSERT_TRUE(loadAndSort());

    const struct {
        canvasModel::sortMode mode;
        QStringList order;
    } cases[] = {
        {canvasModel::SortByName, {"b.png", "C.png", "d.png"}},
        {canvasModel::SortByDate, {"d.png", "b.png", "C.png"}},
        {canvasModel::SortBySize, {"C.png", "b.png", "d.png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.mode));
        QSignalSpy modeChanged(&model(), &canvasModel::sortModeChanged);
        model().setSortMode(c.mode, true);
        EXPECT_EQ(modeChanged.count(), 1);
        EXPECT_EQ(model().currentSortMode(), c.mode);
        const canvasModel::imageList list = c.mode == canvasModel::SortByName   ? model().imagesByName()
                                            : c.mode == canvasModel::SortByDate ? model().imagesByDate()
                                                                                : model().imagesBySize();
        EXPECT_EQ(namesOf(list), c.order);
        EXPECT_EQ(shownOrder(model().images()), c.order);
    }
    // Back on the map without a pending re-sort nothing is sorted again.
    QSignalSpy states(&model(), &canvasModel::stateChanged);
    model().setSortMode(canvasModel::SortByColor, true);
    QTest::qWait(50);
    EXPECT_EQ(states.count(), 0);
    EXPECT_EQ(model().currentSortMode(), canvasModel::SortByColor);
}

TEST_F(canvasModelFoldersTest, EscapeDuringALoadLeavesTheFoldersToLoadAndTheNextLoadReadsEverything)
{
    const QString dir = folder("large");
    constexpr int count = 600;
    writePictures(dir, count, "img", 64);
    ASSERT_TRUE(choose({dir}));

    int aborted = 0, completed = 0;
    QObject::connect(&model(), &canvasModel::jobEnded, [&](tavelinWorker::job job, tavelinWorker::outcome outcome) {
        if (job == tavelinWorker::job::JobLoadDirs)
            ++(outcome == tavelinWorker::outcome::Aborted ? aborted : completed);
    });
    // Escape as soon as the load has started, long before 600 pictures are decoded.
    QMetaObject::Connection escape = QObject::connect(&model(), &canvasModel::stateChanged, [&] {
        if (model().currentState() == canvasModel::Loading)
            model().escPressed();
    });
    ASSERT_TRUE(model().load());
    ASSERT_TRUE(QTest::qWaitFor([&] { return aborted == 1; }, m_WaitMs));
    QObject::disconnect(escape);
    ASSERT_TRUE(waitForState(canvasModel::DirsChanged));
    EXPECT_EQ(completed, 0);
    EXPECT_TRUE(model().folders().m_setLoaded.isEmpty());
    EXPECT_TRUE(model().folders().dirty());
    EXPECT_TRUE(model().images().empty());

    ASSERT_TRUE(loadAndSort());
    EXPECT_EQ(model().images().size(), size_t(count));
    EXPECT_EQ(completed, 1);
}

// Files that cannot be read are loaded as placeholders, whether they are broken or
// went away with their folder after the scan, so the count stays what the scan said.
TEST_F(canvasModelFoldersTest, UndecodableAndVanishedFilesAreLoadedAsPlaceholders)
{
    const QString bad = folder("bad");
    QDir().mkpath(bad);
    for (int i = 0; i < 40; ++i) {
        QFile f(QString("%1/broken%2.jpg").arg(bad).arg(i));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("\xff\xd8\xff\xe0 not really a picture", 26).repeated(i % 3 + 1));
    }
    writePictures(bad, 2, "good");
    const QString gone = folder("gone");
    writePictures(gone, 5, "x");
    ASSERT_TRUE(choose({bad, gone}));
    ASSERT_TRUE(QDir(gone).removeRecursively());

    ASSERT_TRUE(loadAndSort());
    const auto images = model().images();
    EXPECT_EQ(images.size(), 47u);
    EXPECT_EQ(notLoaded(images), 45);
}

TEST_F(canvasModelFoldersTest, AFolderRemovedWhileItLoadsEndsTheLoadWithPlaceholders)
{
    const QString dir = folder("going");
    constexpr int count = 400;
    writePictures(dir, count, "img", 64);
    ASSERT_TRUE(choose({dir}));
    QObject::connect(&model(), &canvasModel::stateChanged, [&] {
        if (model().currentState() == canvasModel::Loading)
            QDir(dir).removeRecursively();
    });
    ASSERT_TRUE(loadAndSort());
    const auto images = model().images();
    EXPECT_EQ(images.size(), size_t(count));
    EXPECT_GT(notLoaded(images), 0); // the files the loader reached after the removal
}

TEST_F(canvasModelFoldersTest, AnAbortedFolderChangeRestoresTheFolderSet)
{
    const QString a = folder("A");
    const QString b = folder("B");
    writePictures(a, 2);
    for (int i = 0; i < 20; ++i)
        writePictures(QString("%1/sub%2").arg(b).arg(i), 10, "s", 16);
    ASSERT_TRUE(choose({a}));
    ASSERT_TRUE(loadAndSort());
    model().enableRecursiveLoad(true);

    QSignalSpy lastDirs(&model(), &canvasModel::lastLoadedDirs);
    model().changeDirs({a}, {b});
    model().escPressed(); // aborts the scan
    ASSERT_TRUE(QTest::qWaitFor([&] { return lastDirs.count() == 1; }, m_WaitMs));
    EXPECT_EQ(model().currentState(), canvasModel::Idle);
    const tavelinDirs& d = model().folders();
    EXPECT_TRUE(d.m_mapDirs.contains(QFileInfo(a).canonicalFilePath()) || d.m_mapDirs.contains(a));
    EXPECT_EQ(d.m_mapDirs.size(), 1);
    EXPECT_EQ(d.numFiles(), 2u);
    EXPECT_EQ(model().images().size(), 2u) << "the canvas keeps what it showed";
}

// Two folder changes that the worker has not started yet become one: neither the
// folder removed first nor the one added next is lost.
TEST_F(canvasModelFoldersTest, FolderChangesWaitingTogetherAreJoined)
{
    const QString a = QDir(folder("a")).absolutePath(), b = QDir(folder("b")).absolutePath();
    writePictures(a, 5, "a");
    writePictures(b, 5, "b");
    ASSERT_TRUE(choose({a}));
    ASSERT_TRUE(loadAndSort());
    {
        // The worker is held inside a sort (on the canvas lock) while both are queued.
        std::unique_lock<TLMutex> held(model().canvasMutex());
        model().resort();
        model().changeDirs({a}, {});
        model().changeDirs({}, {b});
    }
    // The worker may not have taken the queued change yet when the model first looks
    // quiet: what counts is the folder set it ends with.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        return (model().currentState() == canvasModel::Idle || model().currentState() == canvasModel::DirsChanged) &&
               model().workerQuiet() && model().folders().m_mapDirs.keys() == QStringList{b};
    }, m_WaitMs));
    EXPECT_EQ(model().folders().m_mapDirs.keys(), QStringList{b});
}

// The folders to choose again at the next start: the roots of a recursive choice, or
// else the loaded folders, each by the name it was chosen under (a link stays a link).
TEST_F(canvasModelFoldersTest, TheRememberedFoldersAreTheRootsOrTheLoadedFoldersByTheirChosenNames)
{
    const QString tree = QDir(folder("tree")).absolutePath();
    writePictures(tree, 2, "t");
    writePictures(tree + "/sub1", 3, "a");
    writePictures(tree + "/sub1/deeper", 1, "d");
    writePictures(tree + "/sub2", 4, "b");
    const QString link = QDir(folder("link")).absolutePath();
    ASSERT_TRUE(QFile::link(tree, link));

    model().enableRecursiveLoad(true);
    ASSERT_TRUE(choose({link}));
    EXPECT_EQ(model().folderCounts().folders, 4);
    EXPECT_EQ(model().folderCounts().files, 10u);
    ASSERT_TRUE(loadAndSort());
    EXPECT_EQ(model().images().size(), 10u);
    EXPECT_EQ(model().rememberedFolders(), QStringList{link});

    // Chosen one by one, without recursion: the loaded folders themselves.
    make(testConfig(m_root.filePath("cache")));
    ASSERT_TRUE(choose({link, tree + "/sub2"}));
    EXPECT_EQ(model().folderCounts().files, 6u) << "no subfolder joins on its own";
    ASSERT_TRUE(loadAndSort());
    QStringList remembered = model().rememberedFolders();
    remembered.sort();
    EXPECT_EQ(remembered, (QStringList{link, tree + "/sub2"}));
}

TEST(canvasModelLifetime, DestroyingTheModelInTheMiddleOfALoadStopsTheWorker)
{
    QTemporaryDir root;
    const canvasConfig config = testConfig(root.filePath("cache"));
    const QString dir = root.filePath("pictures");
    constexpr int count = 400;
    writePictures(dir, count, "img", 64);
    {
        auto model = std::make_unique<canvasModel>(config);
        model->changeDirs({}, {dir});
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->currentState() == canvasModel::DirsChanged; }, m_WaitDeadlineMs));
        model->load();
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->currentState() == canvasModel::Loading; }, m_WaitDeadlineMs));
        QTest::qWait(5);
        model.reset();
    }
    // The cache holds no half-written table: a new model loads every picture.
    canvasModel again(config);
    again.changeDirs({}, {dir});
    ASSERT_TRUE(QTest::qWaitFor([&] { return again.currentState() == canvasModel::DirsChanged; }, m_WaitDeadlineMs));
    ASSERT_TRUE(again.load());
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return again.currentState() == canvasModel::Idle && again.workerQuiet() &&
               again.currentSortMode() == canvasModel::SortByColor;
    }, m_WaitDeadlineMs));
    EXPECT_EQ(again.images().size(), size_t(count));
    EXPECT_EQ(again.lastLoadTotals().counted, unsigned(count));
    EXPECT_EQ(again.lastLoadTotals().failed, 0u);
}

TEST(canvasModelLifetime, DestroyingTheModelDuringTheSimilaritySortStopsTheSort)
{
    QTemporaryDir root;
    const QString dir = root.filePath("pictures");
    writePictures(dir, 300, "img", 32);
    auto model = std::make_unique<canvasModel>(testConfig(root.filePath("cache")));
    bool sorting = false;
    QObject context;
    // Destroyed from the event loop as soon as the sort has started, not inside the
    // model's own signal.
    QObject::connect(model.get(), &canvasModel::stateChanged, &context, [&] {
        if (model && model->currentState() == canvasModel::Sorting && !sorting) {
            sorting = true;
            QTimer::singleShot(0, &context, [&] { model.reset(); });
        }
    });
    model->loadWhenScanned();
    model->changeDirs({}, {dir});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model; }, m_WaitDeadlineMs));
    EXPECT_TRUE(sorting);
}
