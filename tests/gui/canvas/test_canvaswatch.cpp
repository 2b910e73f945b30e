// The loaded folders kept current: the watcher's reports, and the model taking in what
// other programs change in its folders (no widget).
#include "canvas/canvasmodel.h"
#include "modelfixture.h"
#include "common/waitdeadline.h"
#include "folders/fileoperations.h"
#include "folders/folderwatcher.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>

namespace {

constexpr int waitMs = m_WaitDeadlineMs;

// --- the watcher ------------------------------------------------------------------------

TEST(folderWatcher, GathersABurstIntoOneReportOfTheChangedFolders)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString a = root.filePath("a"), b = root.filePath("b"), quiet = root.filePath("quiet");
    for (const QString& dir : {a, b, quiet})
        ASSERT_TRUE(QDir().mkpath(dir));
    folderWatcher watcher;
    // A long quiet time and a longer longest delay: the burst settles within them,
    // however loaded the machine.
    watcher.setSettleTimes(1500, 60000);
    watcher.watch({a, b, quiet});
    EXPECT_FALSE(watcher.limitReached());
    QSignalSpy spy(&watcher, &folderWatcher::foldersChanged);
    for (int i = 0; i < 60; ++i) {
        QFile file(QString("%1/f%2.jpg").arg(i % 2 ? a : b).arg(i));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(1000, 'x'));
    }
    ASSERT_TRUE(QFile::rename(a + "/f1.jpg", a + "/g1.jpg"));
    ASSERT_TRUE(spy.wait(waitMs));
    // Quiet from here on: no further report may come for the same burst.
    QTest::qWait(2 * watcher.settleMs());
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toStringList(), QStringList({a, b}));
}

TEST(folderWatcher, ReportsAFileWrittenInPlaceAndAFolderRemoved)
{
    QTemporaryDir root;
    const QString dir = root.filePath("d");
    ASSERT_TRUE(QDir().mkpath(dir));
    QFile file(dir + "/p.jpg");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("first");
    file.close();
    folderWatcher watcher;
    watcher.setSettleTimes(100, 60000);
    watcher.watch({dir});
    QSignalSpy spy(&watcher, &folderWatcher::foldersChanged);
    // Same name, new content: only a watch of writes sees it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("second, longer");
    file.close();
    ASSERT_TRUE(spy.wait(waitMs));
    EXPECT_EQ(spy.takeFirst().at(0).toStringList(), QStringList({dir}));
    ASSERT_TRUE(QDir(dir).removeRecursively());
    ASSERT_TRUE(spy.wait(waitMs));
    EXPECT_EQ(spy.takeFirst().at(0).toStringList(), QStringList({dir}));
}

TEST(folderWatcher, ALimitLeavesFoldersUnwatchedAndSaysSoOnce)
{
    QTemporaryDir root;
    const QString a = root.filePath("a"), b = root.filePath("b");
    ASSERT_TRUE(QDir().mkpath(a) && QDir().mkpath(b));
    folderWatcher watcher;
    QSignalSpy limit(&watcher, &folderWatcher::watchLimitReached);
    watcher.setWatchLimit(1);
    watcher.watch({a, b});
    EXPECT_EQ(watcher.watched(), QStringList({a}));
    EXPECT_EQ(watcher.unwatched(), QStringList({b}));
    watcher.setWatchLimit(0);
    watcher.watch({a, b});
    watcher.watch({a, b});
    EXPECT_TRUE(watcher.watched().isEmpty());
    ASSERT_EQ(limit.count(), 1);
    EXPECT_EQ(limit.at(0).at(1).toInt(), 1);
    // All watched again, then over the limit again: a new message.
    watcher.setWatchLimit(folderWatcher::m_Unlimited);
    watcher.watch({a, b});
    EXPECT_FALSE(watcher.limitReached());
    watcher.setWatchLimit(0);
    watcher.watch({a});
    EXPECT_EQ(limit.count(), 2);
}

// --- the model --------------------------------------------------------------------------

class canvasWatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        make();
    }

    void make(int watchLimit = folderWatcher::m_Unlimited, bool watching = true)
    {
        m_pModel = std::make_unique<canvasModel>(testConfig(m_root.filePath("cache")));
        // The size a view would give: the map is laid out for it (and remembered).
        m_pModel->controller().setCanvasSize(800, 600, false);
        m_pModel->watcher().setWatchLimit(watchLimit);
        m_pModel->watcher().setSettleTimes(200, 2000);
        m_pModel->setWatchFolders(watching);
    }

    canvasModel& model() { return *m_pModel; }
    QString folder(const QString& name) const { return m_root.filePath(name); }

    bool quiet() { return model().currentState() == canvasModel::Idle && model().workerQuiet(); }

    // Chooses the folders, loads and sorts them.
    bool loadFolders(const QStringList& dirs)
    {
        model().changeDirs({}, QSet<QString>(dirs.begin(), dirs.end()));
        if (!QTest::qWaitFor([&] { return model().currentState() == canvasModel::DirsChanged; }, waitMs))
            return false;
        if (!model().load())
            return false;
        return QTest::qWaitFor([&] { return quiet() && model().currentSortMode() == canvasModel::SortByColor; },
                               waitMs);
    }

    // Waits until the model shows count images, with nothing running.
    bool waitForCount(std::size_t count)
    {
        return QTest::qWaitFor([&] { return quiet() && model().numImages() == count; }, waitMs);
    }

    // The record loaded from path (null: none).
    const thumbnail* recordOf(const QString& path)
    {
        for (const auto& p : model().images()) {
            const auto* t = static_cast<const thumbnail*>(p.get());
            if (t->m_FileInfo.absoluteFilePath() == QFileInfo(path).absoluteFilePath())
                return t;
        }
        return nullptr;
    }

    // A fresh load of the folders with the same cache: how many records came from it.
    folderLoadResult loadAgain(const QStringList& dirs)
    {
        make(folderWatcher::m_Unlimited, false);
        EXPECT_TRUE(loadFolders(dirs));
        return model().lastLoadTotals();
    }

    QTemporaryDir m_root;
    std::unique_ptr<canvasModel> m_pModel;
};

