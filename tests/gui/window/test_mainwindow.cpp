/*
 * Runs the complete main window on generated pictures, driven by clicks, keys, menu actions and
 * dialogs, and checks the canvas state, the controls and the settings file. Loads and folder
 * listings go on in the background, so the tests wait with the event loop running until a
 * condition holds. In mainWindowFlow, recordStates stores a snapshot of the controls at each state
 * change, and expectTable later compares the snapshots with stateTable. Recording belongs to the
 * window that is open at the time, so it starts after openWindow and again for a reopened window.
 * Settings are written on closing, so tests read the file after closeWindow.
 */
#include "mainwindowfixture.h"

#include "internet/desktopserviceopenurlthread.h"
#include "panels/internetsetdialog.h"
#include "panels/previewcanvas.h"
#include "panels/sortoptionsdialog.h"
#include "panels/tlinfowidget.h"
#include "panels/tlsearchwidget.h"
#include "panels/tlmsgwidget.h"
#include "panels/tlstatuswidget.h"
#include "search/searchoptions.h"

#include <QApplication>
#include <QColorDialog>
#include <QDockWidget>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <vector>

namespace {

// What restrictGui left enabled and checked, taken right after every state change.
struct guiSnapshot {
    canvasModel::state state;
    bool canvas, explorer, preview, search, view;
    bool color, name, size, date, similarity;
    // The text of the ticked sort action, empty when none is ticked.
    QString checked;
    bool waitCursor;
    // Loading and Sorting look different during a disk search, so expectTable needs to know
    // whether one was running.
    bool diskSearch = false;
};

// The expected enabled states of one canvas state, for a canvas that shows folder
// images (no internet or similarity results).
struct stateRow {
    // stateTable fills these fields by position, so a change of their order has to be made in both
    // places.
    canvasModel::state state;
    bool canvas, explorer, preview, search, view;
    bool color, name, size, date, similarity;
    bool waitCursor;
};

// One row per state that a test may meet: expectTable fails on a state without a row. Sort By
// Similarity is off throughout, as these canvases show folder images.
constexpr stateRow stateTable[] = {
    // state                           canvas explorer preview search view   color  name   size   date   similar cursor
    {canvasModel::Idle,              true,  true,    true,   true,  true,  true,  true,  true,  true,  false,  false},
    {canvasModel::ScanningDirs,      false, false,   false,  false, false, false, false, false, false, false,  true},
    {canvasModel::Loading,           false, true,    false,  true,  false, false, false, false, false, false,  true},
    {canvasModel::Sorting,           false, true,    false,  true,  false, true,  true,  true,  true,  false,  true},
    {canvasModel::DirsChanged,       true,  true,    true,   true,  false, true,  false, false, false, false,  false},
    {canvasModel::AwaitingSearchDir, true,  true,    false,  false, false, false, false, false, false, false,  false},
    {canvasModel::Searching,         true,  true,    false,  false, false, false, false, false, false, false,  true},
};

void runModal(const std::function<void(QWidget*)>& work)
{
    // A modal dialog blocks the code that opens it, so the work is queued first and runs in the
    // dialog's own event loop. Call this before triggering the action. work is copied, since this
    // function returns long before it is used; it has to accept or reject the dialog, or the
    // trigger does not return.
    QTimer::singleShot(0, [work] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        work(dialog);
    });
}

}

class mainWindowFlow : public mainWindowTest {
protected:
    // The window is the context of the connection, which therefore ends when the window is
    // destroyed. Snapshots are appended to those already there; a test that opens several windows
    // clears them itself.
    void recordStates()
    {
        // Connected after the window's own slot, so restrictGui has run.
        QObject::connect(&model(), &canvasModel::stateChanged, m_pWindow.get(), [this] {
            guiSnapshot s;
            s.state = model().currentState();
            s.diskSearch = model().diskSearchMode();
            s.canvas = canvas().isEnabled();
            s.explorer = m_pWindow->folderView()->isEnabled();
            s.preview = m_pWindow->canvasView()->isEnabled();
            s.search = m_pWindow->imageSearchDock()->widget()->isEnabled();
            // True when the five view actions are all enabled. Together with anyView it shows that
            // they switch as a group: if one differed from the rest, the two values would
            // disagree.
            s.view = action("Zoom In")->isEnabled() && action("Zoom Out")->isEnabled() &&
                     action("Reset Zoom")->isEnabled() && action("Fullscreen")->isEnabled() &&
                     action("Background Color")->isEnabled();
            const bool anyView = action("Zoom In")->isEnabled() || action("Zoom Out")->isEnabled() ||
                                 action("Reset Zoom")->isEnabled() || action("Fullscreen")->isEnabled() ||
                                 action("Background Color")->isEnabled();
            EXPECT_EQ(s.view, anyView) << "view actions disagree in state " << s.state;
            s.color = action("Sort By Color")->isEnabled();
            s.name = action("Sort By Name")->isEnabled();
            s.size = action("Sort By Size")->isEnabled();
            s.date = action("Sort By Date")->isEnabled();
            s.similarity = action("Sort By Similarity")->isEnabled();
            for (QAction* a : {action("Sort By Color"), action("Sort By Name"), action("Sort By Size"),
                               action("Sort By Date"), action("Sort By Similarity")})
                if (a->isChecked())
                    s.checked = a->text();
            // overrideCursor returns null while no override is set, hence the test before its
            // shape is read.
            s.waitCursor = QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor;
            m_snapshots.push_back(s);
        });
    }

