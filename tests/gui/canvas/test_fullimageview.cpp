#include "canvas/fullimageview.h"

#include "common/cornerfixture.h"
#include "common/exiffixture.h"
#include "common/waitdeadline.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QSignalSpy>
#include <QSettings>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

constexpr int waitMs = m_WaitDeadlineMs;

QByteArray encoded(const QImage& picture, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, format);
    return bytes;
}

// The view over a parent that stands for the canvas, with files in a folder of its own.
class FullImageView : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_parent.resize(400, 300);
        QPalette p = m_parent.palette();
        p.setColor(QPalette::Window, QColor(120, 120, 120));
        m_parent.setPalette(p);
        m_parent.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_parent));
    }

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    fullImageView::entry fileEntry(const QString& path, const QImage& thumb = QImage())
    {
        return {path, QFileInfo(path).fileName(), QFileInfo(path).size(), thumb};
    }

    bool waitForPicture() { return QTest::qWaitFor([this] { return !m_view.isLoading(); }, waitMs); }

    QTemporaryDir m_dir;
    QWidget m_parent;
    fullImageView m_view{&m_parent};
};

} // namespace

// A camera JPEG stored on its side (EXIF orientation 6) is shown upright at full
// resolution, fitted into the window without being enlarged, centred.
TEST_F(FullImageView, ShowsTheFileUprightAtFullResolutionFittedIntoTheWindow)
{
    exifFixture::layout layout;
    layout.first = {{0x112, 3, 1, 6}};
    layout.noSecondDirectory = true;
    const QByteArray jpeg = encoded(cornerFixture::picture(640, 480), "JPG");
    const exifFixture::bytes file = exifFixture::jpegWithExif(layout, {}, exifFixture::bytes(jpeg.begin() + 2, jpeg.end()));
    const QString path = write("turned.jpg", QByteArray(reinterpret_cast<const char*>(file.data()), qsizetype(file.size())));
    const QString small = write("small.png", encoded(cornerFixture::picture(80, 60), "PNG"));

    m_view.open({fileEntry(path), fileEntry(small)}, 0);
    ASSERT_TRUE(m_view.isOpen());
    EXPECT_EQ(m_view.geometry(), m_parent.rect());
    EXPECT_TRUE(m_view.hasFocus());
    ASSERT_TRUE(waitForPicture());
    EXPECT_EQ(m_view.picture().size(), QSize(480, 640));
    // Turned a quarter clockwise: the stored top left (red) is now at the top right.
    EXPECT_TRUE(cornerFixture::reddish(m_view.picture().pixel(470, 10)));
    EXPECT_TRUE(cornerFixture::greenish(m_view.picture().pixel(470, 630)));
    EXPECT_DOUBLE_EQ(m_view.zoom(), 300.0 / 640.0);

    const QImage shot = m_view.grab().toImage();
    // 225 x 300 in the middle of 400 x 300: grey margins, the red block top right.
    EXPECT_EQ(QColor(shot.pixel(50, 150)), QColor(120, 120, 120));
    EXPECT_EQ(QColor(shot.pixel(350, 150)), QColor(120, 120, 120));
    EXPECT_TRUE(cornerFixture::reddish(shot.pixel(300, 10)));
    EXPECT_FALSE(cornerFixture::reddish(shot.pixel(100, 10)));

    // A small picture keeps its size.
    QTest::keyClick(&m_view, Qt::Key_Right);
    ASSERT_TRUE(waitForPicture());
    EXPECT_DOUBLE_EQ(m_view.zoom(), 1.0);
    EXPECT_TRUE(m_view.caption().startsWith("small.png   80 \u00d7 60   ")) << m_view.caption().toStdString();
    EXPECT_TRUE(m_view.caption().contains("2 of 2")) << m_view.caption().toStdString();
}

