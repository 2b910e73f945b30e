/*
 * Builds the main window around the canvas and joins the explorer tree, the panels, the actions
 * and the model. A folder choice in the tree is collected as paths to add and paths to remove, and
 * is then handed to the model in one call; the model answers with state and sort mode signals,
 * from which the enabled controls, the ticked sort action and the wait cursor are set again.
 * Several flags tell the user's own selection changes from those the window makes itself, so they
 * have to be set before the tree's selection is touched. Settings are read at the end of
 * construction, when all widgets and actions exist, and written when the window closes.
 */
#include "window/tavelinmainwindow.h"

#include "canvas/canvasmodel.h"
#include "canvas/fullimageview.h"
#include "canvas/photoactions.h"
#include "canvas/tavelinwidget.h"
#include "folders/tltreeview.h"
#include "panels/aboutdialog.h"
#include "internet/internetload.h"
#include "panels/internetsetdialog.h"
#include "panels/previewcanvas.h"
#include "panels/sortoptionsdialog.h"
#include "panels/tlinfowidget.h"
#include "panels/tlmsgwidget.h"
#include "panels/tlsearchwidget.h"
#include "panels/tlstatuswidget.h"
#include "thumbs/largepicturecache.h"
#include "window/settingsvalues.h"
#include "window/windowplacement.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QShowEvent>
#include <QColorDialog>
#include <QDockWidget>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QInputDialog>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSlider>
#include <QStandardPaths>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <utility>
#include <mutex>

namespace {

constexpr QPoint defaultWindowPos(100, 100);
// Goes to both saveState and restoreState. Qt refuses a stored layout whose number differs, so
// raising it makes the next start fall back to the layout built by createDocks.
constexpr int stateVersion = 0;
const QColor defaultBackground(64, 64, 64, 255);
constexpr unsigned int defaultNumQueries = 150;
constexpr unsigned int defaultNumSimilarQueries = 450;
constexpr unsigned int defaultNumSimilarShown = 50;
constexpr double defaultImageSpacing = 1.2;
constexpr int previewDockHeight = 200;
constexpr int infoDockHeight = 150;
constexpr int toolStripWidth = 35;
const QColor colorDialogFirstStandard(120, 120, 120, 255);

const char* const explorerStyle =
    "QTreeView::item:hover:!selected { background: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, "
    "stop: 0 #FAFBFE, stop: 1 #DCDCDC); }";

}

// The result is what the window's constructor takes to create its model, so these values are read
// before any window exists and stay apart from loadSettings, which sets up a finished one.
canvasConfig tavelinMainWindow::configFromSettings()
{
    using namespace settingsValues;
    canvasConfig config;
    QSettings settings;
    config.endpoints = internetEndpoints::fromSettings(settings);
    config.searchDeadlineMs = internetLoad::deadlineMsFromSettings(settings);
    // The key counts in units of 2^20 bytes and the model counts in bytes, so the default is
    // shifted down for reading and the result up again: a stored 512 becomes 512 << 20 = 536870912
    // bytes. The upper limit of 1 << 20 units is 2^40 bytes, which is why the value is widened to
    // qint64 before the shift.
    settings.beginGroup("Sort Options");
    // Not in the dialog: a key for machines with little or much memory (README).
    config.largePictureBytes =
        qint64(readUInt(settings, "large picture cache MB", unsigned(largePictureCache::m_DefaultCapacity >> 20), 0,
                        1u << 20))
        << 20;
    settings.endGroup();
    return config;
}

// The order of the steps matters. Docks come first because the panels are created as their
// children, the main area next because actions connect to the canvas, and the actions before the
// menus and the tool bar that show them. loadSettings comes after all of these, since it ticks
// actions, colours the panels and selects folders in the tree.
tavelinMainWindow::tavelinMainWindow(const canvasConfig& config, const QStringList& startFolders, QWidget* parent)
    : QMainWindow(parent)
    , m_pModel(std::make_unique<canvasModel>(config))
    , m_lstStartFolders(startFolders)
{
    setFocusPolicy(Qt::StrongFocus);
    setFocus();
    createDocks();
    createMainArea();
    createActions();
    createMenuBar();
    createToolBar();
    m_pSortWidget->resetVisualization();
    // One timer serves the whole walk with the arrow keys: selectionChanged starts it again at
    // each step, so it fires once, after the keys have rested for m_SelectionRestMs, and
    // handOverSelection then sends what has gathered.
    m_selectionRest.setSingleShot(true);
    m_selectionRest.setInterval(m_SelectionRestMs);
    connect(&m_selectionRest, &QTimer::timeout, this, &tavelinMainWindow::handOverSelection);
    restrictGui();
    loadSettings();
    setMouseTracking(true);
    setWindowTitle(m_WindowTitle);
    setWindowIcon(QIcon(":/tavelinIcon"));
    // restoreFolders leaves the collecting on when there was no folder to select. It ends here in
    // either case; otherwise the user's first choice would be stored and not handed to the model.
    m_bCollectSelection = false;
}