    void expectTable() const
    {
        for (const guiSnapshot& s : m_snapshots) {
            // Looks the row up by state, so the order of the rows does not matter.
            const auto row = std::find_if(std::begin(stateTable), std::end(stateTable),
                                          [&](const stateRow& r) { return r.state == s.state; });
            ASSERT_NE(row, std::end(stateTable)) << "unexpected state " << s.state;
            EXPECT_EQ(s.canvas, row->canvas) << "state " << s.state;
            // A disk search's load and sort keep the explorer and the panel locked.
            const bool searchLocked =
                s.diskSearch && (s.state == canvasModel::Loading || s.state == canvasModel::Sorting);
            EXPECT_EQ(s.explorer, row->explorer && !searchLocked) << "state " << s.state;
            EXPECT_EQ(s.preview, row->preview) << "state " << s.state;
            EXPECT_EQ(s.search, row->search && !searchLocked) << "state " << s.state;
            EXPECT_EQ(s.view, row->view) << "state " << s.state;
            EXPECT_EQ(s.color, row->color) << "state " << s.state;
            EXPECT_EQ(s.name, row->name) << "state " << s.state;
            EXPECT_EQ(s.size, row->size) << "state " << s.state;
            EXPECT_EQ(s.date, row->date) << "state " << s.state;
            EXPECT_EQ(s.similarity, row->similarity) << "state " << s.state;
            EXPECT_EQ(s.waitCursor, row->waitCursor) << "state " << s.state;
            // The tick and the enabled state are separate: here Sort By Name is ticked while the
            // table has just Sort By Color enabled.
            if (s.state == canvasModel::DirsChanged) {
                EXPECT_EQ(s.checked, "Sort By Name");
            }
        }
    }

    // The states seen, without repeats of the same state in a row.
    std::vector<canvasModel::state> states() const
    {
        // A state reported twice in succession counts once: Loading, Loading, Sorting becomes
        // Loading, Sorting. A state that comes back later is kept.
        std::vector<canvasModel::state> seen;
        for (const guiSnapshot& s : m_snapshots)
            if (seen.empty() || seen.back() != s.state)
                seen.push_back(s.state);
        return seen;
    }

    // Clicks the explorer row of path once the file system model has listed it.
    void clickInExplorer(const QString& path)
    {
        TLTreeView* tree = m_pWindow->folderView();
        const QFileSystemModel& model = m_pWindow->fileSystemModel();
        // The model lists folders on a thread of its own; rows move while it does, so
        // the index is looked up afresh and clicked only where the view finds it (near
        // the start of the name: deep rows reach past the narrow dock).
        auto target = [&] {
            // Computed afresh at each call, because a position taken earlier may belong to another
            // row by now.
            const QRect row = tree->visualRect(model.index(path));
            return QPoint(row.left() + 4, row.center().y());
        };
        // The condition runs again and again with events handled in between, so the listing can
        // progress. It holds when the point is inside the visible part and the view itself finds
        // the wanted row there.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                tree->scrollTo(model.index(path));
                return tree->viewport()->rect().contains(target()) && tree->indexAt(target()) == model.index(path);
            },
            m_WaitMs))
            << path.toStdString();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, target());
    }

    // One entry for each stateChanged signal since recordStates, repeats included.
    std::vector<guiSnapshot> m_snapshots;
};

TEST_F(mainWindowFlow, AFolderChosenInTheExplorerEndsAsASortedMapWithTheControlsOfEachState)
{
    const QString photos = pictureFolder("photos", 30);
    openWindow();
    // After openWindow, so the states of the start are not among the snapshots.
    recordStates();

    clickInExplorer(photos);
    ASSERT_TRUE(waitForState(canvasModel::DirsChanged));
    EXPECT_TRUE(canvas().msgStart()->isVisible());
    EXPECT_EQ(selectedFolders(), QStringList{photos});

    // "Sort By Color" is the one enabled sort action now, and it loads.
    action("Sort By Color")->trigger();
    ASSERT_TRUE(waitUntilSorted());
    EXPECT_EQ(model().images().size(), 30u);
    EXPECT_TRUE(action("Sort By Color")->isChecked());
    EXPECT_EQ(m_pWindow->statusView()->numDirs(), "1");
    EXPECT_EQ(m_pWindow->statusView()->numFiles(), "30");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    const std::vector<canvasModel::state> seen = states();
    const std::vector<canvasModel::state> road = {canvasModel::ScanningDirs, canvasModel::DirsChanged, canvasModel::Loading,
                                   canvasModel::Sorting, canvasModel::Idle};
    // Each search begins where the last one ended, so the states have to appear in this order, but
    // others may lie between them.
    auto at = seen.begin();
    for (canvasModel::state s : road) {
        at = std::find(at, seen.end(), s);
        ASSERT_NE(at, seen.end()) << "state " << s << " missing or out of order";
    }
    EXPECT_EQ(seen.back(), canvasModel::Idle);
    expectTable();

    // The sort actions switch the canvas's list; the canvas's answer checks the action.
    const struct {
        const char* action;
        canvasModel::sortMode mode;
    } modes[] = {{"Sort By Name", canvasModel::SortByName},
                 {"Sort By Date", canvasModel::SortByDate},
                 {"Sort By Size", canvasModel::SortBySize},
                 {"Sort By Color", canvasModel::SortByColor}};
    // Mode and tick are checked directly after the trigger, without waiting: with the pictures
    // loaded, switching the order takes effect at once.
    for (const auto& m : modes) {
        action(m.action)->trigger();
        EXPECT_EQ(model().currentSortMode(), m.mode) << m.action;
        EXPECT_TRUE(action(m.action)->isChecked()) << m.action;
    }

    // A file clicked in the explorer goes to the preview and leaves the folders alone.
    m_pWindow->folderView()->expand(m_pWindow->fileSystemModel().index(photos));
    // The number of snapshots is compared after the click; an unchanged count proves that the file
    // caused no state change, and so no scan or load.
    const size_t before = m_snapshots.size();
    clickInExplorer(photos + "/pic007.png");
    EXPECT_EQ(m_pWindow->canvasView()->pictureSize(), QSize(64, 48));
    EXPECT_EQ(m_pWindow->infoView()->fileName(), "pic007.png");
    EXPECT_EQ(selectedFolders(), QStringList{photos});
    EXPECT_EQ(m_snapshots.size(), before);

    // A disk search waits for its folder with the explorer usable and the rest locked;
    // Escape changes nothing then, the prompt's Stop button ends the wait.
    model().searchDisk(searchOptions());
    ASSERT_EQ(model().currentState(), canvasModel::AwaitingSearchDir);
    QTest::keyClick(m_pWindow.get(), Qt::Key_Escape);
    EXPECT_EQ(model().currentState(), canvasModel::AwaitingSearchDir);
    // While no folder is chosen the prompt has a single button, Stop. In the next test it has two
    // once a folder has been clicked.
    ASSERT_EQ(canvas().msgWidget()->buttons().size(), 1);
    canvas().msgWidget()->buttons().first()->click();
    EXPECT_EQ(model().currentState(), canvasModel::Idle);
    expectTable();
    EXPECT_EQ(m_snapshots.back().state, canvasModel::Idle);
}