// Keys and the wheel walk the list in its order and stop at its ends; each step shows
// the picture of its own file even when the steps come faster than the files are read.
TEST_F(FullImageView, KeysAndTheWheelWalkTheListAndStopAtItsEnds)
{
    std::vector<fullImageView::entry> entries;
    for (int i = 0; i < 4; ++i)
        entries.push_back(fileEntry(write(QString("p%1.png").arg(i), encoded(cornerFixture::picture(40 + 10 * i, 30), "PNG"))));
    m_view.open(entries, 1);
    const auto wheel = [this](int delta) {
        QWheelEvent event(QPointF(50, 50), m_view.mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&m_view, &event);
    };
    const struct {
        const char* step;
        std::function<void()> act;
        int index;
    } cases[] = {
        {"Right", [&] { QTest::keyClick(&m_view, Qt::Key_Right); }, 2},
        {"Right", [&] { QTest::keyClick(&m_view, Qt::Key_Right); }, 3},
        {"Right at the end", [&] { QTest::keyClick(&m_view, Qt::Key_Right); }, 3},
        {"Left", [&] { QTest::keyClick(&m_view, Qt::Key_Left); }, 2},
        {"Home", [&] { QTest::keyClick(&m_view, Qt::Key_Home); }, 0},
        {"Left at the start", [&] { QTest::keyClick(&m_view, Qt::Key_Left); }, 0},
        {"Page Down", [&] { QTest::keyClick(&m_view, Qt::Key_PageDown); }, 1},
        {"End", [&] { QTest::keyClick(&m_view, Qt::Key_End); }, 3},
        {"wheel up one notch", [&] { wheel(120); }, 2},
        {"half a notch, twice", [&] { wheel(60); wheel(60); }, 1},
        {"wheel down two notches", [&] { wheel(-240); }, 3},
    };
    for (const auto& c : cases) {
        c.act();
        EXPECT_EQ(m_view.currentIndex(), c.index) << c.step;
    }
    ASSERT_TRUE(waitForPicture());
    EXPECT_EQ(m_view.picture().size(), QSize(70, 30));

    // Steps faster than the reads: only the last one's file arrives.
    QSignalSpy loadedSpy(&m_view, &fullImageView::pictureLoaded);
    QTest::keyClick(&m_view, Qt::Key_Home);
    QTest::keyClick(&m_view, Qt::Key_Right);
    ASSERT_TRUE(waitForPicture());
    EXPECT_EQ(m_view.picture().size(), QSize(50, 30));
    QTest::qWait(50);
    EXPECT_EQ(m_view.picture().size(), QSize(50, 30));
    for (const QList<QVariant>& args : loadedSpy)
        EXPECT_EQ(args.at(0).toInt(), 1);
}

// Escape and Enter close the view on the picture the walk ended at and give the focus back.
TEST_F(FullImageView, EscapeAndEnterCloseOnTheCurrentPicture)
{
    m_parent.setFocusPolicy(Qt::StrongFocus);
    std::vector<fullImageView::entry> entries;
    for (int i = 0; i < 3; ++i)
        entries.push_back(fileEntry(write(QString("p%1.png").arg(i), encoded(cornerFixture::picture(40, 30), "PNG"))));
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        QSignalSpy closedSpy(&m_view, &fullImageView::closed);
        m_view.open(entries, 0);
        QTest::keyClick(&m_view, Qt::Key_Right);
        QTest::keyClick(&m_view, key);
        EXPECT_FALSE(m_view.isOpen()) << key;
        ASSERT_EQ(closedSpy.count(), 1) << key;
        EXPECT_EQ(closedSpy.at(0).at(0).toInt(), 1) << key;
        EXPECT_TRUE(m_parent.hasFocus()) << key;
        EXPECT_TRUE(m_view.picture().isNull()) << "the picture is released";
    }
}

