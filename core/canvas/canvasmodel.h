#ifndef TAVELIN_CANVASMODEL_H
#define TAVELIN_CANVASMODEL_H

#include "canvas/canvasconfig.h"
#include "canvas/canvasimages.h"
#include "canvas/canvasselection.h"
#include "canvas/canvasstate.h"
#include "canvas/mapkeeper.h"
#include "canvas/tavelinworker.h"
#include "canvas/workertarget.h"
#include "copygroups.h"
#include "base/tlmutex.h"
#include "folders/folderwatcher.h"
#include "folders/tavelindirs.h"
#include "lmguicontroller.h"
#include "lmimage.h"
#include "lmrefptr.h"
#include "lmsearcher.h"
#include "lmsorter.h"
#include "search/searchoptions.h"
#include "thumbs/largepicturecache.h"
#include "thumbs/photoorientation.h"
#include "thumbs/thumbnail.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

struct fileOpResult;
struct fileRename;

// The counts of an internet search and of the similarity ranking, as the search
// options dialog sets them; a plain value that the main window keeps in its settings.
struct inetSearchCounts {
    // Keyword results wanted.
    unsigned int results = 0;
    // Results ranked by a similarity search (never fewer than the keyword results).
    unsigned int similarResults = 0;
    // The best matches a similarity search shows (never more than it ranks).
    unsigned int similarShown = 0;

    // The counts from the dialog's three values, kept in the orders above.
    static inetSearchCounts from(unsigned int results, unsigned int similarQueries, unsigned int shown);
};

// What the canvas shows and how it gets there, without a widget. The application (the
// main window), tavelin-cli and the tests each make one from a canvasConfig and hand it
// by reference to the views.
//
// It is made of parts with one job each:
//   - the image lists and their lock (canvasImages);
//   - the selection (canvasSelection, canvasmodel_selection.cpp);
//   - the folder set and the loads onto the canvas (canvasmodel_folders.cpp);
//   - the disk and internet searches (canvasmodel_search.cpp);
//   - the copies among the loaded images (canvasmodel_copies.cpp);
//   - the engine objects (view controller, sorter, dynamic searcher) and the worker
//     thread, which runs the long jobs and reports to the model (workerTarget and its
//     signals).
// The state (canvasState) and the sort mode change only here, through setState and
// setSortMode.
//
// Threads: everything here runs on the model's thread (the GUI thread of the
// application) except the workerTarget functions, which the worker calls. The folder
// set is the model's thread's own; each job gets a copy. The image lists follow the
// rules of canvasImages; the model never holds their lock while it calls an engine
// operation that takes it itself. Before a new load it aborts the running job
// silently and waits until the worker is idle.
class canvasModel : public QObject, private workerTarget {
    Q_OBJECT

public:
    using state = canvasState::activity;
    using enum canvasState::activity;

    // Which list the canvas shows and how it lays it out.
    enum class sortMode {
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
    using enum sortMode;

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

    using imageList = canvasImages::imageList;
    // A count that is not known (the status shows a dash for it).
    static constexpr int m_Unknown = -1;

    explicit canvasModel(const canvasConfig& config = canvasConfig(), QObject* parent = nullptr);
    ~canvasModel() override;
    canvasModel(const canvasModel&) = delete;
    canvasModel& operator=(const canvasModel&) = delete;

    // --- state ---
    const canvasState& fullState() const { return m_state; }
    state currentState() const { return m_state.now; }
    sortMode currentSortMode() const { return m_sortMode; }
    bool inetResults() const { return m_state.internetResults(); }
    bool similarResults() const { return m_state.similarResults(); }
    bool diskSearchMode() const { return m_state.running == canvasState::search::Disk; }
    bool paintSuspended() const { return m_state.paintSuspended; }
    bool loadingThumbsDB() const { return m_state.readingCache; }
    // The internet service of the last search (and of the search settings).
    searchSource internetSource() const { return m_internetSource; }
    inetSearchCounts searchCounts() const { return m_searchCounts; }
    bool recursiveLoadEnabled() const { return m_bRecursiveLoad; }
    // The disk search's filter applies to the folder loads.
    bool diskFilterActive() const { return m_bFilterActive; }
    double dimFactor() const;
    unsigned int numSelected() const { return m_selection.count(); }

