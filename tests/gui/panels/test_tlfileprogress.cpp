#include "panels/tlfileprogress.h"

#include "folders/fileoperationjob.h"
#include "gui/folders/fileworkbench.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>

using namespace fileWorkbench;

namespace {

// Takes its time over every block, like a slow disk.
class slowCopier : public fileOperations {
protected:
    qint64 writeBlock(QFile& out, const char* data, qint64 size) override
    {
        QThread::msleep(40);
        return fileOperations::writeBlock(out, data, size);
    }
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
    // Ticks of the event loop while a job runs: the window keeps painting.
    int ticks = 0;
    bool dialogSeen = false;
    int stopAt = -1;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++ticks;
        if (QProgressDialog* d = progressDialog()) {
            dialogSeen = true;
            if (stopAt >= 0 && d->value() >= stopAt)
                if (auto* stop = d->findChild<QPushButton*>(); stop && stop->isVisible())
                    stop->click();
        }
    });
    ticker.start(5);

    {
        SCOPED_TRACE("quick");
        workbench w({"a.jpg", "b.jpg", "c.jpg"});
        fileOperationJob job(false, sourcesOf(w), w.dst);
        const QList<fileTransfer> transfers = TLFileProgress::run(&window, job);
        EXPECT_EQ(transfers.size(), 3);
        EXPECT_EQ(names(w.dst).size(), 3);
        EXPECT_FALSE(dialogSeen);
    }
    {
        SCOPED_TRACE("slow, stopped after five files");
        QStringList files;
        for (int i = 0; i < 30; ++i)
            files.append(QString("photo%1.jpg").arg(i, 2, 10, QChar('0')));
        workbench w(files);
        const auto before = hashes({w.src, w.dst});
        ticks = 0;
        stopAt = 5;
        fileOperationJob job(false, sourcesOf(w), w.dst, std::make_unique<slowCopier>());
        const QList<fileTransfer> transfers = TLFileProgress::run(&window, job);
        EXPECT_TRUE(dialogSeen);
        EXPECT_GT(ticks, 20);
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