// The order of destruction is set by hand because members go before child widgets in C++ and Qt:
// left alone, the model would be gone while the canvas, which holds a reference to it, still
// lived. The selection model is disconnected before anything else, so that deleting the tree
// cannot call selectionChanged.
tavelinMainWindow::~tavelinMainWindow()
{
    // The canvas goes first; the model (a member) and its worker then go before the
    // panels it reports to, which are child widgets.
    disconnect(m_pSelectionModel, nullptr, this, nullptr);
    delete m_pSortWidget;
    m_pSortWidget = nullptr;
    // The view and its selection model go before the file system model (a member,
    // destroyed before the child widgets), so that no selection change reaches this
    // half-destroyed window.
    delete m_pFolderView;
    m_pFolderView = nullptr;
    // Override cursors belong to the application and not to the window, so a wait cursor left on
    // the stack would outlast it.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

QMenu* tavelinMainWindow::createPopupMenu()
{
    // QMainWindow would offer a context menu with entries that show and hide each dock and tool
    // bar. With no menu there is no way to hide a dock that has no close button to begin with.
    return nullptr;
}

// Every dock is fixed in its place, with a plain label for a title bar. The object name is needed
// by saveState and restoreState, which find docks by it; the label has its own name so that the
// two can be told apart.
QDockWidget* tavelinMainWindow::makeDock(const QString& title, const char* objectName, const char* titleObjectName)
{
    auto* dock = new QDockWidget(title, this);
    dock->setObjectName(objectName);
    dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    auto* label = new QLabel(title, dock);
    label->setObjectName(titleObjectName);
    dock->setTitleBarWidget(label);
    connect(dock, &QDockWidget::topLevelChanged, this, &tavelinMainWindow::dockFloatStateChanged);
    return dock;
}

void tavelinMainWindow::createDocks()
{
    // The second argument is the name under which saveState stores the dock. Changing one of these
    // strings makes layouts stored earlier lose that dock's entry.
    m_pExplorerDock = makeDock(tr("Explorer"), "exporerdock", "explorerDockTitle");
    m_pPreviewDock = makeDock(tr("Preview"), "previewDock", "previewDockTitle");
    m_pPreviewDock->setFixedHeight(previewDockHeight);
    m_pImageSearchDock = makeDock(tr("Image Search"), "imageSearchDock", "searchDockTitle");
    m_pStatusDock = makeDock(tr("Status"), "statusDock", "statusDockTitle");
    m_pInfoDock = makeDock(tr("Info"), "infoDock", "infoDockTitle");
    m_pInfoDock->setFixedHeight(infoDockHeight);
    m_pInfoDock->setAutoFillBackground(true);

    // Docks added to the same area are stacked in the order of these calls: explorer, preview and
    // info on the left, search and status on the right. A stored layout read later by loadSettings
    // takes the place of this one.
    addDockWidget(Qt::LeftDockWidgetArea, m_pExplorerDock);
    addDockWidget(Qt::LeftDockWidgetArea, m_pPreviewDock);
    addDockWidget(Qt::RightDockWidgetArea, m_pImageSearchDock);
    addDockWidget(Qt::RightDockWidgetArea, m_pStatusDock);
    addDockWidget(Qt::LeftDockWidgetArea, m_pInfoDock);
}

// setFilter replaces the whole set of flags, so the set is built anew for both cases and not just
// changed by one flag. AllDirs keeps folders listed whatever the name filters say; without it a
// folder would have to match a picture file pattern to appear.
QDir::Filters tavelinMainWindow::explorerFilter(bool hidden) const
{
    QDir::Filters filter = QDir::Dirs | QDir::Files | QDir::AllDirs | QDir::CaseSensitive | QDir::NoDotAndDotDot;
    if (hidden)
        filter |= QDir::Hidden;
    return filter;
}

// The widgets are created first and connected afterwards, because many connections join two
// panels. The canvas takes the model by reference, so the model has to exist before this call and
// to outlive the canvas, which the destructor sees to.
void tavelinMainWindow::createMainArea()
{
    auto* central = new QWidget(this);
    central->setAccessibleName(tr("Canvas and tools"));
    m_pCentralLayout = new QHBoxLayout(central);
    m_pCentralLayout->setContentsMargins(0, 0, 0, 0);
    m_pCentralLayout->setSpacing(0);
    setCentralWidget(central);

    m_pSortWidget = new tavelinWidget(*m_pModel, central);
    m_pSortWidget->setObjectName("sortWidget");
    m_pCentralLayout->addWidget(m_pSortWidget);

    // The tree is for choosing folders and files: a read-only model refuses renaming, deleting and
    // dropping through the view.
    m_fileSystemModel.setReadOnly(true);
    m_fileSystemModel.setResolveSymlinks(true);
    m_fileSystemModel.setNameFilters(m_pModel->folders().m_lstNameFilters);
    m_fileSystemModel.setRootPath(m_fileSystemModel.myComputer().toString());
    m_fileSystemModel.setFilter(explorerFilter(false));

    m_pFolderView = new TLTreeView(m_pExplorerDock);
    m_pFolderView->setObjectName("folderView");
    m_pFolderView->setModel(&m_fileSystemModel);
    m_pFolderView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_pFolderView->header()->hide();
    // Columns 1 to 3 of a file system model are size, type and date. The name in column 0 stays,
    // and with the header hidden the tree looks like a plain folder list.
    for (int column = 1; column <= 3; ++column)
        m_pFolderView->hideColumn(column);
    m_pFolderView->setStyleSheet(explorerStyle);
    // setModel gives the view a new selection model, so the pointer is fetched after it. Another
    // setModel later would leave this pointer, and the connection made with it below, on the old
    // selection model.
    m_pSelectionModel = m_pFolderView->selectionModel();
    m_pExplorerDock->setWidget(m_pFolderView);

    m_pCanvasView = new PreviewCanvas(m_pPreviewDock);
    m_pCanvasView->setObjectName("canvasView");
    m_pPreviewDock->setWidget(m_pCanvasView);

    m_pStatusView = new TLStatusWidget(tr("Status"), m_pStatusDock);
    m_pStatusView->setObjectName("statusView");
    m_pStatusDock->setWidget(m_pStatusView);

    // A photograph's record has more rows than the dock's height shows: they scroll.
    auto* infoScroll = new QScrollArea(m_pInfoDock);
    infoScroll->setObjectName("infoScroll");
    infoScroll->setWidgetResizable(true);
    infoScroll->setFrameShape(QFrame::NoFrame);
    infoScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes past it to the panels' controls; a screen reader hears the panel's name.
    infoScroll->setFocusPolicy(Qt::NoFocus);
    infoScroll->setAccessibleName(tr("Info"));
    infoScroll->viewport()->setAccessibleName(tr("Info"));
    m_pInfoView = new TLInfoWidget(tr("Info"), infoScroll);
    m_pInfoView->setObjectName("infoView");
    infoScroll->setWidget(m_pInfoView);
    m_pInfoDock->setWidget(infoScroll);

    // The search panel scrolls where the screen is too short for it (a small screen,
    // or a large scale), so that the window fits the screen whole.
    auto* searchScroll = new QScrollArea(m_pImageSearchDock);
    searchScroll->setObjectName("searchScroll");
    searchScroll->setAccessibleName(tr("Image Search"));
    searchScroll->setFrameShape(QFrame::NoFrame);
    searchScroll->setWidgetResizable(true);
    searchScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_pSearchView = new TLSearchWidget(searchScroll);
    m_pSearchView->setObjectName("searchView");
    searchScroll->setWidget(m_pSearchView);
    searchScroll->viewport()->setAccessibleName(tr("Image Search"));
    // With the horizontal scroll bar switched off, anything wider than the area would be cut off
    // and out of reach. The vertical bar takes its width from the same area, so it is added: a
    // panel that needs 240 pixels and a bar of 16 give a minimum of 256.
    searchScroll->setMinimumWidth(m_pSearchView->minimumSizeHint().width() +
                                  searchScroll->verticalScrollBar()->sizeHint().width());
    m_pImageSearchDock->setWidget(searchScroll);
    // A scroll bar, and the frame Qt puts it in, carry the name of what they scroll.
    for (QScrollArea* area : {infoScroll, searchScroll}) {
        QScrollBar* bar = area->verticalScrollBar();
        bar->setAccessibleName(area->accessibleName());
        if (bar->parentWidget() && bar->parentWidget() != area)
            bar->parentWidget()->setAccessibleName(area->accessibleName());
    }

    connect(m_pFolderView, &TLTreeView::fileClicked, this,
            qOverload<const QFileInfo&>(&tavelinMainWindow::openInPreview));
    // A confirmed choice does not wait for the arrow keys to rest; handOverSelection stops the
    // timer itself, so the same change is not sent a second time.
    connect(m_pFolderView, &TLTreeView::selectionConfirmed, this, &tavelinMainWindow::handOverSelection);
    connect(&m_fileSystemModel, &QFileSystemModel::directoryLoaded, this, &tavelinMainWindow::folderLoaded);
    // A folder of hundreds of entries is listed first and its rows inserted afterwards,
    // in batches, sorted by a layout change: each of them may push the folder out of view.
    connect(&m_fileSystemModel, &QFileSystemModel::rowsInserted, this, [this] { folderLoaded(QString()); });
    connect(&m_fileSystemModel, &QFileSystemModel::layoutChanged, this, [this] { folderLoaded(QString()); });
    // Both objects are watched because Qt sends key presses to the view and mouse and wheel events
    // to its viewport. With one of them missing, part of the user's input would not end the
    // automatic scrolling.
    m_pFolderView->installEventFilter(this);
    m_pFolderView->viewport()->installEventFilter(this);
    connect(m_pFolderView, &QTreeView::collapsed, m_pFolderView, &TLTreeView::indexCollapsed);
    connect(m_pFolderView, &QTreeView::expanded, m_pFolderView, &TLTreeView::indexExpanded);
    connect(m_pSelectionModel, &QItemSelectionModel::selectionChanged, this, &tavelinMainWindow::selectionChanged);
    connect(m_pSearchView, &TLSearchWidget::search, this, &tavelinMainWindow::search);
    connect(m_pSortWidget, &tavelinWidget::imageClicked, this,
            qOverload<const thumbnail*>(&tavelinMainWindow::openInPreview));
    connect(m_pSortWidget, &tavelinWidget::imageHovered, this,
            qOverload<const thumbnail*>(&tavelinMainWindow::openInPreview));
    connect(m_pCanvasView, &PreviewCanvas::showImageInfo, m_pInfoView, &TLInfoWidget::showImageInfo);
    // The bare pointer is captured by the lambda further down, which also names the model as its
    // context object: the connection to the application, which lives longer, ends when the model
    // is destroyed.
    canvasModel* model = m_pModel.get();
    // A count the model does not know arrives as m_Unknown and is shown as a dash, so that it is
    // not mistaken for a real number such as 0.
    connect(model, &canvasModel::statusCounts, m_pStatusView, [this](int folders, int files) {
        const auto text = [](int n) { return n == canvasModel::m_Unknown ? QStringLiteral("-") : QString::number(n); };
        m_pStatusView->setStatusWidget(text(folders), text(files));
    });
    connect(m_pSortWidget, &tavelinWidget::setNumSelected, m_pStatusView, &TLStatusWidget::setNumSelected);
    connect(model, &canvasModel::stateChanged, this, &tavelinMainWindow::sortWidgetStateChanged);
    // The loaded folders follow what other programs change in them; folders that cannot
    // be watched are scanned again whenever the window is activated.
    connect(model, &canvasModel::folderMessage, m_pStatusView, &TLStatusWidget::setMessage);
    connect(qApp, &QGuiApplication::applicationStateChanged, model, [model](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            model->rescanUnwatched();
    });
    model->setWatchFolders(true);
    connect(model, &canvasModel::sortModeChanged, this, &tavelinMainWindow::sortWidgetSortModeChanged);
    connect(m_pSortWidget, &tavelinWidget::startWorking, this, &tavelinMainWindow::showWaitCursor);
    connect(m_pSortWidget, &tavelinWidget::stoppedWorking, this, &tavelinMainWindow::hideWaitCursor);
    connect(model, &canvasModel::lastLoadedDirs, this, &tavelinMainWindow::selectDirs);
    connect(model, &canvasModel::deSelectDirs, this, &tavelinMainWindow::deSelectDirs);
    connect(m_pSortWidget, &tavelinWidget::startDrag, m_pSearchView, &TLSearchWidget::openExampleImages);

    // Tab goes from the explorer to the canvas (through the Load button while its box
    // is shown), then through the tools and the search panel.
    QWidget::setTabOrder(m_pFolderView, m_pSortWidget);
    if (!m_pSortWidget->msgStart()->buttons().isEmpty()) {
        QWidget* load = m_pSortWidget->msgStart()->buttons().first();
        QWidget::setTabOrder(m_pFolderView, load);
        QWidget::setTabOrder(load, m_pSortWidget);
    }
}

// The window becomes the action's parent and so its owner. An empty shortcut and a null icon mean
// none. The shortcuts pass through tr at the callers, so a translation can give other keys.
QAction* tavelinMainWindow::makeAction(const QString& text, const QString& toolTip, const QString& shortcut,
                                       const char* icon, bool checkable)
{
    auto* action = new QAction(text, this);
    action->setToolTip(toolTip);
    if (!shortcut.isEmpty())
        action->setShortcut(QKeySequence(shortcut));
    if (icon)
        action->setIcon(QIcon(icon));
    action->setCheckable(checkable);
    return action;
}

// The choice of signal matters here. Commands use triggered, which comes from the user; options
// use toggled, which setChecked sends as well, so that loading the settings or ticking an option
// by code reaches the model or canvas too.
void tavelinMainWindow::createActions()
{
    m_pExitAct = makeAction(tr("Exit"), tr("Exit Tavelin"), tr("Ctrl+Q"), nullptr, false);
    connect(m_pExitAct, &QAction::triggered, this, &QWidget::close);
    m_pOpenFolderAct = makeAction(tr("Open Folder..."), tr("Open a folder and show its images"), tr("Ctrl+Shift+O"),
                                  nullptr, false);
    connect(m_pOpenFolderAct, &QAction::triggered, this, &tavelinMainWindow::openFolder);

    m_pBackgroundColorAct = makeAction(tr("Background Color"), tr("Change Background Color"), tr("Ctrl+B"),
                                       ":/backgroundColorIcon", false);
    connect(m_pBackgroundColorAct, &QAction::triggered, this, &tavelinMainWindow::backgroundColorActionTriggered);

    m_pSortByNameAct = makeAction(tr("Sort By Name"), tr("Sort By Name"), tr("Ctrl+N"), ":/sortByNameIcon", true);
    // Ticked before the group and the connections exist, so that one order is marked from the
    // start and nothing is sorted because of it.
    m_pSortByNameAct->setChecked(true);
    m_pSortBySizeAct = makeAction(tr("Sort By Size"), tr("Sort By Size"), tr("Ctrl+I"), ":/sortBySizeIcon", true);
    m_pSortByDateAct = makeAction(tr("Sort By Date"), tr("Sort By Date"), tr("Ctrl+D"), ":/sortByDateIcon", true);
    m_pSortByColorAct = makeAction(tr("Sort By Color"), tr("Sort By Color"), tr("Ctrl+O"), ":/sortByColorIcon", true);
    m_pSortBySimilarityAct = makeAction(tr("Sort By Similarity"), tr("Sort By Similarity"), QString(),
                                        ":/sortBySimilarityIcon", true);

    // The group lets one order be ticked at a time, and the menu and the tool bar show the same
    // action objects, so they cannot differ. Its actions use triggered: ticking one by code to
    // follow the model's mode then does not send the same order back to the model.
    m_pSortGroup = new QActionGroup(this);
    m_pSortGroup->setExclusive(true);
    for (QAction* action :
         {m_pSortByColorAct, m_pSortByNameAct, m_pSortBySizeAct, m_pSortByDateAct, m_pSortBySimilarityAct}) {
        m_pSortGroup->addAction(action);
        connect(action, &QAction::triggered, this, &tavelinMainWindow::sortByActionTriggered);
    }
    m_pFindDuplicatesAct = makeAction(tr("Find Duplicates"), tr("Find Duplicates"), QString(), nullptr, false);
    connect(m_pFindDuplicatesAct, &QAction::triggered, m_pModel.get(), &canvasModel::findDuplicates);
    m_pReloadAct = makeAction(tr("Reload"), tr("Scan the loaded folders again and show what changed"), tr("F5"),
                              nullptr, false);
    connect(m_pReloadAct, &QAction::triggered, m_pModel.get(), &canvasModel::reload);
    m_pSecondGroup = new QActionGroup(this);
    m_pSecondGroup->setExclusive(true);

    m_pResetZoomAct = makeAction(tr("Reset Zoom"), tr("Reset Zoom"), tr("Ctrl+Z"), ":/zoomOrigSizeIcon", false);
    connect(m_pResetZoomAct, &QAction::triggered, m_pSortWidget, qOverload<>(&tavelinWidget::resetZoom));
    m_pZoomInAct = makeAction(tr("Zoom In"), tr("Zoom In"), tr("+"), ":/zoomInIcon", false);
    connect(m_pZoomInAct, &QAction::triggered, m_pSortWidget, &tavelinWidget::zoomIn);
    m_pZoomOutAct = makeAction(tr("Zoom Out"), tr("Zoom Out"), tr("-"), ":/zoomOutIcon", false);
    connect(m_pZoomOutAct, &QAction::triggered, m_pSortWidget, &tavelinWidget::zoomOut);
    // Being checkable, the action flips its own tick when used, before showMainArea runs. That
    // method decides by the window's state and then sets the tick again, so that the F11 branch of
    // keyPressEvent, which does not go through the action, leaves it right as well.
    m_pFullscreenAct = makeAction(tr("Fullscreen"), tr("Fullscreen"), tr("F11"), ":/fullscreen", true);
    connect(m_pFullscreenAct, &QAction::triggered, this, &tavelinMainWindow::showMainArea);
    // Enter on the canvas does the same; no shortcut here, Enter belongs to the focused widget.
    m_pFullViewAct = makeAction(tr("Full-Window View"), tr("The current picture over the whole canvas"), QString(),
                                nullptr, false);
    connect(m_pFullViewAct, &QAction::triggered, m_pSortWidget, &tavelinWidget::showFullView);
    m_pShowFileNamesAct = makeAction(tr("Show File Names"), tr("File names under the pictures drawn large enough for them"),
                                     QString(), nullptr, true);
    connect(m_pShowFileNamesAct, &QAction::toggled, m_pSortWidget, &tavelinWidget::showFileNames);

    m_pReverseOrderAct = makeAction(tr("Reverse Order"),
                                    tr("The name, date and size lists from Z to A, the newest or the smallest first"),
                                    QString(), nullptr, true);
    connect(m_pReverseOrderAct, &QAction::toggled, m_pModel.get(), &canvasModel::setReversedOrder);
    // No key of its own in the window (F5 reloads there); F5 in the full view starts it.
    m_pSlideShowAct = makeAction(tr("Slide Show"), tr("The pictures one after another from the current one"),
                                 QString(), nullptr, false);
    connect(m_pSlideShowAct, &QAction::triggered, m_pSortWidget, &tavelinWidget::startSlideShow);
    m_pSlideIntervalAct = makeAction(tr("Slide Show Interval..."), tr("How long the slide show shows each picture"),
                                     QString(), nullptr, false);
    // The value is read from the settings each time the dialog opens and held within the same
    // limits the dialog allows. Cancelling leaves ok false and the stored value as it was. The
    // number before &ok is the count of decimals, so steps of a tenth of a second can be entered.
    connect(m_pSlideIntervalAct, &QAction::triggered, this, [this] {
        QSettings settings;
        const QString key = QString::fromLatin1(fullImageView::m_SlideIntervalKey);
        const double now = settingsValues::readDouble(settings, key, fullImageView::m_DefaultSlideSeconds,
                                                      fullImageView::m_MinSlideSeconds, fullImageView::m_MaxSlideSeconds);
        bool ok = false;
        const double seconds =
            QInputDialog::getDouble(this, tr("Slide Show Interval"), tr("Seconds per picture:"), now,
                                    fullImageView::m_MinSlideSeconds, fullImageView::m_MaxSlideSeconds, 1, &ok);
        if (ok)
            settings.setValue(key, seconds);
    });

    m_pPreviewOnMouseOverAct = makeAction(tr("Preview on Mouse Over"), tr("Preview on Mouse Over"), QString(),
                                          nullptr, true);
    connect(m_pPreviewOnMouseOverAct, &QAction::toggled, m_pSortWidget, &tavelinWidget::enablePreviewOnMouseOver);
    m_pLoadRecursiveAct = makeAction(tr("Load Subdirectories"), tr("Load Subdirectories"), QString(), nullptr, true);
    connect(m_pLoadRecursiveAct, &QAction::toggled, m_pModel.get(), &canvasModel::enableRecursiveLoad);
    m_pResortOnMoveDeleteAct = makeAction(tr("Resort on Move or Delete"), tr("Resort on Move or Delete"), QString(),
                                          nullptr, true);
    connect(m_pResortOnMoveDeleteAct, &QAction::toggled, m_pModel.get(),
            &canvasModel::enableResortOnMoveDelete);
    m_pSearchOptionsAct = makeAction(tr("Search Options"), tr("Search Options"), QString(), nullptr, false);
    connect(m_pSearchOptionsAct, &QAction::triggered, this, &tavelinMainWindow::setSearchOptions);
    m_pSortOptionsAct = makeAction(tr("Sort Options"), tr("Sort Options"), QString(), nullptr, false);
    connect(m_pSortOptionsAct, &QAction::triggered, this, &tavelinMainWindow::setSortOptions);
    m_pDisableWarningsAct = makeAction(tr("Disable all warnings"), tr("Disable all warnings"), QString(), nullptr,
                                       true);
    connect(m_pDisableWarningsAct, &QAction::toggled, m_pSortWidget, &tavelinWidget::disableWarnings);
    m_pShowHiddenFilesAct = makeAction(tr("Show hidden files"), tr("Show hidden files"), QString(), nullptr, true);
    connect(m_pShowHiddenFilesAct, &QAction::toggled, this, &tavelinMainWindow::showHiddenFiles);
    m_pAboutAct = makeAction(tr("About"), tr("About"), QString(), nullptr, false);
    connect(m_pAboutAct, &QAction::triggered, this, &tavelinMainWindow::about);
}

// Needs the actions and the canvas, whose picture actions are placed among the window's own. The
// actions are shared with the tool bar and not copied, so enabling or ticking one in restrictGui
// shows in both places.
void tavelinMainWindow::createMenuBar()
{
    menuBar()->setAccessibleName(tr("Menu bar"));
    // Alt and the underlined letter open each menu.
    m_pFileMenu = menuBar()->addMenu(tr("&File"));
    m_pFileMenu->addAction(m_pOpenFolderAct);
    m_pFileMenu->addSeparator();
    m_pFileMenu->addAction(m_pExitAct);

    m_pViewMenu = menuBar()->addMenu(tr("&View"));
    m_pViewMenu->addActions(m_pSortGroup->actions());
    m_pViewMenu->addAction(m_pFindDuplicatesAct);
    m_pViewMenu->addAction(m_pReloadAct);
    m_pViewMenu->addSeparator();
    m_pViewMenu->addActions(m_pSecondGroup->actions());
    m_pViewMenu->addSeparator();
    m_pViewMenu->addActions({m_pZoomInAct, m_pZoomOutAct, m_pResetZoomAct, m_pFullscreenAct});
    m_pViewMenu->addActions({m_pFullViewAct, m_pSlideShowAct, m_pShowFileNamesAct, m_pReverseOrderAct});
    m_pViewMenu->addSeparator();
    // What the canvas's current picture gets: its name, turns and rating.
    photoActions& picture = m_pSortWidget->pictureActions();
    m_pViewMenu->addActions(picture.turnActions());
    m_pViewMenu->addMenu(picture.ratingMenu());
    // insertAction places its action before Exit, and the separator that follows is again placed
    // before Exit. The menu therefore reads Open Folder, separator, rename, separator, Exit.
    m_pFileMenu->insertAction(m_pExitAct, picture.renameAction());
    m_pFileMenu->insertSeparator(m_pExitAct);
    // These actions depend on the current picture, which may have changed since the menu was last
    // open, so they are brought up to date just before it shows.
    connect(m_pViewMenu, &QMenu::aboutToShow, &picture, &photoActions::updateEnabled);
    connect(m_pFileMenu, &QMenu::aboutToShow, &picture, &photoActions::updateEnabled);
    m_pViewMenu->addSeparator();
    m_pViewMenu->addAction(m_pBackgroundColorAct);

    m_pOptionsMenu = menuBar()->addMenu(tr("&Options"));
    m_pOptionsMenu->addActions({m_pPreviewOnMouseOverAct, m_pResortOnMoveDeleteAct, m_pLoadRecursiveAct,
                                m_pSearchOptionsAct, m_pSortOptionsAct, m_pSlideIntervalAct, m_pDisableWarningsAct,
                                m_pShowHiddenFilesAct});

    m_pInfoMenu = menuBar()->addMenu(tr("&Info"));
    m_pInfoMenu->addAction(m_pAboutAct);
    // A menu does not take its title as its name.
    for (QMenu* menu : {m_pFileMenu, m_pViewMenu, m_pOptionsMenu, m_pInfoMenu})
        menu->setAccessibleName(QString(menu->title()).remove(QLatin1Char('&')));
}

void tavelinMainWindow::createToolBar()
{
    // Not in a tool-bar area: a column at the left edge of the canvas.
    m_pToolBar = new QToolBar();
    m_pToolBar->setObjectName("toolbar");
    m_pToolBar->setAccessibleName(tr("Sort and view tools"));
    m_pToolBar->setAccessibleDescription(tr("The sort orders of the canvas, zoom, full canvas and background colour"));
    m_pToolBar->setFixedWidth(toolStripWidth);
    m_pToolBar->move(0, 0);
    m_pToolBar->setMovable(false);
    m_pToolBar->setOrientation(Qt::Vertical);
    m_pToolBar->setAutoFillBackground(true);
    m_pToolBar->setCursor(Qt::ArrowCursor);
    m_pToolBar->addActions(m_pSortGroup->actions());
    m_pToolBar->addSeparator();
    m_pToolBar->addActions(m_pSecondGroup->actions());
    m_pToolBar->addSeparator();
    m_pToolBar->addActions({m_pZoomInAct, m_pZoomOutAct, m_pResetZoomAct, m_pFullscreenAct});
    m_pToolBar->addSeparator();
    m_pToolBar->addAction(m_pBackgroundColorAct);
    // The tools are reached with Tab too, each named by its action.
    for (QAction* action : m_pToolBar->actions())
        if (QWidget* button = m_pToolBar->widgetForAction(action); button && !action->isSeparator()) {
            button->setFocusPolicy(Qt::TabFocus);
            button->setAccessibleName(action->text());
        }
    // The button that shows the tools a short window has no room for.
    if (auto* more = m_pToolBar->findChild<QWidget*>("qt_toolbar_ext_button"))
        more->setAccessibleName(tr("More tools"));

    auto* column = new QVBoxLayout();
    column->addWidget(m_pToolBar);
    // The canvas was added to this layout by createMainArea, so index 0 puts the tools to its
    // left. An append would put them on the right.
    m_pCentralLayout->insertLayout(0, column);
}

// Turns index changes into sets of absolute paths, because indexes lose their meaning when the
// file system model moves its rows. The sets gather in dirsToRemove and dirsToAdd until
// handOverSelection empties them. While m_bIgnoreSelection is set, the change is dropped and the
// model does not learn of it.
void tavelinMainWindow::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    if (m_bIgnoreSelection)
        return;
    QSet<QString> removed;
    QSet<QString> added;
    for (const QModelIndex& index : deselected.indexes())
        removed.insert(QFileInfo(m_fileSystemModel.filePath(index)).absoluteFilePath());
    for (const QModelIndex& index : selected.indexes())
        added.insert(QFileInfo(m_fileSystemModel.filePath(index)).absoluteFilePath());
    // When entries appear in or vanish from a listed folder, the model moves its rows and
    // the selection model reports the selected folders as deselected and selected again.
    // Such a folder has not changed; handing it over would scan it again and abort a load.
    const QSet<QString> unchanged = removed & added;
    removed -= unchanged;
    added -= unchanged;
    // Opposite changes cancel each other here. Going from A, already handed over, to B gives
    // remove A, add B; going on to C takes B out of the additions again, so the rest sends remove
    // A, add C. Going back to A instead empties both sets, and handOverSelection then returns
    // without calling the model.
    if (m_pFolderView->selectingByKey() && !m_bCollectSelection) {
        // Walking with the arrow keys: a folder passed over and left again was never
        // handed over, and one left and come back to has not changed.
        for (const QString& folder : std::as_const(removed))
            if (!dirsToAdd.remove(folder))
                dirsToRemove.insert(folder);
        for (const QString& folder : std::as_const(added))
            if (!dirsToRemove.remove(folder))
                dirsToAdd.insert(folder);
        m_selectionRest.start();
        return;
    }
    // Mouse choices and collected changes are simply added to what is pending, including steps of
    // a walk still waiting for its rest. While collecting, the method stops after this; the caller
    // that set the flag sees to the handing over.
    dirsToRemove += removed;
    dirsToAdd += added;
    if (m_bCollectSelection)
        return;
    handOverSelection();
}