    // --- what the view reads ---
    lumetra::guiController<lumetra::controllerImage>& controller() { return m_controller; }
    const lumetra::sorter<lumetra::controllerImage>& sorter() const { return m_sorter; }
    // The best matches of the last similarity search, best first (null: none yet).
    // Read while no job runs.
    const lumetra::resultMap<lumetra::controllerImage>* searchResults();
    // The lock of the image lists (canvasImages::mutex()).
    TLMutex& canvasMutex() { return m_images.mutex(); }
    largePictureCache& largePictures() { return m_largePictures; }
    // Not idle and running a sort or a load: the lists and rectangles change.
    bool workerBusy() const { return m_worker.isBusy(); }
    // No job runs (idle, or not started yet).
    bool workerQuiet() const { return m_worker.isQuiet(); }

    // The list of all images itself, for the view's painting and hit tests: on the
    // model's thread, and under canvasMutex() while workerBusy().
    const imageList& allImages() const { return m_images.all(); }
    // The list the view controller lays out now, in its order: the name, date or size
    // list in those sort modes, the groups of copies or the copy ranking in theirs, else
    // the list of all images. Same rules as allImages().
    const imageList& shownImages() const;
    // The length of the list of all images, read under the canvas lock.
    std::size_t numImages() { return m_images.size(); }
    // Copies of the lists, taken under the canvas lock (canvasImages::snapshot).
    imageList images() { return m_images.snapshot(canvasImages::order::All); }
    imageList imagesByName() { return m_images.snapshot(canvasImages::order::ByName); }
    imageList imagesByDate() { return m_images.snapshot(canvasImages::order::ByDate); }
    imageList imagesBySize() { return m_images.snapshot(canvasImages::order::BySize); }
    // The image at a canvas position (not one moved or deleted), looked up under the
    // canvas lock; it lives on in the list until the next re-sort.
    thumbnail* imageAt(const QPoint& pos);

    // --- the folder set ---
    // The model's thread's own: jobs work on copies.
    const tavelinDirs& folders() const { return m_folders; }
    struct folderCount {
        qsizetype folders = 0;
        unsigned int files = 0;
        bool dirty = false;
    };
    folderCount folderCounts() const;
    // The folders to select again at the next start: the recursive roots or the
    // loaded folders, each by the name it was chosen under.
    QStringList rememberedFolders() const;

    // --- what the jobs did ---
    // Of the last folder load, summed over its folders; of the last similarity sort;
    // of the last internet load. Read after the job's end was reported.
    folderLoadResult lastLoadTotals() const { return m_worker.loadTotals(); }
    lumetra::sortResult lastSortResult() const { return m_worker.lastSortResult(); }
    unsigned int internetDelivered() const { return m_worker.inetDelivered(); }
    unsigned int internetFailed() const { return m_worker.inetFailed(); }
    // The thumbnail cache could be set up in the configured folder.
    bool cacheUsable() const { return m_worker.cacheUsable(); }

    // Shows records (thumbnail objects) that were loaded elsewhere as if a folder load
    // had just delivered them: builds the sorted lists and starts the similarity sort.
    // For benchmarks and tests that need more images than they can write as files.
    void showImages(const imageList& records);

    // A disk search (the search panel's source is the hard disk) and the start of a
    // search from the search panel.
    void searchDisk(const searchOptions& options);
    void download(searchOptions& options);

    // --- the selection ---
    // From the pointer and the keys: toggles one record, applies a rubber band; the
    // view announces the new count once it is done (announceSelection).
    void toggle(thumbnail* record);
    void selectionRectChanged(const QRect& rect, bool select);
    void announceSelection();
    // The selected records of the list of all images, in list order.
    QList<thumbnail*> selectedRecords() { return m_selection.records(); }
    // After a move or delete of the selected files (a copy changes nothing here): the
    // folders that lost files are scanned again, the records that went are no longer
    // counted, and the canvas is re-sorted or shows the gaps.
    void applyFileOperation(const fileOpResult& result);