TEST_F(canvasWatchTest, TakesInNewRemovedRenamedAndChangedFilesAndKeepsTheCache)
{
    const QString dir = folder("photos");
    writePictures(dir, 6);
    ASSERT_TRUE(loadFolders({dir}));
    ASSERT_EQ(model().numImages(), 6u);
    QSignalSpy status(&model(), &canvasModel::statusCounts);

    const thumbnail* renamedRecord = recordOf(dir + "/img2.png");
    const thumbnail* changedRecord = recordOf(dir + "/img3.png");
    ASSERT_TRUE(renamedRecord && changedRecord);
    const QImage changedBefore = changedRecord->m_Small;
    // Selected: one file that goes, one that stays.
    model().toggle(const_cast<thumbnail*>(recordOf(dir + "/img0.png")));
    model().toggle(const_cast<thumbnail*>(recordOf(dir + "/img1.png")));
    ASSERT_EQ(model().numSelected(), 2u);

    writePictures(dir, 3, "new");
    ASSERT_TRUE(QFile::remove(dir + "/img0.png"));
    ASSERT_TRUE(QFile::remove(dir + "/img5.png"));
    ASSERT_TRUE(QFile::rename(dir + "/img2.png", dir + "/renamed.png"));
    // The same name, another picture (and another size, so that the file changes).
    generatedPicture(40, 120, 90).save(dir + "/img3.png", "PNG");

    ASSERT_TRUE(waitForCount(6 + 3 - 2));
    EXPECT_EQ(recordOf(dir + "/img0.png"), nullptr);
    EXPECT_EQ(recordOf(dir + "/img5.png"), nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(recordOf(QString("%1/new%2.png").arg(dir).arg(i)), nullptr) << i;
    // The renamed file keeps its record; the changed one is loaded anew.
    EXPECT_EQ(recordOf(dir + "/renamed.png"), renamedRecord);
    const thumbnail* changed = recordOf(dir + "/img3.png");
    ASSERT_NE(changed, nullptr);
    EXPECT_NE(changed->m_Small, changedBefore);
    EXPECT_EQ(model().numSelected(), 1u);
    ASSERT_FALSE(status.isEmpty());
    EXPECT_EQ(status.last().at(0).toInt(), 1);
    EXPECT_EQ(status.last().at(1).toInt(), 7);
    // Every file is in the cache, the renamed one under its new name.
    const folderLoadResult again = loadAgain({dir});
    EXPECT_EQ(again.counted, 7u);
    EXPECT_EQ(again.cached, 7u);
    EXPECT_EQ(again.decoded, 0u);
}

TEST_F(canvasWatchTest, ARecursiveLoadWatchesEveryFolderAndTakesInNewSubfolders)
{
    model().enableRecursiveLoad(true);
    const QString top = folder("top");
    writePictures(top, 2);
    writePictures(top + "/sub/deeper", 2, "d");
    ASSERT_TRUE(loadFolders({top}));
    ASSERT_EQ(model().numImages(), 4u);
    writePictures(top + "/sub/deeper", 1, "more");
    ASSERT_TRUE(waitForCount(5));
    // A folder made since the load joins it, and is watched from then on.
    writePictures(top + "/new", 2, "n");
    ASSERT_TRUE(waitForCount(7));
    ASSERT_TRUE(QTest::qWaitFor([&] { return model().watcher().watched().contains(top + "/new"); }, waitMs));
    writePictures(top + "/new", 3, "n");
    ASSERT_TRUE(waitForCount(8));
    EXPECT_NE(recordOf(top + "/new/n2.png"), nullptr);
}

TEST_F(canvasWatchTest, AHalfWrittenFileIsLoadedOnceItIsComplete)
{
    const QString dir = folder("photos");
    writePictures(dir, 3);
    ASSERT_TRUE(loadFolders({dir}));
    const QString path = dir + "/late.png";
    ASSERT_TRUE(generatedPicture(7).save(path, "PNG"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    file.close();
    // The first half, left for longer than the model waits for a file to settle.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(whole.left(whole.size() / 2));
    file.flush();
    ASSERT_TRUE(waitForCount(4));
    const thumbnail* half = recordOf(path);
    ASSERT_NE(half, nullptr);
    EXPECT_TRUE(half->m_uFlags & thumbnail::m_NotLoadedFlag);
    file.write(whole.mid(whole.size() / 2));
    file.close();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const thumbnail* t = quiet() ? recordOf(path) : nullptr;
        return t && !(t->m_uFlags & thumbnail::m_NotLoadedFlag);
    }, waitMs));
    EXPECT_EQ(model().numImages(), 4u);
}

TEST_F(canvasWatchTest, ReloadAndActivationRescanWhatIsNotWatched)
{
    struct scenario {
        const char* name;
        int watchLimit;
        bool watching;
        bool byReload; // else by activation
    };
    for (const scenario& s : {scenario{"watching off, Reload", folderWatcher::m_Unlimited, false, true},
                              scenario{"watch limit 0, activation", 0, true, false}}) {
        SCOPED_TRACE(s.name);
        make(s.watchLimit, s.watching);
        QSignalSpy messages(&model(), &canvasModel::folderMessage);
        const QString dir = folder(QString("photos-%1").arg(s.watchLimit));
        writePictures(dir, 4);
        ASSERT_TRUE(loadFolders({dir}));
        EXPECT_EQ(messages.count(), s.watchLimit == 0 ? 1 : 0);
        writePictures(dir, 2, "more");
        ASSERT_TRUE(QFile::remove(dir + "/img1.png"));
        // Nothing watches the folder: the model cannot know until it looks.
        QTest::qWait(500);
        EXPECT_EQ(model().numImages(), 4u);
        s.byReload ? model().reload() : model().rescanUnwatched();
        ASSERT_TRUE(waitForCount(5));
        EXPECT_EQ(recordOf(dir + "/img1.png"), nullptr);
        // Said once, however often the folders are scanned again.
        model().reload();
        ASSERT_TRUE(waitForCount(5));
        EXPECT_EQ(messages.count(), s.watchLimit == 0 ? 1 : 0);
    }
}

