// Rename, turn and rating of pictures from the canvas, the date and the direction of
// the lists, finding a picture by typing its name, and the full view's keys at 100 %.
#include "canvasfixture.h"

#include "canvas/fullimageview.h"
#include "canvas/photoactions.h"
#include "canvas/typetofind.h"
#include "common/exivfixture.h"
#include "folders/folderloader.h"
#include "search/filefilter.h"
#include "thumbs/photoorientation.h"
#include "thumbs/photorating.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>

namespace {

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList namesOf(const canvasModel::imageList& list)
{
    QStringList names;
    for (const auto& p : list)
        names << static_cast<const thumbnail*>(p.get())->m_FileInfo.fileName();
    return names;
}

void setTime(const QString& path, const QDateTime& when)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
}

} // namespace

// A folder of four pictures: two JPEGs with a date taken (older than every file time)
// and two PNGs, in a name list on the canvas with the first picture current.
class photoActionsTest : public canvasTest {
protected:
    void SetUp() override
    {
        canvasTest::SetUp();
        m_dir = folder("photos");
        QDir().mkpath(m_dir);
        const QDateTime base(QDate(2024, 6, 1), QTime(12, 0));
        const struct {
            const char* name;
            const char* taken; // EXIF date, or none
            int minutes;       // the file time after base
            QSize size;
        } files[] = {
            {"apple.jpg", "2003:04:05 06:07:08", 30, {120, 80}},
            {"berry.png", nullptr, 10, {90, 60}},
            {"cherry.jpg", "2001:01:01 00:00:00", 40, {100, 70}},
            {"date.png", nullptr, 20, {80, 60}},
        };
        int i = 0;
        for (const auto& f : files) {
            const QString path = m_dir + "/" + f.name;
            ASSERT_TRUE(generatedPicture(i++, f.size.width(), f.size.height()).save(path));
            if (f.taken)
                ASSERT_TRUE(exivFixture::write(path, {{"Exif.Photo.DateTimeOriginal", f.taken}}));
            ASSERT_NO_FATAL_FAILURE(setTime(path, base.addSecs(60 * f.minutes)));
        }
        ASSERT_NO_FATAL_FAILURE(loadNameList());
    }

    void loadNameList()
    {
        ASSERT_TRUE(choose({m_dir}));
        ASSERT_TRUE(loadAndSort());
        model().setSortMode(canvasModel::SortByName, true);
        QApplication::setActiveWindow(m_pCanvas.get());
        m_pCanvas->clearFocus();
        m_pCanvas->setFocus(Qt::TabFocusReason);
        actions().setAskers(
            [this](const QString& fileName, QString& newName, bool& keep) {
                m_asked << fileName;
                newName = m_answerName;
                keep = m_keepExtension;
                return !m_answerName.isNull();
            },
            [this](const QString&, const QString& text) {
                m_asked << text;
                return m_answerYes;
            },
            [this](const QString&, const QString& text) { m_told << text; });
    }

    // Loads the folder again into a new model on the same cache.
    void reload()
    {
        make(testConfig(m_root.filePath("cache")));
        loadNameList();
    }

    photoActions& actions() const { return m_pCanvas->pictureActions(); }
    void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(m_pCanvas.get(), Qt::Key(k), modifiers);
    }
    void type(const QString& text)
    {
        for (const QChar c : text)
            QTest::keyClick(m_pCanvas.get(), c.toLatin1());
    }
    thumbnail* named(const QString& name) const
    {
        for (const auto& p : model().imagesByName())
            if (record(p)->m_FileInfo.fileName() == name)
                return const_cast<thumbnail*>(record(p));
        return nullptr;
    }
    QString currentName() const
    {
        const thumbnail* t = m_pCanvas->currentImage();
        return t ? t->m_FileInfo.fileName() : QString();
    }
    // Makes the named picture current with the keys (Home, then Right).
    void goTo(const QString& name)
    {
        key(Qt::Key_Home);
        for (int i = 0; i < 4 && currentName() != name; ++i)
            key(Qt::Key_Right);
        ASSERT_EQ(currentName(), name);
    }

    QString m_dir;
    QString m_answerName;
    bool m_keepExtension = true;
    bool m_answerYes = false;
    QStringList m_asked;
    QStringList m_told;
};