    // Copies among the loaded images (canvasmodel_copies.cpp). findDuplicates shows
    // the groups of copies, one to a row with the largest file first and the largest
    // groups on top (sort mode Duplicates), or asks for the NoDuplicatesFound prompt;
    // selectAllButLargest then selects every copy but the first of each group, ready
    // to be moved or deleted. showCopiesOf ranks the loaded images by copy distance to
    // the descriptor (sort mode CopiesOf), the copies first; given several, by the
    // distance to the nearest of them. The groups are found by a job of the worker
    // (state Loading until its end, Escape stops it and groups nothing); false when
    // none was started.
    bool findDuplicates();
    // On the copy groups only: every copy but the largest file.
    void selectAllButLargest();
    // On the similar-shot groups only: every shot but the sharpest (variance of the
    // Laplacian, copyVerifier::sharpness, on a picture of about 1,000 pixels).
    void selectAllButSharpest();
    // When the selection is still the one selectAllButLargest or selectAllButSharpest
    // made: the number of groups it was taken from; else 0.
    std::size_t selectionGroups();
    void showCopiesOf(const lumetra::copyDescriptor& descriptor);
    void showCopiesOf(const std::vector<lumetra::copyDescriptor>& descriptors);
    unsigned int numDuplicateGroups() const { return unsigned(m_duplicateGroups.size()); }
    // The largest copy distance of a pair checked as copies (copyGroups' default
    // unless set); pairs within the similar threshold, or this if larger, are similar.
    void setDuplicateThreshold(float threshold) { m_fDuplicateThreshold = threshold; }
    // Whether row i of the rows of copies holds similar shots rather than copies.
    bool duplicateGroupIsSimilar(std::size_t i) const { return i < m_duplicateSimilar.size() && m_duplicateSimilar[i]; }
    // What those views hold, for a caller without a view (the command line): the
    // records of each group in row order; the ranked records with their distances.
    std::vector<imageList> duplicateGroups();
    std::vector<std::pair<float, lumetra::refPtr<lumetra::controllerImage>>> copiesRanking();

    // Changes of one picture's file (canvasmodel_records.cpp), on a finished canvas of
    // files only. Each keeps the record where it is and answers the reason of a
    // refusal, with nothing changed: rename in its folder (with the cache entry and a
    // rating sidecar), turn or mirror (lossless for a JPEG; other formats only with
    // rewrite, as they are decoded and written again), the rating (photoRating).
    bool recordsEditable() const;
    bool editable(const thumbnail* record) const;
    fileRename renameRecord(thumbnail* record, const QString& newName, bool keepExtension = true);
    QString turnRecord(thumbnail* record, photoOrientation::turn t, bool rewrite);
    QString rateRecord(thumbnail* record, int rating);
    // The name, date and size lists in reverse (Z to A, newest first, smallest first).
    void setReversedOrder(bool reversed);
    bool reversedOrder() const { return m_images.reversed(); }
    // The similarity map of a folder set stays put (mapKeeper): the next arrangement
    // sorts anew instead, whatever is remembered (tavelin-cli sort --resort).
    void sortAnewNext() { m_bSortAnewNext = true; }
    // What the last arrangement of the map did (kept, placed new photos, sorted).
    mapKeeper::report lastArrangement() const { return m_mapKeeper.lastReport(); }

    // Stops the running job; its end is reported as aborted.
    void abortJob() { m_worker.abort(); }

    // --- the loaded folders, kept current (canvasmodel_watch.cpp) ---
    // With true the loaded folders are watched, and what other programs change in
    // them is taken in once the changes settle: new files loaded (cache first) and
    // placed, removed ones dropped, renamed ones kept with their record, changed ones
    // loaded anew. Off by default (tavelin-cli loads once); the application and the
    // tests switch it on.
    void setWatchFolders(bool on);
    folderWatcher& watcher() { return m_watcher; }
    // What the last update of the loaded folders loaded.
    folderLoadResult lastUpdateTotals() const { return m_worker.updateTotals(); }

public slots:
    void changeDirs(const QSet<QString>& dirsToRemove, const QSet<QString>& dirsToAdd);
    // Loads the chosen folders when they changed since the last load; false if not.
    bool load();
    // The next folder change that completes loads at once (the folders restored at
    // start-up).
    void loadWhenScanned();
    void setSortMode(canvasModel::sortMode mode, bool bForceRedraw);
    void setSortMode(canvasModel::sortMode mode);
    void searchFolder();
    void searchDiskAborted();
    void stopSearchDisk();
    void escPressed();
    void setSearchCounts(const inetSearchCounts& counts);
    void setInternetSource(searchSource source);
    void enableRecursiveLoad(bool b);
    void enableResortOnMoveDelete(bool b);
    void setDimFactor(double f);
    void reset();

