/*
 * Drives TLTreeView with synthetic clicks, leave events and expansions over a real temporary
 * folder, and checks the signals it emits and the width of its first column. Every test builds its
 * own explorerFixture, whose click waits until the model has listed the path and then hits the
 * middle of its row. Spies are attached after the fixture is built, so signals from the setup are
 * not counted, and they are emptied between steps because the checks read the oldest recorded
 * signal.
 */
#include "folders/tltreeview.h"

#include "common/waitdeadline.h"

#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A folder with a subfolder, an image file and a link to that file, shown in a tree
// view the way the main window sets it up.
struct explorerFixture {
    // Members are destroyed in reverse order, so the view goes before the model it shows, and the
    // model before the folder is deleted.
    QTemporaryDir dir;
    QFileSystemModel model;
    TLTreeView view;
    QString sub, file, link;

    explorerFixture()
    {
        sub = dir.filePath("sub");
        file = dir.filePath("picture.png");
        link = dir.filePath("link.png");
        QDir().mkpath(sub);
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write("not really a picture");
        f.close();
        QFile::link(file, link);

        model.setFilter(QDir::Dirs | QDir::Files | QDir::AllDirs | QDir::NoDotAndDotDot);
        model.setRootPath(dir.path());
        view.setModel(&model);
        view.setSelectionMode(QAbstractItemView::ExtendedSelection);
        // Has to follow setModel, which resets the root index of a view.
        view.setRootIndex(model.index(dir.path()));
        view.resize(400, 300);
        view.show();
        QObject::connect(&view, &QTreeView::expanded, &view, &TLTreeView::indexExpanded);
    }

    // The row of path once the model has listed its folder.
    QRect rowRect(const QString& path)
    {
        // QFileSystemModel lists folders asynchronously, so the wait runs the event loop until the
        // row has a rectangle. A time-out is not reported here; it shows in the caller's checks.
        const QModelIndex index = model.index(path);
        (void)QTest::qWaitFor([&] { return view.visualRect(index).isValid(); }, m_WaitDeadlineMs);
        return view.visualRect(index);
    }

    void click(const QString& path) { QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, rowRect(path).center()); }
};

// Removes the oldest signal from the spy. The spy must not be empty, hence the ASSERT_GE before
// the calls.
QString reported(QSignalSpy& spy)
{
    return spy.takeFirst().at(0).value<QFileInfo>().absoluteFilePath();
}

}

TEST(TLTreeView, AClickOnAFileReportsItWithoutSelectingAndAFolderIsSelected)
{
    explorerFixture explorer;
    QSignalSpy clicked(&explorer.view, &TLTreeView::fileClicked);
    QSignalSpy selection(&explorer.view, &TLTreeView::selectionChangedSignal);

    explorer.click(explorer.file);
    ASSERT_GE(clicked.count(), 1);
    EXPECT_EQ(reported(clicked), QFileInfo(explorer.file).absoluteFilePath());
    EXPECT_TRUE(explorer.view.selectionModel()->selectedIndexes().isEmpty());
    EXPECT_EQ(selection.count(), 0);

    // A link to a file reports its target.
    clicked.clear();
    explorer.click(explorer.link);
    ASSERT_GE(clicked.count(), 1);
    EXPECT_EQ(reported(clicked), QFileInfo(explorer.file).absoluteFilePath());

    clicked.clear();
    explorer.click(explorer.sub);
    ASSERT_GE(clicked.count(), 1);
    // A folder click is announced too, but with a QFileInfo that names nothing existing, although
    // sub itself exists.
    EXPECT_FALSE(clicked.takeFirst().at(0).value<QFileInfo>().exists());
    ASSERT_EQ(selection.count(), 1);
    const QItemSelection selected = selection.takeFirst().at(0).value<QItemSelection>();
    // The whole row is selected, one index per column.
    ASSERT_FALSE(selected.indexes().isEmpty());
    for (const QModelIndex& index : selected.indexes())
        EXPECT_EQ(explorer.model.filePath(index), explorer.sub);
}

TEST(TLTreeView, LeavingAfterAFileClickClearsThePreviewButNotAfterAFolderClick)
{
    explorerFixture explorer;
    QSignalSpy clicked(&explorer.view, &TLTreeView::fileClicked);

    explorer.click(explorer.file);
    clicked.clear();
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&explorer.view, &leave);
    ASSERT_EQ(clicked.count(), 1);
    // An empty path is the message that takes the preview away.
    EXPECT_TRUE(clicked.takeFirst().at(0).value<QFileInfo>().filePath().isEmpty());

    explorer.click(explorer.sub);
    clicked.clear();
    QCoreApplication::sendEvent(&explorer.view, &leave);
    EXPECT_EQ(clicked.count(), 0);
}

TEST(TLTreeView, ExpandingADeepBranchWidensTheNameColumn)
{
    explorerFixture explorer;
    const QString deep = explorer.sub + "/a_rather_long_folder_name_that_needs_room/another_long_level";
    ASSERT_TRUE(QDir().mkpath(deep));
    // Waits for the row of sub, so that the width taken as the baseline is that of a listed, still
    // collapsed tree.
    explorer.rowRect(explorer.sub);
    explorer.view.resizeColumnToContents(0);
    const int before = explorer.view.columnWidth(0);

    explorer.view.expand(explorer.model.index(explorer.sub));
    const QString middle = QFileInfo(deep).path();
    explorer.rowRect(middle);
    explorer.view.expand(explorer.model.index(middle));
    explorer.rowRect(deep);
    // The model lists a folder on its own thread; the column follows the last expansion.
    explorer.view.expand(explorer.model.index(deep));
    EXPECT_GT(explorer.view.columnWidth(0), before + 100);
}
