// The main window from the keyboard: where the focus goes after dialogs and F11, the
// menus' letters, the tools and the panels that follow the current picture.
#include "mainwindowfixture.h"

#include "canvas/fullimageview.h"
#include "panels/tlinfowidget.h"
#include "panels/tlmsgwidget.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QDockWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

// Closes the next modal dialog as soon as it is open.
void closeNextDialog()
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialog->reject();
            poll->deleteLater();
        }
    });
    poll->start(5);
}

} // namespace

class mainWindowKeysTest : public mainWindowTest {
protected:
    void SetUp() override
    {
        mainWindowTest::SetUp();
        openWindow({pictureFolder("photos", 9)});
        ASSERT_TRUE(waitUntilSorted());
        QApplication::setActiveWindow(m_pWindow.get());
        canvas().setFocus(Qt::TabFocusReason);
        QTest::keyClick(&canvas(), Qt::Key_Right);
        ASSERT_TRUE(canvas().currentImage());
    }
};

// About, Sort Options, Search Options and F11 leave the focus on the canvas with its
// current picture shown, wherever it was before.
TEST_F(mainWindowKeysTest, TheFocusComesBackToTheCanvasAfterDialogsAndF11)
{
    const thumbnail* current = canvas().currentImage();
    for (const char* entry : {"About", "Sort Options", "Search Options"}) {
        m_pWindow->folderView()->setFocus(Qt::OtherFocusReason);
        closeNextDialog();
        action(entry)->trigger();
        EXPECT_TRUE(QTest::qWaitFor([&] { return canvas().hasFocus(); }, m_WaitMs)) << entry;
        EXPECT_EQ(canvas().currentImage(), current) << entry;
        EXPECT_TRUE(canvas().currentShown()) << entry;
    }

    // F11: the canvas alone on the whole screen, then the window as it was.
    const QRect normal = m_pWindow->geometry();
    QTest::keyClick(m_pWindow.get(), Qt::Key_F11);
    EXPECT_TRUE(m_pWindow->isFullScreen());
    EXPECT_FALSE(m_pWindow->menuBar()->isVisible());
    EXPECT_FALSE(m_pWindow->imageSearchDock()->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return canvas().hasFocus(); }, m_WaitMs));
    EXPECT_TRUE(canvas().currentShown());
    QTest::keyClick(&canvas(), Qt::Key_F11);
    EXPECT_FALSE(m_pWindow->isFullScreen());
    EXPECT_TRUE(m_pWindow->menuBar()->isVisible());
    EXPECT_TRUE(m_pWindow->imageSearchDock()->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_pWindow->geometry() == normal; }, m_WaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return canvas().hasFocus(); }, m_WaitMs));
}

// Alt and a menu's underlined letter open it.
TEST_F(mainWindowKeysTest, AltAndALetterOpenEachMenu)
{
    const struct {
        Qt::Key key;
        const char* title;
    } menus[] = {{Qt::Key_F, "&File"}, {Qt::Key_V, "&View"}, {Qt::Key_O, "&Options"}, {Qt::Key_I, "&Info"}};
    for (const auto& m : menus) {
        QTest::keyClick(m_pWindow.get(), m.key, Qt::AltModifier);
        QMenu* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(open) << m.title;
        EXPECT_EQ(open->title(), m.title);
        open->close();
    }
}

// The tools take the focus with Tab, each under the name of its action.
TEST_F(mainWindowKeysTest, TheToolsAreReachedWithTabAndNamed)
{
    QStringList reached;
    QWidget* start = QApplication::focusWidget();
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (now == start)
            break;
        if (auto* tool = qobject_cast<QToolButton*>(now); tool && m_pWindow->toolBar()->isAncestorOf(tool))
            reached << QAccessible::queryAccessibleInterface(tool)->text(QAccessible::Name);
    }
    EXPECT_TRUE(reached.contains("Sort By Color")) << reached.join(", ").toStdString();
    EXPECT_TRUE(reached.contains("Zoom In")) << reached.join(", ").toStdString();
    EXPECT_TRUE(reached.contains("Fullscreen")) << reached.join(", ").toStdString();
}

// Info names the picture the keys made current, on the canvas and in the full view.
TEST_F(mainWindowKeysTest, InfoFollowsTheKeysOnTheCanvasAndInTheFullView)
{
    TLInfoWidget* info = m_pWindow->infoView();
    QTest::keyClick(&canvas(), Qt::Key_Right);
    const QString name = canvas().currentImage()->m_FileInfo.fileName();
    EXPECT_TRUE(QTest::qWaitFor([&] { return info->fileName() == name; }, m_WaitMs)) << qPrintable(info->fileName());

    QTest::keyClick(&canvas(), Qt::Key_Return);
    fullImageView& view = canvas().fullView();
    ASSERT_TRUE(view.isOpen());
    QTest::keyClick(&view, view.currentIndex() == 0 ? Qt::Key_End : Qt::Key_Home);
    EXPECT_EQ(info->fileName(), view.currentEntry().name);
    EXPECT_NE(info->fileName(), name);
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_EQ(canvas().currentImage()->m_FileInfo.fileName(), info->fileName());
}

// With folders chosen and not loaded yet, Tab goes from the explorer to the box's
// Load button, then to the canvas, and not back to the explorer between them.
TEST_F(mainWindowTest, TabGoesFromTheExplorerToTheLoadButtonToTheCanvas)
{
    openWindow();
    m_pWindow->selectDirs({pictureFolder("photos", 3)});
    ASSERT_TRUE(waitForState(canvasModel::DirsChanged));
    canvas().repaint();
    ASSERT_TRUE(QTest::qWaitFor([&] { return canvas().msgStart()->isVisible(); }, m_WaitMs));
    QApplication::setActiveWindow(m_pWindow.get());
    m_pWindow->folderView()->setFocus(Qt::TabFocusReason);
    QStringList order;
    for (int i = 0; i < 2; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        auto* button = qobject_cast<QPushButton*>(now);
        order << (now == &canvas() ? QString("canvas") : button ? button->text() : now ? now->objectName() : "none");
    }
    EXPECT_EQ(order, (QStringList{"Load and sort images", "canvas"}));
}
