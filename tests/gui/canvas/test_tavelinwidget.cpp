#include "canvasfixture.h"

#include "panels/tlmsgwidget.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <set>

namespace {

using State = canvasModel::state;

QStringList namesOf(const canvasModel::imageList& list)
{
    QStringList names;
    for (const auto& p : list)
        names << static_cast<const thumbnail*>(p.get())->m_FileInfo.fileName();
    return names;
}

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

} // namespace

TEST_F(canvasTest, FolderLoadRunsThroughTheStatesAndEndsOnTheSortedMap)
{
    const QString dir = folder("pictures");
    writePictures(dir, 30);
    std::vector<canvasModel::state> seen;
    QObject::connect(&model(), &canvasModel::stateChanged,
                     [&] { seen.push_back(model().currentState()); });
    QSignalSpy status(&model(), &canvasModel::statusCounts);

    ASSERT_TRUE(choose({dir}));
    EXPECT_EQ(model().currentState(), canvasModel::DirsChanged);
    m_pCanvas->repaint();
    ASSERT_TRUE(m_pCanvas->msgStart()->isVisible());
    EXPECT_EQ(m_pCanvas->msgStart()->text(),
              "Selected folder contains 30 image files.\n\nUse Ctrl- or Shift-click to add more folders.");

    // The panel's button starts the load.
    ASSERT_EQ(m_pCanvas->msgStart()->buttons().size(), 1);
    EXPECT_EQ(m_pCanvas->msgStart()->buttons()[0]->text(), "Load and sort images");
    m_pCanvas->msgStart()->buttons()[0]->click();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return model().currentState() == canvasModel::Idle && model().currentSortMode() == canvasModel::SortByColor &&
               model().workerQuiet();
    }, m_WaitMs));

    const std::vector<canvasModel::state> expected = {canvasModel::ScanningDirs, canvasModel::Idle, canvasModel::DirsChanged,
                                       canvasModel::Loading, canvasModel::Sorting, canvasModel::Idle};
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(m_pCanvas->msgStart()->isVisible());
    ASSERT_FALSE(status.isEmpty());
    EXPECT_EQ(status.last().at(0).toString(), "1");
    EXPECT_EQ(status.last().at(1).toString(), "30");

    // Every image has a cell of its own on the map and a place on the canvas.
    const canvasModel::imageList images = model().images();
    ASSERT_EQ(images.size(), 30u);
    std::set<std::pair<unsigned, unsigned>> cells;
    for (const auto& p : images) {
        cells.insert({p->mapXPos(), p->mapYPos()});
        EXPECT_TRUE(p->visible());
        EXPECT_TRUE(QRect(0, 0, 800, 600).intersects(rectOf(p)));
    }
    EXPECT_EQ(cells.size(), 30u);

    // The frame shows the pictures, not only the background.
    const QImage frame = m_pCanvas->grab().toImage();
    const QRect first = rectOf(images[0]);
    EXPECT_NE(frame.pixelColor(first.center()), m_pCanvas->backgroundColor());

    // Nothing changed: loading again keeps the canvas.
    EXPECT_FALSE(model().load());
    EXPECT_EQ(model().images().size(), 30u);
}

TEST_F(canvasTest, FolderCountScreenNamesFoldersAndFiles)
{
    const QString hint = "\n\nUse Ctrl- or Shift-click to add more folders.";
    writePictures(folder("one"), 1, "a");
    writePictures(folder("many"), 4, "b");
    writePictures(folder("alsoOne"), 1, "c");
    QDir().mkpath(folder("none"));
    QDir().mkpath(folder("alsoNone"));
    // Where images of the folders below would come from.
    const QString subfolders = "\nImages in subfolders are loaded with Options > Load Subfolders.";
    struct row {
        QStringList dirs;
        QString text;
        bool onStartPanel;
    };
    const std::vector<row> rows = {
        {{"one"}, "Selected folder contains one image file." + hint, true},
        {{"many"}, "Selected folder contains 4 image files." + hint, true},
        {{"none", "one"}, "Selected folders contain one image file." + hint, true},
        {{"one", "many"}, "Selected folders contain 5 image files." + hint, true},
        {{"none"}, "Selected folder does not contain image files." + subfolders, false},
        {{"none", "alsoNone"}, "Selected folders do not contain image files." + subfolders, false},
    };
    QStringList current;
    for (const row& r : rows) {
        QStringList dirs;
        for (const QString& d : r.dirs)
            dirs << folder(d);
        ASSERT_TRUE(choose(dirs, current));
        current = dirs;
        SCOPED_TRACE(r.text.toStdString());
        ASSERT_EQ(model().currentState(), canvasModel::DirsChanged);
        m_pCanvas->repaint();
        TLMsgWidget* shown = r.onStartPanel ? m_pCanvas->msgStart() : m_pCanvas->msgWidget();
        TLMsgWidget* hidden = r.onStartPanel ? m_pCanvas->msgWidget() : m_pCanvas->msgStart();
        EXPECT_TRUE(shown->isVisible());
        EXPECT_FALSE(hidden->isVisible());
        EXPECT_EQ(shown->text(), r.text);
    }

    // Deselecting the loaded folder leaves no folder to show.
    ASSERT_TRUE(choose({folder("one")}, current));
    ASSERT_TRUE(loadAndSort());
    ASSERT_TRUE(choose({}, {folder("one")}));
    ASSERT_EQ(model().currentState(), canvasModel::DirsChanged);
    m_pCanvas->repaint();
    EXPECT_TRUE(m_pCanvas->msgWidget()->isVisible());
    EXPECT_FALSE(m_pCanvas->msgStart()->isVisible());
    EXPECT_EQ(m_pCanvas->msgWidget()->text(), "No folder selected");
}

