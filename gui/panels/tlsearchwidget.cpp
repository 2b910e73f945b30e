/*
 * Builds the search form and turns its current state into one search request. Both constructors
 * run init, which creates the controls row by row and connects them last. A change of source
 * relabels the keyword field and enables the filters that apply to it; the three crosses reset the
 * keyword, the file filters and the open visual tab. Nothing is collected while the user edits:
 * searchClicked reads the widgets at that moment and emits the record. Combo and tab positions go
 * into the request as numbers, so the order in which init adds items is part of the contract.
 */
#include "panels/tlsearchwidget.h"

#include "canvas/ratingbadge.h"

#include "panels/tlfiltercolor.h"
#include "panels/tlfilterimages.h"
#include "panels/tlfiltersketch.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr int g_TitleHeight = 20;
constexpr int g_TitleMinHeight = 5;
constexpr int g_SourceMinHeight = 20;
constexpr int g_SourceMaxHeight = 30;
constexpr int g_FilterMinHeight = 20;
constexpr int g_FilterMaxHeight = 25;
constexpr int g_IconSide = 16;
constexpr int g_SpacerSide = 10;
constexpr int g_Margin = 4;
constexpr int g_Spacing = 2;
constexpr int g_SearchButtonWidth = 150;
constexpr int g_SearchButtonMinHeight = 20;
constexpr int g_SearchButtonMaxHeight = 35;

// Must match the order of the addTab calls in init; the same numbers leave the panel as
// searchOptions::visualFilter.
enum visualFilterTab { SamplesTab = 0, SketchTab = 1, ColorTab = 2 };

} // namespace

TLSearchWidget::TLSearchWidget(QWidget* parent, Qt::WindowFlags flags)
    : QFrame(parent, flags)
{
    init();
}

TLSearchWidget::TLSearchWidget(const QString& title, QWidget* parent, Qt::WindowFlags flags)
    : QFrame(parent, flags)
    , m_strTitle(title)
{
    // The title is already stored here, so init can see it and add the title row; the other
    // constructor leaves it empty and gets no such row.
    init();
}

// The caller sets the object name and connects the click; the button belongs to the panel.
QPushButton* TLSearchWidget::clearButton(const QString& name)
{
    auto* button = new QPushButton(QIcon(QStringLiteral(":/cross")), QString(), this);
    // A cross without a text: the name says what it clears.
    button->setAccessibleName(name);
    button->setToolTip(name);
    button->setFlat(true);
    button->setMaximumSize(g_IconSide, g_IconSide);
    button->setIconSize(QSize(g_IconSide, g_IconSide));
    return button;
}

// The first item has to be the "any" choice, since clearFilter selects index 0 and searchClicked
// passes positions on. init reuses the accessible name as the visible caption.
QComboBox* TLSearchWidget::filterCombo(const char* name, const QString& accessibleName, const QStringList& items)
{
    auto* combo = new QComboBox(this);
    combo->setObjectName(QLatin1String(name));
    combo->setAccessibleName(accessibleName);
    combo->addItems(items);
    combo->setMinimumHeight(g_FilterMinHeight);
    combo->setMaximumHeight(g_FilterMaxHeight);
    return combo;
}

