#ifndef TAVELIN_TAVELINMAINWINDOW_H
#define TAVELIN_TAVELINMAINWINDOW_H

#include <QFileInfo>
#include <QFileSystemModel>
#include <QItemSelection>
#include <QMainWindow>
#include <QSet>
#include <QString>
#include <QStringList>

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
class tavelinWidget;
class thumbnail;
struct searchOptions;

// The main window: the canvas with its tool strip in the middle, the explorer,
// preview and info docks on the left, the image search and status docks on the
// right, the menus, and the settings (read at construction, written on close).
//
// Folder choice: the explorer's selection changes become one changeDirs call on the
// canvas. While m_bCollectSelection is set they are only collected, so that a restore
// of several folders reaches the canvas as one change; while m_bIgnoreSelection is
// set they are dropped.
class tavelinMainWindow : public QMainWindow {
    Q_OBJECT

public:
    // The settings' identity; main() gives it to the application object.
    static constexpr const char* m_OrganizationName = "lumetra Gmbh";
    static constexpr const char* m_OrganizationDomain = "lumetra.example";
    static constexpr const char* m_ApplicationName = "TavelinV4";
    static constexpr const char* m_WindowTitle = "Tavelin v4.2 Beta";

    // startFolders, when not empty, are selected at start-up in place of the
    // remembered folders, in the same way (loaded at once).
    explicit tavelinMainWindow(const QStringList& startFolders = QStringList(), QWidget* parent = nullptr);
    ~tavelinMainWindow() override;

    // No context menu for the docks and the tool strip.
    QMenu* createPopupMenu() override;

    tavelinWidget* sortWidget() const { return m_pSortWidget; }
    TLTreeView* folderView() const { return m_pFolderView; }
    QFileSystemModel& fileSystemModel() { return m_fileSystemModel; }
    PreviewCanvas* canvasView() const { return m_pCanvasView; }
    TLInfoWidget* infoView() const { return m_pInfoView; }
    TLStatusWidget* statusView() const { return m_pStatusView; }
    QDockWidget* imageSearchDock() const { return m_pImageSearchDock; }
    TLSearchWidget* searchView() const { return m_pSearchView; }
    QToolBar* toolBar() const { return m_pToolBar; }

public slots:
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void selectDirs(const QStringList& dirs);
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
    void refreshFileSystem();
    void refreshFileSystemPath(const QString& path);
    void resetVisualization(bool b);
    void resetVisualization();
    void dockFloatStateChanged(bool floating);
    void restrictGui();
    void init();
    void reset();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool focusNextPrevChild(bool next) override;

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
    QAction* makeAction(const QString& text, const QString& toolTip, const QString& shortcut, const char* icon,
                        bool checkable);
    QDockWidget* makeDock(const QString& title, const QString& untranslatedTitle, const char* objectName,
                          const char* titleObjectName);
    QDir::Filters explorerFilter(bool hidden) const;
    // Checks a sort action of the exclusive group without running it; it stays disabled
    // unless enableAgain.
    void checkSilently(QAction* action, bool enableAgain);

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
    QAction* m_pBackgroundColorAct = nullptr;
    QAction* m_pSortByNameAct = nullptr;
    QAction* m_pSortBySizeAct = nullptr;
    QAction* m_pSortByDateAct = nullptr;
    QAction* m_pSortByColorAct = nullptr;
    QAction* m_pSortBySimilarityAct = nullptr;
    QAction* m_pResetZoomAct = nullptr;
    QAction* m_pZoomInAct = nullptr;
    QAction* m_pZoomOutAct = nullptr;
    QAction* m_pFullscreenAct = nullptr;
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
};

#endif
