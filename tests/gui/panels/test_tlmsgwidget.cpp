/*
 * Exercises a panel that shows a message with a list of buttons under one parent widget. The first
 * case needs no window: it fills the panel, clicks a button and empties it again. The other two
 * put the panel on a visible parent and let queued events run before they measure, since layout
 * and palette changes may settle only then. They check its place and size, then its colours.
 */
#include "panels/tlmsgwidget.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(TLMsgWidget, ButtonsComeInOrderAndResetRemovesThemAndTheText)
{
    TLMsgWidget panel;
    panel.setText("Folder contains 3 images.");
    QPushButton* search = panel.addButton("Search images");
    QPushButton* stop = panel.addButton("Stop");
    ASSERT_EQ(panel.buttons().size(), 2);
    EXPECT_EQ(panel.buttons()[0], search);
    // The object name does not follow the caption: a button reading "Stop" is found under this
    // name too.
    EXPECT_EQ(stop->objectName(), "startButton");
    EXPECT_EQ(panel.findChild<QLabel*>("msgWidgetLabel")->text(), "Folder contains 3 images.");

    QSignalSpy clicked(stop, &QPushButton::clicked);
    stop->click();
    EXPECT_EQ(clicked.count(), 1);

    panel.reset();
    // A widget released with deleteLater() stays a child until its deferred delete is delivered,
    // and no event loop runs here to do that. After this line search and stop must not be used.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(panel.text().isEmpty());
    EXPECT_TRUE(panel.buttons().isEmpty());
    EXPECT_TRUE(panel.findChildren<QPushButton*>().isEmpty());
}

TEST(TLMsgWidget, ALongMessageWrapsInsideANarrowOrWideParentAndStaysCentred)
{
    const QString text = "Selected folder does not contain image files.\n\n"
                         "Use Ctrl- or Shift-click to add more folders.";
    // 105: narrower than the button, which is cut; the text still is not.
    for (const int parentWidth : {105, 190, 260, 1200}) {
        QWidget parent;
        parent.resize(parentWidth, 500);
        TLMsgWidget panel(&parent);
        // As the canvas's start panel.
        panel.setStyleSheet("color : black");
        panel.addButton("Load and sort images");
        panel.setText("Selected folder contains 30 image files.");
        parent.show();
        panel.show();
        // The owner places the panel at a corner of its own when the parent grows;
        // the panel settles back in the middle.
        parent.resize(parentWidth, 600);
        panel.move(-133, 10);
        QCoreApplication::processEvents();
        // A longer text while on show.
        panel.setText(text);
        QCoreApplication::processEvents();

        const QRect r = panel.geometry();
        EXPECT_GE(r.left(), 0) << parentWidth;
        // QRect::right() is left + width - 1, so the last column inside the parent is width - 1.
        EXPECT_LE(r.right(), parent.width() - 1) << parentWidth;
        // The tolerance absorbs integer rounding: a panel 100 wide centred in 260 covers 80 to
        // 179, whose centre comes out as 129 against 260 / 2 = 130.
        EXPECT_NEAR(r.center().x(), parent.width() / 2, 1) << parentWidth;
        EXPECT_NEAR(r.center().y(), parent.height() / 2, 1) << parentWidth;
        EXPECT_LE(r.width(), TLMsgWidget::m_PreferredWidth) << parentWidth;
        const auto* label = panel.findChild<QLabel*>("msgWidgetLabel");
        // Every wrapped line of the text has room.
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << parentWidth;
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance("Selected")) << parentWidth;
    }
}

TEST(TLMsgWidget, KeepsTheDesktopsColoursOnAnyCanvasBackground)
{
    QWidget canvas;
    canvas.resize(600, 400);
    TLMsgWidget panel(&canvas);
    panel.setText("Scanning directories, please wait...");
    canvas.show();
    panel.show();
    // The canvas paints in the user's background colour through its palette.
    QPalette dark = canvas.palette();
    dark.setColor(QPalette::Window, QColor(20, 20, 20));
    dark.setColor(QPalette::WindowText, QColor(20, 20, 20));
    // Child widgets normally inherit a palette set on their parent, so without colours of its own
    // the panel would turn dark here.
    canvas.setPalette(dark);
    canvas.setAutoFillBackground(true);
    QCoreApplication::processEvents();
    const QColor desktop = QApplication::palette().color(QPalette::Window);
    EXPECT_EQ(panel.palette().color(QPalette::Window), desktop);
    EXPECT_EQ(panel.palette().color(QPalette::WindowText), QApplication::palette().color(QPalette::WindowText));
    const QImage shown = canvas.grab().toImage();
    EXPECT_EQ(QColor(shown.pixel(panel.geometry().center().x(), panel.geometry().top() + 5)), desktop);
    // The corner lies outside the panel and must be dark; otherwise the check above could pass
    // merely because the canvas never changed colour.
    EXPECT_EQ(QColor(shown.pixel(5, 5)), QColor(20, 20, 20));
}
