/*
 * Runs copies, moves and deletes through a fileOperationJob on real folders and compares the
 * outcome with hashes of the contents taken beforehand. Apart from the test of destruction, a test
 * starts the job, waits for its finished signal with a QSignalSpy and only then reads transfers().
 * The fileOperations object handed to a job carries hooks that run on the job's thread, so a test
 * can look at the work or cancel it at a known point. The copy and move results then go through
 * fileOperations::tally on the test's own thread, together with the records the files came from.
 */
#include "folders/fileoperationjob.h"

#include "common/trashhome.h"
#include "common/waitdeadline.h"
#include "fileworkbench.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <functional>

using namespace fileWorkbench;

namespace {

// Upper limit for one wait on a finished signal. The wait ends as soon as the signal arrives, so
// the full time passes only when a job hangs.
constexpr int g_WaitMs = m_WaitDeadlineMs;

// A job gets paths, not records. They keep the order of w.selected(), which the stopping test
// relies on when it expects None, None, Cancelled and so on by position.
QStringList sourcesOf(const workbench& w)
{
    QStringList sources;
    for (const thumbnail* t : w.selected())
        sources.append(t->m_FileInfo.absoluteFilePath());
    return sources;
}

// Calls onBlock before every block it writes (on the job's thread).
class watchedCopier : public fileOperations {
public:
    // Has to be set before job.start(), since the job's thread reads it without a lock. When
    // empty, the copy runs as usual.
    std::function<void(const QString& target)> onBlock;

protected:
    qint64 writeBlock(QFile& out, const char* data, qint64 size) override
    {
        // Called before the write, so at the second call for a file exactly one block of it has
        // been written.
        if (onBlock)
            onBlock(out.fileName());
        return fileOperations::writeBlock(out, data, size);
    }
};

QList<fileOpFailure> failuresOf(const QList<fileTransfer>& transfers)
{
    QList<fileOpFailure> failures;
    for (const fileTransfer& t : transfers)
        failures.append(t.failure);
    return failures;
}

} // namespace

TEST(fileOperationJob, CopiesAndMovesOnAnotherThreadReportingEveryFile)
{
    QStringList files;
    for (int i = 0; i < 12; ++i)
        files.append(QString("%1%2.jpg").arg(i % 4 == 0 ? "big" : "photo").arg(i));
    for (const bool move : {false, true}) {
        workbench w(files);
        const auto before = hashes({w.src, w.dst});
        auto ops = std::make_unique<fileOperations>();
        // Written on the job's thread and read here, hence atomic. Once true it stays true, so a
        // single transfer on the GUI thread is enough to fail the test.
        std::atomic<bool> onGuiThread{false};
        QThread* gui = QThread::currentThread();
        ops->m_beforeTransfer = [&](const QString&) { onGuiThread = onGuiThread || QThread::currentThread() == gui; };
        fileOperationJob job(move, sourcesOf(w), w.dst, std::move(ops));
        QSignalSpy progress(&job, &fileOperationJob::progress);
        QSignalSpy finished(&job, &fileOperationJob::finished);
        job.start();
        // An assertion, because everything below reads the result of a job that must have ended.
        ASSERT_TRUE(finished.wait(g_WaitMs)) << move;
        EXPECT_FALSE(onGuiThread) << move;
        // Lets events still queued for this thread be delivered before the progress signals are
        // counted.
        QCoreApplication::processEvents();
        ASSERT_EQ(progress.size(), files.size()) << move;
        EXPECT_EQ(progress.last(), (QVariantList{int(files.size()), int(files.size())}));

        const QList<fileTransfer> transfers = job.transfers();
        ASSERT_EQ(transfers.size(), files.size());
        EXPECT_EQ(failuresOf(transfers), QList<fileOpFailure>(files.size(), fileOpFailure::None)) << move;
        const fileOpResult r = fileOperations::tally(w.selected(), transfers, move);
        EXPECT_EQ(r.done, unsigned(files.size()));
        EXPECT_EQ(w.gone().size(), move ? files.size() : 0);
        EXPECT_EQ(names(w.dst).size(), files.size());
        EXPECT_EQ(readFile(w.dst + "/big0.jpg"), contentOf("big0.jpg"));
        // A copy adds each file once; a move leaves each exactly once.
        QList<QByteArray> copies;
        for (const QString& name : files)
            copies.append(contentOf(name));
        // Both folders are hashed together, so a move leaves the sum as it was, while a copy adds
        // the twelve contents a second time.
        EXPECT_EQ(hashes({w.src, w.dst}), move ? before : changed(before, copies, {})) << move;
    }
}