// 1 shows one picture pixel per screen pixel with no smoothing, + and - step the scale,
// 0 fits again; the window's own + shortcut (zooming the canvas) does not take the key.
TEST_F(FullImageView, ZoomKeysStepTheScaleAndOneToOneIsPixelExact)
{
    QImage fine(800, 600, QImage::Format_RGB32);
    for (int y = 0; y < fine.height(); ++y)
        for (int x = 0; x < fine.width(); ++x)
            fine.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    const QString path = write("fine.png", encoded(fine, "PNG"));

    QAction canvasZoom("Zoom In", &m_parent);
    canvasZoom.setShortcut(QKeySequence("+"));
    m_parent.addAction(&canvasZoom);
    QSignalSpy canvasZoomSpy(&canvasZoom, &QAction::triggered);
    QApplication::setActiveWindow(&m_parent);

    // 1 pressed before the file is read takes effect when it is.
    m_view.open({fileEntry(path)}, 0);
    QTest::keyClick(&m_view, Qt::Key_1);
    ASSERT_TRUE(waitForPicture());
    EXPECT_DOUBLE_EQ(m_view.zoom(), 1.0);
    QTest::keyClick(&m_view, Qt::Key_0);
    EXPECT_TRUE(m_view.isFitted());
    EXPECT_DOUBLE_EQ(m_view.zoom(), 0.5);

    QTest::keyClick(&m_view, Qt::Key_1);
    EXPECT_DOUBLE_EQ(m_view.zoom(), 1.0);
    EXPECT_FALSE(m_view.isFitted());
    const QImage shot = m_view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The window's centre shows the picture's centre, pixel for pixel.
    const QPoint offset(400 - 200, 300 - 150);
    int wrong = 0;
    for (int y = 0; y < 250; ++y) // above the caption
        for (int x = 0; x < shot.width(); ++x)
            wrong += shot.pixel(x, y) != fine.pixel(x + offset.x(), y + offset.y());
    EXPECT_EQ(wrong, 0);

    QTest::keyClick(&m_view, Qt::Key_Plus);
    EXPECT_DOUBLE_EQ(m_view.zoom(), fullImageView::m_ZoomStep);
    EXPECT_EQ(canvasZoomSpy.count(), 0);
    QTest::keyClick(&m_view, Qt::Key_Minus);
    QTest::keyClick(&m_view, Qt::Key_Minus);
    EXPECT_DOUBLE_EQ(m_view.zoom(), 1.0 / fullImageView::m_ZoomStep);
    EXPECT_TRUE(m_view.caption().endsWith("80 %")) << m_view.caption().toStdString();
    for (int i = 0; i < 60; ++i)
        QTest::keyClick(&m_view, Qt::Key_Plus);
    EXPECT_DOUBLE_EQ(m_view.zoom(), fullImageView::m_MaxZoom);
    QTest::keyClick(&m_view, Qt::Key_0);
    EXPECT_TRUE(m_view.isFitted());
    EXPECT_DOUBLE_EQ(m_view.zoom(), 0.5);
}

