// What a screen reader finds in the main window: through the accessibility interfaces
// Qt gives the platform's bridge (the same objects the AT-SPI tree is built from).
#include "mainwindowfixture.h"

#include "panels/previewcanvas.h"
#include "panels/tlinfowidget.h"
#include "panels/tlsearchwidget.h"
#include "panels/tlstatuswidget.h"

#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QTabWidget>

namespace {

QString describe(QAccessibleInterface* a)
{
    QObject* o = a->object();
    return QString("%1 \"%2\" (role %3)")
        .arg(o ? o->metaObject()->className() : "-", o ? o->objectName() : QString())
        .arg(int(a->role()));
}

// Every widget and action below root (shown or not) without an accessible name.
void collectNameless(QAccessibleInterface* a, QStringList& nameless, int depth = 0)
{
    if (!a || depth > 40)
        return;
    QObject* o = a->object();
    // Rows and cells of the explorer have no object of their own; separators and the
    // combo boxes' private pop-up lists are not controls.
    const bool control = o && a->role() != QAccessible::Separator && !o->inherits("QToolBarSeparator") &&
                         !o->inherits("QComboBoxListView");
    if (control && a->text(QAccessible::Name).trimmed().isEmpty())
        nameless << describe(a);
    for (int i = 0; i < a->childCount(); ++i)
        collectNameless(a->child(i), nameless, depth + 1);
}

// The caption a screen reader reads before the value: the label whose buddy it is.
QString captionOf(QAccessibleInterface* value)
{
    for (const auto& relation : value->relations(QAccessible::Label))
        return relation.first->text(QAccessible::Name);
    return QString();
}

// name -> caption of the shown value labels of a form panel, as the bridge reports them.
QMap<QString, QString> valuesOf(QWidget* panel)
{
    QMap<QString, QString> values;
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(panel);
    for (int i = 0; i < a->childCount(); ++i) {
        QAccessibleInterface* child = a->child(i);
        const QString caption = captionOf(child);
        // Hidden rows (a photograph's record the file does not have) are not read out.
        if (!caption.isEmpty() && !child->state().invisible)
            values.insert(caption, child->text(QAccessible::Name));
    }
    return values;
}

}

TEST_F(mainWindowTest, EveryControlHasAnAccessibleNameOnEveryVisualFilterPage)
{
    openWindow();
    auto* tabs = m_pWindow->searchView()->findChild<QTabWidget*>("visualFilterTabs");
    ASSERT_NE(tabs, nullptr);
    for (int page = 0; page < tabs->count(); ++page) {
        tabs->setCurrentIndex(page);
        QStringList nameless;
        collectNameless(QAccessible::queryAccessibleInterface(m_pWindow.get()), nameless);
        EXPECT_TRUE(nameless.isEmpty()) << "page " << page << ": " << nameless.join(", ").toStdString();
    }
    // The cross buttons say what they clear; the keyword field is named by its label,
    // which follows the source.
    auto nameOf = [&](const char* objectName) {
        return QAccessible::queryAccessibleInterface(m_pWindow->findChild<QWidget*>(objectName))->text(QAccessible::Name);
    };
    EXPECT_EQ(nameOf("clearKeyword"), "Clear keyword");
    EXPECT_EQ(nameOf("clearFilters"), "Clear file filters");
    EXPECT_EQ(nameOf("clearVisualFilter"), "Clear visual filter");
    EXPECT_EQ(nameOf("keywordEdit"), "Filename:");
    // The file filters are read under their captions (a combo box's name is its value).
    for (const auto& [objectName, caption] : {std::pair{"fileTypeCombo", "File type:"}, {"sizeCombo", "Size:"},
                                               {"colorsCombo", "Colors:"}, {"orientationCombo", "Orientation:"}})
        EXPECT_EQ(captionOf(QAccessible::queryAccessibleInterface(m_pWindow->findChild<QWidget*>(objectName))),
                  caption)
            << objectName;
    m_pWindow->findChild<QComboBox*>("sourceCombo")->setCurrentIndex(1);
    EXPECT_EQ(nameOf("keywordEdit"), "Keyword:");
}

TEST_F(mainWindowTest, StatusAndInfoValuesAreReadAsTheValuesUnderTheirCaptions)
{
    openWindow();
    EXPECT_EQ(valuesOf(m_pWindow->statusView()),
              (QMap<QString, QString>{{"Folders:", "-"}, {"Images:", "-"}, {"Selected images: ", "-"}}));
    m_pWindow->statusView()->setStatusWidget("3", "200");
    m_pWindow->statusView()->setNumSelected("7");
    EXPECT_EQ(valuesOf(m_pWindow->statusView()),
              (QMap<QString, QString>{{"Folders:", "3"}, {"Images:", "200"}, {"Selected images: ", "7"}}));

    // Nothing previewed: the values are empty and say so.
    EXPECT_EQ(valuesOf(m_pWindow->infoView()),
              (QMap<QString, QString>{{"File name:", "none"}, {"File size:", "none"}, {"Image size:", "none"}}));
    const QString photos = pictureFolder("photos", 1);
    m_pWindow->openInPreview(QFileInfo(photos + "/pic000.png"));
    const QMap<QString, QString> info = valuesOf(m_pWindow->infoView());
    EXPECT_EQ(info.value("File name:"), "pic000.png");
    EXPECT_EQ(info.value("Image size:"), "64 x 48 pixels");
    EXPECT_EQ(info.value("File size:"), m_pWindow->infoView()->fileSize());
    // An internet name is shown with line breaks and read without the mark-up.
    imageInfo web;
    web.valid = web.internet = true;
    web.path = "http://pictures.example/" + QString(60, 'x') + ".jpg";
    m_pWindow->infoView()->showImageInfo(web);
    EXPECT_EQ(valuesOf(m_pWindow->infoView()).value("File name:"), QString(60, 'x') + ".jpg");
    m_pWindow->canvasView()->clearCanvas();
    EXPECT_EQ(valuesOf(m_pWindow->infoView()).value("File name:"), "none");
}