TEST_F(mainWindowFlow, ADiskSearchFromThePanelWaitsForItsFolderAndLocksTheControlsWhileItRuns)
{
    const QString photos = pictureFolder("photos", 12);
    openWindow();
    m_pWindow->selectDirs({photos});
    ASSERT_TRUE(waitForState(canvasModel::DirsChanged));
    // Recording begins with the folder already scanned, so the snapshots cover the search itself.
    recordStates();

    // The search panel's request for the disk: the explorer is cleared for the choice.
    searchOptions options;
    options.source = searchSource::Disk;
    // Goes through the window, as a request from the search panel does, and not directly to the
    // model, since it is the window that clears the explorer.
    m_pWindow->search(options);
    ASSERT_TRUE(waitForState(canvasModel::AwaitingSearchDir));
    EXPECT_TRUE(selectedFolders().isEmpty());
    clickInExplorer(photos);
    // Choosing the folder leaves the state at AwaitingSearchDir, so the state alone cannot show
    // that the choice has arrived. The second button on the prompt does; the first of the two
    // starts the search.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return model().currentState() == canvasModel::AwaitingSearchDir && model().workerQuiet() &&
                   canvas().msgWidget()->buttons().size() == 2;
        },
        m_WaitMs));
    canvas().msgWidget()->buttons().first()->click();
    // Idle alone would also fit a canvas that shows nothing, so the wait asks for pictures too.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return model().currentState() == canvasModel::Idle && model().workerQuiet() &&
                   !model().images().empty();
        },
        m_WaitMs));
    EXPECT_EQ(model().images().size(), 12u);
    const std::vector<canvasModel::state> seen = states();
    // The state must have been passed on the way; Idle at the end could come from an ordinary load
    // as well.
    EXPECT_NE(std::find(seen.begin(), seen.end(), canvasModel::Searching), seen.end());
    expectTable();
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(mainWindowFlow, SelectDirsHandsSeveralFoldersToTheCanvasInOneChange)
{
    const QString a = pictureFolder("a", 3);
    const QString b = pictureFolder("b", 4);
    openWindow();
    recordStates();

    // An empty list must not start a scan or change the state in another way.
    m_pWindow->selectDirs({});
    EXPECT_TRUE(m_snapshots.empty());

    m_pWindow->selectDirs({a, b});
    ASSERT_TRUE(waitForState(canvasModel::DirsChanged));
    // A scan for each folder would leave two ScanningDirs snapshots. The 3 + 4 pictures counted
    // below show that the one scan took in both folders.
    const auto scans = std::count_if(m_snapshots.begin(), m_snapshots.end(),
                                     [](const guiSnapshot& s) { return s.state == canvasModel::ScanningDirs; });
    EXPECT_EQ(scans, 1);
    EXPECT_EQ(model().folders().numFiles(), 7u);
    EXPECT_EQ(selectedFolders(), QStringList({a, b}));
}

TEST_F(mainWindowFlow, NewEntriesBesideTheChosenFolderDoNotChangeTheCanvasFolders)
{
    const QString photos = pictureFolder("photos", 40);
    openWindow();
    clickInExplorer(photos);
    ASSERT_TRUE(waitForState(canvasModel::DirsChanged));
    // Starts after the scan that the click caused, so the count of scans at the end has to be
    // zero.
    recordStates();
    action("Sort By Color")->trigger();

    // Folders made and removed beside the chosen one and beside its parent while it
    // loads: the model moves its rows and reports the selection again.
    const QFileSystemModel& files = m_pWindow->fileSystemModel();
    const QString grandParent = QFileInfo(m_root.path()).path();
    for (const QString& parent : {m_root.path(), grandParent}) {
        // The names are meant to sort before, next to and after "photos", so rows are inserted and
        // removed above the chosen row as well as below it.
        for (const char* pattern : {"aaa-XXXXXX", "phot-XXXXXX", "zzz-XXXXXX"}) {
            // The folder is deleted at the end of each round, so the model sees a removal as well
            // as an addition.
            auto entry = std::make_unique<QTemporaryDir>(parent + "/" + pattern);
            ASSERT_TRUE(entry->isValid());
            // Waits until the model has listed the new folder. Otherwise it could be gone again
            // before the rows had moved at all, and the test would prove nothing.
            EXPECT_TRUE(QTest::qWaitFor([&] { return files.index(entry->path()).isValid(); }, m_WaitMs));
        }
    }
    ASSERT_TRUE(waitUntilSorted());
    const auto scans = std::count_if(m_snapshots.begin(), m_snapshots.end(),
                                     [](const guiSnapshot& s) { return s.state == canvasModel::ScanningDirs; });
    EXPECT_EQ(scans, 0);
    EXPECT_EQ(model().images().size(), 40u);
    EXPECT_EQ(selectedFolders(), QStringList{photos});
}

