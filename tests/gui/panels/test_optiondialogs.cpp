/*
 * Drives the sort, internet search and about dialogs through their widgets and checks the state
 * that comes back. The first two tests set values in code and compare each slider with its spin
 * box, since a change to either must reach the other. The later tests show the dialogs and use
 * keys and button clicks, then look at visibility and result codes.
 */
#include "panels/aboutdialog.h"
#include "panels/internetsetdialog.h"
#include "panels/sortoptionsdialog.h"

#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

TEST(sortOptionsDialog, SpacingMapsToTenStepsBetweenOneAndTwo)
{
    sortOptionsDialog dialog;
    // The step is the distance from 1.0 in tenths, rounded and held to 0..10: 1.26 gives 2.6, so
    // step 3, which reads back as 1.3, while 0.5 and 3.0 end at steps 0 and 10.
    const struct {
        double in;
        int step;
        double out;
    } cases[] = {
        {1.2, 2, 1.2}, {1.0, 0, 1.0}, {2.0, 10, 2.0}, {1.26, 3, 1.3}, {0.5, 0, 1.0}, {3.0, 10, 2.0},
    };
    for (const auto& c : cases) {
        dialog.setDimFactor(c.in);
        EXPECT_EQ(dialog.slider()->value(), c.step) << c.in;
        EXPECT_EQ(dialog.spinBox()->value(), c.step) << c.in;
        EXPECT_DOUBLE_EQ(dialog.dimFactor(), c.out) << c.in;
    }
    dialog.spinBox()->setValue(7);
    EXPECT_EQ(dialog.slider()->value(), 7);
    EXPECT_DOUBLE_EQ(dialog.dimFactor(), 1.7);
}

TEST(InternetSetDialog, RowTwoStaysAboveTheOtherRows)
{
    // Moving one row pushes the others just far enough: row 0 to 500 lifts row 1 to 501, and row 1
    // to 40 pulls both others down to 39. At the ends the moved row itself gives way: row 0 to
    // 1000 settles at 999, and row 1 to 1 settles at 2.
    const struct {
        int start[3];
        int row;
        int value;
        int end[3];
    } cases[] = {
        {{150, 450, 50}, 0, 500, {500, 501, 50}},
        {{150, 450, 50}, 1, 40, {39, 40, 39}},
        {{150, 450, 50}, 2, 449, {150, 450, 449}},
        {{150, 450, 50}, 2, 450, {150, 451, 450}},
        {{150, 450, 50}, 0, 1000, {999, 1000, 50}},
        {{150, 450, 50}, 2, 1000, {150, 1000, 999}},
        {{150, 450, 50}, 1, 1, {1, 2, 1}},
    };
    for (const auto& c : cases) {
        InternetSetDialog dialog;
        QSlider* sliders[] = {dialog.imgSlider(), dialog.simSlider(), dialog.resSlider()};
        QSpinBox* spins[] = {dialog.imgSpinBox(), dialog.simSpinBox(), dialog.resSpinBox()};
        // Row 1 goes first: at 450 it is already above the 150 and 50 that follow, so setting them
        // pushes nothing.
        dialog.simSlider()->setValue(c.start[1]);
        dialog.imgSlider()->setValue(c.start[0]);
        dialog.resSlider()->setValue(c.start[2]);
        // Typed into the spin box, as a user would.
        spins[c.row]->setValue(c.value);
        for (int r = 0; r < 3; ++r) {
            EXPECT_EQ(sliders[r]->value(), c.end[r]) << "row " << c.row << " to " << c.value << ", row " << r;
            EXPECT_EQ(spins[r]->value(), c.end[r]);
        }
    }
}

TEST(OptionDialogs, ReturnInASpinBoxLeavesTheDialogOpenAndOkAccepts)
{
    sortOptionsDialog sortDialog;
    InternetSetDialog searchDialog;
    for (QDialog* dialog : {static_cast<QDialog*>(&sortDialog), static_cast<QDialog*>(&searchDialog)}) {
        dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        QSpinBox* spin = dialog->findChildren<QSpinBox*>().first();
        spin->setFocus();
        QTest::keyClicks(spin, "5");
        QTest::keyClick(spin, Qt::Key_Return);
        EXPECT_TRUE(dialog->isVisible()) << dialog->windowTitle().toStdString();
        // Rejected is also the result a dialog starts with, so the visibility check above is what
        // proves that Return did not close it.
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        // The typed value reached the slider on Return (no keyboard tracking).
        EXPECT_EQ(dialog->findChildren<QSlider*>().first()->value(), spin->value());

        QPushButton* ok = nullptr;
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->text() == "OK")
                ok = button;
        ASSERT_NE(ok, nullptr);
        ok->click();
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
    }
}

TEST(AboutDialog, ShowsTheAboutPictureAndCloses)
{
    AboutDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "About Tavelin");
    EXPECT_EQ(dialog.size(), QSize(572, 380));
    const QLabel* picture = dialog.findChild<QLabel*>();
    ASSERT_NE(picture, nullptr);
    EXPECT_FALSE(picture->pixmap().isNull());
    dialog.show();
    QPushButton* close = dialog.findChild<QPushButton*>();
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), "Close");
    close->click();
    EXPECT_FALSE(dialog.isVisible());
}
