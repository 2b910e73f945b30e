#ifndef TAVELIN_CANVASMODEL_H
#define TAVELIN_CANVASMODEL_H

#include "canvas/tavelinworker.h"
#include "core/tlmutex.h"
#include "lmguicontroller.h"
#include "lmimage.h"
#include "lmrefptr.h"
#include "lmsearcher.h"
#include "lmsorter.h"
#include "search/searchoptions.h"
#include "thumbs/thumbnail.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

struct fileOpResult;

// What the canvas shows and how it gets there, without a widget: the image lists, the
// engine objects (view controller, sorter, dynamic searcher), the canvas lock they
// share, the selection, the states and sort modes, and the worker thread with its
// folder set. It runs the folder change, the load, the similarity sort and the disk
// and internet searches, and tells its view what changed through signals. The
// application's canvas (tavelinWidget) is one view; tavelin-cli and the benchmarks
// drive it without one.
//
// Everything here runs on the thread that owns the model (the GUI thread of the
// application). The worker appends to the list of all images under the canvas lock;
// the model holds that lock while it walks the lists during a running job, and never
// while it calls an engine operation that takes the lock itself. Before a new load it
// aborts the running job silently and waits until the worker is idle.
class canvasModel : public QObject {
    Q_OBJECT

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
        // The groups of copies among the loaded images, one group to a row.
        Duplicates = 8,
        // The loaded images ranked by copy distance to one picture.
        CopiesOf = 9,
    };
    Q_ENUM(sortMode)

    // The message a view shows over the canvas (its buttons call the slot named).
    enum prompt {
        NoPrompt,           // hide both panels
        LoadPrompt,         // the folder count with "Load and sort images" (load)
        SearchFolderPrompt, // a disk search waits for a folder ("Stop": searchDiskAborted)
        SearchFolderChosen, // ... and has one ("Search images": searchFolder, "Stop")
        KeywordMissing,     // an internet search without keyword ("Stop" hides it)
        NoImagesFound,      // a disk search found nothing ("OK": stopSearchDisk)
        NoDuplicatesFound,  // Find Duplicates found no copies ("OK" hides it)
        SearchStopped,      // Escape ended a disk search; what it found is shown ("OK" hides it)
    };
    Q_ENUM(prompt)

    using imageList = lumetra::refPtrArray<lumetra::controllerImage>;

    static constexpr unsigned int m_ThumbSize = 128;

    explicit canvasModel(QObject* parent = nullptr);
    ~canvasModel() override;
    canvasModel(const canvasModel&) = delete;
    canvasModel& operator=(const canvasModel&) = delete;

    state currentState() const { return m_state; }
    sortMode currentSortMode() const { return m_sortMode; }
    bool inetResults() const { return m_bInetResults; }
    bool similarResults() const { return m_bSimilarResults; }
    int inetSearchService() const { return m_iInetSearchService; }
    bool recursiveLoadEnabled() const { return m_bRecursiveLoad; }
    bool autoLoadEnabled() const { return m_bAutoLoad; }
    bool resortOnMoveDelete() const { return m_bResortOnMoveDelete; }
    bool diskSearchMode() const { return m_bDiskSearchMode; }
    bool paintSuspended() const { return m_bPaintSuspended; }
    bool loadingThumbsDB() const { return m_bLoadingThumbsDB; }
    double dimFactor() const;
    unsigned int numSelected() const { return m_uNumSelected; }
    unsigned int numExpected() const { return m_uNumExpected; }
    unsigned int thumbSize() const { return m_uThumbSize; }

    lumetra::sorter<lumetra::controllerImage>& sorter() { return m_sorter; }
    lumetra::dynamicSearcher<lumetra::controllerImage>& searcher() { return m_searcher; }
    lumetra::guiController<lumetra::controllerImage>& controller() { return m_controller; }
    tavelinWorker& worker() { return m_worker; }
    const tavelinWorker& worker() const { return m_worker; }
    tavelinDirs& dirs() { return m_worker.dirs(); }
    TLMutex& canvasMutex() { return m_canvasMutex; }
    // Not idle and running a sort or a load: the lists and rectangles change.
    bool workerBusy() const { return m_worker.isBusy(); }
    // No job runs (idle, or not started yet).
    bool workerQuiet() const { return m_worker.isQuiet(); }

    // The list of all images itself, for the view's painting and hit tests: on the
    // model's thread, and under canvasMutex() while workerBusy().
    const imageList& allImages() const { return m_images; }
    // The list the view controller lays out now, in its order: the name, date or size
    // list in those sort modes, else the list of all images. Same rules as allImages().
    const imageList& shownImages() const;
    // The length of the list of all images, read under the canvas lock.
    std::size_t numImages();
    // Copies of the lists, taken under the canvas lock. The copies hold references
    // whose counters are not atomic: take them while no job runs (tests, benchmarks).
    imageList images();
    imageList imagesByName();
    imageList imagesByDate();
    imageList imagesBySize();
    // The image at a canvas position (not one moved or deleted), looked up under the
    // canvas lock; it lives on in the list until the next re-sort.
    thumbnail* imageAt(const QPoint& pos);
    // What the folder set holds, read under the canvas lock: a folder change queued
    // behind the job that just ended may be changing it.
    struct folderCount {
        qsizetype folders = 0;
        unsigned int files = 0;
        bool dirty = false;
    };
    folderCount folderCounts();
    // The folders to select again at the next start: the recursive roots or the
    // loaded folders, each by the name it was chosen under.
    QStringList rememberedFolders();

    // Shows records (thumbnail objects) that were loaded elsewhere as if a folder load
    // had just delivered them: builds the sorted lists and starts the similarity sort.
    // For benchmarks and tests that need more images than they can write as files.
    void showImages(const imageList& records);

    // A disk search (the search panel's source is the hard disk) and the start of a
    // search from the search panel.
    void searchDisk(const searchOptions& options);
    void download(searchOptions& options);

    // Selection from the pointer: toggles one record, applies a rubber band.
    void toggle(thumbnail* record);
    void selectionRectChanged(const QRect& rect, bool select);
    // The selected records of the list of all images, in list order.
    QList<thumbnail*> selectedRecords();
    // After a move or delete: the folders are scanned again, the records that went
    // are counted; then the canvas is re-sorted or shows the gaps.
    void filesWentAway(const fileOpResult& result);
    void afterFilesWentAway(unsigned int gone);
    void sendSelection(const QString& selected);

    // Copies among the loaded images (canvasmodel_copies.cpp). findDuplicates shows
    // the groups of copies, one to a row with the largest file first and the largest
    // groups on top (sort mode Duplicates), or asks for the NoDuplicatesFound prompt;
    // selectAllButLargest then selects every copy but the first of each group, ready
    // to be moved or deleted. showCopiesOf ranks the loaded images by copy distance to
    // the descriptor (sort mode CopiesOf), the copies first.
    void findDuplicates();
    void selectAllButLargest();
    void showCopiesOf(const lumetra::copyDescriptor& descriptor);
    unsigned int numDuplicateGroups() const { return unsigned(m_duplicateGroups.size()); }

    // For the worker (any thread, as stated).
    // Empties the lists and makes room for n images, under the canvas lock.
    void allocateLocked(unsigned int n);
    // Appends a record to the list of all images under the canvas lock; the new length.
    std::size_t appendImage(lumetra::refPtr<lumetra::controllerImage>&& record);
    // Ranks a record with the dynamic searcher, which keeps it if it is among the best.
    void searchImage(lumetra::refPtr<lumetra::controllerImage>&& record);
    void setNumExpected(unsigned int n) { m_uNumExpected = n; }
    // Wakes whoever waits until the worker is idle.
    void notifyWorkerIdle();