TEST_F(canvasTest, SortModesShowNamesDatesAndSizesInOrder)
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

TEST_F(canvasTest, ZoomInOutAndResetMoveTheImages)
{
    const QString dir = folder("zoom");
    writePictures(dir, 12);
    ASSERT_TRUE(choose({dir}));
    ASSERT_TRUE(loadAndSort());
    const QSize before = shownSize();

    for (int i = 0; i < 5; ++i)
        m_pCanvas->zoomIn();
    const QSize zoomed = shownSize();
    EXPECT_GT(zoomed.width(), before.width());
    EXPECT_GT(zoomed.height(), before.height());

    m_pCanvas->zoomOut();
    EXPECT_LT(shownSize().width(), zoomed.width());
    EXPECT_GT(shownSize().width(), before.width());

    m_pCanvas->resetZoom();
    EXPECT_EQ(shownSize(), before);

    // Zooming out beyond the whole canvas stops there.
    m_pCanvas->zoomOut();
    EXPECT_EQ(shownSize(), before);

    // The wheel zooms as well.
    QWheelEvent wheel(QPointF(400, 300), m_pCanvas->mapToGlobal(QPointF(400, 300)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_pCanvas.get(), &wheel);
    EXPECT_TRUE(wheel.isAccepted());
    EXPECT_GT(shownSize().width(), before.width());
}

TEST_F(canvasTest, EscapeDuringALoadShowsTheFolderCountAgainAndTheNextLoadReadsEverything)
{
    const QString dir = folder("large");
    constexpr int count = 600;
    writePictures(dir, count, "img", 64);
    ASSERT_TRUE(choose({dir}));

    // Counted on the GUI thread: the worker emits them on its own.
    int aborted = 0, completed = 0;
    QObject::connect(&model(), &canvasModel::jobEnded, m_pCanvas.get(),
                     [&](tavelinWorker::job job, tavelinWorker::outcome outcome) {
                         if (job == tavelinWorker::job::JobLoadDirs)
                             ++(outcome == tavelinWorker::outcome::Aborted ? aborted : completed);
                     });
    // Escape as soon as the load has started, long before 600 pictures are decoded.
    QMetaObject::Connection escape = QObject::connect(&model(), &canvasModel::stateChanged, [&] {
        if (model().currentState() == canvasModel::Loading) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(m_pCanvas.get(), &key);
        }
    });
    ASSERT_TRUE(model().load());
    ASSERT_TRUE(QTest::qWaitFor([&] { return aborted == 1; }, m_WaitMs));
    QObject::disconnect(escape);
    ASSERT_TRUE(waitForState(canvasModel::DirsChanged));
    EXPECT_EQ(completed, 0);
    EXPECT_TRUE(model().folders().m_setLoaded.isEmpty());
    EXPECT_TRUE(model().folders().dirty());
    EXPECT_TRUE(model().images().empty());
    m_pCanvas->repaint();
    EXPECT_TRUE(m_pCanvas->msgStart()->isVisible());

    ASSERT_TRUE(loadAndSort());
    EXPECT_EQ(model().images().size(), size_t(count));
    EXPECT_EQ(completed, 1);
}