TEST_F(mainWindowFlow, SettingsRoundTripRestoresTheWindowTheOptionsAndLoadsTheFolderAtOnce)
{
    const QString photos = pictureFolder("photos", 12);
    openWindow();
    m_pWindow->selectDirs({photos});
    ASSERT_TRUE(waitForState(canvasModel::DirsChanged));
    action("Sort By Color")->trigger();
    ASSERT_TRUE(waitUntilSorted());

    const QColor background(10, 20, 30);
    // Queued before the trigger below, which returns only after the dialog has closed.
    runModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QColorDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        dialog->setCurrentColor(background);
        dialog->accept();
    });
    action("Background Color")->trigger();
    EXPECT_EQ(canvas().backgroundColor(), background);
    EXPECT_EQ(m_pWindow->canvasView()->backgroundColor(), background);

    runModal([](QWidget* w) {
        auto* dialog = qobject_cast<InternetSetDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        // The three values return after the restart as different counts: 600 as similarResults,
        // 200 as results and 70 as similarShown.
        dialog->simSlider()->setValue(600);
        dialog->imgSlider()->setValue(200);
        dialog->resSlider()->setValue(70);
        dialog->accept();
    });
    action("Search Options")->trigger();
    runModal([](QWidget* w) {
        auto* dialog = qobject_cast<sortOptionsDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        // Position 2 goes with the default factor of 1.2, and position 5 gives the 1.5 checked
        // below.
        EXPECT_EQ(dialog->slider()->value(), 2);
        dialog->slider()->setValue(5);
        dialog->accept();
    });
    action("Sort Options")->trigger();
    // A cancelled dialog changes nothing.
    runModal([](QWidget* w) {
        // Moved to 9 and then rejected: the factor has to stay at 1.5.
        qobject_cast<QDialog*>(w)->findChild<QSlider*>()->setValue(9);
        qobject_cast<QDialog*>(w)->reject();
    });
    action("Sort Options")->trigger();
    EXPECT_DOUBLE_EQ(model().dimFactor(), 1.5);

    // These options are off by default, as the test of missing settings shows, so one trigger
    // turns each of them on.
    action("Preview on Mouse Over")->trigger();
    action("Show File Names")->trigger();
    EXPECT_TRUE(canvas().fileNamesShown());
    action("Disable all warnings")->trigger();
    action("Show hidden files")->trigger();
    EXPECT_TRUE(m_pWindow->fileSystemModel().filter() & QDir::Hidden);
    // Makes the size differ from that of a first start, so that finding it again later can only
    // come from the stored settings.
    m_pWindow->resize(m_pWindow->width() - 30, m_pWindow->height());
    const QSize chosen = m_pWindow->size();
    // Has to come before the file is read, because closing is what writes the settings.
    closeWindow();

    QSettings stored(settingsFile(), QSettings::NativeFormat);
    EXPECT_EQ(stored.value("Tavelin/numFolders").toInt(), 1);
    EXPECT_EQ(stored.value("Tavelin/folder0").toString(), photos);
    EXPECT_EQ(stored.value("Search Options/number of queries").toUInt(), 200u);

    openWindow();
    recordStates();
    ASSERT_TRUE(waitUntilSorted());
    EXPECT_EQ(model().images().size(), 12u);
    EXPECT_EQ(selectedFolders(), QStringList{photos});
    // Loaded at once: the folder-count screen never came.
    for (const guiSnapshot& s : m_snapshots)
        EXPECT_NE(s.state, canvasModel::DirsChanged);
    EXPECT_EQ(m_pWindow->size(), chosen);
    EXPECT_EQ(canvas().backgroundColor(), background);
    EXPECT_EQ(m_pWindow->canvasView()->backgroundColor(), background);
    EXPECT_TRUE(action("Preview on Mouse Over")->isChecked());
    EXPECT_TRUE(canvas().previewOnMouseOver());
    EXPECT_TRUE(action("Show File Names")->isChecked());
    EXPECT_TRUE(canvas().fileNamesShown());
    EXPECT_TRUE(canvas().warningsDisabled());
    EXPECT_TRUE(m_pWindow->fileSystemModel().filter() & QDir::Hidden);
    // The one option left alone: restoring the others must not switch it on.
    EXPECT_FALSE(action("Load Subdirectories")->isChecked());
    EXPECT_EQ(model().searchCounts().results, 200u);
    EXPECT_EQ(model().searchCounts().similarResults, 600u);
    EXPECT_EQ(model().searchCounts().similarShown, 70u);
    EXPECT_DOUBLE_EQ(model().dimFactor(), 1.5);
}

TEST_F(mainWindowFlow, RestoringAFolderAndItsSubfolderRecursivelyExpandsOnlyTheOuterAncestors)
{
    const QString outer = pictureFolder("outer", 5);
    const QString inner = pictureFolder("outer/inner", 4);
    // Written by hand as INI text, so the test does not depend on an earlier window having stored
    // the pair.
    writeSettingsFile(QString("[Tavelin]\nloadRecursive=true\nnumFolders=2\nfolder0=%1\nfolder1=%2\n")
                          .arg(outer, inner)
                          .toUtf8());
    // Built without openWindow, which would show the window and run the event loop; the expansion
    // is checked as the constructor leaves it.
    m_pWindow = std::make_unique<tavelinMainWindow>(config());
    const QFileSystemModel& files = m_pWindow->fileSystemModel();
    EXPECT_TRUE(m_pWindow->folderView()->isExpanded(files.index(QFileInfo(outer).path())));
    // The inner folder lies inside outer, so revealing it as well would expand outer. Just the
    // folders above outer are opened.
    EXPECT_FALSE(m_pWindow->folderView()->isExpanded(files.index(outer)));
    EXPECT_TRUE(action("Load Subdirectories")->isChecked());
    EXPECT_TRUE(model().recursiveLoadEnabled());
    m_pWindow->show();

    ASSERT_TRUE(waitUntilSorted());
    // 5 + 4: the inner folder is reached by the recursion and is also listed itself, but its
    // pictures count once.
    EXPECT_EQ(model().images().size(), 9u);
    EXPECT_EQ(selectedFolders(), QStringList({outer, inner}));
}

