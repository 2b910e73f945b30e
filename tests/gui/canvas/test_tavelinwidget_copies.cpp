#include "common/blobscene.h"
#include "canvasfixture.h"

#include "canvas/fullimageview.h"
#include "panels/tlmsgwidget.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>

namespace {

// Fewer, larger blobs than the command line tests use.
QImage scene(unsigned int seed, int w, int h)
{
    return blobScene{60, 0.02, 0.1}.render(seed, w, h);
}

// A capture of the picture: with its own grain (grey, sigma 3, seeded).
QImage grained(QImage p, unsigned int seed)
{
    p = p.convertToFormat(QImage::Format_RGB32);
    std::mt19937 rng(seed);
    std::normal_distribution<double> grain(0.0, 3.0);
    for (int y = 0; y < p.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(p.scanLine(y));
        for (int x = 0; x < p.width(); ++x) {
            const int g = int(std::lround(grain(rng)));
            auto c = [g](int v) { return std::clamp(v + g, 0, 255); };
            row[x] = qRgb(c(qRed(row[x])), c(qGreen(row[x])), c(qBlue(row[x])));
        }
    }
    return p;
}

// Find Duplicates as the menu starts it, and the end of its check on the worker.
bool findDuplicates(canvasModel& m)
{
    if (!m.findDuplicates())
        return false;
    return QTest::qWaitFor([&] { return m.currentState() == canvasModel::Idle && m.workerQuiet(); }, 30000);
}

} // namespace

// Two photographs with copies of each, two other shots of the first (a halved copy
// counts as one: its grain is resampled) and pictures with no copy.
class canvasCopiesTest : public canvasTest {
protected:
    void SetUp() override
    {
        canvasTest::SetUp();
        m_dir = QDir(folder("photos")).absolutePath();
        QDir().mkpath(m_dir);
        const QImage a = grained(scene(1, 480, 360), 1), b = grained(scene(2, 480, 360), 2);
        save(a, "a.jpg", 1);
        save(a.scaled(240, 180, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), "a_half.jpg", 3);
        // A blurred shot of the same scene, without grain: the least sharp.
        save(scene(1, 240, 180).scaled(480, 360, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), "a_soft.jpg", 3);
        save(a.mirrored(true, false), "a_mirror.jpg", 1);
        // The quarter turn of this small picture is not confirmed by the pixel check:
        // it is left to the similar shots, the safe side.
        save(b, "b.jpg", 4);
        save(b.transformed(QTransform().rotate(90)), "b_turned.jpg", 4);
        for (unsigned int i = 3; i < 9; ++i)
            save(scene(i, 480, 360), QString("other%1.jpg").arg(i), 0);
        ASSERT_TRUE(choose({m_dir}));
        ASSERT_TRUE(loadAndSort());
    }

    void save(const QImage& p, const QString& name, int group)
    {
        ASSERT_TRUE(p.save(m_dir + "/" + name, "JPEG", 90));
        m_group[name] = group;
    }

    QString nameOf(const lumetra::refPtr<lumetra::controllerImage>& p) const { return record(p)->m_FileInfo.fileName(); }

    QString m_dir;
    std::map<QString, int> m_group;
};

