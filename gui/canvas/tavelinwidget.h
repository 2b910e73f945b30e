#ifndef TAVELIN_TAVELINWIDGET_H
#define TAVELIN_TAVELINWIDGET_H

#include "canvas/tavelinworker.h"
#include "core/tlmutex.h"
#include "lmguicontroller.h"
#include "lmimage.h"
#include "lmrefptr.h"
#include "lmsearcher.h"
#include "lmsorter.h"
#include "search/searchoptions.h"
#include "thumbs/thumbnail.h"

#include <QColor>
#include <QElapsedTimer>
#include <QList>
#include <QFrame>
#include <QImage>
#include <QMenu>
#include <QPoint>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <optional>
#include <mutex>
#include <vector>

class QAction;
class TLMsgWidget;
class canvasPixmapCache;
struct fileOpResult;

// The canvas: shows the images of the chosen folders (or of a search) on the
// similarity map or as lists, zooms, pans and selects, and owns the engine objects
// (view controller, sorter, dynamic searcher), the canvas lock they share, the image
// lists and the worker thread.
//
// Everything here runs on the GUI thread. The worker appends to the list of all
// images under the canvas lock; the canvas holds that lock while it walks the lists
// during a running job, and never while it calls an engine operation that takes the
// lock itself. Before a new load it aborts the running job silently and waits until
// the worker is idle.
class tavelinWidget : public QFrame {
    Q_OBJECT
    friend class tavelinWorker;

public:
    // What the canvas is doing; the main window enables its controls from it.
    enum state {
        Idle = 0,
        ScanningDirs = 1,
        Loading = 2,
        Sorting = 3,
        DirsChanged = 4,
        Searching = 5,
        AwaitingSearchDir = 6,
    };
    Q_ENUM(state)

    // Which list the canvas shows and how it lays it out.
    enum sortMode {
        SortByName = 0,
        SortByDate = 1,
        SortBySize = 2,
        SortByColor = 3,
        SortBySimilarity = 4,
        SortBySimilarityPyramid = 5,
        ListAll = 6,
        ListInet = 7,
    };
    Q_ENUM(sortMode)

    using imageList = lumetra::refPtrArray<lumetra::controllerImage>;

    static constexpr unsigned int m_ThumbSize = 128;
    // A thumbnail drawn larger than this in either direction is replaced by the file.
    static constexpr int m_FullImageThreshold = 300;
    static constexpr int m_MsgWidth = 300;
    static constexpr int m_MsgHeight = 150;
    // A full-size image is read with at most this many times the canvas's larger side.
    static constexpr double m_FullImageScreenFactor = 1.0;
    static constexpr int m_SplashMilliseconds = 1000;
    // Pixels of exact-size copies of small pictures a frame may make (about two
    // milliseconds; canvasPixmapCache).
    static constexpr qint64 m_CopyPixelsPerFrame = 200000;
    // ... and the pause before the frame that goes on with them.
    static constexpr int m_RefineDelayMs = 15;
    // Frames that a running load asks for come at most this often.
    static constexpr qint64 m_LoadFrameIntervalMs = 40;
    // Opening more selected images than this asks first.
    static constexpr unsigned int m_OpenWithoutAsking = 10;
    static constexpr int m_SearchButtonMinWidth = 150;

    explicit tavelinWidget(QWidget* parent = nullptr);
    ~tavelinWidget() override;

    QSize minimumSizeHint() const override;

    // What the main window reads to enable its controls and to save its settings.
    state currentState() const { return m_state; }
    sortMode currentSortMode() const { return m_sortMode; }
    bool inetResults() const { return m_bInetResults; }
    bool similarResults() const { return m_bSimilarResults; }
    int inetSearchService() const { return m_iInetSearchService; }
    QColor backgroundColor() const { return m_bgColor; }
    bool recursiveLoadEnabled() const { return m_bRecursiveLoad; }
    bool autoLoadEnabled() const { return m_bAutoLoad; }
    bool previewOnMouseOver() const { return m_bPreviewOnMouseOver; }
    bool resortOnMoveDelete() const { return m_bResortOnMoveDelete; }
    bool warningsDisabled() const { return m_bDisableWarnings; }
    double dimFactor() const;
    unsigned int numSelected() const { return m_uNumSelected; }
    unsigned int numExpected() const { return m_uNumExpected; }
    lumetra::sorter<lumetra::controllerImage>& sorter() { return m_sorter; }
    lumetra::dynamicSearcher<lumetra::controllerImage>& searcher() { return m_searcher; }
    lumetra::guiController<lumetra::controllerImage>& controller() { return m_controller; }
    tavelinWorker& worker() { return m_worker; }
    tavelinDirs& dirs() { return m_worker.dirs(); }
    TLMutex& canvasMutex() { return m_canvasMutex; }
    TLMsgWidget* msgWidget() const { return m_pMsgWidget; }
    TLMsgWidget* msgStart() const { return m_pMsgStart; }
    QMenu& contextMenu() { return m_contextMenu; }
    canvasPixmapCache& pixmapCache() { return *m_pPixmaps; }