TEST_F(canvasWatchTest, AFolderRemovedWhileLoadedTakesItsImagesAndSaysSoOnce)
{
    const QString kept = folder("kept"), removed = folder("removed");
    writePictures(kept, 3);
    writePictures(removed, 4, "r");
    ASSERT_TRUE(loadFolders({kept, removed}));
    ASSERT_EQ(model().numImages(), 7u);
    QSignalSpy messages(&model(), &canvasModel::folderMessage);
    QSignalSpy status(&model(), &canvasModel::statusCounts);
    ASSERT_TRUE(QDir(removed).removeRecursively());
    ASSERT_TRUE(waitForCount(3));
    ASSERT_EQ(messages.count(), 1);
    EXPECT_TRUE(messages.at(0).at(0).toString().contains(QDir::toNativeSeparators(removed)));
    ASSERT_FALSE(status.isEmpty());
    EXPECT_EQ(status.last().at(0).toInt(), 1);
    EXPECT_EQ(status.last().at(1).toInt(), 3);
    EXPECT_EQ(model().folderCounts().folders, 1);
    model().reload();
    ASSERT_TRUE(waitForCount(3));
    EXPECT_EQ(messages.count(), 1);
}

TEST_F(canvasWatchTest, FilesReplacedByAFolderOrALink)
{
    const QString dir = folder("photos"), elsewhere = folder("elsewhere");
    writePictures(dir, 4);
    const QStringList outside = writePictures(elsewhere, 1, "out", 130);
    ASSERT_TRUE(loadFolders({dir}));
    ASSERT_TRUE(QFile::remove(dir + "/img1.png"));
    ASSERT_TRUE(QDir().mkdir(dir + "/img1.png"));
    ASSERT_TRUE(QFile::remove(dir + "/img2.png"));
    ASSERT_TRUE(QFile::link(outside.first(), dir + "/img2.png"));
    // The folder entry is gone, the link loads its target.
    ASSERT_TRUE(waitForCount(3));
    EXPECT_EQ(recordOf(dir + "/img1.png"), nullptr);
    const thumbnail* linked = recordOf(outside.first());
    ASSERT_NE(linked, nullptr);
    EXPECT_FALSE(linked->m_uFlags & thumbnail::m_NotLoadedFlag);
}

TEST_F(canvasWatchTest, AFolderThatBecomesUnreadableKeepsItsImages)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every folder";
    const QString dir = folder("photos");
    writePictures(dir, 3);
    ASSERT_TRUE(loadFolders({dir}));
    QSignalSpy messages(&model(), &canvasModel::folderMessage);
    ASSERT_TRUE(QFile::setPermissions(dir, QFileDevice::WriteOwner));
    model().reload();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, waitMs));
    // The files are there, unseen: their records stay.
    EXPECT_TRUE(waitForCount(3));
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

TEST_F(canvasWatchTest, AnUpdateCutShortLeavesItsChangesToTheNextUpdate)
{
    const QString a = folder("a"), b = folder("b");
    writePictures(a, 2);
    writePictures(b, 2, "b");
    ASSERT_TRUE(loadFolders({a, b}));
    // The watcher itself stays quiet here: the test reports the changes when it chooses.
    model().watcher().setSettleTimes(600000, 1200000);
    const QStringList added = writePictures(a, 30, "new");
    for (const QString& path : added) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    emit model().watcher().foldersChanged({a});
    model().abortJob();
    ASSERT_TRUE(QTest::qWaitFor([&] { return quiet(); }, waitMs));
    ASSERT_LT(model().numImages(), 4u + 30u) << "the update ended before it was stopped";
    // A change of the other folder: the next update takes in what the stopped one left.
    emit model().watcher().foldersChanged({b});
    ASSERT_TRUE(waitForCount(4 + 30));
    for (const QString& path : added)
        EXPECT_NE(recordOf(path), nullptr) << path.toStdString();
}