// The groups show one to a row, the largest file first, the copy groups on top and
// the similar shots below; the rest is not drawn. Selecting all but the largest
// leaves one file per copy group, all but the sharpest one per group of similar
// shots, and the delete confirmation counts the groups. Back on the map, every image
// has its cell again.
TEST_F(canvasCopiesTest, DuplicatesShowOneGroupToARow)
{
    canvasModel& m = model();
    std::map<QString, std::pair<unsigned int, unsigned int>> cells;
    for (const auto& p : m.images())
        cells[nameOf(p)] = {p->mapXPos(), p->mapYPos()};

    ASSERT_TRUE(findDuplicates(m));
    ASSERT_EQ(m.currentSortMode(), canvasModel::Duplicates);
    ASSERT_EQ(m.numDuplicateGroups(), 3u);
    EXPECT_FALSE(m.duplicateGroupIsSimilar(0));
    EXPECT_TRUE(m.duplicateGroupIsSimilar(1));
    EXPECT_TRUE(m.duplicateGroupIsSimilar(2));
    std::map<int, std::vector<lumetra::refPtr<lumetra::controllerImage>>> rows; // by vertical centre
    for (const auto& p : m.images()) {
        const int group = m_group[nameOf(p)];
        EXPECT_EQ(p->visible(), group != 0) << qPrintable(nameOf(p));
        if (p->visible())
            rows[(p->m_iTop + p->m_iBottom) / 2].push_back(p);
    }
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(m_group[nameOf(rows.begin()->second.front())], 1) << "the copies on top";
    for (const auto& [edge, row] : rows) {
        for (const auto& p : row) {
            EXPECT_EQ(m_group[nameOf(p)], m_group[nameOf(row.front())]) << "one group to a row";
            const bool first = std::all_of(row.begin(), row.end(), [&](const auto& q) { return q->m_iLeft >= p->m_iLeft; });
            const bool largest = std::all_of(row.begin(), row.end(), [&](const auto& q) {
                return record(q)->m_FileInfo.size() <= record(p)->m_FileInfo.size();
            });
            EXPECT_EQ(first, largest) << qPrintable(nameOf(p)) << ": the largest file first";
        }
    }
    QImage shot = m_pCanvas->grab().toImage();
    if (qEnvironmentVariableIsSet("TAVELIN_TEST_SHOTS"))
        shot.save(qEnvironmentVariable("TAVELIN_TEST_SHOTS") + "/duplicates.png");
    EXPECT_FALSE(shot.isNull());

    m.selectAllButLargest();
    EXPECT_EQ(m.numSelected(), 1u);
    EXPECT_EQ(m.selectionGroups(), 1u);
    for (const auto& [edge, row] : rows) {
        qint64 largest = 0;
        for (const auto& p : row)
            largest = std::max(largest, record(p)->m_FileInfo.size());
        const bool copies = m_group[nameOf(row.front())] == 1;
        for (const auto& p : row)
            EXPECT_EQ((p->m_uFlags & thumbnail::m_SelectFlag) != 0, copies && record(p)->m_FileInfo.size() < largest)
                << qPrintable(nameOf(p));
    }
    m.selectAllButSharpest();
    const QList<thumbnail*> soft = m.selectedRecords();
    ASSERT_EQ(soft.size(), 2);
    EXPECT_TRUE(std::any_of(soft.begin(), soft.end(), [](const thumbnail* t) {
        return t->m_FileInfo.fileName() == "a_soft.jpg";
    }));
    EXPECT_FALSE(std::any_of(soft.begin(), soft.end(), [](const thumbnail* t) {
        return t->m_FileInfo.fileName() == "a_half.jpg";
    }));
    EXPECT_EQ(m.selectionGroups(), 2u);
    m.toggle(soft.front());
    EXPECT_EQ(m.selectionGroups(), 0u) << "a changed selection is no group selection";

    m.setSortMode(canvasModel::SortByColor, true);
    for (const auto& p : m.images()) {
        EXPECT_TRUE(p->visible());
        EXPECT_EQ(std::make_pair(p->mapXPos(), p->mapYPos()), cells[nameOf(p)]) << qPrintable(nameOf(p));
    }
}