TEST_F(canvasTest, UndecodableFilesGetThePlaceholderAndAVanishedFolderLoadsNothing)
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
    int failed = 0;
    for (const auto& p : images)
        failed += (record(p)->m_uFlags & thumbnail::m_NotLoadedFlag) ? 1 : 0;
    // The vanished folder's files are listed but none can be read: placeholders too.
    EXPECT_EQ(images.size(), 47u);
    EXPECT_EQ(failed, 45);
    m_pCanvas->grab(); // paints placeholders without trouble
}

TEST_F(canvasTest, AbortedFolderChangeRestoresTheFolderSet)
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
    model().escPressed(); // state 1: aborts the scan
    ASSERT_TRUE(QTest::qWaitFor([&] { return lastDirs.count() == 1; }, m_WaitMs));
    EXPECT_EQ(model().currentState(), canvasModel::Idle);
    const tavelinDirs& d = model().folders();
    EXPECT_TRUE(d.m_mapDirs.contains(QFileInfo(a).canonicalFilePath()) || d.m_mapDirs.contains(a));
    EXPECT_EQ(d.m_mapDirs.size(), 1);
    EXPECT_EQ(d.numFiles(), 2u);
}

TEST(canvasLifetime, DestroyingTheModelInTheMiddleOfALoadStopsTheWorker)
{
    QTemporaryDir root;
    const canvasConfig config = testConfig(root.filePath("cache"));
    const QString dir = root.filePath("pictures");
    constexpr int count = 400;
    writePictures(dir, count, "img", 64);
    {
        auto model = std::make_unique<canvasModel>(config);
        auto canvas = std::make_unique<tavelinWidget>(*model);
        canvas->resize(400, 300);
        canvas->show();
        model->changeDirs({}, {dir});
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->currentState() == canvasModel::DirsChanged; }, m_WaitDeadlineMs));
        model->load();
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->currentState() == canvasModel::Loading; }, m_WaitDeadlineMs));
        QTest::qWait(5);
        canvas.reset();
        model.reset();
    }
    // The cache holds no half-written table: a new model loads every picture.
    canvasModel again(config);
    tavelinWidget view(again);
    view.resize(400, 300);
    view.show();
    again.changeDirs({}, {dir});
    ASSERT_TRUE(QTest::qWaitFor([&] { return again.currentState() == canvasModel::DirsChanged; }, m_WaitDeadlineMs));
    ASSERT_TRUE(again.load());
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return again.currentState() == canvasModel::Idle && again.workerQuiet() &&
               again.currentSortMode() == canvasModel::SortByColor;
    }, m_WaitDeadlineMs));
    EXPECT_EQ(again.images().size(), size_t(count));
}

TEST(canvasLifetime, DestroyingTheModelDuringTheSimilaritySortStopsTheSort)
{
    QTemporaryDir root;
    const QString dir = root.filePath("pictures");
    writePictures(dir, 300, "img", 32);
    auto model = std::make_unique<canvasModel>(testConfig(root.filePath("cache")));
    auto canvas = std::make_unique<tavelinWidget>(*model);
    canvas->resize(400, 300);
    canvas->show();
    bool sorting = false;
    // Destroyed from the event loop as soon as the sort has started, not inside the
    // model's own signal.
    QObject::connect(model.get(), &canvasModel::stateChanged, canvas.get(), [&] {
        if (model && model->currentState() == canvasModel::Sorting && !sorting) {
            sorting = true;
            QTimer::singleShot(0, [&] {
                canvas.reset();
                model.reset();
            });
        }
    });
    model->loadWhenScanned();
    model->changeDirs({}, {dir});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model; }, m_WaitDeadlineMs));
    EXPECT_TRUE(sorting);
}

TEST_F(canvasTest, AFolderRemovedWhileItLoadsEndsTheLoadWithPlaceholders)
{
    const QString dir = folder("going");
    constexpr int count = 400;
    writePictures(dir, count, "img", 64);
    ASSERT_TRUE(choose({dir}));
    QObject::connect(&model(), &canvasModel::stateChanged, m_pCanvas.get(), [&] {
        if (model().currentState() == canvasModel::Loading)
            QDir(dir).removeRecursively();
    });
    ASSERT_TRUE(loadAndSort());
    const auto images = model().images();
    EXPECT_EQ(images.size(), size_t(count));
    int failed = 0;
    for (const auto& p : images)
        failed += (record(p)->m_uFlags & thumbnail::m_NotLoadedFlag) ? 1 : 0;
    EXPECT_GT(failed, 0); // the files the loader reached after the removal
    m_pCanvas->grab();
}