    // The length of the list of all images, read under the canvas lock.
    std::size_t numImages();
    // Copies of the lists, taken under the canvas lock. The copies hold references
    // whose counters are not atomic: take them while no job runs (tests, benchmarks).
    imageList images();
    imageList imagesByName();
    imageList imagesByDate();
    imageList imagesBySize();

    // Shows records (thumbnail objects) that were loaded elsewhere as if a folder load
    // had just delivered them: builds the sorted lists and starts the similarity sort.
    // For benchmarks and tests that need more images than they can write as files.
    void showImages(const imageList& records);

    // A disk search (the search panel's source is the hard disk) and the start of a
    // search from the search panel.
    void searchDisk(const searchOptions& options);
    void download(searchOptions& options);

    // Copy and move of the selection to a folder already chosen (the slots ask for it).
    void copySelectedTo(const QString& destination);
    void moveSelectedTo(const QString& destination);
    // Sets the enabled states of the context menu's entries from the selection.
    void updateContextMenu();

public slots:
    void changeDirs(const QSet<QString>& dirsToRemove, const QSet<QString>& dirsToAdd);
    void dirsChanged();
    void dirsChangeAborted();
    bool load(bool disksearch);
    bool load();
    void loadAndSortBtnClicked();
    void setSortMode(tavelinWidget::sortMode mode, bool bForceRedraw);
    void setSortMode(tavelinWidget::sortMode mode);
    void searchFolder();
    void searchDiskAborted();
    void stopSearchDisk();
    void escPressed();
    void setSearchOptions(const QString& query, unsigned int nQueries, unsigned int nSimilarQueries,
                          unsigned int nShowSimilars);
    void setInetSearchService(int i);
    void enableRecursiveLoad(bool b);
    void enableAutoLoad(bool b);
    void enablePreviewOnMouseOver(bool b);
    void enableResortOnMoveDelete(bool b);
    void disableWarnings(bool b);
    void setDimFactor(double f);
    void setBackgroundColor(const QColor& color);
    void zoomIn();
    void zoomOut();
    void resetZoom(bool bForceRedraw);
    void resetZoom();
    void resetVisualization(bool bRedraw);
    void resetVisualization();
    void reset();
    void hideMsgWidgets();
    void splashWindowShown();

    // Operations on the selection.
    void undoSelection();
    void openSelected();
    void moveSelected();
    void deleteSelected();
    void copySelected();
    void invertSelection();
    void selectAll();
    void copySelectedToClipboard();
    void resort();

    // From the worker.
    void loadingStarted();
    void loadingThumbsDBStarted();
    void loadingThumbsDBCompleted();
    void repaintRequested();
    void updateStatusBarRequested();
    void updateStatusBar2Requested(unsigned int dirs, unsigned int files);
    void loadCompleted();
    void loadAborted();
    void loadSimilarCompleted();
    void loadSimilarAborted();
    void inetLoadCompleted();
    void inetLoadAborted();
    void inetLoadFailed(const QString& errStr);
    void inetLoadSimilarCompleted();
    void inetLoadSimilarAborted();
    void colorSortStarted();
    void newColorSort();
    void colorSortCompleted();
    void colorSortAborted();
    void dirCreatedByWorker(const QString& dir);
    void updateProgressBar(unsigned int nums);

signals:
    void setStatusWidget(const QString& strNumDirs, const QString& strNumFiles);
    void setNumSelected(const QString& strSelected);
    void stateChanged();
    void sortModeChanged();
    void imageClicked(const thumbnail* t);
    void imageHovered(const thumbnail* t);
    void startWorking();
    void stoppedWorking();
    void refreshFileSystem();
    void refreshFileSystemPath(const QString& path);
    void dirCreated(const QString& dir);
    void lastLoadedDirs(const QStringList& dirs);
    void deSelectDirs();
    void selectionChanged();
    void startDrag();
    void showProgress(unsigned int num);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    static void repaintRequestedStaticCB(void* user);

