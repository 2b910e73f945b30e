/*
 * Drives the search panel as a user would, through its combos, tabs, keyword field and buttons,
 * and checks the options record it emits. A fixture shows the panel, finds its parts by object
 * name and keeps the latest record with a count of emissions. Cases first fill the samples, sketch
 * or colour page, then set the combos and trigger a search or a clear. Page helpers switch the
 * current tab, so a test that depends on the tab selects it afterwards.
 */
#include "panelhelpers.h"

#include "panels/tlfiltercolor.h"
#include "panels/tlfilterimages.h"
#include "panels/tlfiltersketch.h"
#include "panels/tlsearchwidget.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr QRgb g_Red = 0xFFD02020u;
constexpr QRgb g_Blue = 0xFF2040D0u;

// The panel on screen, with its parts found by object name and its last record.
struct panel {
    TLSearchWidget w;
    // Empty until the first search, so emitted is checked before this is dereferenced.
    std::optional<searchOptions> last;
    int emitted = 0;

    panel()
    {
        // The signal passes its record by reference, so a copy is kept for the checks. A lambda
        // connected without a context object runs directly within the emission, so last is filled
        // by the time a click returns. It captures this, so a panel must stay where it was built.
        QObject::connect(&w, &TLSearchWidget::search, [this](searchOptions& o) {
            last = o;
            ++emitted;
        });
        showAt(w, QSize(TLSearchWidget::m_PanelWidth, 640));
    }
    // findChild gives null for an unknown name or a wrong type, and the callers use the result
    // unchecked: a renamed part crashes the test instead of failing an expectation.
    template <class T> T* part(const char* name) { return w.findChild<T*>(QLatin1String(name)); }
    QComboBox* combo(const char* name) { return part<QComboBox>(name); }
    QTabWidget* tabs() { return part<QTabWidget>("visualFilterTabs"); }
    void click(const char* button) { QTest::mouseClick(part<QPushButton>(button), Qt::LeftButton); }
    // Found by exclusion, since the wording changes with the source: the first label ending in a
    // colon that is neither "Source:" nor a filters heading. Null if none matches.
    QLabel* keywordLabel()
    {
        for (QLabel* label : w.findChildren<QLabel*>())
            if (label->text().endsWith(':') && label->text() != "Source:" && !label->text().contains("Filters"))
                return label;
        return nullptr;
    }
    // Both show their page first: a hidden page has no layout to point at.
    void drawSketch()
    {
        tabs()->setCurrentIndex(1);
        QApplication::processEvents();
        TLFilterSketch* sketch = w.filterSketch();
        // The press goes to the page, not to the frame, so the point is the frame's corner in page
        // coordinates plus an offset into the drawing area. A press without a release is enough to
        // leave a drawing.
        QTest::mousePress(sketch, Qt::LeftButton, Qt::NoModifier,
                          sketch->drawingFrame()->frameGeometry().topLeft() + QPoint(40, 40));
    }
    void chooseColors(const QList<QRgb>& colors)
    {
        tabs()->setCurrentIndex(2);
        TLFilterColor* page = w.filterColor();
        // The picker gets a picture of known colours, so that a click position decides exactly
        // which colour is chosen.
        page->setPickerPicture(stripes(colors, QSize(200, 105)));
        QApplication::processEvents();
        const QRect p = page->colorPicker()->frameGeometry();
        for (int i = 0; i < colors.size(); ++i) {
            // The middle of stripe i out of n equal ones is (2i + 1) * width / 2n. With two
            // colours on a picker 200 wide that is 50 and 150 from its left edge, well away from
            // the border between them.
            const QPoint at(p.left() + (2 * i + 1) * p.width() / (2 * int(colors.size())), p.center().y());
            QTest::mouseMove(page, at);
            QTest::mouseRelease(page, Qt::LeftButton, Qt::NoModifier, at);
        }
    }
};

} // namespace