void TLSearchWidget::init()
{
    setFixedWidth(m_PanelWidth);
    setAccessibleName(tr("Image Search"));
    setAccessibleDescription(tr("Source, keyword, file filters and visual filter of an image search"));
    auto* layout = new QVBoxLayout(this);
    // Tight enough that the panel and the status panel fit an 800x600 window.
    layout->setContentsMargins(g_Margin, g_Margin, g_Margin, g_Margin);
    layout->setSpacing(g_Spacing);

    if (!m_strTitle.isEmpty()) {
        auto* title = new QLabel(m_strTitle, this);
        title->setMinimumWidth(m_PanelWidth);
        title->setMinimumHeight(g_TitleMinHeight);
        title->setFixedHeight(g_TitleHeight);
        title->setAlignment(Qt::AlignCenter);
        title->setAutoFillBackground(true);
        layout->addWidget(title);
    }

    auto* sourceLabel = new QLabel(tr("Source:"), this);
    layout->addWidget(sourceLabel);
    m_pSource = new QComboBox(this);
    m_pSource->setObjectName(QStringLiteral("sourceCombo"));
    m_pSource->setAccessibleName(tr("Source"));
    sourceLabel->setBuddy(m_pSource);
    m_pSource->setIconSize(QSize(g_IconSide, g_IconSide));
    // The position is the source number: 0 disk, 1 Yahoo, 2 flickr. A new source belongs at the
    // end, or the existing numbers shift.
    m_pSource->addItem(QIcon(QStringLiteral(":/hardDiskIcon")), tr("Hard disk"));
    m_pSource->addItem(QIcon(QStringLiteral(":/yahooSearchIcon")), QStringLiteral("Yahoo"));
    m_pSource->addItem(QIcon(QStringLiteral(":/flickrSearchIcon")), QStringLiteral("flickr"));
    m_pSource->setMinimumHeight(g_SourceMinHeight);
    m_pSource->setMaximumHeight(g_SourceMaxHeight);
    layout->addWidget(m_pSource);

    auto* keywordRow = new QHBoxLayout;
    m_pKeywordLabel = new QLabel(tr("Filename:"), this);
    keywordRow->addWidget(m_pKeywordLabel);
    // The stretch pushes the cross to the right edge of the row.
    keywordRow->addStretch();
    QPushButton* clearKeyword = clearButton(tr("Clear keyword"));
    clearKeyword->setObjectName(QStringLiteral("clearKeyword"));
    keywordRow->addWidget(clearKeyword);
    layout->addLayout(keywordRow);
    m_pKeyword = new QLineEdit(this);
    m_pKeyword->setObjectName(QStringLiteral("keywordEdit"));
    // The label names the field and follows the source (Filename, Keyword, ...).
    m_pKeywordLabel->setBuddy(m_pKeyword);
    layout->addWidget(m_pKeyword);
    layout->addSpacing(g_SpacerSide);

    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel(tr("File Filters:"), this));
    filterRow->addStretch();
    QPushButton* clearFilters = clearButton(tr("Clear file filters"));
    clearFilters->setObjectName(QStringLiteral("clearFilters"));
    filterRow->addWidget(clearFilters);
    layout->addLayout(filterRow);
    // The format names are not translated because searchClicked passes the chosen text itself as
    // the file type; the other filters pass only their index, so their texts may be translated.
    m_pFileType = filterCombo("fileTypeCombo", tr("File type"), {tr("any filetype"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                                QStringLiteral("gif"), QStringLiteral("bmp"), QStringLiteral("tif")});
    m_pSize = filterCombo("sizeCombo", tr("Size"), {tr("any size"), tr("small"), tr("medium"), tr("large")});
    m_pColors = filterCombo("colorsCombo", tr("Colors"), {tr("any colors"), tr("color"), tr("black and white")});
    m_pOrientation = filterCombo("orientationCombo", tr("Orientation"), {tr("any orientation"), tr("portrait"), tr("landscape")});
    QStringList ratings{tr("any rating")};
    // Index and star count coincide: index 3 means three stars or more. Five is the top rating, so
    // it stands without "or more". The two entries added after the loop become 6 (unrated) and 7
    // (rejected).
    for (int stars = 1; stars <= 5; ++stars)
        ratings << (stars < 5 ? tr("%1 or more").arg(ratingBadge::text(stars)) : ratingBadge::text(stars));
    ratings << tr("unrated") << tr("rejected");
    m_pRating = filterCombo("ratingCombo", tr("Rating"), ratings);
    for (QComboBox* combo : {m_pFileType, m_pSize, m_pColors, m_pOrientation, m_pRating}) {
        // Each filter under its caption, which is also what a screen reader names it by
        // (a combo box's own name is its current value there).
        auto* row = new QHBoxLayout;
        auto* caption = new QLabel(combo->accessibleName() + QLatin1Char(':'), this);
        caption->setBuddy(combo);
        row->addWidget(caption);
        row->addWidget(combo, 1);
        layout->addLayout(row);
    }
    layout->addSpacing(g_SpacerSide);

    auto* visualRow = new QHBoxLayout;
    visualRow->addWidget(new QLabel(tr("Visual Filters:"), this));
    visualRow->addStretch();
    QPushButton* clearVisual = clearButton(tr("Clear visual filter"));
    clearVisual->setObjectName(QStringLiteral("clearVisualFilter"));
    visualRow->addWidget(clearVisual);
    layout->addLayout(visualRow);
    m_pVisualFilter = new QTabWidget(this);
    m_pVisualFilter->setObjectName(QStringLiteral("visualFilterTabs"));
    m_pVisualFilter->setAccessibleName(tr("Visual Filters"));
    // Created without a parent; addTab hands each page to the tab widget, which then owns it.
    m_pFilterImages = new TLFilterImages;
    m_pFilterSketch = new TLFilterSketch;
    m_pFilterColor = new TLFilterColor;
    m_pVisualFilter->addTab(m_pFilterImages, tr("Samples"));
    m_pVisualFilter->addTab(m_pFilterSketch, tr("Sketch"));
    m_pVisualFilter->addTab(m_pFilterColor, tr("Color"));
    layout->addWidget(m_pVisualFilter);
    // The stack is an internal child of QTabWidget with no accessor, so it is looked up by type
    // and may be null.
    if (auto* pages = m_pVisualFilter->findChild<QStackedWidget*>())
        pages->setAccessibleName(tr("Visual filter pages"));

    auto* searchButton = new QPushButton(tr("Search Images"), this);
    searchButton->setObjectName(QStringLiteral("searchBtn"));
    searchButton->setDefault(true);
    searchButton->setFixedWidth(g_SearchButtonWidth);
    searchButton->setMinimumHeight(g_SearchButtonMinHeight);
    searchButton->setMaximumHeight(g_SearchButtonMaxHeight);
    layout->addWidget(searchButton, 0, Qt::AlignHCenter);
    // Takes up the spare height, so the rows stay together at the top.
    layout->addStretch();

    // Connected only after the combo is filled: the first addItem moves the index from -1 to 0,
    // and the slot would then use labels and combos that are still null. No initial call is
    // needed, as the widgets start out in the disk state.
    connect(m_pSource, &QComboBox::currentIndexChanged, this, &TLSearchWidget::searchSourceChanged);
    connect(m_pKeyword, &QLineEdit::returnPressed, this, &TLSearchWidget::searchClicked);
    connect(clearKeyword, &QPushButton::clicked, m_pKeyword, &QLineEdit::clear);
    connect(clearFilters, &QPushButton::clicked, this, &TLSearchWidget::clearFilter);
    connect(clearVisual, &QPushButton::clicked, this, &TLSearchWidget::clearVFilter);
    connect(searchButton, &QPushButton::clicked, this, &TLSearchWidget::searchClicked);
}