public slots:
    void changeDirs(const QSet<QString>& dirsToRemove, const QSet<QString>& dirsToAdd);
    void dirsChanged();
    void dirsChangeAborted();
    bool load(bool disksearch);
    bool load();
    void setSortMode(canvasModel::sortMode mode, bool bForceRedraw);
    void setSortMode(canvasModel::sortMode mode);
    void searchFolder();
    void searchDiskAborted();
    void stopSearchDisk();
    void escPressed();
    void setSearchOptions(const QString& query, unsigned int nQueries, unsigned int nSimilarQueries,
                          unsigned int nShowSimilars);
    void setInetSearchService(int i);
    void enableRecursiveLoad(bool b);
    void enableAutoLoad(bool b);
    void enableResortOnMoveDelete(bool b);
    void setDimFactor(double f);
    void reset();

    // Operations on the selection.
    void undoSelection();
    void invertSelection();
    void selectAll();
    void resort();

    // From the worker.
    void jobFinished(const handedOver<tavelinWorker::jobReport>& report);
    void loadingStarted();
    void loadingThumbsDBStarted();
    void loadingThumbsDBCompleted();
    void repaintRequested();
    void updateStatusBarRequested();
    void updateStatusBar2Requested(unsigned int dirs, unsigned int files);
    void loadCompleted();
    void loadAborted();
    void loadSimilarCompleted();
    void inetLoadCompleted();
    void inetLoadFailed(const QString& errStr);
    void inetLoadSimilarCompleted();
    void colorSortStarted();
    void newColorSort();
    void colorSortCompleted();