TEST_F(canvasWatchTest, ResortAskedInTheDuplicatesViewLeavesTheNextMapKept)
{
    const QString dir = folder("photos");
    writePictures(dir, 6);
    ASSERT_TRUE(QFile::copy(dir + "/img1.png", dir + "/copy.png"));
    ASSERT_TRUE(loadFolders({dir}));
    model().findDuplicates();
    ASSERT_TRUE(QTest::qWaitFor([&] { return quiet(); }, waitMs));
    ASSERT_EQ(model().currentSortMode(), canvasModel::Duplicates);
    model().resortAnew();
    model().setSortMode(canvasModel::SortByColor);
    ASSERT_TRUE(QTest::qWaitFor([&] { return quiet(); }, waitMs));
    // A new photo afterwards is placed into the kept map, not sorted in anew with all.
    writePictures(dir, 1, "new");
    ASSERT_TRUE(waitForCount(8));
    ASSERT_TRUE(QTest::qWaitFor([&] { return quiet() && model().currentSortMode() == canvasModel::SortByColor; },
                                waitMs));
    EXPECT_EQ(model().lastArrangement().done, mapKeeper::how::Placed) << model().lastArrangement().why.toStdString();
}

TEST_F(canvasWatchTest, ARenamedPhotoKeepsItsCellInTheRememberedMap)
{
    for (const bool byThisProgram : {false, true}) {
        SCOPED_TRACE(byThisProgram ? "renamed in the program" : "renamed by another program");
        make();
        const QString dir = folder(byThisProgram ? "own" : "other");
        writePictures(dir, 6);
        ASSERT_TRUE(loadFolders({dir}));
        auto* record = const_cast<thumbnail*>(recordOf(dir + "/img2.png"));
        ASSERT_NE(record, nullptr);
        const std::pair<unsigned, unsigned> cell{record->mapXPos(), record->mapYPos()};
        const QString renamed = dir + "/renamed.png";
        if (byThisProgram)
            ASSERT_TRUE(model().renameRecord(record, "renamed").ok());
        else
            ASSERT_TRUE(QFile::rename(dir + "/img2.png", renamed));
        ASSERT_TRUE(QTest::qWaitFor([&] { return quiet() && recordOf(renamed); }, waitMs));
        // The next start shows the remembered map as it was, the photo in its cell.
        loadAgain({dir});
        EXPECT_EQ(model().lastArrangement().done, mapKeeper::how::Kept) << model().lastArrangement().why.toStdString();
        EXPECT_EQ(model().lastArrangement().added, 0u);
        const thumbnail* again = recordOf(renamed);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(std::make_pair(again->mapXPos(), again->mapYPos()), cell);
    }
}

TEST_F(canvasWatchTest, APhotoMovedOutAndBackComesFromTheCache)
{
    const QString dir = folder("photos"), away = folder("away");
    writePictures(dir, 4);
    ASSERT_TRUE(QDir().mkpath(away));
    ASSERT_TRUE(loadFolders({dir}));
    // Out, while another file comes in: the folder's table is written without it.
    ASSERT_TRUE(QFile::rename(dir + "/img1.png", away + "/img1.png"));
    writePictures(dir, 1, "new");
    ASSERT_TRUE(QTest::qWaitFor([&] { return quiet() && recordOf(dir + "/new0.png") && !recordOf(dir + "/img1.png"); },
                                waitMs));
    ASSERT_EQ(model().lastUpdateTotals().decoded, 1u);
    ASSERT_TRUE(QFile::rename(away + "/img1.png", dir + "/img1.png"));
    ASSERT_TRUE(waitForCount(5));
    EXPECT_EQ(model().lastUpdateTotals().cached, 1u);
    EXPECT_EQ(model().lastUpdateTotals().decoded, 0u);
}

TEST_F(canvasWatchTest, AFloodOfFilesComesInAFewUpdates)
{
    const QString dir = folder("photos");
    writePictures(dir, 2);
    ASSERT_TRUE(loadFolders({dir}));
    QSignalSpy updates(&model(), &canvasModel::foldersUpdated);
    const int flood = 600;
    writePictures(dir, flood, "flood", 16);
    ASSERT_TRUE(waitForCount(2 + flood));
    // One update per file would be 600; the watcher gathers them as they come.
    EXPECT_LT(updates.count(), flood / 10);
    EXPECT_EQ(model().folderCounts().files, unsigned(2 + flood));
}

} // namespace
