// The model's parts on their own: the image lists with their orders, and the selection
// kept in the records under the lists' lock.
#include "canvas/canvasimages.h"
#include "canvas/canvasselection.h"
#include "modelfixture.h"
#include "thumbs/thumbnail.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using lumetra::controllerImage;
using lumetra::refPtr;

QStringList namesOf(const canvasImages::imageList& list)
{
    QStringList names;
    for (const auto& p : list)
        names << (asRecord(p)->m_uFlags & thumbnail::m_INetFlag ? asRecord(p)->m_YahooResult.clickUrl
                                                                : asRecord(p)->m_FileInfo.fileName());
    return names;
}

// Files of the given names and sizes, modified in the order given by age (oldest first).
class canvasPartsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Name order as in an English locale, whatever the machine's.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ASSERT_TRUE(m_dir.isValid());
    }

    refPtr<controllerImage> file(const QString& name, int bytes, int ageSeconds)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(bytes, 'x'));
        // Written out first: the write would set the time again.
        f.flush();
        f.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime);
        f.close();
        auto* t = new thumbnail;
        t->m_FileInfo = QFileInfo(path);
        return refPtr<controllerImage>(t);
    }

    // Four records in load order: c (2 KB, newest), a10 (3 KB), a2 (1 KB, oldest), b (4 KB).
    void fill(canvasImages& images)
    {
        images.reset(4);
        images.append(file("c.jpg", 2000, 10));
        images.append(file("a10.jpg", 3000, 20));
        images.append(file("a2.jpg", 1000, 40));
        images.append(file("b.jpg", 4000, 30));
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(canvasPartsTest, TheOrdersOfALoadAndOfInternetResults)
{
    canvasImages images;
    fill(images);
    images.makeOrders(false, false);
    using o = canvasImages::order;
    EXPECT_EQ(namesOf(images.list(o::All)), (QStringList{"c.jpg", "a10.jpg", "a2.jpg", "b.jpg"})) << "load order kept";
    EXPECT_EQ(namesOf(images.list(o::ByName)), (QStringList{"a10.jpg", "a2.jpg", "b.jpg", "c.jpg"}));
    EXPECT_EQ(namesOf(images.list(o::ByDate)), (QStringList{"a2.jpg", "b.jpg", "a10.jpg", "c.jpg"}));
    EXPECT_EQ(namesOf(images.list(o::BySize)), (QStringList{"b.jpg", "a10.jpg", "c.jpg", "a2.jpg"}));

    // Made again, the orders are not doubled; Flickr's results have none, Yahoo's no
    // dates.
    images.makeOrders(false, false);
    EXPECT_EQ(images.list(o::ByName).size(), 4u);
    images.makeOrders(true, false);
    EXPECT_TRUE(images.list(o::ByName).empty());
    EXPECT_TRUE(images.list(o::BySize).empty());
    images.makeOrders(true, true);
    EXPECT_EQ(images.list(o::ByName).size(), 4u);
    EXPECT_TRUE(images.list(o::ByDate).empty());

    images.reset(0);
    for (const o list : {o::All, o::ByName, o::ByDate, o::BySize, o::Copies})
        EXPECT_TRUE(images.list(list).empty());
}

TEST_F(canvasPartsTest, OrdersMadeAsideOnAllCoresAreTheOrdersOfTheListAsItIs)
{
    // More records than one slice of keys, appended in batches, with names, sizes and
    // ages that sort three different ways.
    canvasImages images;
    constexpr int count = 2600;
    images.reset(count);
    std::vector<refPtr<controllerImage>> batch;
    for (int i = 0; i < count; ++i) {
        batch.push_back(file(QString("n%1.jpg").arg((i * 7919) % count), 1 + (i * 31) % 997, (i * 13) % 5000));
        if (batch.size() == 300 || i == count - 1) {
            images.append(batch);
            EXPECT_TRUE(batch.empty());
        }
    }
    ASSERT_EQ(images.size(), std::size_t(count));
    EXPECT_FALSE(images.ordersCurrent());
    images.makeFolderOrdersAside();
    EXPECT_TRUE(images.ordersCurrent());
    using o = canvasImages::order;
    const QStringList byName = namesOf(images.list(o::ByName));
    const QStringList byDate = namesOf(images.list(o::ByDate));
    const QStringList bySize = namesOf(images.list(o::BySize));
    EXPECT_NE(byName, byDate);
    EXPECT_NE(byName, bySize);
    images.makeOrders(false, false);
    EXPECT_EQ(namesOf(images.list(o::ByName)), byName);
    EXPECT_EQ(namesOf(images.list(o::ByDate)), byDate);
    EXPECT_EQ(namesOf(images.list(o::BySize)), bySize);

    // A record appended afterwards makes the orders stale.
    images.append(file("late.jpg", 5, 1));
    EXPECT_FALSE(images.ordersCurrent());
}

TEST_F(canvasPartsTest, RecordsThatWentAreDroppedAndTheRestKeepsNameOrder)
{
    canvasImages images;
    fill(images);
    images.makeOrders(false, false);
    asRecord(images.all()[1])->m_uFlags |= thumbnail::m_MovedOrDeletedFlag; // a10
    images.dropGone(false, false);
    EXPECT_EQ(namesOf(images.all()), (QStringList{"a2.jpg", "b.jpg", "c.jpg"}));
    EXPECT_EQ(namesOf(images.list(canvasImages::order::BySize)), (QStringList{"b.jpg", "c.jpg", "a2.jpg"}));
    EXPECT_EQ(images.snapshot(canvasImages::order::ByName).size(), 3u);
}

TEST_F(canvasPartsTest, SelectionCountsWhatItSelectsAndPassesOverRecordsThatWent)
{
    canvasImages images;
    fill(images);
    canvasSelection selection(images);
    const auto selected = [&] { return int(selection.records().size()); };
    asRecord(images.all()[3])->m_uFlags |= thumbnail::m_MovedOrDeletedFlag;

    selection.selectAll();
    EXPECT_EQ(selection.count(), 3u);
    EXPECT_EQ(selected(), 3);
    selection.toggle(asRecord(images.all()[0]));
    EXPECT_EQ(selection.count(), 2u);
    EXPECT_EQ(selection.records().first(), asRecord(images.all()[1])) << "in list order";
    selection.invert();
    EXPECT_EQ(selection.count(), 1u) << "the one that went is not selected by inverting";
    EXPECT_EQ(selection.records(), QList<thumbnail*>{asRecord(images.all()[0])});
    selection.clear();
    EXPECT_EQ(selection.count(), 0u);
    EXPECT_EQ(selected(), 0);

    // A rubber band over the first two rectangles; an invisible record is passed over.
    for (int i = 0; i < 4; ++i) {
        controllerImage& p = *images.all()[std::size_t(i)];
        p.m_iLeft = i * 100;
        p.m_iRight = i * 100 + 90;
        p.m_iTop = 0;
        p.m_iBottom = 90;
    }
    images.all()[1]->m_uFlags &= controllerImage::m_VisibleMask;
    selection.applyRect(QRect(0, 0, 200, 50), true);
    EXPECT_EQ(selection.count(), 1u);
    selection.applyRect(QRect(0, 0, 50, 50), false);
    EXPECT_EQ(selection.count(), 0u);

    selection.selectAll();
    selection.forget(5);
    EXPECT_EQ(selection.count(), 0u) << "never below nothing";
}

// The worker writes the visible bit into the flag word while it sorts: a toggle waits
// for the lists' lock like every other change of the selection.
TEST_F(canvasPartsTest, ToggleWaitsForTheListsLock)
{
    canvasImages images;
    fill(images);
    canvasSelection selection(images);
    std::atomic<bool> toggled{false};
    std::thread other;
    {
        std::lock_guard<TLMutex> held(images.mutex());
        other = std::thread([&] {
            selection.toggle(asRecord(images.all()[0]));
            toggled = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(toggled.load());
    }
    other.join();
    EXPECT_TRUE(toggled.load());
    EXPECT_EQ(selection.count(), 1u);
}
