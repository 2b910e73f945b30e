// The model's selection part without a widget: the operations on the selection, and
// the results of moving and deleting the selected files (each run as a file job, as
// the view runs them) applied to the model.
#include "modelfixture.h"

#include "common/trashhome.h"
#include "folders/fileoperationjob.h"
#include "folders/fileoperations.h"

#include <QFile>
#include <QSignalSpy>

namespace {

QStringList namesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}

} // namespace

class canvasModelSelectionTest : public canvasModelFixture {
protected:
    static constexpr int m_Count = 12;

    void SetUp() override
    {
        canvasModelFixture::SetUp();
        m_dir = QDir(folder("photos")).absolutePath();
        writePictures(m_dir, m_Count);
        ASSERT_TRUE(choose({m_dir}));
        ASSERT_TRUE(loadAndSort());
        model().setSortMode(canvasModel::SortByName, true);
    }

    // Selects exactly the images at the given places of the name order.
    void select(std::initializer_list<int> positions)
    {
        model().undoSelection();
        const canvasModel::imageList byName = model().imagesByName();
        for (const int i : positions)
            model().toggle(asRecord(byName[i]));
        model().announceSelection();
        ASSERT_EQ(model().numSelected(), unsigned(positions.size()));
    }

    QStringList selectedNames()
    {
        QStringList names;
        for (const auto& p : model().images())
            if (p->m_uFlags & thumbnail::m_SelectFlag)
                names << record(p)->m_FileInfo.fileName();
        names.sort();
        return names;
    }

    int hidden()
    {
        int n = 0;
        for (const auto& p : model().images())
            n += (p->m_uFlags & thumbnail::m_MovedOrDeletedFlag) ? 1 : 0;
        return n;
    }

    // The selected files moved or deleted through a file job, its result tallied
    // against the records and applied to the model, as the view does it.
    fileOpResult run(fileOperationJob::operation op, const QString& destination = QString())
    {
        const QList<thumbnail*> selected = model().selectedRecords();
        QStringList sources;
        for (const thumbnail* t : selected)
            sources << t->m_FileInfo.absoluteFilePath();
        fileOperationJob job(op, sources, destination);
        job.start();
        job.waitForFinished();
        const fileOpResult r = fileOperations::tally(selected, job.transfers(), true);
        model().applyFileOperation(r);
        return r;
    }

    QString m_dir;
};

TEST_F(canvasModelSelectionTest, SelectAllClearAndInvertCountWhatTheyChange)
{
    QSignalSpy count(&model(), &canvasModel::selectionCount);
    select({0, 3});
    EXPECT_EQ(count.last(), QVariantList{2});
    model().invertSelection();
    EXPECT_EQ(model().numSelected(), unsigned(m_Count - 2));
    EXPECT_EQ(selectedNames().size(), m_Count - 2);
    EXPECT_FALSE(selectedNames().contains(namesOf(model().imagesByName())[3]));
    EXPECT_EQ(count.last(), QVariantList{m_Count - 2});
    EXPECT_EQ(model().selectedRecords().size(), m_Count - 2);
    model().selectAll();
    EXPECT_EQ(model().numSelected(), unsigned(m_Count));
    EXPECT_EQ(count.last(), QVariantList{m_Count});
    model().undoSelection();
    EXPECT_EQ(model().numSelected(), 0u);
    EXPECT_TRUE(selectedNames().isEmpty());
    EXPECT_EQ(count.last(), QVariantList{0});
    const int sent = int(count.count());
    model().undoSelection();
    EXPECT_EQ(count.count(), sent) << "clearing nothing sends nothing";
    model().invertSelection();
    EXPECT_EQ(model().numSelected(), unsigned(m_Count));
}

