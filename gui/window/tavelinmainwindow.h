#ifndef TAVELIN_TAVELINMAINWINDOW_H
#define TAVELIN_TAVELINMAINWINDOW_H

#include "canvas/canvasconfig.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QItemSelection>
#include <QMainWindow>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

class PreviewCanvas;
class QAction;
class QActionGroup;
class QDockWidget;
class QHBoxLayout;
class QItemSelectionModel;
class QMenu;
class QSettings;
class QToolBar;
class TLInfoWidget;
class TLSearchWidget;
class TLStatusWidget;
class TLTreeView;
class canvasModel;
class tavelinWidget;
class thumbnail;
struct searchOptions;

// The main window: the canvas with its tool strip in the middle, the explorer,
// preview and info docks on the left, the image search and status docks on the
// right, the menus, and the settings (read at construction, written on close). It
// owns the canvas model, made from the configuration it is given, and hands it to the
// canvas; the panels hear from the model through the connections made here.
//
// Folder choice: the explorer's selection changes become one changeDirs call on the
// canvas. While m_bCollectSelection is set they are only collected, so that a restore
// of several folders reaches the canvas as one change; while m_bIgnoreSelection is
// set they are dropped. Selection changes made with the keyboard in the explorer wait
// until the selection rests for m_SelectionRestMs (or Return confirms it), so that
// walking the tree with the arrow keys does not start a scan at every step.
//
// Tab and Shift+Tab move the focus through the explorer, the canvas and the panels;
// F11 and View > Fullscreen show the canvas alone on the whole screen and go back.
class tavelinMainWindow : public QMainWindow {
    Q_OBJECT

public:
    // The settings' identity; main() gives it to the application object.
    static constexpr const char* m_OrganizationName = "lumetra Gmbh";
    static constexpr const char* m_OrganizationDomain = "lumetra.example";
    static constexpr const char* m_ApplicationName = "TavelinV4";
    static constexpr const char* m_WindowTitle = "Tavelin v4.2 Beta";
    static constexpr int m_SelectionRestMs = 500;
    // How long the explorer keeps a folder in view while the folders above it are read.
    static constexpr qint64 m_KeepInViewMs = 10000;

    // The canvas model's configuration from the application's settings (the large
    // picture cache's size, the internet services), the cache in its default folder.
    static canvasConfig configFromSettings();

    // startFolders, when not empty, are selected at start-up in place of the
    // remembered folders, in the same way (loaded at once).
    explicit tavelinMainWindow(const canvasConfig& config, const QStringList& startFolders = QStringList(),
                               QWidget* parent = nullptr);
    ~tavelinMainWindow() override;

    // No context menu for the docks and the tool strip.
    QMenu* createPopupMenu() override;

    canvasModel& model() const { return *m_pModel; }
    tavelinWidget* sortWidget() const { return m_pSortWidget; }
    TLTreeView* folderView() const { return m_pFolderView; }
    QFileSystemModel& fileSystemModel() { return m_fileSystemModel; }
    PreviewCanvas* canvasView() const { return m_pCanvasView; }
    TLInfoWidget* infoView() const { return m_pInfoView; }
    TLStatusWidget* statusView() const { return m_pStatusView; }
    QDockWidget* imageSearchDock() const { return m_pImageSearchDock; }
    TLSearchWidget* searchView() const { return m_pSearchView; }
    QToolBar* toolBar() const { return m_pToolBar; }
    // The folder the explorer keeps in view while its model is still reading the
    // folders above it; empty once the user took over (or after m_KeepInViewMs).
    QString folderKeptInView() const { return m_strKeepInView; }

public slots:
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void selectDirs(const QStringList& dirs);
    // File > Open Folder...: the platform's folder dialog, then the folder is selected
    // in the explorer.
    void openFolder();
    void deSelectDirs();
    void search(searchOptions& options);
    void scrollExplorerTo(const QString& absPath);
    void openInPreview(const thumbnail* t);
    void openInPreview(const QFileInfo& info);
    void sortWidgetStateChanged();
    void sortWidgetSortModeChanged();
    void sortByActionTriggered();
    void backgroundColorActionTriggered();
    void showHiddenFiles(bool b);
    void setSearchOptions();
    void setSortOptions();
    void about();
    void showMainArea();
    void showWaitCursor();
    void hideWaitCursor();
    void resetVisualization();
    void dockFloatStateChanged(bool floating);
    void restrictGui();
    void init();
    void reset();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void createDocks();
    void createMainArea();
    void createActions();
    void createMenuBar();
    void createToolBar();
    void loadSettings();
    void saveSettings();
    // The folders to remember, in their symbolic-link form.
    QStringList rememberedFolders();
    void restoreFolders(const QStringList& folders);
    // The stored geometry if it can be restored (moved onto the screen if it no longer
    // fits), else most of the screen, centred.
    void placeWindow(const QByteArray& geometry);
    // No folder to restore: the user's Pictures folder (or home) opened in the explorer.
    void showStartFolder();
    void keepInView(const QString& folder);
    void scrollToKept();
    void folderLoaded(const QString& path);
    // Hands the collected folder changes to the canvas.
    void handOverSelection();
    // The states that lock the explorer take the focus to the window (Escape reaches
    // it there); the focus goes back to the explorer when it is enabled again.
    void takeFocus(bool explorerStaysEnabled);
    QAction* makeAction(const QString& text, const QString& toolTip, const QString& shortcut, const char* icon,
                        bool checkable);
    QDockWidget* makeDock(const QString& title, const char* objectName, const char* titleObjectName);
    QDir::Filters explorerFilter(bool hidden) const;
    // Checks a sort action of the exclusive group without running it; it stays disabled
    // unless enableAgain.
    void checkSilently(QAction* action, bool enableAgain);

