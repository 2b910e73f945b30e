#include "canvasfixture.h"

#include "canvas/canvasaccessible.h"
#include "canvas/canvaspainter.h"
#include "canvas/fullimageview.h"

#include <QAccessible>
#include <QAction>
#include <QElapsedTimer>
#include <QSignalSpy>

#include <vector>

// Twelve pictures in the name list of an 800 x 600 canvas: four columns, three rows.
class canvasKeysTest : public canvasTest {
protected:
    using controllerImage = lumetra::controllerImage;

    void SetUp() override
    {
        canvasTest::SetUp();
        const QString dir = folder("keys");
        writePictures(dir, 12);
        ASSERT_TRUE(choose({dir}));
        ASSERT_TRUE(loadAndSort());
        model().setSortMode(canvasModel::SortByName, true);
        m_byName = model().imagesByName();
        QApplication::setActiveWindow(m_pCanvas.get());
        // As Tab would bring the focus in.
        m_pCanvas->clearFocus();
        m_pCanvas->setFocus(Qt::TabFocusReason);
    }

    void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) { QTest::keyClick(m_pCanvas.get(), Qt::Key(k), modifiers); }

    const controllerImage* current() const { return m_pCanvas->currentImage(); }

    std::vector<QRect> allRects() const
    {
        std::vector<QRect> rects;
        for (const auto& p : model().images())
            rects.push_back(rectOf(p));
        return rects;
    }

    canvasModel::imageList m_byName;
};

// Tab shows the first picture as the current one; the arrows follow the list and its
// rows, Space selects and deselects, Shift extends; a screen reader is told the name.
TEST_F(canvasKeysTest, ArrowsHomeEndSpaceAndShiftInAList)
{
    ASSERT_TRUE(m_pCanvas->hasFocus());
    EXPECT_EQ(current(), m_byName[0].get());
    EXPECT_TRUE(m_pCanvas->currentShown());

    const struct {
        int key;
        int index;
    } walk[] = {{Qt::Key_Right, 1}, {Qt::Key_Down, 5},  {Qt::Key_Left, 4}, {Qt::Key_Up, 0},
                {Qt::Key_Left, 0},  {Qt::Key_End, 11}, {Qt::Key_Down, 11}, {Qt::Key_Home, 0}};
    for (const auto& step : walk) {
        key(step.key);
        EXPECT_EQ(current(), m_byName[step.index].get()) << "key " << step.key;
    }

    QSignalSpy count(m_pCanvas.get(), &tavelinWidget::setNumSelected);
    QSignalSpy clicked(m_pCanvas.get(), &tavelinWidget::imageClicked);
    key(Qt::Key_Space);
    EXPECT_EQ(model().numSelected(), 1u);
    EXPECT_TRUE(m_byName[0]->m_uFlags & thumbnail::m_SelectFlag);
    EXPECT_EQ(count.last().at(0).toString(), "1");
    EXPECT_EQ(clicked.last().at(0).value<const thumbnail*>(), record(m_byName[0]));
    key(Qt::Key_Space);
    EXPECT_EQ(model().numSelected(), 0u);

    key(Qt::Key_Right, Qt::ShiftModifier);
    key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(model().numSelected(), 3u) << "0 to 2";
    key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(model().numSelected(), 7u) << "0 to 6, in list order";
    EXPECT_EQ(count.last().at(0).toString(), "7");

    QAccessibleInterface* canvas = QAccessible::queryAccessibleInterface(m_pCanvas.get());
    ASSERT_NE(canvas->focusChild(), nullptr);
    EXPECT_EQ(canvas->focusChild()->text(QAccessible::Name), record(m_byName[6])->m_FileInfo.fileName());
    EXPECT_TRUE(canvas->focusChild()->state().selected);

    // The current picture is framed (white and black around it); a click moves it
    // there and hides the frame until the keys are used again.
    const QRect r = rectOf(m_byName[6]);
    const QImage shot = m_pCanvas->grab().toImage();
    const QColor at = shot.pixelColor(r.center().x(), r.top() - 2 - 3);
    EXPECT_TRUE(at == QColor(Qt::white) || at == QColor(Qt::black)) << at.name().toStdString();
    const QPoint c = rectOf(m_byName[9]).center();
    QTest::mouseClick(m_pCanvas.get(), Qt::LeftButton, Qt::NoModifier, c);
    EXPECT_EQ(current(), m_byName[9].get());
    EXPECT_FALSE(m_pCanvas->currentShown());
    key(Qt::Key_Right);
    EXPECT_EQ(current(), m_byName[10].get());
    EXPECT_TRUE(m_pCanvas->currentShown());
}