    // Operations on the selection.
    void undoSelection();
    void invertSelection();
    void selectAll();
    // Arranges the map again from the remembered one (new photos placed, gone ones
    // leaving their cells free), or the lists again.
    void resort();
    // Rescans the loaded folders and takes their changes in.
    void reload();
    // Rescans the folders that could not be watched (the window was activated).
    void rescanUnwatched();
    // "Resort": the map sorted anew from scratch.
    void resortAnew();
    // The canvas changed its shape: the kept map takes the new shape.
    void fitMapToCanvas();

signals:
    // The folder and file counts the status shows (m_Unknown: a dash).
    void statusCounts(int folders, int files);
    // The number of selected images (m_Unknown: a dash).
    void selectionCount(int selected);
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
    // A job's end, after the model has handled it (tavelin-cli waits on it).
    void jobEnded(tavelinWorker::job job, tavelinWorker::outcome outcome, const QString& errorText);
    // The searcher ranked more records (any thread; queued to the model itself).
    void rankingAdvanced();
    // A message about the loaded folders for the status (a folder gone or
    // unreadable, the watch limit reached); each is sent once.
    void folderMessage(const QString& text);
    // The changes of the loaded folders were taken into the lists.
    void foldersUpdated();

private slots:
    // From the worker, each through a queued connection.
    void jobFinished(const handedOver<tavelinWorker::jobReport>& report);
    void loadingStarted();
    void loadingThumbsDBStarted();
    void loadingThumbsDBCompleted();
    void repaintRequested();
    void listGrew();
    void rankingProgress(unsigned int dirs, unsigned int files);
    void folderLoaded(const QString& path, bool loaded);
    void loadedFoldersCleared();
    void foldersReplaced();
    void colorSortStarted();
    void newColorSort();

private:
    // workerTarget: called on the worker's thread.
    void startList(unsigned int n) override;
    std::size_t appendToList(lumetra::refPtr<lumetra::controllerImage>&& record) override;
    std::size_t appendToList(std::vector<lumetra::refPtr<lumetra::controllerImage>>& records) override;
    void listComplete() override;
    void startRanking(unsigned int n) override;
    void rank(lumetra::refPtr<lumetra::controllerImage>&& record) override;
    lumetra::sortResult sortMap() override;
    void abortSort() override;
    void workerIdle() override;

    static void repaintRequestedStaticCB(void* user);
    static void rankingAdvancedStaticCB(void* user);

    // The one place where the state changes; stateChanged tells the views unless
    // quietly (a change they read when they paint next).
    void setState(const canvasState& next, bool quietly = false);
    void setActivity(state now);
    void setResults(canvasState::results shown);
    void setSearchRunning(canvasState::search running);
    void setPaintSuspended(bool suspended);

    // The end of each kind of job.
    void dirsChanged();
    void dirsChangeAborted();
    void loadCompleted();
    void loadAborted();
    void loadSimilarCompleted();
    void inetLoadCompleted();
    void inetLoadFailed(const QString& errStr);
    void inetLoadSimilarCompleted();
    void colorSortCompleted();
    void showLoaded(bool startSort, bool showSimilar);

    void copyDownloadedSimilarItems();
    void waitForWorker();
    // The explorer and the search panel stay usable while the canvas loads or sorts:
    // a new folder choice or search first stops that job (what it loaded stays
    // shown, unsorted, until the next load).
    void stopLoadOrSort();
    // The folder load of the chosen folders, as a copy for the worker.
    tavelinWorker::folderLoad folderLoadRequest(bool similar) const;
    void startColorSort();
    void sendStatus(int folders, int files);
    void sendSelection(int selected);
    // The number of images still shown and of the selected ones, to the status panel.
    void sendCounts();
    void diskSearchDirsChanged();
    // The name, date and size lists made again, the one on show laid out again.
    void remakeOrders();
    void cleanupMovedOrDeleted();
    // Before another list is shown: the map cells that the rows of copies took back
    // to the records, and the map's size to the sorter.
    void leaveDuplicates();
    // Starts the copy check of the loaded images; false when it cannot run now.
    bool showDuplicates();
    // The end of the copy check: its groups shown, or nothing when it was stopped.
    void copyCheckFinished(bool aborted);
    void showCopyGroups(const lumetra::copyGroups::kinds& found);
    canvasImages::imageList& copiesList() { return m_images.list(canvasImages::order::Copies); }
    // The watched-folder part: the folders changed, an update started when the model is
    // idle, and its end.
    void foldersChanged(const QStringList& dirs);
    void startFolderUpdate();
    void folderUpdateCompleted(bool aborted);
    void mergeFolderUpdate(imageList&& added);
    void watchLoadedFolders();
    void forgetFolderUpdate();
    void sayOnce(const QString& key, const QString& text);
    // A blocked update of the folders is tried again this much later.
    static constexpr int m_UpdateRetryMs = 150;