TEST_F(mainWindowTest, MissingOrGarbageSettingsGiveTheDefaults)
{
    const QString photos = pictureFolder("photos", 2);
    const struct {
        const char* what;
        bool garbage;
    } cases[] = {{"no settings file", false}, {"garbage in every key", true}};
    for (const auto& c : cases) {
        // Each round starts without a file, so the second is not helped by what the first window
        // stored on closing.
        QFile::remove(settingsFile());
        if (c.garbage) {
            {
                // Lives in a scope of its own: its destructor writes the keys to the file before
                // the raw lines are appended.
                QSettings s(settingsFile(), QSettings::NativeFormat);
                s.setValue("MainWindow/windowPos", "left of the moon");
                // The bytes have the right type but are no valid geometry or state, unlike the
                // text above, which has the wrong type for a position.
                s.setValue("MainWindow/geometry", QByteArray("\x01\x02garbage", 9));
                s.setValue("MainWindow/state", QByteArray(64, '\xff'));
                s.setValue("Tavelin/bgColor", "not a colour");
                s.setValue("Tavelin/previewOnMouseOver", "perhaps");
                s.setValue("Tavelin/resortOnHideMoveDelete", 7);
                s.setValue("Tavelin/loadRecursive", "yes please");
                s.setValue("Tavelin/Disable Warnings", QStringList{"a", "b"});
                s.setValue("Tavelin/Show Hidden Files", "");
                // A count far beyond the keys present must not make the restore loop long.
                s.setValue("Tavelin/numFolders", 2000000000);
                s.setValue("Tavelin/folder0", "/no/such/folder/anywhere");
                // Too small, not a number and too large. None is clamped to the nearest allowed
                // value: the counts below are the defaults 150, 450 and 50.
                s.setValue("Search Options/number of queries", -5);
                s.setValue("Search Options/number of similar queries", "many");
                s.setValue("Search Options/number of similar shown", 4000000000.0);
                s.setValue("Search Options/inet search service", 17);
                s.setValue("Sort Options/image spacing", "nan");
            }
            QFile file(settingsFile());
            // Append keeps the keys stored above and adds lines that do not parse as ordinary
            // settings.
            ASSERT_TRUE(file.open(QIODevice::Append));
            file.write("\n[Tavelin]\n\x7f\x01=@Variant(\\0\\0\\0\\x7f\\0\\0)\nbroken line without equals\n");
        }
        openWindow();
        expectFirstStartPlacement();
        EXPECT_EQ(canvas().backgroundColor(), QColor(64, 64, 64)) << c.what;
        EXPECT_EQ(m_pWindow->canvasView()->backgroundColor(), QColor(64, 64, 64)) << c.what;
        // Off in both rounds: text, a number, a list or an empty value in place of true or false
        // must not turn an option on.
        for (const char* option : {"Preview on Mouse Over", "Resort on Move or Delete", "Load Subdirectories",
                                   "Disable all warnings", "Show hidden files"})
            EXPECT_FALSE(action(option)->isChecked()) << c.what << ": " << option;
        EXPECT_FALSE(model().recursiveLoadEnabled()) << c.what;
        EXPECT_FALSE(m_pWindow->fileSystemModel().filter() & QDir::Hidden) << c.what;
        EXPECT_EQ(model().searchCounts().results, 150u) << c.what;
        EXPECT_EQ(model().searchCounts().similarResults, 450u) << c.what;
        EXPECT_EQ(model().searchCounts().similarShown, 50u) << c.what;
        EXPECT_EQ(model().internetSource(), searchSource::Yahoo) << c.what;
        EXPECT_DOUBLE_EQ(model().dimFactor(), 1.2) << c.what;
        EXPECT_TRUE(selectedFolders().isEmpty()) << c.what;
        // Idle in the second round too: the stored folder does not exist, so it is neither
        // selected nor loaded.
        EXPECT_EQ(model().currentState(), canvasModel::Idle) << c.what;
        // Closing writes sound values over the garbage.
        closeWindow();
        QSettings stored(settingsFile(), QSettings::NativeFormat);
        EXPECT_EQ(stored.value("Tavelin/bgColor").value<QColor>(), QColor(64, 64, 64)) << c.what;
        EXPECT_EQ(stored.value("Tavelin/numFolders").toInt(), 0) << c.what;
    }
}

TEST_F(mainWindowTest, TabMovesTheFocusThroughThePanelsAndF11ShowsTheCanvasAlone)
{
    openWindow();
    m_pWindow->activateWindow();
    // A widget receives the keyboard focus only in an active window; without this wait the focus
    // checks below could fail by chance.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_pWindow.get()));
    const QList<QDockWidget*> docks = m_pWindow->findChildren<QDockWidget*>();
    ASSERT_EQ(docks.size(), 5);
    // The canvas and the tool bar must be visible in both modes; shown applies to the menu bar and
    // the docks.
    auto sideAreasShown = [&](bool shown) {
        EXPECT_EQ(m_pWindow->menuBar()->isVisible(), shown);
        for (QDockWidget* dock : docks)
            EXPECT_EQ(dock->isVisible(), shown) << dock->objectName().toStdString();
        EXPECT_TRUE(canvas().isVisible());
        EXPECT_TRUE(m_pWindow->toolBar()->isVisible());
    };
    TLTreeView* tree = m_pWindow->folderView();
    tree->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), tree);

    // Tab: explorer, canvas, the tools, then the search panel; Shift+Tab back the same way.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), &canvas());
    // Counts the Tab presses from the canvas into the search panel instead of fixing their number,
    // so a new tool does not break the test. 30 ends the loop if the focus does not get there.
    int tools = 0;
    for (; tools < 30 && !m_pWindow->searchView()->isAncestorOf(QApplication::focusWidget()); ++tools)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(m_pWindow->searchView()->isAncestorOf(QApplication::focusWidget()));
    // The same number of steps back has to end on the canvas again, which shows that both
    // directions follow one order.
    for (int i = 0; i < tools; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), &canvas());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), tree);
    sideAreasShown(true);

    // Entered through the action and left with F11 below, so both ways are tried.
    action("Fullscreen")->trigger();
    sideAreasShown(false);
    EXPECT_TRUE(m_pWindow->isFullScreen());
    QTest::keyClick(m_pWindow.get(), Qt::Key_F11);
    sideAreasShown(true);
    EXPECT_FALSE(m_pWindow->isFullScreen());
}