// On the map the arrows go to the neighbouring cell; zoomed in, the view follows the
// current picture wherever the keys take it.
TEST_F(canvasKeysTest, MapArrowsGoToTheNeighbouringCellAndTheViewFollows)
{
    model().setSortMode(canvasModel::SortByColor, true);
    key(Qt::Key_Home);
    const controllerImage* start = current();
    ASSERT_NE(start, nullptr);
    key(Qt::Key_Right);
    const controllerImage* right = current();
    ASSERT_NE(right, start);
    EXPECT_EQ(right->mapYPos(), start->mapYPos());
    key(Qt::Key_Left);
    EXPECT_EQ(current(), start);
    key(Qt::Key_Down);
    EXPECT_EQ(current()->mapXPos(), start->mapXPos());
    EXPECT_NE(current()->mapYPos(), start->mapYPos());

    for (int i = 0; i < 25; ++i)
        m_pCanvas->zoomIn();
    for (const int k : {Qt::Key_End, Qt::Key_Home, Qt::Key_Up, Qt::Key_Left}) {
        key(k);
        const QRect shown(QPoint(current()->m_iLeft, current()->m_iTop), QPoint(current()->m_iRight - 1, current()->m_iBottom - 1));
        EXPECT_TRUE(current()->visible()) << "key " << k;
        EXPECT_TRUE(m_pCanvas->rect().contains(shown.center())) << "key " << k;
    }
}

// Enter shows the current picture in the full-window view; walking there and Escape
// come back to the same place with the last picture shown as the current one.
TEST_F(canvasKeysTest, EnterShowsTheFullViewAndEscapeReturnsToTheSamePlace)
{
    key(Qt::Key_Right);
    const std::vector<QRect> before = allRects();
    key(Qt::Key_Return);
    fullImageView& view = m_pCanvas->fullView();
    ASSERT_TRUE(view.isOpen());
    EXPECT_TRUE(view.hasFocus());
    EXPECT_EQ(view.count(), 12);
    EXPECT_EQ(view.currentIndex(), 1);
    EXPECT_EQ(view.currentEntry().name, record(m_byName[1])->m_FileInfo.fileName());
    EXPECT_EQ(view.currentEntry().path, record(m_byName[1])->m_FileInfo.absoluteFilePath());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.isLoading(); }, m_WaitMs));
    EXPECT_FALSE(view.picture().isNull());

    QTest::keyClick(&view, Qt::Key_Right);
    QTest::keyClick(&view, Qt::Key_Right);
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_FALSE(view.isOpen());
    EXPECT_TRUE(m_pCanvas->hasFocus());
    EXPECT_EQ(current(), m_byName[3].get());
    EXPECT_EQ(allRects(), before) << "the canvas did not move";
    EXPECT_EQ(model().currentState(), canvasModel::Idle) << "Escape closed the view only";

    // The context menu's entry opens it too, at the current picture.
    for (QAction* a : m_pCanvas->contextMenu().actions())
        if (a->text() == "View in full window")
            a->trigger();
    ASSERT_TRUE(view.isOpen());
    EXPECT_EQ(view.currentIndex(), 3);
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_FALSE(view.isOpen());
}