    // Made first and destroyed last: the canvas and the panels' connections use it.
    std::unique_ptr<canvasModel> m_pModel;
    QFileSystemModel m_fileSystemModel;
    TLTreeView* m_pFolderView = nullptr;
    QItemSelectionModel* m_pSelectionModel = nullptr;
    tavelinWidget* m_pSortWidget = nullptr;
    PreviewCanvas* m_pCanvasView = nullptr;
    TLStatusWidget* m_pStatusView = nullptr;
    TLInfoWidget* m_pInfoView = nullptr;
    TLSearchWidget* m_pSearchView = nullptr;

    QDockWidget* m_pExplorerDock = nullptr;
    QDockWidget* m_pPreviewDock = nullptr;
    QDockWidget* m_pImageSearchDock = nullptr;
    QDockWidget* m_pStatusDock = nullptr;
    QDockWidget* m_pInfoDock = nullptr;

    QHBoxLayout* m_pCentralLayout = nullptr;
    QToolBar* m_pToolBar = nullptr;
    QMenu* m_pFileMenu = nullptr;
    QMenu* m_pViewMenu = nullptr;
    QMenu* m_pOptionsMenu = nullptr;
    QMenu* m_pInfoMenu = nullptr;
    QActionGroup* m_pSortGroup = nullptr;
    QActionGroup* m_pSecondGroup = nullptr;

    QAction* m_pExitAct = nullptr;
    // The name, date and size lists reversed (remembered as "reverseOrder"), the slide
    // show from the canvas's current picture, and its interval.
    QAction* m_pReverseOrderAct = nullptr;
    QAction* m_pSlideShowAct = nullptr;
    QAction* m_pSlideIntervalAct = nullptr;
    QAction* m_pReloadAct = nullptr;
    QAction* m_pOpenFolderAct = nullptr;
    QAction* m_pBackgroundColorAct = nullptr;
    QAction* m_pSortByNameAct = nullptr;
    QAction* m_pSortBySizeAct = nullptr;
    QAction* m_pSortByDateAct = nullptr;
    QAction* m_pSortByColorAct = nullptr;
    QAction* m_pSortBySimilarityAct = nullptr;
    QAction* m_pFindDuplicatesAct = nullptr;
    QAction* m_pResetZoomAct = nullptr;
    QAction* m_pZoomInAct = nullptr;
    QAction* m_pZoomOutAct = nullptr;
    QAction* m_pFullscreenAct = nullptr;
    QAction* m_pFullViewAct = nullptr;
    QAction* m_pShowFileNamesAct = nullptr;
    QAction* m_pPreviewOnMouseOverAct = nullptr;
    QAction* m_pLoadRecursiveAct = nullptr;
    QAction* m_pResortOnMoveDeleteAct = nullptr;
    QAction* m_pSearchOptionsAct = nullptr;
    QAction* m_pSortOptionsAct = nullptr;
    QAction* m_pDisableWarningsAct = nullptr;
    QAction* m_pShowHiddenFilesAct = nullptr;
    QAction* m_pAboutAct = nullptr;

    QSet<QString> dirsToRemove;
    QSet<QString> dirsToAdd;
    bool m_bIgnoreSelection = false;
    bool m_bCollectSelection = false;
    QStringList m_lstStartFolders;
    QTimer m_selectionRest;
    QString m_strKeepInView;
    // The folders browsed before a disk search, which replaces the canvas's folders by
    // the searched ones; they are what is remembered until the user browses again.
    QStringList m_lstBrowsingFolders;
    bool m_bKeepBrowsingFolders = false;
    QElapsedTimer m_keptSince;
    bool m_bExplorerHadFocus = false;
    // A disk search of the folders chosen already runs (they stay chosen at its end).
    bool m_bSearchingChosen = false;
    // Whether the first show has moved the window wholly onto its screen.
    bool m_bPlaced = false;
    // Whether the window was maximized before it went full screen.
    bool m_bWasMaximized = false;
};

#endif