// A move refuses the loaded folders; its result hides the moved records until the
// re-sort drops them, keeps the selection of the file that failed, and the status,
// select all and invert no longer count what went.
TEST_F(canvasModelSelectionTest, AMovesResultHidesTheMovedUntilTheResortDropsThem)
{
    const QString dst = QDir(folder("moved")).absolutePath();
    QDir().mkpath(dst);
    EXPECT_TRUE(fileOperations::isLoadedFolder(m_dir, model().folders()));
    EXPECT_FALSE(fileOperations::isLoadedFolder(dst, model().folders()));
    select({1, 2, 5});
    const QStringList chosen = selectedNames();
    // One of them vanishes behind the application's back.
    QFile::remove(m_dir + "/" + chosen[2]);
    QSignalSpy refreshed(&model(), &canvasModel::refreshFileSystemPath);
    QSignalSpy clicked(&model(), &canvasModel::imageClicked);
    QSignalSpy status(&model(), &canvasModel::statusCounts);
    QSignalSpy count(&model(), &canvasModel::selectionCount);

    const fileOpResult r = run(fileOperationJob::operation::Move, dst);
    EXPECT_EQ(r.done, 2u);
    EXPECT_EQ(r.failed, 1u);
    EXPECT_EQ(namesIn(dst), chosen.mid(0, 2));
    EXPECT_EQ(selectedNames(), QStringList{chosen[2]}) << "the failed file keeps its selection";
    EXPECT_EQ(model().numSelected(), 1u);
    ASSERT_EQ(refreshed.count(), 1);
    EXPECT_EQ(refreshed.last().at(0).toString(), m_dir);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.last().at(0).value<const thumbnail*>(), nullptr);
    EXPECT_EQ(model().folders().m_mapDirs.value(m_dir).size(), m_Count - 3);
    EXPECT_EQ(model().currentState(), canvasModel::Idle);

    // Until the re-sort the moved records stay in the lists, hidden.
    EXPECT_EQ(model().images().size(), size_t(m_Count));
    EXPECT_EQ(hidden(), 2);
    ASSERT_FALSE(status.isEmpty());
    EXPECT_EQ(status.last().at(1).toInt(), m_Count - 2);
    EXPECT_EQ(count.last(), QVariantList{1});
    model().selectAll();
    EXPECT_EQ(model().numSelected(), unsigned(m_Count - 2));
    model().undoSelection();
    model().invertSelection();
    EXPECT_EQ(model().numSelected(), unsigned(m_Count - 2));
    EXPECT_EQ(count.last(), QVariantList{m_Count - 2});
    for (const auto& p : model().images())
        if (p->m_uFlags & thumbnail::m_MovedOrDeletedFlag)
            EXPECT_FALSE(p->m_uFlags & thumbnail::m_SelectFlag);
    model().invertSelection();
    EXPECT_EQ(model().numSelected(), 0u);

    model().setSortMode(canvasModel::SortByColor, true);
    ASSERT_TRUE(waitForState(canvasModel::Idle));
    model().resort();
    ASSERT_TRUE(settled());
    for (const canvasModel::imageList& list :
         {model().images(), model().imagesByName(), model().imagesByDate(), model().imagesBySize()})
        EXPECT_EQ(list.size(), size_t(m_Count - 2));
    EXPECT_EQ(hidden(), 0);
    EXPECT_EQ(status.last().at(1).toInt(), m_Count - 2);
}

// Deleting goes through the trash as a job; with the re-sort after a delete on, the
// name list closes the gap at once and the next image takes the first place.
TEST_F(canvasModelSelectionTest, ADeleteJobsResultIsAppliedAndTheResortClosesTheGap)
{
    trashHome home;
    const canvasModel::imageList before = model().imagesByName();
    const QRect firstCell = rectOf(before[0]);
    select({0, 4});
    const QStringList chosen = selectedNames();
    QSignalSpy status(&model(), &canvasModel::statusCounts);
    QSignalSpy count(&model(), &canvasModel::selectionCount);

    fileOpResult r = run(fileOperationJob::operation::Trash);
    EXPECT_EQ(r.done, 2u);
    EXPECT_EQ(namesIn(m_dir).size(), m_Count - 2);
    EXPECT_EQ(namesIn(home.trashFiles()), chosen);
    EXPECT_EQ(model().numSelected(), 0u);
    ASSERT_FALSE(status.isEmpty());
    EXPECT_EQ(status.last().at(1).toInt(), m_Count - 2);
    EXPECT_EQ(count.last(), QVariantList{0});
    EXPECT_EQ(hidden(), 2);
    // The first place stays a gap: nothing is found there.
    EXPECT_EQ(model().imageAt(firstCell.center()), nullptr);

    model().enableResortOnMoveDelete(true);
    model().toggle(asRecord(before[1]));
    r = run(fileOperationJob::operation::Trash);
    EXPECT_EQ(r.done, 1u);
    EXPECT_EQ(namesIn(home.trashFiles()).size(), 3);
    EXPECT_EQ(model().images().size(), size_t(m_Count - 3));
    EXPECT_EQ(hidden(), 0);
    EXPECT_EQ(status.last().at(1).toInt(), m_Count - 3) << "after the re-sort too";
    ASSERT_EQ(model().imagesByName()[0].get(), before[2].get());
    EXPECT_EQ(rectOf(model().imagesByName()[0]).topLeft(), firstCell.topLeft());
}