    // The engine objects and the lists: the model's thread drives them; the worker
    // sorts and ranks through them under the lists' lock.
    canvasImages m_images;
    canvasSelection m_selection{m_images};
    lumetra::guiController<lumetra::controllerImage> m_controller;
    lumetra::sorter<lumetra::controllerImage> m_sorter;
    lumetra::dynamicSearcher<lumetra::controllerImage> m_searcher;
    largePictureCache m_largePictures;

    // The worker's idle condition: waitForWorker() waits on it, workerIdle() wakes it.
    // The mutex guards no data of its own (idleness is the worker's, under its lock):
    // held by both sides, it keeps a wake from falling between the check and the wait.
    std::mutex m_waitMutex;
    std::condition_variable m_workerIdle;

    // From here on the model's thread's own.
    canvasState m_state;
    sortMode m_sortMode = SortByName;
    // The groups of the rows of copies (first index in the copies list, length), and
    // the map cells and size the rows replaced.
    std::vector<std::pair<std::size_t, std::size_t>> m_duplicateGroups;
    // The copy distances of the ranked list, in its order.
    std::vector<float> m_copyDistances;
    // Per row of copies: a group of similar shots rather than of copies.
    std::vector<bool> m_duplicateSimilar;
    // The records a group selection selected, and from how many groups.
    std::vector<const thumbnail*> m_groupSelection;
    std::size_t m_uGroupSelectionGroups = 0;
    void rememberGroupSelection(std::size_t groups);
    float m_fDuplicateThreshold = lumetra::copyGroups::m_fDefaultThreshold;
    float m_fSimilarThreshold = lumetra::copyGroups::m_fDefaultSimilarThreshold;
    // The records the running copy check was given, in the order of its request.
    imageList m_copyCandidates;
    // Escape came while the copy check ran: its groups are not shown, even when the
    // check had ended before it saw the stop.
    bool m_bCopyCheckStopped = false;
    std::vector<std::pair<lumetra::refPtr<lumetra::controllerImage>, std::pair<unsigned int, unsigned int>>> m_savedCells;
    unsigned int m_uSavedMapX = 0;
    unsigned int m_uSavedMapY = 0;
    bool m_bResortPending = false;
    // The remembered map and what the next arrangement asks of it.
    mapKeeper m_mapKeeper;
    QString m_strCacheFolder;
    bool m_bSortAnewNext = false;
    bool m_bFitNext = false;
    bool m_bResortOnMoveDelete = false;
    unsigned int m_uNumMovedOrDeleted = 0;
    // The status counts last sent.
    int m_iStatusFolders = m_Unknown;

    // The folder part: the folder set, the way folders are chosen, a load waiting for
    // the scan, and a folder change that waits for the one the worker runs.
    tavelinDirs m_folders;
    bool m_bRecursiveLoad = false;
    bool m_bLoadWhenScanned = false;
    bool m_bChangeRunning = false;
    QSet<QString> m_pendingRemove;
    QSet<QString> m_pendingAdd;
    bool m_bChangePending = false;

    // The watched-folder part: the watcher, the folders whose changes wait, whether an
    // update runs, and what it drops and renames when its records arrive (by path: the
    // records themselves may go with a new load before it ends).
    folderWatcher m_watcher;
    bool m_bWatchFolders = false;
    QSet<QString> m_foldersToUpdate;
    // The folders of the running update, and those of an update cut short: they join
    // the next one.
    QSet<QString> m_foldersUpdating;
    QSet<QString> m_foldersCutShort;
    bool m_bUpdateRunning = false;
    bool m_bUpdateRetryArmed = false;
    QSet<QString> m_updateGone;
    QList<QPair<QString, QFileInfo>> m_updateRenamed;
    QSet<QString> m_saidOnce;
    // The size and modification time (ms) of each record's file when it was loaded, by
    // path, as far as an update needed them.
    QHash<QString, QPair<qint64, qint64>> m_recordStamps;

    // The search part: the request of the running or waiting disk search, its filter
    // switch, the internet service and the counts.
    searchOptions m_searchOptions;
    bool m_bFilterActive = false;
    searchSource m_internetSource = searchSource::Yahoo;
    inetSearchCounts m_searchCounts;
    internetEndpoints m_endpoints;
    int m_iSearchDeadlineMs = internetLoadRequest::m_DefaultDeadlineMs;

    // Last, so that it is destroyed first: its thread writes into the members above.
    tavelinWorker m_worker;
};

#endif
