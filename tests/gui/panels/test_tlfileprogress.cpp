#include "panels/tlfileprogress.h"

#include "folders/fileoperationjob.h"
#include "gui/folders/fileworkbench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>

using namespace fileWorkbench;

namespace {

// Takes its time over every block, like a slow disk; after the first few blocks it
// waits for the user's stop (at most a generous while), so that however slowly the
// event loop turns on a loaded machine the job cannot end before the stop reaches it.
class slowCopier : public fileOperations {
public:
    static constexpr int m_FreeBlocks = 10;
    static constexpr int m_HoldMs = 20000;

    explicit slowCopier(const std::atomic<bool>& stopped) : m_stopped(stopped) {}

protected:
    qint64 writeBlock(QFile& out, const char* data, qint64 size) override
    {
        QThread::msleep(40);
        if (++m_blocks > m_FreeBlocks) {
            QElapsedTimer held;
            held.start();
            while (!m_stopped && held.elapsed() < m_HoldMs)
                QThread::msleep(5);
        }
        return fileOperations::writeBlock(out, data, size);
    }

private:
    const std::atomic<bool>& m_stopped;
    int m_blocks = 0;
};

QStringList sourcesOf(const workbench& w)
{
    QStringList sources;
    for (const thumbnail* t : w.selected())
        sources.append(t->m_FileInfo.absoluteFilePath());
    return sources;
}

QProgressDialog* progressDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible())
            return d;
    return nullptr;
}

} // namespace

TEST(TLFileProgress, AQuickCopyShowsNothingAndASlowOneShowsAProgressThatStops)
{
    QWidget window;
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Ticks of the event loop while a job runs: the window keeps painting, also before
    // the dialog comes up. (A timer that is due fires before the later one that ends
    // the quiet wait, so a loop that turns at all ticks there at least once.)
    int quietTicks = 0;
    bool dialogSeen = false;
    QString title;
    bool titleFits = false;
    int stopAt = -1;
    std::atomic<bool> stopped{false};
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        QProgressDialog* d = progressDialog();
        if (!d) {
            quietTicks += !dialogSeen;
            return;
        }
        dialogSeen = true;
        title = d->windowTitle();
        titleFits = d->minimumWidth() >= d->fontMetrics().horizontalAdvance(title) + TLFileProgress::m_TitleRoom;
        if (stopAt >= 0 && d->value() >= stopAt)
            if (auto* stop = d->findChild<QPushButton*>(); stop && stop->isVisible()) {
                stop->click();
                stopped = true;
            }
    });
    ticker.start(5);

    {
        SCOPED_TRACE("quick");
        workbench w({"a.jpg", "b.jpg", "c.jpg"});
        fileOperationJob job(false, sourcesOf(w), w.dst);
        QElapsedTimer clock;
        clock.start();
        const QList<fileTransfer> transfers = TLFileProgress::run(&window, job);
        const qint64 took = clock.elapsed();
        EXPECT_EQ(transfers.size(), 3);
        EXPECT_EQ(names(w.dst).size(), 3);
        // A loaded machine may stretch even this copy past the wait; done within it, the
        // copy shows nothing.
        if (took < TLFileProgress::m_ShowAfterMs) {
            EXPECT_FALSE(dialogSeen) << took << " ms";
        }
    }
    {
        SCOPED_TRACE("slow, stopped after five files");
        QStringList files;
        for (int i = 0; i < 30; ++i)
            files.append(QString("photo%1.jpg").arg(i, 2, 10, QChar('0')));
        workbench w(files);
        const auto before = hashes({w.src, w.dst});
        quietTicks = 0;
        dialogSeen = false;
        stopAt = 5;
        fileOperationJob job(false, sourcesOf(w), w.dst, std::make_unique<slowCopier>(stopped));
        const QList<fileTransfer> transfers = TLFileProgress::run(&window, job);
        EXPECT_TRUE(dialogSeen);
        EXPECT_EQ(title, "Copying 30 images");
        EXPECT_TRUE(titleFits) << "the whole title has room";
        EXPECT_TRUE(stopped);
        EXPECT_GT(quietTicks, 0) << "the loop turns before the dialog shows";
        EXPECT_EQ(progressDialog(), nullptr) << "the dialog is gone";
        const fileOpResult r = fileOperations::tally(w.selected(), transfers, false);
        EXPECT_GE(r.done, 5u);
        EXPECT_LT(r.done, unsigned(files.size()));
        EXPECT_EQ(r.failed, 0u);
        EXPECT_EQ(r.done + r.cancelled, unsigned(files.size()));
        QList<QByteArray> copies;
        for (const QString& name : names(w.dst))
            copies.append(contentOf(name));
        EXPECT_EQ(copies.size(), int(r.done));
        EXPECT_EQ(hashes({w.src, w.dst}), changed(before, copies, {}));
    }
}