// The date list goes by the date taken where the file records one and by the file's
// time otherwise; the reverse order turns every list round and stays through a
// reload; a warm load (the dates from the cache) gives the same order.
TEST_F(photoActionsTest, DateListByDateTakenAndEveryListReversible)
{
    const QStringList byDate{"cherry.jpg", "apple.jpg", "berry.png", "date.png"};
    EXPECT_EQ(namesOf(model().imagesByDate()), byDate);
    EXPECT_EQ(namesOf(model().imagesByName()), (QStringList{"apple.jpg", "berry.png", "cherry.jpg", "date.png"}));
    EXPECT_EQ(named("cherry.jpg")->m_Taken, QDateTime(QDate(2001, 1, 1), QTime(0, 0)));
    EXPECT_FALSE(named("berry.png")->m_Taken.isValid());

    model().setReversedOrder(true);
    EXPECT_EQ(namesOf(model().imagesByName()), (QStringList{"date.png", "cherry.jpg", "berry.png", "apple.jpg"}));
    EXPECT_EQ(namesOf(model().imagesByDate()), (QStringList{"date.png", "berry.png", "apple.jpg", "cherry.jpg"}));
    // The list on show is laid out in its new order: the first name stands top left.
    const thumbnail* first = named("date.png");
    for (const auto& p : model().shownImages())
        EXPECT_TRUE(p->m_iTop > first->m_iTop || (p->m_iTop == first->m_iTop && p->m_iLeft >= first->m_iLeft));
    model().setReversedOrder(false);

    reload();
    EXPECT_EQ(model().lastLoadTotals().cached, 4u);
    EXPECT_EQ(namesOf(model().imagesByDate()), byDate);
}

// A refused name is told with its reason and changes nothing; a good one renames the
// file in place, keeps its extension, takes its rating sidecar along and leaves the
// record in its place, and the cache knows the file under its new name.
TEST_F(photoActionsTest, RenameRefusesWithTheReasonAndMovesRecordSidecarAndCacheEntry)
{
    ASSERT_EQ(photoRating::write(m_dir + "/berry.png", 4), "");
    ASSERT_NO_FATAL_FAILURE(goTo("berry.png"));
    thumbnail* berry = named("berry.png");
    const QRect place = rectOf(model().imagesByName()[1]);
    const struct {
        QString answer;
        const char* reason;
    } refused[] = {
        {"date", "exists already"}, // the extension kept: date.png
        {"date.png", "exists already"},
        {"   ", "empty"},
        {"a/b", "\"/\""},
        {QString(300, 'x'), "too long"},
    };
    for (const auto& r : refused) {
        m_told.clear();
        m_answerName = r.answer;
        key(Qt::Key_F2);
        ASSERT_EQ(m_told.size(), 1) << r.reason;
        EXPECT_TRUE(m_told[0].contains(r.reason)) << m_told[0].toStdString();
        EXPECT_EQ(berry->m_FileInfo.fileName(), "berry.png");
        EXPECT_TRUE(QFileInfo::exists(m_dir + "/berry.png"));
    }
    EXPECT_EQ(QDir(m_dir).entryList(QDir::Files).size(), 5) << "four pictures and the sidecar, nothing more";

    m_told.clear();
    m_answerName = "blueberry";
    key(Qt::Key_F2);
    EXPECT_TRUE(m_told.isEmpty()) << m_told.join(" ").toStdString();
    EXPECT_EQ(m_asked.last(), "berry.png");
    EXPECT_EQ(berry->m_FileInfo.absoluteFilePath(), m_dir + "/blueberry.png");
    EXPECT_FALSE(QFileInfo::exists(m_dir + "/berry.png"));
    EXPECT_FALSE(QFileInfo::exists(m_dir + "/berry.png.xmp"));
    EXPECT_EQ(photoRating::read(m_dir + "/blueberry.png").rating, 4);
    EXPECT_EQ(rectOf(model().imagesByName()[1]), place) << "the record keeps its place";
    EXPECT_EQ(model().imagesByName()[1].get(), berry);

    reload();
    EXPECT_EQ(model().lastLoadTotals().cached, 4u) << "the cache entry went with the file";
    ASSERT_NE(named("blueberry.png"), nullptr);
    EXPECT_EQ(named("blueberry.png")->m_iRating, 4);
}

