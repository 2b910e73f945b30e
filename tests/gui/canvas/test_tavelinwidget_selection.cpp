/*
 * Checks what the canvas does with selected pictures: the context menu, copying, moving, trashing,
 * opening, the clipboard and dragging. Each test starts with twelve pictures loaded and sorted by
 * name, selects some by clicks or by setting record flags, and then triggers an action on the
 * canvas. A modal message box holds up the call that opened it, so boxAnswerer presses a button
 * from a timer that runs inside the box's own event loop. Hashes taken before loading let a test
 * prove that no file was lost or doubled.
 */
#include "canvasfixture.h"
#include "urlcatcher.h"

#include "common/trashhome.h"
#include "panels/tlmimedata.h"

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDrag>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <map>

namespace {

// Answers the message boxes that come up: records each title and text and presses
// the button the test chose.
class boxAnswerer {
public:
    explicit boxAnswerer(QMessageBox::StandardButton answer = QMessageBox::Ok)
        : m_answer(answer)
    {
        // The timer still fires while a modal box blocks the caller, because the box runs an event
        // loop of its own. An answerer therefore has to exist before the action that may open a
        // box. The timer is a member, so the polling ends with the object.
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            // Title and text are noted before the click, since the click closes the box and lets
            // the blocked caller go on.
            titles << box->windowTitle();
            texts << box->text();
            // If the box lacks the chosen button, for example No on a box that offers just OK, its
            // first button is pressed instead, so that the test does not hang in the box.
            QAbstractButton* b = box->button(m_answer);
            if (!b)
                b = box->buttons().value(0);
            b->click();
        });
        m_poll.start(5);
    }
    // Applies from the next box on, so one answerer can first refuse and later agree.
    void answer(QMessageBox::StandardButton a) { m_answer = a; }

    // Both lists grow by one entry per box and are not cleared, so index n in titles and in texts
    // belongs to the same box, counted from the start of the test.
    QStringList titles;
    QStringList texts;

private:
    QMessageBox::StandardButton m_answer;
    QTimer m_poll;
};

// Identifies a file by its content, which survives a rename or a move. A file that cannot be
// opened yields an empty array, which equals no real hash.
QByteArray hashOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
}

// Subfolders are left out and the names come sorted, so the result can be compared directly with
// selectedNames().
QStringList namesIn(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}

} // namespace

class canvasSelectionTest : public canvasTest {
protected:
    // Has to stay above ten: the test for opening selects eleven pictures and also looks at index
    // 10.
    static constexpr int m_Count = 12;

    void SetUp() override
    {
        canvasTest::SetUp();
        // The absolute form is needed because the tests compare this path with the ones the canvas
        // reports and use it as a key into the model's folder map.
        m_dir = QDir(folder("photos")).absolutePath();
        writePictures(m_dir, m_Count);
        // Hashed before the folder is loaded, so the values describe the files as they were
        // written.
        for (const QString& name : namesIn(m_dir))
            m_hashes[name] = hashOf(m_dir + "/" + name);
        ASSERT_TRUE(choose({m_dir}));
        ASSERT_TRUE(loadAndSort());
        model().setSortMode(canvasModel::SortByName, true);
    }