// The file names can stand under the pictures, in the lists and on the map, elided
// in the middle to their width; pictures too small for a name go without.
TEST_F(canvasKeysTest, FileNamesStandUnderThePicturesOfTheLists)
{
    m_pCanvas->setFocus(Qt::OtherFocusReason); // no current picture frame in the way
    m_pCanvas->clearFocus();
    const QImage plain = m_pCanvas->grab().toImage();
    m_pCanvas->showFileNames(true);
    const QImage named = m_pCanvas->grab().toImage();
    const QColor background = m_pCanvas->backgroundColor();
    for (int i : {0, 5, 11}) {
        const QRect r = rectOf(m_byName[i]);
        const int band = QFontMetrics(m_pCanvas->font()).height();
        int text = 0, outside = 0;
        for (int y = r.bottom() - band; y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x)
                text += named.pixelColor(x, y) != plain.pixelColor(x, y) && named.pixelColor(x, y) != background;
            for (const int x : {r.left() - 2, r.right() + 2})
                outside += named.pixelColor(x, y) != plain.pixelColor(x, y);
        }
        EXPECT_GT(text, 20) << "a name under picture " << i;
        EXPECT_EQ(outside, 0) << "nothing beside picture " << i;
    }
    model().setSortMode(canvasModel::SortByColor, true);
    const QImage mapNamed = m_pCanvas->grab().toImage();
    m_pCanvas->showFileNames(false);
    const QImage mapPlain = m_pCanvas->grab().toImage();
    EXPECT_NE(mapNamed, mapPlain) << "names on the map";

    // A canvas so small that no name is readable under its pictures draws none.
    m_pCanvas->resize(120, 90);
    const QImage smallPlain = m_pCanvas->grab().toImage();
    m_pCanvas->showFileNames(true);
    EXPECT_EQ(m_pCanvas->grab().toImage(), smallPlain);

    const QFontMetrics metrics(m_pCanvas->font());
    const QString name = "holiday_photo_00008.jpg";
    const QString fitted = canvasPainter::fittedName(name, metrics, metrics.horizontalAdvance(name) / 2);
    EXPECT_LT(fitted.size(), name.size());
    EXPECT_TRUE(fitted.startsWith("ho")) << qPrintable(fitted);
    EXPECT_TRUE(fitted.endsWith(".jpg")) << qPrintable(fitted);
}

// "Reset Zoom" shows the whole map as after the sort: the pan goes with the zoom.
TEST_F(canvasKeysTest, ResetZoomAlsoResetsThePan)
{
    model().setSortMode(canvasModel::SortByColor, true);
    const std::vector<QRect> whole = allRects();
    for (int i = 0; i < 5; ++i)
        m_pCanvas->zoomIn();
    model().controller().panBy(130, 70);
    ASSERT_NE(allRects(), whole);
    m_pCanvas->resetZoom();
    EXPECT_EQ(allRects(), whole);
}

// A new spacing sorts the map again at once (the same one does not); so does a window
// that became much wider, once it rests, but not a small change.
TEST_F(canvasKeysTest, SpacingAndANewCanvasShapeSortTheMapAgain)
{
    canvasModel& m = model();
    m.setSortMode(canvasModel::SortByColor, true);
    int sorts = 0;
    QObject::connect(&m, &canvasModel::stateChanged, m_pCanvas.get(), [&] {
        if (m.currentState() == canvasModel::Sorting)
            ++sorts;
    });
    const auto sorted = [&] { return m.currentState() == canvasModel::Idle && m.workerQuiet(); };

    m.setDimFactor(m.dimFactor());
    EXPECT_EQ(sorts, 0);
    m.setDimFactor(m.dimFactor() + 0.3);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sorts == 1 && sorted(); }, m_WaitMs));

    m_pCanvas->resize(850, 620); // within a fifth
    QTest::qWait(tavelinWidget::m_ReshapeRestMs + 200);
    EXPECT_EQ(sorts, 1);
    QElapsedTimer sinceResize;
    sinceResize.start();
    m_pCanvas->resize(1300, 600);
    QTest::qWait(50);
    // Only while the rest has surely not passed (a coarse timer may fire a twentieth
    // early; a loaded machine may hold this thread back for longer than the rest).
    if (sinceResize.elapsed() < tavelinWidget::m_ReshapeRestMs * 9 / 10) {
        EXPECT_EQ(sorts, 1) << "not while resizing";
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return sorts == 2 && sorted(); }, m_WaitMs));
    EXPECT_GT(m.sorter().mapPlacesX(), m.sorter().mapPlacesY()) << "a map of the wide canvas's shape";
}

namespace {

// The canvas's accessibility events while it is installed, each with the description
// of its object at that moment.
struct accessibleEvents {
    struct event {
        QAccessible::Event type;
        QString description;
    };
    accessibleEvents()
    {
        seen().clear();
        canvasAccessible::observe(&accessibleEvents::record);
    }
    ~accessibleEvents() { canvasAccessible::observe(nullptr); }
    static std::vector<event>& seen()
    {
        static std::vector<event> events;
        return events;
    }
    static void record(const QAccessibleEvent& e)
    {
        QAccessibleInterface* i = e.accessibleInterface();
        seen().push_back({e.type(), i ? i->text(QAccessible::Description) : QString()});
    }
    // Whether a focus or description event told of exactly this description.
    static bool told(const QString& description)
    {
        for (const event& e : seen())
            if ((e.type == QAccessible::Focus || e.type == QAccessible::DescriptionChanged) &&
                e.description == description)
                return true;
        return false;
    }
};

} // namespace