// The one place where pending folder changes go to the model. It is reached by the timer, by a
// mouse choice, by a confirmed choice and from selectDirs, so it has to accept being called with
// nothing pending.
void tavelinMainWindow::handOverSelection()
{
    m_selectionRest.stop();
    if (m_bCollectSelection || (dirsToRemove.isEmpty() && dirsToAdd.isEmpty()))
        return;
    // Folders the user chooses outside a disk search are browsed again. (While the
    // canvas scans, the explorer is locked: changes then are the canvas's own, such
    // as clearing the searched folder at the end of a search. A choice while it loads
    // or sorts the chosen folders stops that job first.)
    const canvasModel::state state = m_pModel->currentState();
    // In these two states the change can be the user's own choice of folders, so the list kept for
    // browsing is no longer needed, and saveSettings goes back to asking the model for the folders
    // to remember.
    if (state == canvasModel::Idle || state == canvasModel::DirsChanged) {
        m_bKeepBrowsingFolders = false;
        m_bSearchingChosen = false;
    }
    m_pModel->changeDirs(dirsToRemove, dirsToAdd);
    dirsToRemove.clear();
    dirsToAdd.clear();
}

// Replaces the selection by these folders and sends the model one change for the whole batch, not
// one for each folder. An empty list leaves the present selection alone.
void tavelinMainWindow::selectDirs(const QStringList& dirs)
{
    if (dirs.isEmpty())
        return;
    // Has to be set before clearSelection: the folders dropped there are collected too and go out
    // together with the new ones.
    m_bCollectSelection = true;
    m_pSelectionModel->clearSelection();
    m_pFolderView->collapseAll();
    for (qsizetype i = 0; i < dirs.size(); ++i) {
        // Collecting ends just before the last folder is selected, so that selecting it sends
        // everything. With folders A, B and C, the first two are only stored and C hands over all
        // three. A single folder is the first and the last at once and is sent immediately.
        if (i == dirs.size() - 1)
            m_bCollectSelection = false;
        const QModelIndex index = m_fileSystemModel.index(dirs[i]);
        m_pSelectionModel->select(index, QItemSelectionModel::Select);
        m_pFolderView->scrollTo(index, QAbstractItemView::EnsureVisible);
    }
    keepInView(dirs.first());
    // A last folder that no longer exists selects nothing; hand over what was collected.
    handOverSelection();
}