TEST_F(mainWindowFlow, ClosingTheWindowInTheMiddleOfALoadStopsCleanly)
{
    const QString photos = pictureFolder("many", 400);
    openWindow();
    m_pWindow->selectDirs({photos});
    ASSERT_TRUE(waitForState(canvasModel::DirsChanged));
    action("Sort By Color")->trigger();
    // Waits for the load to begin, so that closing meets running work; 400 pictures keep it busy
    // long enough.
    ASSERT_TRUE(waitForState(canvasModel::Loading));
    closeWindow();
    EXPECT_TRUE(QFileInfo::exists(settingsFile()));
    // The override cursor belongs to the application and not to the window, so a wait cursor set
    // for the load would outlive the window unless it is taken back.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(mainWindowTest, EveryCustomWidgetAndControlCanBeFoundByAccessibilityTools)
{
    openWindow();
    // Compared with the class name of the meta object, so a class derived from one of these, with
    // a name of its own, is not counted.
    const QStringList custom = {"tavelinWidget", "PreviewCanvas", "TLInfoWidget", "TLStatusWidget",
                                "TLTreeView",    "TLMsgWidget",   "QToolBar"};
    int found = 0;
    for (QWidget* widget : m_pWindow->findChildren<QWidget*>()) {
        if (!custom.contains(widget->metaObject()->className()))
            continue;
        ++found;
        EXPECT_FALSE(widget->accessibleName().isEmpty()) << widget->metaObject()->className();
        EXPECT_FALSE(widget->accessibleDescription().isEmpty()) << widget->metaObject()->className();
    }
    // The canvas's two message panels among them.
    EXPECT_EQ(found, custom.size() + 1);
    QList<QAction*> controls = m_pWindow->toolBar()->actions();
    // Takes in the menu titles and the entries of each menu. Separators carry no text and are
    // skipped below.
    for (QAction* menu : m_pWindow->menuBar()->actions()) {
        controls << menu;
        controls << menu->menu()->actions();
    }
    EXPECT_GT(controls.size(), 30);
    for (QAction* a : controls) {
        if (!a->isSeparator()) {
            EXPECT_FALSE(a->text().isEmpty());
        }
    }
    // Each dock has a label as its title bar, and its text is the title that must not be empty.
    for (QDockWidget* dock : m_pWindow->findChildren<QDockWidget*>())
        EXPECT_FALSE(qobject_cast<QLabel*>(dock->titleBarWidget())->text().isEmpty()) << dock->objectName().toStdString();
}

namespace {

// HOME (and with it the Pictures folder) of the test, restored when it ends.
class homeOverride {
public:
    // The old values are saved in the initialiser list, before the body replaces them. The
    // environment is shared by the whole process, so the object has to exist before the window
    // looks up its folders and until the test is done with it.
    explicit homeOverride(const QString& home)
        : m_home(qgetenv("HOME"))
        , m_config(qgetenv("XDG_CONFIG_HOME"))
    {
        qputenv("HOME", QFile::encodeName(home));
        // No user-dirs file there: Pictures is HOME/Pictures.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home + "/.config"));
    }
    ~homeOverride()
    {
        // Puts both values back, also when an assertion leaves the test early.
        qputenv("HOME", m_home);
        qputenv("XDG_CONFIG_HOME", m_config);
    }

private:
    QByteArray m_home;
    QByteArray m_config;
};

}

TEST_F(mainWindowFlow, AFirstStartOpensThePicturesFolderOrHomeInTheExplorerAndSaysWhatToDo)
{
    const struct {
        const char* what;
        bool pictures;
    } cases[] = {{"with a Pictures folder", true}, {"without one", false}};
    for (const auto& c : cases) {
        // The flag becomes part of the name, home-1 or home-0, so the second round does not find
        // the Pictures folder of the first.
        const QString home = m_root.filePath(QString("home-%1").arg(c.pictures));
        QDir().mkpath(home);
        if (c.pictures)
            pictureFolder(QString("home-%1/Pictures").arg(c.pictures), 2);
        // Set before openWindow, since the window looks for the folder while it starts. It is
        // restored at the end of each round, after the window has been closed.
        const homeOverride override(home);
        QFile::remove(settingsFile());
        openWindow();
        recordStates();
        const QString expected = c.pictures ? home + "/Pictures" : home;

        TLTreeView* tree = m_pWindow->folderView();
        const QModelIndex index = m_pWindow->fileSystemModel().index(expected);
        ASSERT_TRUE(index.isValid()) << c.what;
        EXPECT_TRUE(tree->isExpanded(index)) << c.what;
        // Climbs to the root: a row is visible only if each of its ancestors is expanded.
        for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
            EXPECT_TRUE(tree->isExpanded(up)) << c.what << " " << up.data().toString().toStdString();
        // Current but not selected: the row has the keyboard position without counting as a
        // choice, as the empty selection below confirms.
        EXPECT_EQ(tree->currentIndex(), index) << c.what;
        // Shown, not chosen: nothing is scanned.
        EXPECT_TRUE(selectedFolders().isEmpty()) << c.what;
        // The model lists the folders above it in the background; the row stays in view.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return tree->viewport()->rect().intersects(
                    tree->visualRect(m_pWindow->fileSystemModel().index(expected)));
            },
            m_WaitMs))
            << c.what;
        // While this path is set, the window keeps the row in view as the listing moves it. The
        // key press further down ends that, and the path becomes empty.
        EXPECT_EQ(m_pWindow->folderKeptInView(), expected);
        EXPECT_TRUE(QTest::qWaitFor([&] { return canvas().msgWidget()->isVisible(); }, m_WaitMs)) << c.what;
        EXPECT_EQ(canvas().msgWidget()->text(),
                  QString::fromUtf8("Choose a folder in the Explorer on the left, or File \u2192 Open Folder..."));
        // No state change at all since recording began, so the folder shown was neither scanned
        // nor loaded.
        EXPECT_TRUE(m_snapshots.empty()) << c.what;
        expectFirstStartPlacement();
        // Once the user acts in the tree, it no longer scrolls by itself.
        QTest::keyClick(tree, Qt::Key_Up);
        EXPECT_TRUE(m_pWindow->folderKeptInView().isEmpty());
        closeWindow();
        // recordStates appends, and the next round again expects no snapshots.
        m_snapshots.clear();
    }
}

TEST_F(mainWindowTest, AStoredWindowThatNoLongerFitsTheScreenIsMovedOntoIt)
{
    // Not shown; it serves to produce a valid geometry block for a place far outside the screen.
    // Here the data itself is sound and just the position no longer fits.
    QWidget elsewhere;
    elsewhere.setGeometry(5000, 4000, 500, 400);
    {
        QSettings s(settingsFile(), QSettings::NativeFormat);
        s.setValue("MainWindow/windowPos", QPoint(5000, 4000));
        s.setValue("MainWindow/geometry", elsewhere.saveGeometry());
    }
    openWindow();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // The whole window has to be inside, not just a corner; the message gives the minimum size
    // too, in case that is what does not fit.
    EXPECT_TRUE(available.contains(m_pWindow->geometry()))
        << m_pWindow->geometry().x() << "," << m_pWindow->geometry().y() << " " << m_pWindow->geometry().width() << "x"
        << m_pWindow->geometry().height() << " min " << m_pWindow->minimumSizeHint().width() << "x" << m_pWindow->minimumSizeHint().height();

    // A window larger than the screen is not stored at that size: the next start
    // places it anew, wholly on the screen.
    m_pWindow->resize(available.width() + 300, available.height() + 300);
    closeWindow();
    // The key has to be missing altogether: the earlier entry must not survive, or the next start
    // would use it.
    EXPECT_FALSE(QSettings(settingsFile(), QSettings::NativeFormat).contains("MainWindow/geometry"));
    openWindow();
    expectFirstStartPlacement();
}