void TLSearchWidget::setExImgBackgroundColor(const QColor& c)
{
    // A style sheet without a selector also applies to the page's child widgets. name() yields
    // #rrggbb, so any transparency of the colour is dropped.
    m_pFilterImages->setStyleSheet(QStringLiteral("background-color:") + c.name());
}

void TLSearchWidget::openExampleImages()
{
    m_pVisualFilter->setCurrentIndex(SamplesTab);
}

void TLSearchWidget::searchSourceChanged(int index)
{
    const searchSource source = searchSource(index);
    const bool filters = source == searchSource::Disk || source == searchSource::Yahoo;
    // Disabling leaves the selection alone, so a filter chosen for the disk is still set after a
    // detour through flickr.
    for (QComboBox* combo : {m_pFileType, m_pSize, m_pColors, m_pOrientation})
        combo->setEnabled(filters);
    m_pRating->setEnabled(source == searchSource::Disk);
    switch (source) {
    case searchSource::Disk: m_pKeywordLabel->setText(tr("Filename:")); break;
    case searchSource::Yahoo: m_pKeywordLabel->setText(tr("Keyword:")); break;
    default: m_pKeywordLabel->setText(tr("Keyword, Title, Tags:")); break;
    }
}

void TLSearchWidget::clearFilter()
{
    // Includes combos that are disabled for the current source.
    for (QComboBox* combo : {m_pFileType, m_pSize, m_pColors, m_pOrientation, m_pRating})
        combo->setCurrentIndex(0);
}

void TLSearchWidget::clearVFilter()
{
    // Only the visible tab is cleared; a sketch survives clearing the samples.
    switch (m_pVisualFilter->currentIndex()) {
    case SamplesTab: m_pFilterImages->clearImages(); break;
    case SketchTab: m_pFilterSketch->clearSketch(); break;
    case ColorTab: m_pFilterColor->clearColors(); break;
    default: break;
    }
}

void TLSearchWidget::searchClicked()
{
    searchOptions options;
    options.source = searchSource(m_pSource->currentIndex());
    options.query = m_pKeyword->text();
    // Index 0, "any filetype", becomes an empty string instead of its translated caption.
    options.filter.fileType = m_pFileType->currentIndex() > 0 ? m_pFileType->currentText() : QString();
    options.filter.size = m_pSize->currentIndex();
    options.filter.orientation = m_pOrientation->currentIndex();
    options.filter.colors = m_pColors->currentIndex();
    // The rating combo keeps its choice while disabled, so a rating picked for the disk must not
    // travel along with a Yahoo or flickr search.
    options.filter.rating = options.source == searchSource::Disk ? m_pRating->currentIndex() : fileFilter::m_AnyRating;
    options.visualFilter = m_pVisualFilter->currentIndex();
    // Only the open tab contributes: sketch and colour add exactly one record, while the samples
    // tab hands over its whole list.
    switch (options.visualFilter) {
    case SketchTab: options.examples.append(m_pFilterSketch->sketchImage()); break;
    case ColorTab: options.examples.append(m_pFilterColor->colorImage()); break;
    default: options.examples = m_pFilterImages->examples(); break;
    }
    emit search(options);
}