TEST(TLSearchWidget, RecordHoldsSourceFiltersAndTheCurrentTab)
{
    struct testCase {
        const char* what;
        int source, fileType, size, colors, orientation, tab;
        const char* query;
        // expected
        const char* fileTypeText;
        int examples;
        // Both input and expectation: it decides whether a sketch is drawn or colours are chosen,
        // and what validity the emitted records must show.
        bool validTarget;
    };
    // The samples tab yields one record per dropped picture, possibly none. The sketch and colour
    // tabs yield one record even when nothing was drawn or chosen, and that record is marked
    // invalid.
    const testCase cases[] = {
        {"disk, nothing chosen", 0, 0, 0, 0, 0, 0, "", "", 0, false},
        {"disk, samples", 0, 1, 2, 2, 1, 0, "cat", "jpeg", 2, true},
        {"yahoo, tif, sketch", 1, 5, 3, 1, 2, 1, "red car", "tif", 1, true},
        {"flickr, colours", 2, 3, 1, 0, 0, 2, "sunset", "gif", 1, true},
        {"disk, empty sketch", 0, 2, 0, 0, 0, 1, "", "png", 1, false},
        {"disk, no colour", 0, 4, 0, 0, 0, 2, "", "bmp", 1, false},
    };
    for (const testCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new panel for each row, so that emitted starts at zero and no sample or drawing
        // carries over.
        panel p;
        if (c.examples == 2 && c.tab == 0) {
            ASSERT_TRUE(dropOn(p.w.filterImages(), TLMimeData(canvasRecord("/a/one.jpg", g_Red))));
            ASSERT_TRUE(dropOn(p.w.filterImages(), TLMimeData(canvasRecord("/a/two.jpg", g_Blue))));
        }
        if (c.validTarget && c.tab == 1)
            p.drawSketch();
        if (c.validTarget && c.tab == 2)
            p.chooseColors({g_Red, g_Blue});
        p.combo("sourceCombo")->setCurrentIndex(c.source);
        // With flickr as source these combos are disabled, but setCurrentIndex still works on them
        // and the record still carries their values: the flickr row sets index 3 and expects
        // "gif".
        p.combo("fileTypeCombo")->setCurrentIndex(c.fileType);
        p.combo("sizeCombo")->setCurrentIndex(c.size);
        p.combo("colorsCombo")->setCurrentIndex(c.colors);
        p.combo("orientationCombo")->setCurrentIndex(c.orientation);
        p.tabs()->setCurrentIndex(c.tab);
        p.part<QLineEdit>("keywordEdit")->setText(c.query);
        p.click("searchBtn");

        // Must stop the test on failure, as last may be empty.
        ASSERT_EQ(p.emitted, 1);
        const searchOptions& o = *p.last;
        EXPECT_EQ(int(o.source), c.source);
        EXPECT_EQ(o.query, c.query);
        EXPECT_EQ(o.filter.fileType, c.fileTypeText);
        EXPECT_EQ(o.filter.size, c.size);
        EXPECT_EQ(o.filter.colors, c.colors);
        EXPECT_EQ(o.filter.orientation, c.orientation);
        EXPECT_EQ(o.visualFilter, c.tab);
        ASSERT_EQ(o.examples.size(), c.examples);
        for (const thumbnail& t : o.examples) {
            EXPECT_EQ(bool(t.m_uFlags & thumbnail::m_ValidFlag), c.validTarget);
            EXPECT_EQ(t.featureDataValid(), c.validTarget);
        }
        if (c.tab == 1 && c.validTarget) {
            EXPECT_EQ(o.examples[0].m_Thumb.size(), QSize(185, 99));
        } else if (c.tab == 2 && c.validTarget) {
            // Two colours form a checkerboard of 11-pixel squares, so x = 0 lies in the first
            // square and x = 11 begins the second. This also proves that the order of choosing is
            // kept.
            EXPECT_EQ(o.examples[0].m_Thumb.pixel(0, 0), g_Red);
            EXPECT_EQ(o.examples[0].m_Thumb.pixel(11, 0), g_Blue);
        } else if (c.tab == 0 && c.examples == 2) {
            EXPECT_EQ(o.examples[1].m_FileInfo.fileName(), "two.jpg");
        }
    }
}

TEST(TLSearchWidget, SourceRelabelsTheKeywordAndSwitchesTheFilters)
{
    panel p;
    // Flickr comes twice, so the filters go off, on, off and on again, and both Yahoo and the disk
    // are tested as the source that enables them.
    const struct {
        int source;
        const char* label;
        bool filters;
    } cases[] = {
        {2, "Keyword, Title, Tags:", false},
        {1, "Keyword:", true},
        {2, "Keyword, Title, Tags:", false},
        {0, "Filename:", true},
    };
    ASSERT_NE(p.keywordLabel(), nullptr);
    EXPECT_EQ(p.keywordLabel()->text(), "Filename:");
    QLabel* label = p.keywordLabel();
    for (const auto& c : cases) {
        p.combo("sourceCombo")->setCurrentIndex(c.source);
        EXPECT_EQ(label->text(), c.label);
        for (const char* name : {"fileTypeCombo", "sizeCombo", "colorsCombo", "orientationCombo"})
            EXPECT_EQ(p.combo(name)->isEnabled(), c.filters) << name << " for source " << c.source;
    }
    EXPECT_EQ(p.combo("sourceCombo")->itemText(0), "Hard disk");
    EXPECT_EQ(p.combo("sourceCombo")->itemText(2), "flickr");
}