signals:
    void setStatusWidget(const QString& strNumDirs, const QString& strNumFiles);
    void setNumSelected(const QString& strSelected);
    void stateChanged();
    void sortModeChanged();
    void imageClicked(const thumbnail* t);
    void startWorking();
    void stoppedWorking();
    void refreshFileSystemPath(const QString& path);
    void lastLoadedDirs(const QStringList& dirs);
    void deSelectDirs();
    // The view repaints now (any thread may emit it; the connection queues it).
    void updateRequested();
    // ... or with the next frame of a running load.
    void frameRequested();
    void promptRequested(canvasModel::prompt p);
    // An internet search failed; the view shows the text before the load is finished.
    void internetSearchFailed(const QString& errStr);
    // The lists were emptied for a new load: pictures made from their records go.
    void listsReleased();

private:
    static void repaintRequestedStaticCB(void* user);

    void setState(state s);
    void allocate(unsigned int n, bool keep);
    void copyDownloadedSimilarItems();
    void waitForWorker();
    void _loadCompleted(bool startSort, bool showSimilar);
    void fillSortedLists();
    void startColorSort();
    void sendStatus(const QString& dirs, const QString& files);
    // The number of images still shown and of the selected ones, to the status panel.
    void sendCounts();
    void diskSearchDirsChanged();
    void cleanupMovedOrDeleted();
    // Before another list is shown: the map cells that the rows of copies took back
    // to the records, and the map's size to the sorter.
    void leaveDuplicates();
    void showDuplicates();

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
    // The rows of copies and the ranked list of copies, with the map cells and size
    // the rows replaced.
    imageList m_imagesCopies;
    std::vector<std::pair<std::size_t, std::size_t>> m_duplicateGroups; // first index, length
    std::vector<std::pair<lumetra::refPtr<lumetra::controllerImage>, std::pair<unsigned int, unsigned int>>> m_savedCells;
    unsigned int m_uSavedMapX = 0;
    unsigned int m_uSavedMapY = 0;

    state m_state = Idle;
    sortMode m_sortMode = SortByName;
    // Written by the worker, read by the thumbnail downloads of an internet load.
    std::atomic<unsigned int> m_uNumExpected{0};
    unsigned int m_uThumbSize = m_ThumbSize;

    bool m_bLoadingThumbsDB = false;
    bool m_bResortOnMoveDelete = false;
    bool m_bRecursiveLoad = false;
    bool m_bResortPending = false;
    bool m_bAutoLoad = false;
    bool m_bInetResults = false;
    bool m_bSimilarResults = false;
    bool m_bInetKeywordSearch = false;
    bool m_bInetSimilarSearch = false;
    bool m_bDiskSearchMode = false;
    bool m_bDiskSimilarSearch = false;
    bool m_bPaintSuspended = false;
    int m_iInetSearchService = 0;

    unsigned int m_uNumSelected = 0;
    unsigned int m_uNumMovedOrDeleted = 0;

    // The request of the running or waiting disk search.
    searchOptions m_searchOptions;

    QString m_strNumDirs;
    QString m_strNumFiles;
    QString m_strNumSelected;

    // Last, so that it is destroyed first: its thread writes into the members above.
    tavelinWorker m_worker;
};

#endif
