// The canvas over a loaded folder that another program changes: the open full view
// follows the folder.
#include "canvasfixture.h"
#include "canvas/fullimageview.h"

#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class canvasWatchViewTest : public canvasTest {};

TEST_F(canvasWatchViewTest, TheOpenFullViewShowsTheFolderAsItIsNow)
{
    // The settle times are set before watching is turned on, so they already apply to the first
    // change seen.
    model().watcher().setSettleTimes(200, 2000);
    model().setWatchFolders(true);
    const QString dir = folder("photos");
    writePictures(dir, 5);
    ASSERT_TRUE(choose({dir}));
    ASSERT_TRUE(loadAndSort());
    m_pCanvas->setFocus();
    m_pCanvas->showFullView();
    fullImageView& view = m_pCanvas->fullView();
    ASSERT_TRUE(view.isOpen());
    ASSERT_EQ(view.count(), 5);
    const QString shown = view.currentEntry().path;
    // Another file goes, two come.
    QString removed;
    // Picks the first picture that is not on show: img0 normally, img1 if img0 is shown. The
    // current entry thus survives the removal, and its path can be compared afterwards.
    for (int i = 0; i < 5 && removed.isEmpty(); ++i)
        if (QString path = QString("%1/img%2.png").arg(dir).arg(i); path != shown)
            removed = path;
    ASSERT_TRUE(QFile::remove(removed));
    writePictures(dir, 2, "new");
    // The folder change arrives through the event loop, so the test has to wait: 5 - 1 + 2 = 6.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.isOpen() && view.count() == 6; }, m_WaitMs));
    EXPECT_EQ(view.currentEntry().path, shown);
    // Each entry is checked before the key press, so the one on show is included.
    for (int i = 0; i < view.count(); ++i) {
        EXPECT_NE(view.currentEntry().path, removed);
        QTest::keyClick(&view, Qt::Key_Right);
    }
}

} // namespace
