#include "canvas/canvasaccessible.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>


// Stands for the canvas: a widget of its own class with one child panel.
class accessibleTestCanvas : public QWidget {
    Q_OBJECT
public:
    accessibleTestCanvas() { new QLabel("panel", this); }
};

namespace {

// The offscreen platform has no accessibility bridge, so no events reach anyone here:
// the tree is checked, the announcements in the running program (at-spi).
class CanvasAccessible : public ::testing::Test {
protected:
    void SetUp() override
    {
        canvasAccessible::install("accessibleTestCanvas");
        m_canvas.resize(300, 200);
        m_canvas.setFocusPolicy(Qt::StrongFocus);
        m_canvas.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_canvas));
        QApplication::setActiveWindow(&m_canvas);
        m_canvas.setFocus();
    }

    accessibleTestCanvas m_canvas;
};

} // namespace

TEST_F(CanvasAccessible, TheCurrentPictureIsAChildNamedByItsFileName)
{
    QAccessibleInterface* canvas = QAccessible::queryAccessibleInterface(&m_canvas);
    ASSERT_TRUE(dynamic_cast<canvasAccessible*>(canvas));
    EXPECT_EQ(canvas->childCount(), 1) << "the panel only, before any current picture";

    canvasPictureAccessible::description photo{"photo_00405.jpg", QRect(20, 30, 60, 40), false, 4, 200};
    canvasAccessible::pictureChanged(&m_canvas, &photo);
    ASSERT_EQ(canvas->childCount(), 2);
    QAccessibleInterface* picture = canvas->child(1);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->text(QAccessible::Name), "photo_00405.jpg");
    EXPECT_EQ(picture->text(QAccessible::Description), "Picture 5 of 200");
    EXPECT_EQ(picture->role(), QAccessible::Graphic);
    EXPECT_TRUE(picture->state().focused);
    EXPECT_EQ(picture->parent(), canvas);
    EXPECT_EQ(canvas->indexOfChild(picture), 1);
    EXPECT_EQ(canvas->focusChild(), picture);
    EXPECT_EQ(picture->rect(), QRect(m_canvas.mapToGlobal(QPoint(20, 30)), QSize(60, 40)));
    EXPECT_EQ(canvas->childAt(picture->rect().center().x(), picture->rect().center().y()), picture);

    // The next picture takes its place; its selection shows in its state and description.
    canvasPictureAccessible::description next{"photo_00406.jpg", QRect(90, 30, 60, 40), true, 5, 200};
    canvasAccessible::pictureChanged(&m_canvas, &next);
    ASSERT_EQ(canvas->childCount(), 2);
    EXPECT_EQ(canvas->child(1)->text(QAccessible::Name), "photo_00406.jpg");
    EXPECT_TRUE(canvas->child(1)->state().selected);
    EXPECT_EQ(canvas->child(1)->text(QAccessible::Description), "Picture 6 of 200, selected");

    // Without the focus the picture is not the focus child; no current picture, no child.
    m_canvas.clearFocus();
    EXPECT_FALSE(canvas->child(1)->state().focused);
    EXPECT_NE(canvas->focusChild(), canvas->child(1));
    canvasAccessible::pictureChanged(&m_canvas, nullptr);
    EXPECT_EQ(canvas->childCount(), 1);
    EXPECT_EQ(canvas->child(0)->role(), QAccessible::StaticText);
}

#include "test_canvasaccessible.moc"