    void setState(state s);
    // Repaints, but not sooner than spacingMs after the last frame.
    void requestFrame(qint64 spacingMs);
    void allocate(unsigned int n, bool keep);
    void copyDownloadedSimilarItems();
    void waitForWorker();
    void _loadCompleted(bool startSort, bool showSimilar);
    void fillSortedLists();
    void sendStatus(const QString& dirs, const QString& files);
    void sendSelection(const QString& selected);

    void paintStartUpScreen(QPainter& painter);
    void paintScanningScreen();
    void paintDirsDirtyScreen();
    // Nothing chosen yet: the message says where to start.
    void paintNothingChosenScreen();
    // "\n\nUse Ctrl- or Shift-click to add more folders." (Cmd- on macOS).
    static QString addFoldersHint();
    void paintImages(QPainter& painter, const QRect& dirty);
    void selectionRectChanged(const QRect& rect, bool select);
    void toggle(thumbnail* record);
    bool pressedInsideImage();
    void startImageDrag();
    thumbnail* imageAt(const QPoint& pos);
    // What a double click or "Open selected images" opens: the file, the Yahoo click
    // address or the Flickr photo page; empty (nothing opens) for a result whose
    // address is not http or https.
    static QUrl addressOf(const thumbnail& t);

    void diskSearchDirsChanged();
    void createContextMenu();
    QList<thumbnail*> selectedRecords();
    QString askDestination();
    // Copies or moves the selected files; nothing when none is selected or the
    // destination is a loaded folder (which the user is told).
    std::optional<fileOpResult> transferSelected(const QString& destination, bool move);
    void filesWentAway(const fileOpResult& result);
    void afterFilesWentAway(unsigned int gone);
    void cleanupMovedOrDeleted();

    QMenu m_contextMenu;
    QAction* m_pCopyAction = nullptr;
    QAction* m_pMoveAction = nullptr;
    QAction* m_pDeleteAction = nullptr;
    QAction* m_pOpenAction = nullptr;
    QAction* m_pClipboardAction = nullptr;
    QAction* m_pUndoSelectionAction = nullptr;
    TLMsgWidget* m_pMsgWidget = nullptr;
    TLMsgWidget* m_pMsgStart = nullptr;
    TLMutex m_canvasMutex;
    std::mutex m_waitMutex;
    std::condition_variable m_workerIdle;

    lumetra::guiController<lumetra::controllerImage> m_controller;
    lumetra::sorter<lumetra::controllerImage> m_sorter;
    lumetra::dynamicSearcher<lumetra::controllerImage> m_searcher;

    imageList m_imagesByName;
    imageList m_imagesByDate;
    imageList m_imagesBySize;
    imageList m_images;

    QImage m_pSplash;
    // Small copies of the thumbnails for drawing them small (owned, GUI thread only).
    std::unique_ptr<canvasPixmapCache> m_pPixmaps;

    state m_state = Idle;
    sortMode m_sortMode = SortByName;
    // Read by the thumbnail downloads of an internet load.
    std::atomic<unsigned int> m_uNumExpected{0};
    unsigned int m_uThumbSize = m_ThumbSize;
    QColor m_bgColor{120, 120, 120};

    bool m_bSplashPending = true;
    bool m_bLoadingThumbsDB = false;
    bool m_bPreviewOnMouseOver = false;
    bool m_bResortOnMoveDelete = false;
    bool m_bRecursiveLoad = false;
    bool m_bResortPending = false;
    bool m_bAutoLoad = false;
    bool m_bInetResults = false;
    bool m_bSimilarResults = false;
    bool m_bDisableWarnings = false;
    bool m_bInetKeywordSearch = false;
    bool m_bInetSimilarSearch = false;
    bool m_bDiskSearchMode = false;
    bool m_bDiskSimilarSearch = false;
    bool m_bPaintSuspended = false;
    int m_iInetSearchService = 0;

    unsigned int m_uNumSelected = 0;
    unsigned int m_uNumMovedOrDeleted = 0;
    QPoint m_pressPos;
    Qt::KeyboardModifiers m_pressModifiers;
    QRect m_selectionRect;
    bool m_bDragCandidate = false;
    bool m_bPanning = false;

    QElapsedTimer m_lastFrame;
    bool m_bFramePending = false;

    // The request of the running or waiting disk search.
    searchOptions m_searchOptions;

    QString m_strNumDirs;
    QString m_strNumFiles;
    QString m_strNumSelected;

    // Last, so that it is destroyed first: its thread writes into the members above.
    tavelinWorker m_worker;
};

#endif