// The check runs on the worker: Find Duplicates returns at once, with the model busy
// and the canvas as it was, and the groups come with the job's end. Escape ends the
// check with nothing grouped, from the map and from rows shown before (they stay
// whole), and the next check groups as the first did.
TEST_F(canvasCopiesTest, TheCheckRunsOnTheWorkerAndEscapeGroupsNothing)
{
    canvasModel& m = model();
    std::map<QString, std::pair<unsigned int, unsigned int>> cells;
    for (const auto& p : m.images())
        cells[nameOf(p)] = {p->mapXPos(), p->mapYPos()};
    const auto unchangedMap = [&] {
        EXPECT_EQ(m.currentSortMode(), canvasModel::SortByColor);
        EXPECT_EQ(m.numDuplicateGroups(), 0u);
        for (const auto& p : m.images()) {
            EXPECT_TRUE(p->visible()) << qPrintable(nameOf(p));
            EXPECT_EQ(std::make_pair(p->mapXPos(), p->mapYPos()), cells[nameOf(p)]) << qPrintable(nameOf(p));
        }
    };
    const auto quiet = [&] {
        return QTest::qWaitFor([&] { return m.currentState() == canvasModel::Idle && m.workerQuiet(); }, 30000);
    };

    QSignalSpy ended(&m, &canvasModel::jobEnded);
    ASSERT_TRUE(m.findDuplicates());
    EXPECT_EQ(m.currentState(), canvasModel::Loading);
    EXPECT_TRUE(m.workerBusy());
    EXPECT_EQ(m.currentSortMode(), canvasModel::SortByColor) << "nothing is grouped before the check ends";
    EXPECT_FALSE(m.findDuplicates()) << "one check at a time";
    ASSERT_TRUE(quiet());
    ASSERT_EQ(ended.size(), 1);
    EXPECT_EQ(ended.first().at(0).value<tavelinWorker::job>(), tavelinWorker::job::JobCopyGroups);
    EXPECT_EQ(ended.first().at(1).value<tavelinWorker::outcome>(), tavelinWorker::outcome::Completed);
    ASSERT_EQ(m.currentSortMode(), canvasModel::Duplicates);
    const std::vector<canvasModel::imageList> groups = m.duplicateGroups();
    ASSERT_EQ(groups.size(), 3u);

    // Stopped over the rows: they stay as they were.
    ASSERT_TRUE(m.findDuplicates());
    m.escPressed();
    ASSERT_TRUE(quiet());
    EXPECT_EQ(m.currentSortMode(), canvasModel::Duplicates);
    EXPECT_EQ(m.duplicateGroups(), groups);

    // Stopped over the map: the map as it was, every picture in its cell.
    m.setSortMode(canvasModel::SortByColor, true);
    unchangedMap();
    ASSERT_TRUE(m.findDuplicates());
    m.escPressed();
    ASSERT_TRUE(quiet());
    unchangedMap();

    ASSERT_TRUE(findDuplicates(m));
    EXPECT_EQ(m.duplicateGroups(), groups);
}

// A copy whose file changed after the load is not judged on its stale record: it is
// left out of every group, and only the copy groups that still hold two files remain.
TEST_F(canvasCopiesTest, AFileChangedSinceTheLoadIsLeftOut)
{
    {
        QFile file(m_dir + "/a_mirror.jpg");
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(QByteArray(64, '\0'));
    }
    canvasModel& m = model();
    ASSERT_TRUE(findDuplicates(m));
    ASSERT_EQ(m.currentSortMode(), canvasModel::Duplicates);
    const std::vector<canvasModel::imageList> groups = m.duplicateGroups();
    ASSERT_FALSE(groups.empty());
    for (std::size_t g = 0; g < groups.size(); ++g) {
        EXPECT_TRUE(m.duplicateGroupIsSimilar(g)) << "the copy group of a lost its copy";
        for (const auto& p : groups[g])
            EXPECT_NE(nameOf(p), "a_mirror.jpg");
    }
}

// "Search for copies" on one picture ranks all loaded images, its copies first.
TEST_F(canvasCopiesTest, SearchForCopiesOfOnePicture)
{
    canvasModel& m = model();
    m.setSortMode(canvasModel::SortByName, true);
    const auto byName = m.imagesByName();
    const auto target = std::find_if(byName.begin(), byName.end(), [&](const auto& p) { return nameOf(p) == "b_turned.jpg"; });
    ASSERT_NE(target, byName.end());
    const QPoint at = rectOf(*target).center();
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, m_pCanvas->mapToGlobal(at));
    QApplication::sendEvent(m_pCanvas.get(), &menu);
    QAction* copies = nullptr;
    for (QAction* a : m_pCanvas->contextMenu().actions())
        if (a->text() == "Search for copies")
            copies = a;
    ASSERT_TRUE(copies);
    EXPECT_TRUE(copies->isEnabled());
    m_pCanvas->contextMenu().hide();
    copies->trigger();
    ASSERT_EQ(m.currentSortMode(), canvasModel::CopiesOf);

    // Reading order on the canvas: row by row, left to right.
    std::vector<lumetra::refPtr<lumetra::controllerImage>> shown;
    for (const auto& p : m.images())
        if (p->visible())
            shown.push_back(p);
    ASSERT_EQ(shown.size(), m.images().size());
    std::sort(shown.begin(), shown.end(), [](const auto& x, const auto& y) {
        return x->m_iTop != y->m_iTop ? x->m_iTop < y->m_iTop : x->m_iLeft < y->m_iLeft;
    });
    EXPECT_EQ(m_group[nameOf(shown[0])], 4);
    EXPECT_EQ(m_group[nameOf(shown[1])], 4);
    for (std::size_t i = 2; i < shown.size(); ++i)
        EXPECT_NE(m_group[nameOf(shown[i])], 4) << qPrintable(nameOf(shown[i]));
}