TEST_F(mainWindowFlow, OpenFolderChoosesWithTheDialogAndSelectsTheFolderInTheExplorer)
{
    const QString photos = pictureFolder("deep/er/photos", 3);
    openWindow();
    QAction* open = action("Open Folder...");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->shortcut(), QKeySequence("Ctrl+Shift+O"));
    // The first menu of the menu bar has to hold the action, not just the window.
    EXPECT_TRUE(m_pWindow->menuBar()->actions().first()->menu()->actions().contains(open));

    // Cancelled: nothing changes.
    runModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    open->trigger();
    EXPECT_TRUE(selectedFolders().isEmpty());

    runModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        // The dialog is put into the parent folder first, so that the wanted folder is an entry
        // that can be selected in it.
        dialog->setDirectory(QFileInfo(photos).path());
        dialog->selectFile(photos);
        // accept is protected in QFileDialog, so it is called by name through the meta object.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    open->trigger();
    // No wait is needed: the selection is made before trigger returns. The scan that follows it
    // does take time.
    EXPECT_EQ(selectedFolders(), QStringList{photos});
    ASSERT_TRUE(waitForState(canvasModel::DirsChanged));
    EXPECT_EQ(model().folders().numFiles(), 3u);
    TLTreeView* tree = m_pWindow->folderView();
    // The listing can still move the row after it was selected, so its place in the view is waited
    // for.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return tree->viewport()->rect().intersects(tree->visualRect(m_pWindow->fileSystemModel().index(photos)));
        },
        m_WaitMs));
}

TEST_F(mainWindowFlow, ArrowKeysWalkTheExplorerAndScanOnlyWhenTheSelectionRestsOrOnReturn)
{
    const QString a = pictureFolder("walk/a", 2);
    const QString b = pictureFolder("walk/b", 3);
    const QString c = pictureFolder("walk/c", 4);
    openWindow();
    m_pWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_pWindow.get()));
    clickInExplorer(a);
    ASSERT_TRUE(waitForState(canvasModel::DirsChanged));
    TLTreeView* tree = m_pWindow->folderView();
    // The file-system model lists a folder in the background, in pieces under load: until b and c
    // are rows of the tree, Down from a would walk into a neighbour of the test's folder.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return tree->visualRect(m_pWindow->fileSystemModel().index(b)).isValid() &&
                   tree->visualRect(m_pWindow->fileSystemModel().index(c)).isValid();
        },
        m_WaitMs));
    tree->setFocus();
    recordStates();
    // Counts anew at each call, so the same lambda serves before and after each step. Recording
    // began after the first folder was scanned, so it starts at zero.
    auto scans = [&] {
        return std::count_if(m_snapshots.begin(), m_snapshots.end(),
                             [](const guiSnapshot& s) { return s.state == canvasModel::ScanningDirs; });
    };
    auto canvasFolders = [&] { return QStringList(model().folders().m_mapDirs.keys()); };

    // Two steps down: nothing is scanned on the way; once the selection rests, c is.
    QTest::keyClick(tree, Qt::Key_Down);
    QTest::keyClick(tree, Qt::Key_Down);
    // The selection is on c already, but no scan has begun, because the keys came faster than the
    // rest period.
    EXPECT_EQ(scans(), 0);
    EXPECT_EQ(selectedFolders(), QStringList{c});
    // Exactly one scan: b, which was passed on the way, must not have one of its own.
    ASSERT_TRUE(QTest::qWaitFor([&] { return scans() == 1 && model().currentState() == canvasModel::DirsChanged; },
                                m_WaitMs));
    EXPECT_EQ(canvasFolders(), QStringList{c});
    EXPECT_EQ(QApplication::focusWidget(), tree);

    // Return does not wait.
    QTest::keyClick(tree, Qt::Key_Up);
    QTest::keyClick(tree, Qt::Key_Return);
    // Checked without waiting for events, so the scan has to start within the key press itself.
    EXPECT_EQ(scans(), 2);
    ASSERT_TRUE(waitForState(canvasModel::DirsChanged));
    EXPECT_EQ(canvasFolders(), QStringList{b});
    EXPECT_EQ(QApplication::focusWidget(), tree);

    // Away and back before the rest: the canvas's folder has not changed.
    QTest::keyClick(tree, Qt::Key_Down);
    QTest::keyClick(tree, Qt::Key_Up);
    // Three times the rest period, long enough for a delayed scan to have shown itself. The
    // selection is back on b, which the canvas already has, so the count stays at 2.
    QTest::qWait(3 * tavelinMainWindow::m_SelectionRestMs);
    EXPECT_EQ(scans(), 2);
    EXPECT_EQ(canvasFolders(), QStringList{b});
}

TEST_F(mainWindowFlow, OpeningWithoutAProgramToOpenTheFilesSaysSoOnce)
{
    const QString photos = pictureFolder("photos", 3);
    openWindow();
    m_pWindow->selectDirs({photos});
    ASSERT_TRUE(waitForState(canvasModel::DirsChanged));
    action("Sort By Color")->trigger();
    ASSERT_TRUE(waitUntilSorted());
    // Atomic because the opener is called on the opening threads, while the timer and the wait
    // read the number on this one.
    std::atomic<int> asked{0};
    // Takes the place of the desktop's own opening and reports failure for each address, so no
    // program is started.
    canvas().setAddressOpener([&asked](const QUrl&) {
        ++asked;
        return false;
    });
    model().selectAll();
    canvas().openSelected();
    QStringList boxes;
    // Every box that comes up (in its own event loop) is read, and closed once all three
    // files have been tried: a loaded machine may start an opening thread only after
    // the first failure's box came up.
    QTimer closer;
    // The message box runs its own event loop, in which the timer keeps firing; that is how the
    // box can be read and closed while openSelected or the wait is still held up by it.
    QObject::connect(&closer, &QTimer::timeout, [&boxes, &asked] {
        if (asked < 3)
            return;
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxes << box->windowTitle() + ": " + box->text();
            box->accept();
        }
    });
    closer.start(5);
    const bool three = QTest::qWaitFor([&] { return asked == 3 && !boxes.isEmpty(); }, m_WaitMs);
    // Gives a second box the time to appear, with the timer still running to record it, before the
    // boxes are counted.
    QTest::qWait(100);
    closer.stop();
    ASSERT_TRUE(three);
    // The three failures come while the first box is up: one box.
    EXPECT_EQ(boxes.size(), 1);
    // Stops at "pic00" because any of the three files, pic000 to pic002, may be the first to fail.
    EXPECT_TRUE(boxes.first().startsWith("Open failed: There is no program to open " + photos + "/pic00"))
        << boxes.first().toStdString();
}