TEST(fileOperationJob, StoppingKeepsWhatIsDoneRemovesTheFileInProgressAndLeavesTheRest)
{
    const QStringList files = {"a.jpg", "b.jpg", "big_c.jpg", "d.jpg", "e.jpg"};
    {
        SCOPED_TRACE("copy");
        workbench w(files);
        const auto before = hashes({w.src, w.dst});
        auto ops = std::make_unique<watchedCopier>();
        // Taken before std::move gives the object to the job; the pointer holds as long as the job
        // lives.
        watchedCopier* copier = ops.get();
        fileOperationJob job(false, sourcesOf(w), w.dst, std::move(ops));
        // The user stops while the big file is half written.
        int blocks = 0;
        copier->onBlock = [&](const QString& target) {
            // Blocks of other files are not counted, as && stops at the name. The cancel therefore
            // comes with one block of big_c.jpg written and the second about to be.
            if (target.endsWith("/big_c.jpg") && ++blocks == 2)
                job.cancel();
        };
        QSignalSpy finished(&job, &fileOperationJob::finished);
        job.start();
        ASSERT_TRUE(finished.wait(g_WaitMs));
        const QList<fileTransfer> transfers = job.transfers();
        EXPECT_EQ(failuresOf(transfers), (QList<fileOpFailure>{fileOpFailure::None, fileOpFailure::None,
                                                               fileOpFailure::Cancelled, fileOpFailure::Cancelled,
                                                               fileOpFailure::Cancelled}));
        EXPECT_EQ(names(w.dst), (QStringList{"a.jpg", "b.jpg"})) << "no part of big_c.jpg stays";
        EXPECT_EQ(names(w.src).size(), files.size());
        EXPECT_EQ(hashes({w.src, w.dst}), changed(before, {contentOf("a.jpg"), contentOf("b.jpg")}, {}));
        const fileOpResult r = fileOperations::tally(w.selected(), transfers, false);
        EXPECT_EQ(r.done, 2u);
        EXPECT_EQ(r.failed, 0u) << "stopping is no failure";
        EXPECT_EQ(r.cancelled, 3u);
    }
    {
        SCOPED_TRACE("move");
        workbench w(files);
        const auto before = hashes({w.src, w.dst});
        auto ops = std::make_unique<fileOperations>();
        fileOperations* mover = ops.get();
        fileOperationJob job(true, sourcesOf(w), w.dst, std::move(ops));
        // Stopped while big_c.jpg is being renamed: that rename still happens.
        mover->m_beforeTransfer = [&](const QString& target) {
            if (target.endsWith("/big_c.jpg"))
                job.cancel();
        };
        QSignalSpy finished(&job, &fileOperationJob::finished);
        job.start();
        ASSERT_TRUE(finished.wait(g_WaitMs));
        const fileOpResult r = fileOperations::tally(w.selected(), job.transfers(), true);
        EXPECT_EQ(r.done, 3u);
        EXPECT_EQ(r.cancelled, 2u);
        EXPECT_EQ(w.gone(), (QStringList{"a.jpg", "b.jpg", "big_c.jpg"}));
        EXPECT_EQ(names(w.src), (QStringList{"d.jpg", "e.jpg"}));
        // A moved record loses its selection and a cancelled one keeps it, so the two flags must
        // always be opposite.
        for (const thumbnail* t : w.selected())
            EXPECT_EQ(bool(t->m_uFlags & thumbnail::m_SelectFlag), !(t->m_uFlags & thumbnail::m_MovedOrDeletedFlag));
        EXPECT_EQ(hashes({w.src, w.dst}), before) << "every file exactly once";
    }
}

TEST(fileOperationJob, DestroyingARunningJobStopsItAndWaits)
{
    QStringList files;
    for (int i = 0; i < 40; ++i)
        files.append(QString("big%1.jpg").arg(i));
    workbench w(files);
    const auto before = hashes({w.src, w.dst});
    {
        // No wait for finished: the block ends right after start(), and the checks below can read
        // the folders only because the destructor has waited for the thread.
        fileOperationJob job(false, sourcesOf(w), w.dst);
        job.start();
    }
    // Whatever was copied is complete; nothing is half written.
    const QStringList copied = names(w.dst);
    QList<QByteArray> copies;
    // The expected contents follow from the names found, so a file cut short would give a hash
    // that is not in the list.
    for (const QString& name : copied)
        copies.append(contentOf(name));
    EXPECT_EQ(hashes({w.src, w.dst}), changed(before, copies, {}));
    // Forty files give the destructor something to interrupt; if all were copied, the test would
    // not have shown a stop.
    EXPECT_LT(copied.size(), files.size());
}

// The canvas's delete: the trash job takes what the trash takes and reports the rest
// as refused or gone, leaving those files alone; the job that deletes for good then
// removes the refused ones.
TEST(fileOperationJob, DeletesToTheTrashAndForGoodOnAnotherThread)
{
    const auto run = [](fileOperationJob& job) {
        QSignalSpy finished(&job, &fileOperationJob::finished);
        job.start();
        // EXPECT and not ASSERT, which cannot be used in a lambda that returns a value.
        EXPECT_TRUE(finished.wait(g_WaitMs));
        return failuresOf(job.transfers());
    };
    {
        trashHome home;
        workbench w({"a.jpg", "b.jpg", "gone.jpg"});
        // Removed after the workbench made its records and before the hashes are taken: the job is
        // still given the path, while `before` holds only a.jpg and b.jpg.
        QFile::remove(w.src + "/gone.jpg");
        const auto before = hashes({w.src});
        fileOperationJob trash(fileOperationJob::operation::Trash, sourcesOf(w));
        EXPECT_EQ(run(trash),
                  (QList<fileOpFailure>{fileOpFailure::None, fileOpFailure::None, fileOpFailure::SourceGone}));
        EXPECT_TRUE(names(w.src).isEmpty());
        EXPECT_EQ(hashes({home.trashFiles()}), before) << "the files are in the trash, unchanged";
    }
    trashHome home;
    home.breakTrash();
    workbench kept({"c.jpg"});
    fileOperationJob refused(fileOperationJob::operation::Trash, sourcesOf(kept));
    EXPECT_EQ(run(refused), QList<fileOpFailure>{fileOpFailure::TrashRefused});
    EXPECT_EQ(names(kept.src), QStringList{"c.jpg"}) << "a refused file stays";
    fileOperationJob remove(fileOperationJob::operation::Remove, sourcesOf(kept));
    EXPECT_EQ(run(remove), QList<fileOpFailure>{fileOpFailure::None});
    EXPECT_TRUE(names(kept.src).isEmpty());
}
