/*
 * Gives a message panel a text and two buttons, checks their order and a click, then resets it and
 * checks that text and buttons are gone.
 */
#include "panels/tlmsgwidget.h"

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
    EXPECT_EQ(stop->objectName(), "startButton");
    EXPECT_EQ(panel.findChild<QLabel*>("msgWidgetLabel")->text(), "Folder contains 3 images.");

    QSignalSpy clicked(stop, &QPushButton::clicked);
    stop->click();
    EXPECT_EQ(clicked.count(), 1);

    panel.reset();
    // A button released with deleteLater stays a child until its DeferredDelete event arrives; no
    // event loop runs here, so it is sent by hand before findChildren looks.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(panel.text().isEmpty());
    EXPECT_TRUE(panel.buttons().isEmpty());
    EXPECT_TRUE(panel.findChildren<QPushButton*>().isEmpty());
}