// The keys walk the pictures shown only, in the order drawn: in the rows of copies
// the pictures of no group are never reached; in the copy ranking Home is the first
// row's first picture and Right the one beside it.
TEST_F(canvasCopiesTest, KeysWalkOnlyThePicturesShownInTheirOrder)
{
    canvasModel& m = model();
    QApplication::setActiveWindow(m_pCanvas.get());
    m_pCanvas->setFocus(Qt::TabFocusReason);
    const auto key = [&](Qt::Key k) { QTest::keyClick(m_pCanvas.get(), k); };
    const auto current = [&] { return m_pCanvas->currentImage(); };
    const auto drawnOrder = [&] {
        std::vector<const thumbnail*> shown;
        for (const auto& p : m.images())
            if (p->visible())
                shown.push_back(record(p));
        // Row by row (a row's pictures share their centre line), left to right.
        std::sort(shown.begin(), shown.end(), [](const thumbnail* x, const thumbnail* y) {
            const int xc = x->m_iTop + x->m_iBottom, yc = y->m_iTop + y->m_iBottom;
            return std::abs(xc - yc) > 4 ? xc < yc : x->m_iLeft < y->m_iLeft;
        });
        return shown;
    };

    ASSERT_TRUE(findDuplicates(m));
    ASSERT_EQ(m.currentSortMode(), canvasModel::Duplicates);
    for (const Qt::Key k : {Qt::Key_Home, Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_End, Qt::Key_Left,
                            Qt::Key_Up, Qt::Key_Home}) {
        key(k);
        ASSERT_TRUE(current()) << "key " << k;
        EXPECT_NE(m_group[current()->m_FileInfo.fileName()], 0) << "key " << k << ": "
                                                                << qPrintable(current()->m_FileInfo.fileName());
    }
    key(Qt::Key_Home);
    EXPECT_EQ(current(), drawnOrder().front());
    key(Qt::Key_End);
    EXPECT_EQ(current(), drawnOrder().back());

    m.showCopiesOf(record(m.images().front())->m_CopyDescriptor);
    ASSERT_EQ(m.currentSortMode(), canvasModel::CopiesOf);
    const std::vector<const thumbnail*> ranking = drawnOrder();
    ASSERT_GE(ranking.size(), 3u);
    key(Qt::Key_Home);
    EXPECT_EQ(current(), ranking[0]);
    key(Qt::Key_Right);
    EXPECT_EQ(current(), ranking[1]);
    key(Qt::Key_Right);
    EXPECT_EQ(current(), ranking[2]);
    key(Qt::Key_End);
    EXPECT_EQ(current(), ranking.back());
}

class canvasNoCopiesTest : public canvasTest {};

TEST_F(canvasNoCopiesTest, NoCopiesSaySo)
{
    const QString dir = QDir(folder("photos")).absolutePath();
    QDir().mkpath(dir);
    for (unsigned int i = 3; i < 9; ++i)
        ASSERT_TRUE(scene(i, 480, 360).save(dir + QString("/other%1.jpg").arg(i), "JPEG", 90));
    ASSERT_TRUE(choose({dir}));
    ASSERT_TRUE(loadAndSort());
    canvasModel& m = model();
    QApplication::setActiveWindow(m_pCanvas.get());
    m_pCanvas->setFocus(Qt::TabFocusReason);
    QSignalSpy prompts(&m, &canvasModel::promptRequested);
    ASSERT_TRUE(findDuplicates(m));
    ASSERT_FALSE(prompts.isEmpty());
    EXPECT_EQ(prompts.last().at(0).value<canvasModel::prompt>(), canvasModel::NoDuplicatesFound);
    EXPECT_EQ(m.currentSortMode(), canvasModel::SortByColor);
    EXPECT_EQ(m_pCanvas->msgWidget()->text(), "No duplicates found.");
    // The box has the keys: Return closes it rather than opening the full view behind,
    // and the canvas has them back.
    ASSERT_TRUE(m_pCanvas->msgWidget()->isVisible());
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus);
    EXPECT_TRUE(m_pCanvas->msgWidget()->isAncestorOf(focus));
    QTest::keyClick(focus, Qt::Key_Return);
    EXPECT_FALSE(m_pCanvas->msgWidget()->isVisible());
    EXPECT_FALSE(m_pCanvas->fullView().isOpen());
    EXPECT_TRUE(m_pCanvas->hasFocus());
}