TEST_F(mainWindowFlow, TheFoldersBrowsedBeforeADiskSearchAreTheOnesRemembered)
{
    const QString photos = pictureFolder("photos", 6);
    const QString other = pictureFolder("other", 4);
    openWindow();
    m_pWindow->selectDirs({photos});
    ASSERT_TRUE(waitForState(canvasModel::DirsChanged));
    action("Sort By Color")->trigger();
    ASSERT_TRUE(waitUntilSorted());

    // The folder shown is searched at once and stays chosen; the status counts it.
    QString statusFolders;
    // Keeps the number of the last report, so it can be compared after the search has ended.
    QObject::connect(&model(), &canvasModel::statusCounts,
                     [&](int folders, int) { statusFolders = QString::number(folders); });
    searchOptions options;
    options.source = searchSource::Disk;
    m_pWindow->search(options);
    // Unlike the search in the earlier test, which started before anything was loaded, this one
    // has a loaded folder to work on and does not stop to ask.
    EXPECT_NE(model().currentState(), canvasModel::AwaitingSearchDir) << "no folder asked for";
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // The disk-search flag is part of the condition, because the same 6 pictures were on
            // the canvas before the search began.
            return model().currentState() == canvasModel::Idle && model().workerQuiet() &&
                   model().images().size() == 6 && !model().diskSearchMode();
        },
        m_WaitMs));
    EXPECT_EQ(selectedFolders(), QStringList{photos});
    EXPECT_EQ(statusFolders, "1");
    closeWindow();
    {
        // The search ran over the same folder; what is stored is still the one browsed, listed
        // once.
        QSettings stored(settingsFile(), QSettings::NativeFormat);
        EXPECT_EQ(stored.value("Tavelin/numFolders").toInt(), 1);
        EXPECT_EQ(stored.value("Tavelin/folder0").toString(), photos);
    }

    // The next start browses it again; choosing a folder afterwards makes that one remembered.
    openWindow();
    ASSERT_TRUE(waitUntilSorted());
    EXPECT_EQ(model().images().size(), 6u);
    EXPECT_EQ(selectedFolders(), QStringList{photos});
    clickInExplorer(other);
    ASSERT_TRUE(waitForState(canvasModel::DirsChanged));
    action("Sort By Color")->trigger();
    ASSERT_TRUE(waitUntilSorted());
    closeWindow();
    // Closed with the second folder loaded, so it has replaced the first as folder0.
    QSettings stored(settingsFile(), QSettings::NativeFormat);
    EXPECT_EQ(stored.value("Tavelin/folder0").toString(), other);
}

TEST_F(mainWindowFlow, DuplicateRowsTickNoSortOrderAndASortOrderLeavesThem)
{
    const QString photos = pictureFolder("copies", 4);
    // A byte-for-byte copy makes the one pair of duplicates; the generated pictures differ from
    // each other in colour.
    ASSERT_TRUE(QFile::copy(photos + "/pic001.png", photos + "/pic001 copy.png"));
    openWindow();
    m_pWindow->selectDirs({photos});
    ASSERT_TRUE(waitForState(canvasModel::DirsChanged));
    action("Sort By Color")->trigger();
    ASSERT_TRUE(waitUntilSorted());
    const QStringList sortOrders{"Sort By Color", "Sort By Name", "Sort By Size", "Sort By Date", "Sort By Similarity"};

    action("Find Duplicates")->trigger();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return model().currentSortMode() == canvasModel::Duplicates && model().workerQuiet();
        },
        m_WaitMs));
    // The duplicates view is a mode of its own, so a tick left on the order used before would be
    // wrong.
    for (const QString& text : sortOrders)
        EXPECT_FALSE(action(text)->isChecked()) << text.toStdString();

    action("Sort By Name")->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return model().currentSortMode() == canvasModel::SortByName; }, m_WaitMs));
    EXPECT_TRUE(action("Sort By Name")->isChecked());
}

TEST_F(mainWindowFlow, AFolderChosenWhileTheCanvasLoadsStopsTheLoadAndOffersTheNewChoice)
{
    // Large enough for the load to be still running when the click arrives.
    const QString many = pictureFolder("many", 1200);
    const QString few = pictureFolder("few", 12);
    openWindow();
    recordStates();
    m_pWindow->selectDirs({many});
    ASSERT_TRUE(waitForState(canvasModel::DirsChanged));
    action("Sort By Color")->trigger();
    ASSERT_TRUE(waitForState(canvasModel::Loading));
    // Both are enabled because this load comes from folders; a disk search would keep them locked
    // in the same state.
    EXPECT_TRUE(m_pWindow->folderView()->isEnabled());
    EXPECT_TRUE(m_pWindow->imageSearchDock()->widget()->isEnabled());

    // The explorer takes the click while the load runs; the load stops, and the new
    // folder waits for its own load.
    clickInExplorer(few);
    // The state was Loading at the click, so DirsChanged now belongs to the new folder. The worker
    // has to be quiet at this point already, so nothing of the old load can still arrive.
    ASSERT_TRUE(waitForState(canvasModel::DirsChanged));
    EXPECT_TRUE(model().workerQuiet());
    EXPECT_EQ(selectedFolders(), QStringList{few});
    EXPECT_TRUE(canvas().msgStart()->isVisible());

    action("Sort By Color")->trigger();
    ASSERT_TRUE(waitUntilSorted());
    // 12 and not 1212: the pictures of the stopped load are gone from the canvas.
    EXPECT_EQ(model().images().size(), 12u);
    EXPECT_EQ(m_pWindow->statusView()->numFiles(), "12");
    // Covers both loads, the stopped one included, so the controls must have followed the table
    // through the interruption too.
    expectTable();
}