TEST(TLSearchWidget, ReturnSearchesLikeTheButton)
{
    panel p;
    p.combo("sourceCombo")->setCurrentIndex(1);
    p.combo("fileTypeCombo")->setCurrentIndex(2);
    p.combo("orientationCombo")->setCurrentIndex(2);
    p.chooseColors({g_Blue});
    QLineEdit* keyword = p.part<QLineEdit>("keywordEdit");
    keyword->setFocus();
    QTest::keyClicks(keyword, "blue sea");
    QTest::keyClick(keyword, Qt::Key_Return);
    ASSERT_EQ(p.emitted, 1);
    // A copy, because the next search overwrites last.
    const searchOptions byReturn = *p.last;
    p.click("searchBtn");
    ASSERT_EQ(p.emitted, 2);
    const searchOptions& byButton = *p.last;
    EXPECT_EQ(byReturn.query, "blue sea");
    for (const auto& o : {byReturn, byButton}) {
        EXPECT_EQ(o.source, searchSource::Yahoo);
        EXPECT_EQ(o.filter.fileType, "png");
        EXPECT_EQ(o.filter.orientation, 2);
        EXPECT_EQ(o.visualFilter, 2);
        ASSERT_EQ(o.examples.size(), 1);
        EXPECT_EQ(o.examples[0].m_Thumb, byButton.examples[0].m_Thumb);
    }
    EXPECT_EQ(byReturn.query, byButton.query);
}

TEST(TLSearchWidget, ClearButtonsClearTheirOwnPart)
{
    panel p;
    ASSERT_TRUE(dropOn(p.w.filterImages(), TLMimeData(canvasRecord("/a/one.jpg", g_Red))));
    // All three pages are filled before anything is cleared, so that clearing one page can be seen
    // to leave the others alone.
    p.drawSketch();
    p.chooseColors({g_Red, g_Blue});
    p.part<QLineEdit>("keywordEdit")->setText("cat");
    for (const char* name : {"fileTypeCombo", "sizeCombo", "colorsCombo", "orientationCombo"})
        p.combo(name)->setCurrentIndex(2);

    p.click("clearKeyword");
    EXPECT_TRUE(p.part<QLineEdit>("keywordEdit")->text().isEmpty());
    EXPECT_EQ(p.combo("sizeCombo")->currentIndex(), 2) << "the filters stay";

    p.click("clearFilters");
    for (const char* name : {"fileTypeCombo", "sizeCombo", "colorsCombo", "orientationCombo"})
        EXPECT_EQ(p.combo(name)->currentIndex(), 0) << name;

    // On the sketch tab only the sketch goes.
    p.tabs()->setCurrentIndex(1);
    p.click("clearVisualFilter");
    EXPECT_FALSE(p.w.filterSketch()->drawn());
    EXPECT_EQ(p.w.filterImages()->examples().size(), 1);
    EXPECT_EQ(p.w.filterColor()->colors().size(), 2);

    p.tabs()->setCurrentIndex(2);
    p.click("clearVisualFilter");
    EXPECT_TRUE(p.w.filterColor()->colors().isEmpty());
    EXPECT_EQ(p.w.filterImages()->examples().size(), 1);

    p.tabs()->setCurrentIndex(0);
    p.click("clearVisualFilter");
    EXPECT_TRUE(p.w.filterImages()->examples().isEmpty());
}

TEST(TLSearchWidget, DragStartShowsSamplesOnTheCanvasColour)
{
    panel p;
    // Starts away from the samples tab, or the switch below would prove nothing.
    p.tabs()->setCurrentIndex(2);
    p.w.openExampleImages();
    EXPECT_EQ(p.tabs()->currentIndex(), 0);
    EXPECT_EQ(p.tabs()->tabText(0), "Samples");

    p.w.setExImgBackgroundColor(QColor(120, 120, 120));
    // 120 is 0x78, repeated for red, green and blue.
    EXPECT_EQ(p.w.filterImages()->styleSheet(), "background-color:#787878");
    QApplication::processEvents();
    const QImage shown = p.w.filterImages()->grab().toImage();
    // No samples were dropped, so the middle of the page shows plain background.
    EXPECT_EQ(shown.pixel(shown.width() / 2, shown.height() / 2), qRgb(120, 120, 120));
    EXPECT_EQ(p.w.width(), 230);
}