    // Selects the images of the given name order positions.
    void select(std::initializer_list<int> positions)
    {
        // A click toggles, so anything still selected has to be cleared first or the clicks below
        // would deselect it.
        model().undoSelection();
        // Positions refer to the list sorted by name, which need not match the order of images().
        const canvasModel::imageList byName = model().imagesByName();
        for (const int i : positions) {
            const QPoint c = rectOf(byName[i]).center();
            QMouseEvent press(QEvent::MouseButtonPress, QPointF(c), m_pCanvas->mapToGlobal(QPointF(c)), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(c), m_pCanvas->mapToGlobal(QPointF(c)),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(m_pCanvas.get(), &press);
            QApplication::sendEvent(m_pCanvas.get(), &release);
        }
        // Catches a click that missed its picture, and repeated positions too: {1, 1} would toggle
        // the same image twice and leave 0 selected instead of 2. A failure here returns from this
        // helper, not from the test that called it.
        ASSERT_EQ(model().numSelected(), unsigned(positions.size()));
    }

    // Selects the first n records of the list of all images (visible or not); two
    // inversions count the selection again.
    void selectFirst(int n)
    {
        model().selectAll();
        model().undoSelection();
        // n must not exceed the size of this list, as the loop does not check it.
        const canvasModel::imageList all = model().images();
        for (int i = 0; i < n; ++i)
            all[i]->m_uFlags |= thumbnail::m_SelectFlag;
        // Setting the flags directly goes past the model's counter. With n = 3 of 12, the first
        // inversion leaves 9 selected and the second returns to the 3, now counted.
        model().invertSelection();
        model().invertSelection();
    }

    // Reads the flags on the records rather than the model's counter, so a test can check the two
    // against each other.
    QStringList selectedNames()
    {
        QStringList names;
        for (const auto& p : model().images())
            if (p->m_uFlags & thumbnail::m_SelectFlag)
                names << record(p)->m_FileInfo.fileName();
        names.sort();
        return names;
    }

    // Every file of the folder exists exactly once in the folders given.
    void expectEveryFileOnce(const QStringList& dirs)
    {
        // Counts files by content, so a lost picture gives 0 and one present in two of the folders
        // gives 2. This relies on the pictures differing: two identical ones would share a count.
        // Files whose hash was not recorded at the start are ignored.
        std::map<QByteArray, int> found;
        for (const QString& dir : dirs)
            for (const QString& name : namesIn(dir))
                ++found[hashOf(dir + "/" + name)];
        for (auto it = m_hashes.cbegin(); it != m_hashes.cend(); ++it)
            EXPECT_EQ(found[it.value()], 1) << qPrintable(it.key());
    }

    // Matches the visible text exactly and returns null when the menu has no such entry.
    QAction* action(const QString& text)
    {
        for (QAction* a : m_pCanvas->contextMenu().actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }

    QString m_dir;
    // File name to content hash for each picture expected to survive. A test that removes a file
    // itself must drop its entry here, or expectEveryFileOnce reports it as lost.
    QMap<QString, QByteArray> m_hashes;
};

TEST_F(canvasSelectionTest, ContextMenuEntriesFollowTheSelection)
{
    const QStringList entries = {"View in full window",    "",
                                 "Copy selected images",  "Move selected images",
                                 "Delete selected images", "", "Resort", "",
                                 "Find Duplicates", "Select all but the largest of each group",
                                     "Select all but the sharpest of each group",
                                 "Search for copies", "",
                                 "Open selected images",   "Copy selected image to clipboard", "",
                                 "Select all",             "Clear selection", "Invert selection", "",
                                 "Rename...", "Rotate Clockwise", "Rotate Counter-Clockwise",
                                 "Flip Horizontally", "Flip Vertically", "Rating"};
    QStringList texts;
    // Separators go in as empty strings, so the grouping of the menu is compared along with its
    // entries.
    for (QAction* a : m_pCanvas->contextMenu().actions())
        texts << (a->isSeparator() ? QString() : a->text());
    EXPECT_EQ(texts, entries);

    // (selected, internet results) -> copy/move/delete, open, clipboard, clear; the
    // others are always on.
    const struct {
        int selected;
        bool inet;
        bool files, open, clipboard, clear;
    } cases[] = {
        {0, false, false, false, false, false}, {1, false, true, true, true, true},  {2, false, true, true, false, true},
        {0, true, false, false, false, false},  {1, true, false, true, false, true}, {2, true, false, true, false, true},
    };
    // The internet cases stand last because the switch to internet results is made once and not
    // undone. There, one selected picture can be opened but not copied, moved, deleted or put on
    // the clipboard.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.selected << " selected, internet " << c.inet);
        if (c.inet && !model().inetResults()) {
            // The same records shown as the results of an internet search: the worker's
            // report of one, as it reaches the model.
            const handedOver<tavelinWorker::jobReport> end(
                tavelinWorker::jobReport{tavelinWorker::job::JobLoadInet, tavelinWorker::outcome::Completed, QString()});
            // Calling the slot by name with a direct connection runs it at once in this thread.
            // The call returns false if no slot fits the name and the argument type, which the
            // assertion turns into a clear failure.
            ASSERT_TRUE(QMetaObject::invokeMethod(&model(), "jobFinished", Qt::DirectConnection,
                                                  Q_ARG(handedOver<tavelinWorker::jobReport>, end)));
            ASSERT_TRUE(waitForState(canvasModel::Idle));
            ASSERT_TRUE(model().inetResults());
        }
        selectFirst(c.selected);
        ASSERT_EQ(model().numSelected(), unsigned(c.selected));
        // The menu is not opened in this test, so the entries have to be refreshed by hand after
        // the selection changes.
        m_pCanvas->updateContextMenu();
        for (const char* name : {"Copy selected images", "Move selected images", "Delete selected images"})
            EXPECT_EQ(action(name)->isEnabled(), c.files) << name;
        EXPECT_EQ(action("Open selected images")->isEnabled(), c.open);
        EXPECT_EQ(action("Copy selected image to clipboard")->isEnabled(), c.clipboard);
        EXPECT_EQ(action("Clear selection")->isEnabled(), c.clear);
        for (const char* name : {"Resort", "Select all", "Invert selection"})
            EXPECT_TRUE(action(name)->isEnabled()) << name;
        // Copies are looked for among files; the rows of copies are not shown here, and
        // the menu was not opened on a picture.
        EXPECT_EQ(action("Find Duplicates")->isEnabled(), !c.inet);
        EXPECT_FALSE(action("Select all but the largest of each group")->isEnabled());
        EXPECT_FALSE(action("Search for copies")->isEnabled());
    }
}

// The mouse opens the menu where it is; the Menu key and Shift+F10 (and a keyboard
// menu event) at the current picture, with the first entry active so that the arrow
// keys and Enter work at once.
TEST_F(canvasSelectionTest, ContextMenuOpensForTheMouseAndTheKeyboard)
{
    QMenu& menu = m_pCanvas->contextMenu();
    const QPoint at(100, 100);
    QContextMenuEvent mouse(QContextMenuEvent::Mouse, at, m_pCanvas->mapToGlobal(at));
    QApplication::sendEvent(m_pCanvas.get(), &mouse);
    EXPECT_TRUE(mouse.isAccepted());
    EXPECT_TRUE(menu.isVisible());
    EXPECT_EQ(menu.pos(), m_pCanvas->mapToGlobal(at));
    menu.hide();

    // The keyboard openers need a current picture; focus followed by the Right key provides one.
    m_pCanvas->setFocus(Qt::TabFocusReason);
    QTest::keyClick(m_pCanvas.get(), Qt::Key_Right);
    const thumbnail* current = m_pCanvas->currentImage();
    ASSERT_NE(current, nullptr);
    // The right and bottom values are taken as one past the picture, so the width is their plain
    // difference: left 10 and right 110 give a width of 100 and a centre x of 59.
    const QPoint centre = m_pCanvas->mapToGlobal(QRect(current->m_iLeft, current->m_iTop, current->m_iRight - current->m_iLeft,
                                                       current->m_iBottom - current->m_iTop).center());
    const std::function<void()> openers[] = {
        [&] { QTest::keyClick(m_pCanvas.get(), Qt::Key_F10, Qt::ShiftModifier); },
        [&] { QTest::keyClick(m_pCanvas.get(), Qt::Key_Menu); },
        [&] {
            // The position (5, 5) is a decoy: for a keyboard event the menu still has to appear at
            // the centre of the current picture.
            QContextMenuEvent keyboard(QContextMenuEvent::Keyboard, QPoint(5, 5), m_pCanvas->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(m_pCanvas.get(), &keyboard);
        },
    };
    for (const auto& open : openers) {
        open();
        ASSERT_TRUE(menu.isVisible());
        EXPECT_EQ(menu.pos(), centre);
        ASSERT_NE(menu.activeAction(), nullptr);
        EXPECT_EQ(menu.activeAction()->text(), "View in full window");
        // Nothing selected: Down skips the disabled file entries to "Resort".
        QTest::keyClick(&menu, Qt::Key_Down);
        EXPECT_EQ(menu.activeAction()->text(), "Resort");
        // The menu is closed again so that the next opener starts from the same state.
        QTest::keyClick(&menu, Qt::Key_Escape);
        EXPECT_FALSE(menu.isVisible());
    }

    // Enter on the active entry runs it: "Select all", past "Resort", "Find Duplicates",
    // "Search for copies" (of the current picture) and the disabled ones.
    QTest::keyClick(m_pCanvas.get(), Qt::Key_F10, Qt::ShiftModifier);
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(&menu, Qt::Key_Down);
    ASSERT_EQ(menu.activeAction()->text(), "Select all");
    QTest::keyClick(&menu, Qt::Key_Return);
    EXPECT_FALSE(menu.isVisible());
    EXPECT_EQ(model().numSelected(), unsigned(m_Count));
}

TEST_F(canvasSelectionTest, CopyKeepsTheCanvasAndRefusesLoadedFolders)
{
    const QString dst = folder("copies");
    QDir().mkpath(dst);
    const QString first = record(model().imagesByName()[0])->m_FileInfo.fileName();
    QFile::copy(m_dir + "/" + first, dst + "/" + first); // already there: the copy gets _2
    QSignalSpy refreshed(m_pCanvas.get(), &tavelinWidget::refreshFileSystemPath);
    select({0, 1});

    boxAnswerer boxes;
    // The folder is the one loaded, so the request ends in an error box and the file count stays
    // at twelve.
    m_pCanvas->copySelectedTo(m_dir);
    EXPECT_EQ(boxes.titles, QStringList{"Error"});
    EXPECT_EQ(boxes.texts, QStringList{"Cannot copy to directories currently loaded"});
    EXPECT_EQ(namesIn(m_dir).size(), m_Count);

    m_pCanvas->copySelectedTo(dst);
    EXPECT_EQ(boxes.titles.size(), 1) << "no failure";
    // Three files: the one placed there beforehand, its renamed copy and the second selected
    // picture.
    EXPECT_EQ(namesIn(dst).size(), 3);
    EXPECT_EQ(hashOf(dst + "/" + QFileInfo(first).baseName() + "_2.png"), m_hashes[first]);
    EXPECT_EQ(refreshed.count(), 1);
    EXPECT_EQ(refreshed.last().at(0).toString(), dst);
    EXPECT_EQ(model().numSelected(), 2u);
    EXPECT_EQ(model().images().size(), size_t(m_Count));
    // Only the source folder is passed, because the copies in the other folder would raise the
    // count of the two copied pictures to 2.
    expectEveryFileOnce({m_dir});
}

TEST_F(canvasSelectionTest, MoveRefusesLoadedFoldersAndReportsWhatFailed)
{
    const QString dst = QDir(folder("moved")).absolutePath();
    QDir().mkpath(dst);
    select({1, 2, 5});
    const QStringList chosen = selectedNames();
    // One of them vanishes behind the application's back.
    QFile::remove(m_dir + "/" + chosen[2]);
    // The test removed this file itself, so it must no longer be expected in either folder.
    m_hashes.remove(chosen[2]);
    QSignalSpy refreshed(m_pCanvas.get(), &tavelinWidget::refreshFileSystemPath);
    QSignalSpy clicked(m_pCanvas.get(), &tavelinWidget::imageClicked);
    QSignalSpy status(&model(), &canvasModel::statusCounts);
    QSignalSpy count(m_pCanvas.get(), &tavelinWidget::setNumSelected);

    boxAnswerer boxes;
    m_pCanvas->moveSelectedTo(m_dir);
    EXPECT_EQ(boxes.texts, QStringList{"Cannot move to directories currently loaded"});
    m_pCanvas->moveSelectedTo(dst);
    // The refusal was box 0, so the failure is box 1. value() gives an empty string when there was
    // no second box, which fails the check instead of stopping on a bad index.
    EXPECT_EQ(boxes.titles.value(1), "Moving failed");
    EXPECT_EQ(boxes.texts.value(1), "Moving failed for 1 files...\n\n1 file: the file is no longer there");
    EXPECT_EQ(namesIn(dst), chosen.mid(0, 2));
    expectEveryFileOnce({m_dir, dst});

    EXPECT_EQ(selectedNames(), QStringList{chosen[2]}) << "the failed file keeps its selection";
    EXPECT_EQ(model().numSelected(), 1u);
    QStringList paths;
    for (const QList<QVariant>& args : refreshed)
        paths << args.at(0).toString();
    // Both folders changed, and each is reported once although two files were moved, the source
    // before the target.
    EXPECT_EQ(paths, (QStringList{m_dir, dst}));
    ASSERT_FALSE(clicked.isEmpty());
    EXPECT_EQ(clicked.last().at(0).value<const thumbnail*>(), nullptr);
    // The folder map loses all three files, 12 - 3 = 9: two moved and one vanished. The status
    // below says 12 - 2 = 10, because the vanished picture could not be moved and is still shown.
    EXPECT_EQ(model().folders().m_mapDirs.value(m_dir).size(), m_Count - 3);
    EXPECT_EQ(model().currentState(), canvasModel::Idle);

    // The status and the selection count what is still shown (the hidden records
    // and the re-sort that drops them are checked on the model alone).
    EXPECT_EQ(status.last().at(1).toString(), QString::number(m_Count - 2));
    EXPECT_EQ(count.last().at(0).toString(), "1");
}

TEST_F(canvasSelectionTest, DeleteAsksAndMovesToTheTrash)
{
    // Set up before the first deletion, so that trashed files can be looked up through
    // home.trashFiles().
    trashHome home;
    select({0, 4});
    const QStringList chosen = selectedNames();

    boxAnswerer boxes(QMessageBox::No);
    m_pCanvas->deleteSelected();
    EXPECT_EQ(boxes.titles, QStringList{"Move to Trash"});
    EXPECT_EQ(boxes.texts, QStringList{"Move the 2 selected images to the trash?"});
    EXPECT_EQ(namesIn(m_dir).size(), m_Count) << "No deletes nothing";

    // The Delete key asks the same, for the current picture when none is selected;
    // the canvas keeps the keys after the box.
    QApplication::setActiveWindow(m_pCanvas.get());
    // A widget holds the focus only within the active window, so the window is activated first;
    // otherwise the hasFocus() check further down could not succeed.
    m_pCanvas->setFocus(Qt::TabFocusReason);
    QTest::keyClick(m_pCanvas.get(), Qt::Key_Delete);
    EXPECT_EQ(boxes.texts.value(1), "Move the 2 selected images to the trash?");
    model().undoSelection();
    // With the selection cleared, the Right key moves to a picture without selecting it, which
    // leads to the question in the singular.
    QTest::keyClick(m_pCanvas.get(), Qt::Key_Right);
    QTest::keyClick(m_pCanvas.get(), Qt::Key_Delete);
    EXPECT_EQ(boxes.texts.value(2), "Move the selected image to the trash?");
    // The focus comes back through events after the box has closed, so it is waited for rather
    // than checked at once.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_pCanvas->hasFocus(); }, m_WaitMs));
    EXPECT_EQ(namesIn(m_dir).size(), m_Count) << "No deletes nothing";
    ASSERT_EQ(boxes.titles.size(), 3);
    // The selection was cleared for the single-picture question and has to be made again before
    // the real deletion.
    select({0, 4});

    // Created after the refused attempts, so whatever these two record stems from the confirmed
    // deletion or later steps.
    QSignalSpy status(&model(), &canvasModel::statusCounts);
    QSignalSpy count(m_pCanvas.get(), &tavelinWidget::setNumSelected);
    boxes.answer(QMessageBox::Yes);
    m_pCanvas->deleteSelected();
    EXPECT_EQ(boxes.titles.size(), 4);
    EXPECT_EQ(namesIn(m_dir).size(), m_Count - 2);
    EXPECT_EQ(namesIn(home.trashFiles()), chosen);
    // Taken together, the folder and the trash still hold each picture once: the two were moved,
    // not erased.
    expectEveryFileOnce({m_dir, home.trashFiles()});
    EXPECT_EQ(model().numSelected(), 0u);
    // The status panel neither counts nor selects the deleted images.
    ASSERT_FALSE(status.isEmpty());
    EXPECT_EQ(status.last().at(1).toString(), QString::number(m_Count - 2));
    EXPECT_EQ(count.last().at(0).toString(), "0");

    // With warnings off and re-sort on delete: no question, and the canvas is cleaned
    // up; the name list closes the gap at once.
    m_pCanvas->disableWarnings(true);
    model().enableResortOnMoveDelete(true);
    // The list still contains the pictures deleted above, at positions 0 and 4, because no re-sort
    // has dropped them yet. That makes firstCell the gap left by picture 0.
    const canvasModel::imageList before = model().imagesByName();
    const QRect firstCell = rectOf(before[0]);
    // A click on the gap of a deleted image selects nothing.
    select({});
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(firstCell.center()), m_pCanvas->mapToGlobal(QPointF(firstCell.center())),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(firstCell.center()),
                        m_pCanvas->mapToGlobal(QPointF(firstCell.center())), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(m_pCanvas.get(), &press);
    QApplication::sendEvent(m_pCanvas.get(), &release);
    EXPECT_EQ(model().numSelected(), 0u);
    // Position 1 is the first picture still visible, as position 0 is the gap that was just
    // clicked.
    select({1});
    m_pCanvas->deleteSelected();
    EXPECT_EQ(boxes.titles.size(), 4);
    EXPECT_EQ(namesIn(home.trashFiles()).size(), 3);
    EXPECT_EQ(model().images().size(), size_t(m_Count - 3));
    EXPECT_EQ(status.last().at(1).toString(), QString::number(m_Count - 3)) << "after the re-sort too";
    // Pictures 0 and 1 are gone by now, so the record that was third, before[2], has to lead the
    // list and stand in the first cell.
    ASSERT_EQ(model().imagesByName()[0].get(), before[2].get());
    EXPECT_EQ(rectOf(model().imagesByName()[0]).topLeft(), firstCell.topLeft()) << "the next image takes the first place";
}

TEST_F(canvasSelectionTest, OpeningMoreThanTenAsksFirst)
{
    urlCatcher& catcher = urlCatcher::instance();
    catcher.catchFiles();
    boxAnswerer boxes(QMessageBox::No);
    selectFirst(11);
    ASSERT_EQ(model().numSelected(), 11u);
    // The call returns after the answerer has pressed No, so the box can be checked right away.
    m_pCanvas->openSelected();
    EXPECT_EQ(boxes.titles, QStringList{"Confirm open"});
    EXPECT_EQ(boxes.texts, QStringList{"Do you really want to open 11 images?"});

    // Ten is the largest number opened without a question, which is why the count of boxes stays
    // at 1 below.
    selectFirst(10);
    m_pCanvas->openSelected();
    // Waiting for exactly ten also shows that the refused attempt opened nothing: with its eleven
    // addresses already recorded, the count could not come to ten. The outcome is kept in a
    // variable so that the handler is removed before it is checked.
    const bool opened = QTest::qWaitFor([&] { return catcher.urls().size() == 10; }, m_WaitMs);
    QDesktopServices::unsetUrlHandler("file");
    EXPECT_TRUE(opened);
    EXPECT_EQ(boxes.titles.size(), 1);
    // Index 9 is the last selected picture and index 10 the first unselected one, so the pair
    // checks both sides of the boundary.
    EXPECT_TRUE(catcher.urls().contains(QUrl::fromLocalFile(record(model().images()[9])->m_FileInfo.absoluteFilePath())));
    EXPECT_FALSE(catcher.urls().contains(QUrl::fromLocalFile(record(model().images()[10])->m_FileInfo.absoluteFilePath())));
}

TEST_F(canvasSelectionTest, ClipboardTakesTheOneSelectedPicture)
{
    select({2});
    const QString path = record(model().imagesByName()[2])->m_FileInfo.absoluteFilePath();
    m_pCanvas->copySelectedToClipboard();
    // Compared with the size of the picture in the file, so a small thumbnail on the clipboard
    // would not pass.
    EXPECT_EQ(QApplication::clipboard()->image().size(), QImage(path).size());

    boxAnswerer boxes;
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The file keeps its name but no longer holds an image, so decoding fails. It is closed before
    // the next attempt so that the text has reached the disk.
    f.write("no picture");
    f.close();
    // The selection has not changed, so the same picture is read again from its file, and the
    // failure has to be told to the user.
    m_pCanvas->copySelectedToClipboard();
    EXPECT_EQ(boxes.titles, QStringList{"Clipboard Operation failed"});
    EXPECT_EQ(boxes.texts, QStringList{"Could not copy image to clipboard"});
}

TEST_F(canvasSelectionTest, DragCarriesTheRecordAndTheFileAddress)
{
    const canvasModel::imageList byName = model().imagesByName();
    const QPoint c = rectOf(byName[3]).center();
    QSignalSpy started(m_pCanvas.get(), &tavelinWidget::startDrag);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(c), m_pCanvas->mapToGlobal(QPointF(c)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // The press at the centre followed by 30 pixels sideways with the button held is taken as
    // dragging the picture. The button state has to be repeated here, since a move without it
    // would be mere hovering.
    QMouseEvent move(QEvent::MouseMove, QPointF(c + QPoint(30, 5)), m_pCanvas->mapToGlobal(QPointF(c + QPoint(30, 5))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_pCanvas.get(), &press);
    QApplication::sendEvent(m_pCanvas.get(), &move);
    // The offscreen platform ends the drag at once; its object is still there.
    QDrag* drag = m_pCanvas->findChild<QDrag*>();
    ASSERT_NE(drag, nullptr);
    const auto* mime = qobject_cast<const TLMimeData*>(drag->mimeData());
    ASSERT_NE(mime, nullptr);
    // The values are copied out before the checks, while the drag object that owns the mime data
    // still exists.
    const QString name = mime->thumb().m_FileInfo.fileName();
    const QString text = mime->text();
    const QList<QUrl> urls = mime->urls();
    EXPECT_EQ(drag->supportedActions(), Qt::CopyAction) << "a file manager copies, never moves the photo away";
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(name, record(byName[3])->m_FileInfo.fileName());
    EXPECT_EQ(text, "Tavelin thumbnail");
    // The address has to name the original file, so that the program receiving the drop gets the
    // photo itself and not its thumbnail.
    EXPECT_EQ(urls, QList<QUrl>{QUrl::fromLocalFile(record(byName[3])->m_FileInfo.absoluteFilePath())});
}