// "Picture N of M" counts as the keys go, on the map and in the lists, among the
// pictures still shown; each new place is told to the screen reader.
TEST_F(canvasKeysTest, TheScreenReaderCountsInArrowOrderAndIsToldOfEachStep)
{
    accessibleEvents events;
    QAccessibleInterface* canvas = QAccessible::queryAccessibleInterface(m_pCanvas.get());
    const auto description = [&] {
        QAccessibleInterface* picture = canvas->focusChild();
        return picture && picture != canvas ? picture->text(QAccessible::Description) : QString();
    };

    model().setSortMode(canvasModel::SortByColor, true);
    key(Qt::Key_Home);
    EXPECT_EQ(description(), "Picture 1 of 12");
    EXPECT_TRUE(accessibleEvents::told("Picture 1 of 12"));
    key(Qt::Key_End);
    EXPECT_EQ(description(), "Picture 12 of 12");
    EXPECT_TRUE(accessibleEvents::told("Picture 12 of 12"));
    // Right on the map: the next cell of the row, one further in reading order (or the
    // same picture at the row's end, where it wraps to the row's start).
    key(Qt::Key_Home);
    const controllerImage* first = current();
    key(Qt::Key_Right);
    if (current() != first && current()->mapXPos() > first->mapXPos())
        EXPECT_EQ(description(), "Picture 2 of 12");

    // In the name list, after a picture went away: one fewer, counted without it.
    model().setSortMode(canvasModel::SortByName, true);
    key(Qt::Key_Home);
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    EXPECT_EQ(description(), "Picture 3 of 12");
    m_byName[0]->m_uFlags |= thumbnail::m_SelectFlag;
    model().invertSelection();
    model().invertSelection();
    ASSERT_EQ(model().numSelected(), 1u);
    const QString away = folder("away");
    QDir().mkpath(away);
    m_pCanvas->moveSelectedTo(away);
    ASSERT_TRUE(m_byName[0]->m_uFlags & thumbnail::m_MovedOrDeletedFlag);
    EXPECT_EQ(description(), "Picture 2 of 11");
    EXPECT_TRUE(accessibleEvents::told("Picture 2 of 11"));
    key(Qt::Key_Home);
    EXPECT_EQ(description(), "Picture 1 of 11");
    EXPECT_EQ(current(), m_byName[1].get());
}

// The full view shows the current picture with the canvas's numbering; the preview
// and the info follow what it shows, as they follow the keys on the canvas.
TEST_F(canvasKeysTest, ThePreviewFollowsTheKeysAndTheFullViewWithOneNumbering)
{
    QSignalSpy shown(m_pCanvas.get(), &tavelinWidget::imageHovered);
    model().setSortMode(canvasModel::SortByColor, true);
    key(Qt::Key_End);
    key(Qt::Key_Left);
    const controllerImage* chosen = current();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown.isEmpty() && shown.last().at(0).value<const thumbnail*>() == chosen; },
                                m_WaitMs))
        << "the preview follows the keys";
    QAccessibleInterface* canvas = QAccessible::queryAccessibleInterface(m_pCanvas.get());
    const QString said = canvas->focusChild()->text(QAccessible::Description);

    key(Qt::Key_Return);
    fullImageView& view = m_pCanvas->fullView();
    ASSERT_TRUE(view.isOpen());
    EXPECT_EQ(QString("Picture %1 of %2").arg(view.currentIndex() + 1).arg(view.count()), said);
    shown.clear();
    QTest::keyClick(&view, Qt::Key_Left);
    ASSERT_FALSE(shown.isEmpty());
    const thumbnail* previewed = shown.last().at(0).value<const thumbnail*>();
    ASSERT_TRUE(previewed);
    EXPECT_EQ(previewed->m_FileInfo.fileName(), view.currentEntry().name);
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_EQ(current(), previewed);
    EXPECT_EQ(canvas->focusChild()->text(QAccessible::Description),
              QString("Picture %1 of 12").arg(said.section(' ', 1, 1).toInt() - 1));
}

// Ctrl+A selects every picture, Ctrl+Shift+A none.
TEST_F(canvasKeysTest, CtrlASelectsAllAndCtrlShiftANone)
{
    QSignalSpy count(m_pCanvas.get(), &tavelinWidget::setNumSelected);
    key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(model().numSelected(), 12u);
    EXPECT_EQ(count.last().at(0).toString(), "12");
    key(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(model().numSelected(), 0u);
    EXPECT_EQ(count.last().at(0).toString(), "0");
}