// A JPEG turns by its orientation tag alone (the compressed picture stays byte for
// byte); the record's thumbnail and descriptor follow the turn. Another format is
// written again only after the user agreed.
TEST_F(photoActionsTest, TurnsAJpegLosslesslyAndAsksBeforeRewritingAnotherFormat)
{
    const QString apple = m_dir + "/apple.jpg";
    ASSERT_NO_FATAL_FAILURE(goTo("apple.jpg"));
    thumbnail* t = named("apple.jpg");
    const QSize before = t->thumbSize();
    const lumetra::copyDescriptor descriptor = t->m_CopyDescriptor;
    QAction* clockwise = actions().turnActions().at(0);
    EXPECT_EQ(clockwise->shortcut(), QKeySequence("Ctrl+R"));
    clockwise->trigger();
    EXPECT_TRUE(m_told.isEmpty()) << m_told.join(" ").toStdString();
    EXPECT_EQ(photoOrientation::orientationOf(apple), 6);
    EXPECT_EQ(exivFixture::value(apple, "Exif.Photo.DateTimeOriginal"), "2003:04:05 06:07:08") << "other tags kept";
    EXPECT_EQ(t->thumbSize(), before.transposed());
    EXPECT_TRUE(t->m_CopyDescriptor.valid());
    EXPECT_FALSE(t->m_CopyDescriptor == descriptor);
    actions().turnActions().at(1)->trigger(); // and back
    EXPECT_EQ(photoOrientation::orientationOf(apple), 1);
    EXPECT_EQ(t->thumbSize(), before);

    const QString berry = m_dir + "/berry.png";
    const QByteArray bytes = contentOf(berry);
    ASSERT_NO_FATAL_FAILURE(goTo("berry.png"));
    m_asked.clear();
    m_answerYes = false;
    clockwise->trigger();
    ASSERT_EQ(m_asked.size(), 1);
    EXPECT_EQ(contentOf(berry), bytes) << "refused: the file stays";
    m_answerYes = true;
    clockwise->trigger();
    EXPECT_TRUE(m_told.isEmpty()) << m_told.join(" ").toStdString();
    EXPECT_EQ(QImage(berry).size(), QSize(60, 90));
    EXPECT_EQ(named("berry.png")->thumbSize().width() < named("berry.png")->thumbSize().height(), true);
}