// The dialog opens at the folder being kept in view, if there is one, and otherwise in the home
// folder. The chosen folder goes through selectDirs, so it replaces the whole selection like any
// other list of folders.
void tavelinMainWindow::openFolder()
{
    const QString start = m_strKeepInView.isEmpty() ? QDir::homePath() : m_strKeepInView;
    const QString folder =
        QFileDialog::getExistingDirectory(this, tr("Open Folder"), start, QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return;
    selectDirs({QDir::cleanPath(folder)});
    // Makes the folder the starting point for the arrow keys. NoUpdate leaves the selection as it
    // is; without it the view would report another change for a folder that has just been handed
    // over.
    m_pSelectionModel->setCurrentIndex(m_fileSystemModel.index(QDir::cleanPath(folder)), QItemSelectionModel::NoUpdate);
}

// Keeps a path and not an index, since the file system model is filled in the background and rows
// move while it is. From here on folderLoaded scrolls to the folder again until m_KeepInViewMs
// have passed, the folder is gone or the user touches the explorer.
void tavelinMainWindow::keepInView(const QString& folder)
{
    m_strKeepInView = folder;
    m_keptSince.start();
    scrollToKept();
}

void tavelinMainWindow::scrollToKept()
{
    const QModelIndex index = m_fileSystemModel.index(m_strKeepInView);
    // Scrolling would open closed branches above the folder; those stay as they are.
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
        if (!m_pFolderView->isExpanded(up))
            return;
    if (index.isValid())
        m_pFolderView->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

// Runs for loaded folders, inserted rows and layout changes alike. The argument is ignored because
// what counts is the kept folder, which is looked up anew each time; the two lambdas in
// createMainArea can therefore pass an empty string.
void tavelinMainWindow::folderLoaded(const QString&)
{
    // The model reads folders in the background and inserts their rows as they come;
    // rows that arrive above the folder push it out of view again.
    if (m_strKeepInView.isEmpty())
        return;
    const QModelIndex index = m_fileSystemModel.index(m_strKeepInView);
    if (!index.isValid()) {
        m_strKeepInView.clear();
        return;
    }
    // After this time rows may still arrive, for instance when a program adds a folder, but they
    // must no longer move the view, so the folder is forgotten.
    if (m_keptSince.hasExpired(m_KeepInViewMs)) {
        m_strKeepInView.clear();
        return;
    }
    scrollToKept();
}

// It only takes notice of the events. The base class decides the return value, so the tree still
// receives the key, click or wheel turn that ended the automatic scrolling.
bool tavelinMainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Once the user scrolls, clicks or types in the explorer, the view is theirs.
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
        m_strKeepInView.clear();
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

// Used when there is no folder to restore. The pictures folder is taken if the system names one
// and it exists; otherwise the home folder.
void tavelinMainWindow::showStartFolder()
{
    QString start = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (start.isEmpty() || !QFileInfo(start).isDir())
        start = QDir::homePath();
    start = QDir::cleanPath(start);
    const QModelIndex index = m_fileSystemModel.index(start);
    if (!index.isValid())
        return;
    // The branches above have to be open before keepInView is called, since scrollToKept returns
    // without scrolling as long as one of them is closed.
    for (QModelIndex ancestor = index.parent(); ancestor.isValid(); ancestor = ancestor.parent())
        m_pFolderView->expand(ancestor);
    m_pFolderView->expand(index);
    // Current but not selected: the arrow keys start here, and nothing is scanned.
    m_pSelectionModel->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    keepInView(start);
}

// The clearing is not muted, in contrast to scrollExplorerTo: it passes through selectionChanged,
// and the model is told which folders went.
void tavelinMainWindow::deSelectDirs()
{
    // The folders searched at once stay chosen: the results came from them.
    if (m_bSearchingChosen)
        return;
    m_pSelectionModel->clearSelection();
}

// Shows and marks a folder without choosing it. The flag covers both the clearing and the
// selecting, so the model keeps its loaded folders although the explorer now marks another one.
void tavelinMainWindow::scrollExplorerTo(const QString& absPath)
{
    m_bIgnoreSelection = true;
    m_pSelectionModel->clearSelection();
    const QModelIndex index = m_fileSystemModel.index(absPath);
    m_pSelectionModel->select(index, QItemSelectionModel::Select);
    // Collapsing comes before scrolling, because scrollTo opens the branches above the folder
    // again. The other way round, the folder just shown would be folded away.
    m_pFolderView->collapseAll();
    m_pFolderView->scrollTo(index, QAbstractItemView::EnsureVisible);
    m_bIgnoreSelection = false;
}

void tavelinMainWindow::search(searchOptions& options)
{
    if (options.source != searchSource::Disk) {
        m_bSearchingChosen = false;
        m_pModel->download(options);
    } else {
        // The list is taken once, when a disk search starts from normal browsing. For a further
        // search the flag is still set and the first list is kept, since the folders the model
        // would then name may be those of the search. saveSettings writes this list as long as the
        // flag is set.
        if (!m_bKeepBrowsingFolders)
            m_lstBrowsingFolders = rememberedFolders();
        m_bKeepBrowsingFolders = true;
        // Folders chosen and shown: they are searched at once, and stay chosen in the
        // explorer. Otherwise the search waits for the folders the user selects next.
        const canvasModel::folderCount chosen = m_pModel->folderCounts();
        // Each condition is needed: the model is at rest, it shows pictures from disk, folders are
        // chosen, they have no pending change and at least one file was found. Two folders with 0
        // files, for example, count as not chosen, and the user is left to pick another folder.
        // The flag is set before the search starts because deSelectDirs reads it.
        m_bSearchingChosen = m_pModel->currentState() == canvasModel::Idle && !m_pModel->inetResults() &&
                             chosen.folders > 0 && !chosen.dirty && chosen.files > 0;
        if (!m_bSearchingChosen)
            m_pSelectionModel->clearSelection();
        m_pModel->searchDisk(options);
        if (m_bSearchingChosen)
            m_pModel->searchFolder();
        hideWaitCursor();
    }
    m_pCanvasView->clearCanvas();
}

void tavelinMainWindow::openInPreview(const thumbnail* t)
{
    m_pCanvasView->setThumbnail(t);
}

// The tree reports folders as well as files. Anything that is not a file empties the preview, so
// that it does not go on showing the picture of an earlier click.
void tavelinMainWindow::openInPreview(const QFileInfo& info)
{
    if (info.isFile())
        m_pCanvasView->setImageFileInfo(info);
    else
        m_pCanvasView->clearCanvas();
}

void tavelinMainWindow::sortWidgetStateChanged()
{
    restrictGui();
    const canvasModel::state state = m_pModel->currentState();
    // In these three states the program waits for the user: at rest, with folders chosen but not
    // loaded, or with a search that still needs its folder. In the others the user waits for the
    // program and gets the wait cursor.
    if (state == canvasModel::Idle || state == canvasModel::DirsChanged || state == canvasModel::AwaitingSearchDir)
        hideWaitCursor();
    else
        showWaitCursor();
}

// Brings the ticked action in line with the model. setChecked does not send triggered, so this
// does not start a sort, and the model and the actions cannot call each other in a circle.
void tavelinMainWindow::sortWidgetSortModeChanged()
{
    switch (m_pModel->currentSortMode()) {
    case canvasModel::SortByDate:
        m_pSortByDateAct->setChecked(true);
        break;
    case canvasModel::SortBySize:
        m_pSortBySizeAct->setChecked(true);
        break;
    case canvasModel::SortByColor:
        m_pSortByColorAct->setChecked(true);
        break;
    case canvasModel::SortBySimilarity:
        m_pSortBySimilarityAct->setChecked(true);
        break;
    case canvasModel::Duplicates:
    case canvasModel::CopiesOf: {
        // Groups of copies and a copy ranking are no sort order of the tool strip: none
        // is ticked, and any of them leaves these rows again.
        m_pSortGroup->setExclusive(false);
        for (QAction* sortAction : m_pSortGroup->actions())
            sortAction->setChecked(false);
        m_pSortGroup->setExclusive(true);
        break;
    }
    // Sorting by name lands here, together with any mode that has no case of its own.
    default:
        m_pSortByNameAct->setChecked(true);
        break;
    }
}

// The signal does not say which action was used, so the ticked one is looked for; the group allows
// one at most. It also runs when the user picks the order that is already ticked, which asks the
// model for that order again.
void tavelinMainWindow::sortByActionTriggered()
{
    if (m_pSortByColorAct->isChecked() && m_pSortByColorAct->isEnabled()) {
        // With folders chosen but not loaded, restrictGui leaves the colour action as the one
        // enabled sort action. Using it then means loading those folders first and not sorting
        // pictures that are not there yet.
        if (m_pModel->currentState() == canvasModel::DirsChanged)
            m_pModel->load();
        else
            m_pModel->setSortMode(canvasModel::SortByColor, true);
    } else if (m_pSortByNameAct->isChecked() && m_pSortByNameAct->isEnabled()) {
        m_pModel->setSortMode(canvasModel::SortByName, true);
    } else if (m_pSortByDateAct->isChecked()) {
        m_pModel->setSortMode(canvasModel::SortByDate, true);
    } else if (m_pSortBySizeAct->isChecked()) {
        m_pModel->setSortMode(canvasModel::SortBySize, true);
    } else if (m_pSortBySimilarityAct->isChecked()) {
        m_pModel->setSortMode(canvasModel::SortBySimilarity, true);
    }
}

// One colour serves three places: the canvas, the preview and the example images of the search
// panel. loadSettings sets the same three, so a new place that uses the background has to be added
// to both. A cancelled dialog gives an invalid colour, and nothing changes.
void tavelinMainWindow::backgroundColorActionTriggered()
{
    QColorDialog::setStandardColor(0, colorDialogFirstStandard);
    const QColor color = QColorDialog::getColor(m_pSortWidget->backgroundColor(), this);
    if (!color.isValid())
        return;
    m_pSortWidget->setBackgroundColor(color);
    m_pSortWidget->update();
    m_pCanvasView->setBackgroundColor(color);
    m_pSearchView->setExImgBackgroundColor(color);
}

void tavelinMainWindow::showHiddenFiles(bool b)
{
    m_fileSystemModel.setFilter(explorerFilter(b));
}

void tavelinMainWindow::setSearchOptions()
{
    InternetSetDialog dialog(this);
    const inetSearchCounts counts = m_pModel->searchCounts();
    dialog.imgSlider()->setValue(int(counts.results));
    dialog.simSlider()->setValue(int(counts.similarResults));
    dialog.resSlider()->setValue(int(counts.similarShown));
    // The answer is stored so that the focus goes back to the canvas on both ways out. The model
    // is changed only after OK; the sliders are local to the dialog and vanish with it.
    const bool accepted = dialog.exec() == QDialog::Accepted;
    m_pSortWidget->returnFocus();
    if (!accepted)
        return;
    m_pModel->setSearchCounts(inetSearchCounts::from(unsigned(dialog.imgSlider()->value()),
                                                     unsigned(dialog.simSlider()->value()),
                                                     unsigned(dialog.resSlider()->value())));
}

void tavelinMainWindow::setSortOptions()
{
    sortOptionsDialog dialog(this);
    dialog.setDimFactor(m_pModel->dimFactor());
    if (dialog.exec() == QDialog::Accepted)
        m_pModel->setDimFactor(dialog.dimFactor());
    m_pSortWidget->returnFocus();
}

void tavelinMainWindow::about()
{
    AboutDialog dialog(this);
    dialog.exec();
    m_pSortWidget->returnFocus();
}

// Goes by the real window state and not by the action's tick, since the F11 key can get here
// without the action.
void tavelinMainWindow::showMainArea()
{
    // Full screen: the canvas alone over the whole screen, without the window's frame;
    // back again: the panels and the window as they were.
    const bool full = !isFullScreen();
    menuBar()->setVisible(!full);
    for (QDockWidget* dock : {m_pExplorerDock, m_pPreviewDock, m_pInfoDock, m_pImageSearchDock, m_pStatusDock})
        dock->setVisible(!full);
    if (full) {
        // Has to be read before showFullScreen changes the window's state. On the way back it
        // decides between a maximised and a normal window; with showNormal alone a maximised
        // window would come back smaller.
        m_bWasMaximized = isMaximized();
        showFullScreen();
    } else if (m_bWasMaximized) {
        showMaximized();
    } else {
        showNormal();
    }
    m_pFullscreenAct->setChecked(full);
    m_pSortWidget->returnFocus();
}

void tavelinMainWindow::showWaitCursor()
{
    // setOverrideCursor adds to a stack, and each entry needs its own restore. Emptying the stack
    // first keeps it at one entry, however many working states follow each other.
    hideWaitCursor();
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void tavelinMainWindow::hideWaitCursor()
{
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

void tavelinMainWindow::resetVisualization()
{
    m_pSortWidget->resetVisualization();
}

void tavelinMainWindow::dockFloatStateChanged(bool)
{
    m_pSortWidget->update();
}

// With enableAgain false, the action stays ticked and greyed out, which is how the name order
// stands while folders are chosen but not loaded. With true, it can be used afterwards even if it
// was disabled before.
void tavelinMainWindow::checkSilently(QAction* action, bool enableAgain)
{
    // Checking a disabled action of the exclusive group moves the check to it without
    // running sortByActionTriggered.
    action->setEnabled(false);
    action->setChecked(true);
    if (enableAgain)
        action->setEnabled(true);
}

// Works out what can be used from the model alone and can be called at any time, which it is after
// each state change. The flags start with the usual case, each state switches off what it must,
// and the panels are enabled or disabled together at the end. A new state needs its own case here,
// or it is treated like being idle.
void tavelinMainWindow::restrictGui()
{
    const canvasModel::state state = m_pModel->currentState();
    const bool inet = m_pModel->inetResults();
    // For pictures from disk inet is false, so the rule holds. For internet results it holds with
    // Yahoo as the source and fails for any other, which turns off sorting by name and by size;
    // sorting by date is off for all internet results.
    const bool nameRule = !(inet && m_pModel->internetSource() != searchSource::Yahoo);
    const bool dateRule = !inet;
    const bool similarityRule = m_pModel->similarResults();
    const QList<QAction*> viewActions = {m_pResetZoomAct, m_pFullscreenAct, m_pZoomInAct, m_pZoomOutAct,
                                         m_pBackgroundColorAct, m_pFullViewAct};
    m_pFindDuplicatesAct->setEnabled(state == canvasModel::Idle && !inet);
    QWidget* searchPanel = m_pImageSearchDock->widget();

    bool canvas = true;
    bool view = false;
    bool explorer = true;
    bool preview = true;
    bool search = true;
    // Where a case calls takeFocus, it does so before the panels are disabled below. Qt takes the
    // focus away from a widget that is disabled, and takeFocus could then no longer see that it
    // had been in the explorer.
    switch (state) {
    case canvasModel::ScanningDirs:
        takeFocus(false);
        canvas = explorer = preview = search = false;
        m_pSortWidget->resetZoom(true);
        for (QAction* action : m_pSortGroup->actions())
            action->setEnabled(false);
        break;
    case canvasModel::Loading:
        // The explorer and the search panel stay usable: a choice there stops the load
        // (a disk search's load keeps them locked: its folders are the search's).
        takeFocus(!m_pModel->diskSearchMode());
        canvas = preview = false;
        explorer = search = !m_pModel->diskSearchMode();
        m_pSortWidget->resetZoom(true);
        for (QAction* action : m_pSortGroup->actions())
            action->setEnabled(false);
        break;
    case canvasModel::Sorting:
        // As while loading: a choice in the explorer or the search panel stops the sort.
        takeFocus(!m_pModel->diskSearchMode());
        canvas = preview = false;
        explorer = search = !m_pModel->diskSearchMode();
        // Unlike loading, sorting leaves the orders usable, each within its own rule, so another
        // one can be picked while the present sort is still running.
        m_pSortByColorAct->setEnabled(true);
        m_pSortByNameAct->setEnabled(nameRule);
        m_pSortBySizeAct->setEnabled(nameRule);
        m_pSortByDateAct->setEnabled(dateRule);
        m_pSortBySimilarityAct->setEnabled(similarityRule);
        break;
    case canvasModel::DirsChanged:
        takeFocus(true);
        checkSilently(m_pSortByNameAct, false);
        m_pSortByDateAct->setEnabled(false);
        m_pSortBySizeAct->setEnabled(false);
        m_pSortBySimilarityAct->setEnabled(false);
        // The one order left enabled here; sortByActionTriggered turns its use into a load of the
        // chosen folders.
        m_pSortByColorAct->setEnabled(true);
        break;
    case canvasModel::Searching:
    case canvasModel::AwaitingSearchDir:
        takeFocus(true);
        // The explorer stays usable because a disk search may be waiting for a folder to be
        // selected there.
        preview = search = false;
        for (QAction* action : m_pSortGroup->actions())
            action->setEnabled(false);
        break;
    default:
        // Idle, and any state this window does not know.
        view = true;
        // This case does not look at the current sort mode: it ticks the colour order, and
        // sortWidgetSortModeChanged moves the tick when the model reports another mode.
        checkSilently(m_pSortByColorAct, true);
        m_pSortByNameAct->setEnabled(nameRule);
        m_pSortBySizeAct->setEnabled(nameRule);
        m_pSortByDateAct->setEnabled(dateRule);
        m_pSortBySimilarityAct->setEnabled(similarityRule);
        break;
    }
    m_pSortWidget->setEnabled(canvas);
    for (QAction* action : viewActions)
        action->setEnabled(view);
    m_pFolderView->setEnabled(explorer);
    m_pOpenFolderAct->setEnabled(explorer);
    m_pCanvasView->setEnabled(preview);
    if (searchPanel)
        searchPanel->setEnabled(search);
    // Gives the focus back to the explorer after a lock, but only if nobody took it in the
    // meantime. No focus at all, or the window itself, means that it is still where takeFocus left
    // it; if the user has gone to the search panel, it stays there.
    if (explorer && m_bExplorerHadFocus) {
        m_bExplorerHadFocus = false;
        QWidget* focus = QApplication::focusWidget();
        if (!focus || focus == this)
            m_pFolderView->setFocus(Qt::OtherFocusReason);
    }
}

// Moves the keyboard focus to the window before panels are locked, so that Escape arrives in
// keyPressEvent and reaches the model even while a job runs.
void tavelinMainWindow::takeFocus(bool explorerStaysEnabled)
{
    // The keys of someone walking the explorer keep reaching it; Escape still gets to
    // the window, because the tree leaves it alone.
    const bool inExplorer = m_pFolderView->hasFocus();
    if (inExplorer && explorerStaysEnabled)
        return;
    // The old value is kept with an or because states follow each other. Scanning finds the focus
    // in the explorer and sets the flag; a following load finds it on the window already, and a
    // plain assignment would lose what has to be given back.
    m_bExplorerHadFocus = m_bExplorerHadFocus || inExplorer;
    setFocus();
}

void tavelinMainWindow::init()
{
    m_pSortWidget->resetVisualization();
    restrictGui();
}

void tavelinMainWindow::reset()
{
    m_pModel->reset();
    restrictGui();
}

// Gets the keys that the focused child did not use, and all keys while the window itself has the
// focus.
void tavelinMainWindow::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        m_pModel->escPressed();
        break;
    // The action with the same key is disabled unless the model is idle, and its shortcut with it.
    // This branch lets the user leave or enter full screen during a load or a sort as well.
    case Qt::Key_F11:
        showMainArea();
        break;
    default:
        QMainWindow::keyPressEvent(event);
        break;
    }
}

// The settings are saved here and not in the destructor, because here the canvas, the docks and
// the model they are read from are all still alive.
void tavelinMainWindow::closeEvent(QCloseEvent* event)
{
    saveSettings();
    event->accept();
}

void tavelinMainWindow::loadSettings()
{
    using namespace settingsValues;
    QSettings settings;

    settings.beginGroup("MainWindow");
    // Comes before placeWindow, which goes by this position to find the screen when no geometry is
    // stored.
    move(readPoint(settings, "windowPos", defaultWindowPos));
    placeWindow(settings.value("geometry").toByteArray());
    restoreState(settings.value("state").toByteArray(), stateVersion);
    settings.endGroup();

    settings.beginGroup("Tavelin");
    const QColor background = readColor(settings, "bgColor", defaultBackground);
    m_pSortWidget->setBackgroundColor(background);
    m_pCanvasView->setBackgroundColor(background);
    m_pSearchView->setExImgBackgroundColor(background);
    m_pPreviewOnMouseOverAct->setChecked(readBool(settings, "previewOnMouseOver", false));
    // The direct call is needed although the action is connected: setChecked sends toggled only if
    // the tick changes. A stored false meets an unticked action and sends nothing, so without this
    // call the canvas would keep its own default. The other options below are passed on twice for
    // the same reason.
    m_pSortWidget->enablePreviewOnMouseOver(m_pPreviewOnMouseOverAct->isChecked());
    m_pShowFileNamesAct->setChecked(readBool(settings, "showFileNames", false));
    m_pReverseOrderAct->setChecked(readBool(settings, "reverseOrder", false));
    m_pModel->setReversedOrder(m_pReverseOrderAct->isChecked());
    m_pSortWidget->showFileNames(m_pShowFileNamesAct->isChecked());
    m_pResortOnMoveDeleteAct->setChecked(readBool(settings, "resortOnHideMoveDelete", false));
    m_pModel->enableResortOnMoveDelete(m_pResortOnMoveDeleteAct->isChecked());
    m_pLoadRecursiveAct->setChecked(readBool(settings, "loadRecursive", false));
    // Has to come before restoreFolders, whose selection starts the scan: the model must know by
    // then whether subfolders belong to it.
    m_pModel->enableRecursiveLoad(m_pLoadRecursiveAct->isChecked());
    m_pDisableWarningsAct->setChecked(readBool(settings, "Disable Warnings", false));
    m_pSortWidget->disableWarnings(m_pDisableWarningsAct->isChecked());
    m_pShowHiddenFilesAct->setChecked(readBool(settings, "Show Hidden Files", false));
    showHiddenFiles(m_pShowHiddenFilesAct->isChecked());

    // Folders from the command line replace the remembered ones completely; the stored list is not
    // added to them.
    QStringList folders = m_lstStartFolders;
    if (folders.isEmpty()) {
        // The count is only a hint: a damaged file cannot make the loop run past the keys it holds.
        const int numFolders = std::min(readInt(settings, "numFolders", 0, 0, std::numeric_limits<int>::max()),
                                        int(settings.childKeys().size()));
        // The numbering from folder0 upward is the one saveSettings writes. Entries beyond the
        // stored count can be left over from a longer list and are not read.
        for (int i = 0; i < numFolders; ++i)
            folders.append(settings.value("folder" + QString::number(i), QString()).toString());
    }
    restoreFolders(folders);
    settings.endGroup();

    settings.beginGroup("Search Options");
    const unsigned int numQueries = readUInt(settings, "number of queries", defaultNumQueries,
                                             InternetSetDialog::m_MinCount, InternetSetDialog::m_MaxCount);
    const unsigned int numSimilarQueries = readUInt(settings, "number of similar queries", defaultNumSimilarQueries,
                                                    InternetSetDialog::m_MinCount, InternetSetDialog::m_MaxCount);
    const unsigned int numSimilarShown = readUInt(settings, "number of similar shown", defaultNumSimilarShown,
                                                  InternetSetDialog::m_MinCount, InternetSetDialog::m_MaxCount);
    m_pModel->setSearchCounts(inetSearchCounts::from(numQueries, numSimilarQueries, numSimilarShown));
    m_pModel->setInternetSource(serviceFromStored(readInt(settings, "inet search service", 0, 0, 1)));
    settings.endGroup();

    settings.beginGroup("Sort Options");
    m_pModel->setDimFactor(readDouble(settings, "image spacing", defaultImageSpacing,
                                           sortOptionsDialog::m_MinDimFactor, sortOptionsDialog::m_MaxDimFactor));
    settings.endGroup();
}

// Stored geometry can come from a screen that is now smaller or no longer there, so a restored
// window is fitted into the free area of its screen. Empty or damaged data makes restoreGeometry
// fail, and the window gets the placement of a first start.
void tavelinMainWindow::placeWindow(const QByteArray& geometry)
{
    const bool restored = restoreGeometry(geometry);
    // With stored data the centre of the restored window decides which screen it belongs to. A
    // point outside all screens, for instance after one was unplugged, gives null, and the primary
    // screen is used. With no screen at all the window is left where it is.
    QScreen* screen = QGuiApplication::screenAt(geometry.isEmpty() ? pos() : this->geometry().center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    setGeometry(restored ? windowPlacement::onScreen(this->geometry(), available)
                         : windowPlacement::firstStart(available));
}

void tavelinMainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // The correction is made once, so that it does not undo a place the user chose later. A window
    // first shown maximised or in full screen does not use it up: the flag stays off, and a later
    // show event in the normal state does the work.
    if (m_bPlaced || isFullScreen() || isMaximized())
        return;
    m_bPlaced = true;
    // The window may not shrink below its minimum size, which it takes when it is first
    // shown: what that made larger is moved back onto the screen (at a scale of 2 a
    // small screen's share can be less than the minimum).
    if (const QScreen* screen = this->screen())
        setGeometry(windowPlacement::onScreen(geometry(), screen->availableGeometry()));
}

// Selects the folders of the last session or of the command line so that the model gets them in
// one change, much like selectDirs, but also has them loaded and not just chosen. Folders that no
// longer exist have no valid index and are left out.
void tavelinMainWindow::restoreFolders(const QStringList& folders)
{
    m_bCollectSelection = true;
    dirsToRemove.clear();
    dirsToAdd.clear();

    // The set drops a folder that is named twice. The indexes are persistent because expanding a
    // branch makes the file system model read it and insert rows, which would leave plain indexes
    // pointing to the wrong place.
    QSet<QPersistentModelIndex> indexes;
    for (const QString& folder : folders) {
        const QModelIndex index = m_fileSystemModel.index(folder, 0);
        if (index.isValid())
            indexes.insert(index);
    }
    qsizetype remaining = indexes.size();
    for (const QPersistentModelIndex& index : indexes) {
        for (QModelIndex ancestor = index.parent(); ancestor.isValid(); ancestor = ancestor.parent()) {
            // With subfolders loaded, a restored folder above this one already covers it, so its
            // branch is not opened; the loop still goes on to the folders further up. With /p and
            // /p/a restored, /p stays closed and the root above it is opened.
            if (m_pLoadRecursiveAct->isChecked() && indexes.contains(ancestor))
                continue;
            m_pFolderView->expand(ancestor);
        }
        // Counts down because a set has no fixed order, so the last folder cannot be told by its
        // path. With three folders the counter reaches 0 at the third, which ends the collecting
        // and lets the select below hand over all of them. loadWhenScanned is called before that,
        // since the handing over starts the scan at once.
        if (--remaining == 0) {
            m_bCollectSelection = false;
            m_pModel->loadWhenScanned();
        }
        m_pSelectionModel->select(index, QItemSelectionModel::Select);
    }
    if (indexes.isEmpty()) {
        showStartFolder();
        return;
    }
    // The outermost of them: its branch is open, an inner one's may not be.
    QStringList paths;
    for (const QPersistentModelIndex& index : indexes)
        paths.append(m_fileSystemModel.filePath(index));
    // A folder's path is the beginning of the paths inside it and so sorts before them: /p comes
    // before /p/a. For folders that do not lie in each other this is simply the first by name. The
    // list cannot be empty here because of the return above.
    keepInView(*std::min_element(paths.begin(), paths.end()));
}

QStringList tavelinMainWindow::rememberedFolders()
{
    return m_pModel->rememberedFolders();
}

// The groups and keys have to match those in loadSettings and configFromSettings letter for
// letter, since a key that is not found silently gives its default.
void tavelinMainWindow::saveSettings()
{
    QSettings settings;

    settings.beginGroup("MainWindow");
    settings.setValue("windowPos", pos());
    // A window that does not fit its screen is not remembered as such: the next start
    // places it anew.
    const QScreen* screen = this->screen();
    // A full-screen window skips the test, because it covers more than the available area, which
    // leaves out task bars and the like, and would never be contained in it.
    if (!screen || isFullScreen() || screen->availableGeometry().contains(geometry()))
        settings.setValue("geometry", saveGeometry());
    else
        settings.remove("geometry");
    settings.setValue("state", saveState(stateVersion));
    settings.endGroup();

    settings.beginGroup("Tavelin");
    settings.setValue("bgColor", m_pSortWidget->backgroundColor());
    settings.setValue("previewOnMouseOver", m_pPreviewOnMouseOverAct->isChecked());
    settings.setValue("showFileNames", m_pShowFileNamesAct->isChecked());
    settings.setValue("reverseOrder", m_pReverseOrderAct->isChecked());
    settings.setValue("resortOnHideMoveDelete", m_pResortOnMoveDeleteAct->isChecked());
    settings.setValue("loadRecursive", m_pModel->recursiveLoadEnabled());
    settings.setValue("Disable Warnings", m_pDisableWarningsAct->isChecked());
    settings.setValue("Show Hidden Files", m_pShowHiddenFilesAct->isChecked());
    // After a disk search the model's folders can be those that were searched. The list kept by
    // search is written instead, so that the next start opens what the user was browsing before.
    const QStringList remembered = m_bKeepBrowsingFolders ? m_lstBrowsingFolders : rememberedFolders();
    // The count decides how many entries are valid. Going from five folders to two rewrites
    // folder0 and folder1 and leaves folder2 to folder4 in the settings, where the smaller count
    // keeps loadSettings from reading them.
    settings.setValue("numFolders", unsigned(remembered.size()));
    for (qsizetype i = 0; i < remembered.size(); ++i)
        settings.setValue("folder" + QString::number(i), remembered[i]);
    settings.endGroup();

    settings.beginGroup("Search Options");
    const inetSearchCounts counts = m_pModel->searchCounts();
    settings.setValue("number of queries", counts.results);
    settings.setValue("number of similar queries", counts.similarResults);
    settings.setValue("number of similar shown", counts.similarShown);
    settings.setValue("inet search service", storedService(m_pModel->internetSource()));
    settings.endGroup();

    settings.beginGroup("Sort Options");
    settings.setValue("image spacing", m_pModel->dimFactor());
    // The reverse of the shift in configFromSettings: 536870912 bytes are written as 512. The
    // shift drops any part below a full unit. The key is written at each close, so it can be found
    // and edited in the settings even if it was never set by hand.
    settings.setValue("large picture cache MB", m_pModel->largePictures().capacity() >> 20);
    settings.endGroup();
}