// Transparent parts lie on the grey checkerboard; a file nothing can read and an
// internet result show their thumbnails.
TEST_F(FullImageView, TransparencyShowsTheCheckerboardAndThumbnailsStandIn)
{
    QImage clear(200, 200, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    const QString transparent = write("clear.png", encoded(clear, "PNG"));
    const QString broken = write("broken.jpg", QByteArray("not a picture at all"));
    QImage thumb(64, 48, QImage::Format_RGB32);
    thumb.fill(QColor(200, 30, 30));

    m_view.open({fileEntry(transparent), fileEntry(broken, thumb),
                 fullImageView::entry{QString(), "http://example.org/a.jpg", -1, thumb}},
                0);
    ASSERT_TRUE(waitForPicture());
    const QImage shot = m_view.grab().toImage();
    // The picture covers 100..300 x 50..250; its checks are 16 pixels from its corner.
    const QColor bright(fullImageView::m_CheckBright, fullImageView::m_CheckBright, fullImageView::m_CheckBright);
    const QColor dark(fullImageView::m_CheckDark, fullImageView::m_CheckDark, fullImageView::m_CheckDark);
    EXPECT_EQ(QColor(shot.pixel(105, 55)), bright);
    EXPECT_EQ(QColor(shot.pixel(105 + 16, 55)), dark);
    EXPECT_EQ(QColor(shot.pixel(105 + 16, 55 + 16)), bright);
    EXPECT_EQ(QColor(shot.pixel(50, 150)), QColor(120, 120, 120));

    QTest::keyClick(&m_view, Qt::Key_Right);
    ASSERT_TRUE(waitForPicture());
    EXPECT_TRUE(m_view.picture().isNull());
    EXPECT_TRUE(m_view.caption().contains("cannot be read")) << m_view.caption().toStdString();
    EXPECT_EQ(QColor(m_view.grab().toImage().pixel(200, 150)), QColor(200, 30, 30));

    QTest::keyClick(&m_view, Qt::Key_Right);
    EXPECT_FALSE(m_view.isLoading());
    EXPECT_EQ(QColor(m_view.grab().toImage().pixel(200, 150)), QColor(200, 30, 30));
    EXPECT_TRUE(m_view.caption().startsWith("http://example.org/a.jpg   3 of 3")) << m_view.caption().toStdString();
}

// The slide show walks on by itself in the order the view was given (not the files'
// names), at the interval of the setting; Space pauses and resumes it, it stops at
// the last picture, and Escape ends it together with the view.
TEST_F(FullImageView, SlideShowWalksOnInTheGivenOrderPausesAndEnds)
{
    QTemporaryDir config;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, config.path());
    QSettings().remove(fullImageView::m_SlideIntervalKey);
    EXPECT_EQ(m_view.slideIntervalMs(), 4000);
    for (const char* odd : {"abc", "0", "-3", "100000"}) {
        QSettings().setValue(fullImageView::m_SlideIntervalKey, odd);
        EXPECT_EQ(m_view.slideIntervalMs(), 4000) << odd;
    }
    QSettings().setValue(fullImageView::m_SlideIntervalKey, "0.1");
    EXPECT_EQ(m_view.slideIntervalMs(), 100);

    std::vector<fullImageView::entry> entries;
    for (const char* name : {"d.png", "a.png", "c.png", "b.png"})
        entries.push_back(fileEntry(write(name, encoded(cornerFixture::picture(40, 30), "PNG"))));
    QSignalSpy shown(&m_view, &fullImageView::currentChanged);
    QSignalSpy closed(&m_view, &fullImageView::closed);
    m_view.open(entries, 0);
    shown.clear();
    // Space is not the view's while no show runs.
    QTest::keyClick(&m_view, Qt::Key_Space);
    EXPECT_FALSE(m_view.isSlideShowRunning());
    QElapsedTimer clock;
    clock.start();
    QTest::keyClick(&m_view, Qt::Key_F5);
    EXPECT_TRUE(m_view.isSlideShowRunning());
    EXPECT_TRUE(m_view.caption().endsWith("slide show")) << m_view.caption().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_view.currentIndex() == 1; }, waitMs));
    EXPECT_GE(clock.elapsed(), 90) << "the first picture stays for the interval";
    EXPECT_EQ(m_view.currentEntry().name, "a.png");

    QTest::keyClick(&m_view, Qt::Key_Space);
    EXPECT_TRUE(m_view.isSlideShowPaused());
    EXPECT_TRUE(m_view.caption().contains("slide show paused"));
    const int pausedAt = m_view.currentIndex();
    QTest::qWait(350);
    EXPECT_EQ(m_view.currentIndex(), pausedAt);
    QTest::keyClick(&m_view, Qt::Key_Space);
    EXPECT_FALSE(m_view.isSlideShowPaused());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_view.isSlideShowRunning(); }, waitMs)) << "stops at the end";
    EXPECT_EQ(m_view.currentIndex(), 3);
    EXPECT_TRUE(m_view.isOpen());
    QList<int> order;
    for (const QList<QVariant>& signal : shown)
        order << signal.at(0).toInt();
    EXPECT_EQ(order, (QList<int>{1, 2, 3}));

    // Escape during a show closes the view on the picture on show; nothing walks on.
    QTest::keyClick(&m_view, Qt::Key_Home);
    QTest::keyClick(&m_view, Qt::Key_F5);
    ASSERT_TRUE(m_view.isSlideShowRunning());
    QTest::keyClick(&m_view, Qt::Key_Escape);
    EXPECT_FALSE(m_view.isOpen());
    EXPECT_FALSE(m_view.isSlideShowRunning());
    ASSERT_EQ(closed.count(), 1);
    EXPECT_EQ(closed.at(0).at(0).toInt(), 0);
    shown.clear();
    QTest::qWait(300);
    EXPECT_EQ(shown.count(), 0);
    QSettings().remove(fullImageView::m_SlideIntervalKey);
}