// 0 to 5 and Ctrl+Shift+X rate the current picture: into the JPEG itself, into a
// sidecar beside the PNG; a load reads both back; the rating filter keeps what it asks for.
TEST_F(photoActionsTest, RatingKeysWriteFileAndSidecarAndALoadReadsThemBack)
{
    ASSERT_NO_FATAL_FAILURE(goTo("apple.jpg"));
    key(Qt::Key_3);
    EXPECT_EQ(named("apple.jpg")->m_iRating, 3);
    EXPECT_EQ(exivFixture::value(m_dir + "/apple.jpg", "Xmp.xmp.Rating"), "3");
    ASSERT_NO_FATAL_FAILURE(goTo("date.png"));
    key(Qt::Key_X, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(named("date.png")->m_iRating, photoRating::m_Rejected);
    EXPECT_TRUE(QFileInfo::exists(m_dir + "/date.png.xmp"));
    key(Qt::Key_5);
    EXPECT_EQ(named("date.png")->m_iRating, 5);
    EXPECT_TRUE(m_told.isEmpty()) << m_told.join(" ").toStdString();

    reload();
    EXPECT_EQ(named("apple.jpg")->m_iRating, 3);
    EXPECT_EQ(named("date.png")->m_iRating, 5);
    EXPECT_EQ(named("berry.png")->m_iRating, 0);

    // A sidecar there at the first load rates the picture but not its cache entry:
    // once the sidecar is gone the file's own (no) rating is back.
    const QString fig = m_dir + "/fig.png";
    ASSERT_TRUE(generatedPicture(9).save(fig));
    ASSERT_EQ(photoRating::write(fig, 2), "");
    reload();
    ASSERT_NE(named("fig.png"), nullptr);
    EXPECT_EQ(named("fig.png")->m_iRating, 2);
    ASSERT_TRUE(QFile::remove(fig + ".xmp"));
    reload();
    EXPECT_EQ(model().lastLoadTotals().cached, 5u);
    EXPECT_EQ(named("fig.png")->m_iRating, 0);

    const struct {
        int filter;
        std::vector<int> kept; // of the ratings -1, 0, 3, 5
    } filters[] = {
        {fileFilter::m_AnyRating, {-1, 0, 3, 5}}, {3, {3, 5}}, {5, {5}},
        {fileFilter::m_Unrated, {0}},          {fileFilter::m_RejectedOnly, {-1}},
    };
    for (const auto& f : filters) {
        fileFilter filter;
        filter.rating = f.filter;
        std::vector<int> kept;
        for (int r : {-1, 0, 3, 5})
            if (filter.keepsRating(r))
                kept.push_back(r);
        EXPECT_EQ(kept, f.kept) << f.filter;
    }
}

// Typed letters make the next picture whose name starts with them current; digits
// rate unless they continue a typed name; the prefix starts again after a rest.
TEST_F(photoActionsTest, TypingANamesStartFindsIt)
{
    key(Qt::Key_Home);
    type("c");
    EXPECT_EQ(currentName(), "cherry.jpg");
    type("h");
    EXPECT_EQ(currentName(), "cherry.jpg");
    QTest::qWait(int(typeToFind::m_ResetMs) + 50);
    type("d");
    EXPECT_EQ(currentName(), "date.png");
    QTest::qWait(int(typeToFind::m_ResetMs) + 50);
    type("x");
    EXPECT_EQ(currentName(), "date.png") << "no name starts with x";

    const QStringList names{"IMG_1", "img_2", "", "Boat"};
    const struct {
        const char* prefix;
        int from;
        int found;
    } finds[] = {{"img", 0, 0}, {"img", 1, 1}, {"IMG", 2, 0}, {"b", 0, 3}, {"z", 0, -1}, {"", 0, -1}, {"boat", 9, 3}};
    for (const auto& f : finds)
        EXPECT_EQ(typeToFind::find(names, f.prefix, f.from), f.found) << f.prefix << " from " << f.from;
}

// At 100 % the arrow keys move a picture larger than the window instead of walking
// on; fitted, Left and Right walk again. The slide show from the canvas runs in the
// canvas's order from its current picture.
TEST_F(photoActionsTest, FullViewArrowsPanAtActualSizeAndTheSlideShowStartsFromTheCanvas)
{
    const QString big = m_dir + "/aaa_big.png";
    // A gradient both ways, so that every move shows.
    QImage gradient(2400, 1800, QImage::Format_RGB32);
    for (int y = 0; y < gradient.height(); ++y)
        for (int x = 0; x < gradient.width(); ++x)
            gradient.setPixel(x, y, qRgb(x / 10, y / 8, 90));
    ASSERT_TRUE(gradient.save(big));
    reload();
    key(Qt::Key_Home);
    key(Qt::Key_Return);
    fullImageView& view = m_pCanvas->fullView();
    ASSERT_TRUE(view.isOpen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.isLoading(); }, m_WaitMs));
    QTest::keyClick(&view, Qt::Key_1);
    ASSERT_FALSE(view.isFitted());
    const QImage centred = view.grab().toImage();
    QTest::keyClick(&view, Qt::Key_Right);
    EXPECT_EQ(view.currentIndex(), 0) << "Right moved the picture instead of walking on";
    const QImage right = view.grab().toImage();
    EXPECT_NE(right, centred);
    QTest::keyClick(&view, Qt::Key_Down);
    EXPECT_NE(view.grab().toImage(), right);
    QTest::keyClick(&view, Qt::Key_Left);
    QTest::keyClick(&view, Qt::Key_Up);
    EXPECT_EQ(view.grab().toImage(), centred) << "back where it started";
    EXPECT_EQ(view.currentIndex(), 0);
    QTest::keyClick(&view, Qt::Key_0);
    QTest::keyClick(&view, Qt::Key_Right);
    EXPECT_EQ(view.currentIndex(), 1);
    QTest::keyClick(&view, Qt::Key_Escape);

    key(Qt::Key_Home);
    key(Qt::Key_Right);
    m_pCanvas->startSlideShow();
    ASSERT_TRUE(view.isOpen());
    EXPECT_TRUE(view.isSlideShowRunning());
    EXPECT_EQ(view.currentIndex(), 1);
    EXPECT_EQ(view.currentEntry().name, "apple.jpg");
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_FALSE(view.isOpen());
}
