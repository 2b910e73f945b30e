#include "canvas/tavelinwidget.h"

#include "canvas/canvaspixmapcache.h"
#include "internet/desktopserviceopenurlthread.h"
#include "panels/tlmimedata.h"
#include "panels/tlmsgwidget.h"
#include "thumbs/thumbnailloader.h"

#include <QApplication>
#include <QCollator>
#include <QDateTime>
#include <QDrag>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <mutex>

using lumetra::controllerImage;
using lumetra::refPtr;

namespace {

const thumbnail* asThumbnail(const refPtr<controllerImage>& p)
{
    return static_cast<const thumbnail*>(p.get());
}

thumbnail* asThumbnail(controllerImage* p)
{
    return static_cast<thumbnail*>(p);
}

QRect drawingRect(const controllerImage& image)
{
    return QRect(image.m_iLeft, image.m_iTop, image.m_iRight - image.m_iLeft, image.m_iBottom - image.m_iTop);
}

bool selectedLooking(const thumbnail& t)
{
    return ((t.m_uFlags & thumbnail::m_SelectFlag) && !(t.m_uFlags & thumbnail::m_PreDeSelectFlag)) ||
           (t.m_uFlags & thumbnail::m_PreSelectFlag);
}

// A picture that stands in for the start-up resource when it is missing.
QImage drawnSplash()
{
    QImage picture(480, 300, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    static const QColor tiles[] = {QColor(200, 80, 60),  QColor(220, 160, 60), QColor(90, 160, 90),
                                   QColor(60, 120, 190), QColor(130, 90, 170), QColor(200, 200, 200)};
    for (int i = 0; i < 6; ++i)
        painter.fillRect(QRect(60 + (i % 3) * 125, 30 + (i / 3) * 85, 110, 75), tiles[i]);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(40);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 210, 480, 60), Qt::AlignCenter, "Tavelin");
    return picture;
}

} // namespace

tavelinWidget::tavelinWidget(QWidget* parent)
    : QFrame(parent), m_contextMenu(this),
      m_pPixmaps(std::make_unique<canvasPixmapCache>(this, [this] { requestFrame(m_worker.isBusy() ? m_LoadFrameIntervalMs : m_RefineDelayMs); }))
{
    setObjectName("sortWidget");
    setAccessibleName(tr("Image canvas"));
    setAccessibleDescription(tr("The images of the selected folders, sorted by similarity or as a list. "
                                "Click to select, shift-drag to select a region, drag to pan, "
                                "use the wheel to zoom and double-click to open an image."));
    setBackgroundColor(m_bgColor);
    m_pSplash = QImage(":/splash");
    if (m_pSplash.isNull())
        m_pSplash = drawnSplash();
    setAutoFillBackground(true);
    setMouseTracking(true);
    m_uThumbSize = m_ThumbSize;

    createContextMenu();
    m_worker.init(this);
    const auto queued = Qt::QueuedConnection;
    connect(&m_worker, &tavelinWorker::dirsChanged, this, &tavelinWidget::dirsChanged, queued);
    connect(&m_worker, &tavelinWorker::dirsChangeAborted, this, &tavelinWidget::dirsChangeAborted, queued);
    connect(&m_worker, &tavelinWorker::loadingStarted, this, &tavelinWidget::loadingStarted, queued);
    connect(&m_worker, &tavelinWorker::loadingThumbsDBStarted, this, &tavelinWidget::loadingThumbsDBStarted, queued);
    connect(&m_worker, &tavelinWorker::loadingThumbsDBCompleted, this, &tavelinWidget::loadingThumbsDBCompleted,
            queued);
    connect(&m_worker, &tavelinWorker::repaintWidget, this, &tavelinWidget::repaintRequested, queued);
    connect(&m_worker, &tavelinWorker::updateStatusBar, this, &tavelinWidget::updateStatusBarRequested, queued);
    connect(&m_worker, &tavelinWorker::updateStatusBar2, this, &tavelinWidget::updateStatusBar2Requested, queued);
    connect(&m_worker, &tavelinWorker::loadCompleted, this, &tavelinWidget::loadCompleted, queued);
    connect(&m_worker, &tavelinWorker::loadAborted, this, &tavelinWidget::loadAborted, queued);
    connect(&m_worker, &tavelinWorker::loadSimilarCompleted, this, &tavelinWidget::loadSimilarCompleted, queued);
    connect(&m_worker, &tavelinWorker::loadSimilarAborted, this, &tavelinWidget::loadSimilarAborted, queued);
    connect(&m_worker, &tavelinWorker::inetLoadCompleted, this, &tavelinWidget::inetLoadCompleted, queued);
    connect(&m_worker, &tavelinWorker::inetLoadAborted, this, &tavelinWidget::inetLoadAborted, queued);
    connect(&m_worker, &tavelinWorker::inetLoadFailed, this, &tavelinWidget::inetLoadFailed, queued);
    connect(&m_worker, &tavelinWorker::inetLoadSimilarCompleted, this, &tavelinWidget::inetLoadSimilarCompleted,
            queued);
    connect(&m_worker, &tavelinWorker::inetLoadSimilarAborted, this, &tavelinWidget::inetLoadSimilarAborted, queued);
    connect(&m_worker, &tavelinWorker::sortingStarted, this, &tavelinWidget::colorSortStarted, queued);
    connect(&m_worker, &tavelinWorker::newSort, this, &tavelinWidget::newColorSort, queued);
    connect(&m_worker, &tavelinWorker::sortCompleted, this, &tavelinWidget::colorSortCompleted, queued);
    connect(&m_worker, &tavelinWorker::sortAborted, this, &tavelinWidget::colorSortAborted, queued);
    connect(&m_worker, &tavelinWorker::dirCreated, this, &tavelinWidget::dirCreatedByWorker);
    connect(&m_worker, &tavelinWorker::inserted, this, &tavelinWidget::updateProgressBar, queued);

    reset();
    m_controller.reset(false);
    m_bSplashPending = true;
    m_selectionRect = QRect();
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::WheelFocus);

    m_pMsgWidget = new TLMsgWidget(this);
    m_pMsgWidget->setObjectName("msgWidget");
    m_pMsgWidget->resize(m_MsgWidth, m_MsgHeight);
    m_pMsgStart = new TLMsgWidget(this);
    m_pMsgStart->setObjectName("msgStart");
    m_pMsgStart->resize(m_MsgWidth, m_MsgHeight);
    m_pMsgStart->setStyleSheet("color : black");
    connect(m_pMsgStart->addButton(tr("Load and sort images")), &QPushButton::clicked, this,
            &tavelinWidget::loadAndSortBtnClicked);
    hideMsgWidgets();

    m_sorter.setMutex(&m_canvasMutex);
    m_searcher.setMutex(&m_canvasMutex);
    m_sorter.enableAutoMutex(false);
    m_sorter.enableMutex();
    m_searcher.enableMutex();
    m_sorter.attach(&m_controller);
    m_searcher.attach(&m_controller);
    m_controller.reset(false);
    m_controller.registerPaintRequestCallback(&tavelinWidget::repaintRequestedStaticCB, this);
    m_sorter.setImages(&m_images);
}

tavelinWidget::~tavelinWidget()
{
    // The worker writes into the lists and engine objects below; it ends first.
    m_worker.stop();
}

QSize tavelinWidget::minimumSizeHint() const
{
    return QSize(50, 50);
}

void tavelinWidget::repaintRequestedStaticCB(void* user)
{
    // The controller calls this on whichever thread ran its update (the worker's
    // during a sort); painting happens on the GUI thread only.
    auto* self = static_cast<tavelinWidget*>(user);
    if (QThread::currentThread() == self->thread())
        self->update();
    else
        QMetaObject::invokeMethod(self, qOverload<>(&QWidget::update), Qt::QueuedConnection);
}

double tavelinWidget::dimFactor() const
{
    return m_sorter.dimFactor();
}

std::size_t tavelinWidget::numImages()
{
    std::lock_guard<TLMutex> guard(m_canvasMutex);
    return m_images.size();
}

tavelinWidget::imageList tavelinWidget::images()
{
    std::lock_guard<TLMutex> guard(m_canvasMutex);
    return m_images;
}

tavelinWidget::imageList tavelinWidget::imagesByName()
{
    std::lock_guard<TLMutex> guard(m_canvasMutex);
    return m_imagesByName;
}

tavelinWidget::imageList tavelinWidget::imagesByDate()
{
    std::lock_guard<TLMutex> guard(m_canvasMutex);
    return m_imagesByDate;
}

tavelinWidget::imageList tavelinWidget::imagesBySize()
{
    std::lock_guard<TLMutex> guard(m_canvasMutex);
    return m_imagesBySize;
}

// --- state, status and the small slots ------------------------------------------

void tavelinWidget::setState(state s)
{
    m_state = s;
    emit stateChanged();
}

void tavelinWidget::sendStatus(const QString& dirs, const QString& files)
{
    m_strNumDirs = dirs;
    m_strNumFiles = files;
    emit setStatusWidget(dirs, files);
}

void tavelinWidget::sendSelection(const QString& selected)
{
    m_strNumSelected = selected;
    emit setNumSelected(selected);
}

void tavelinWidget::setSearchOptions(const QString& query, unsigned int nQueries, unsigned int nSimilarQueries,
                                     unsigned int nShowSimilars)
{
    m_worker.setQuery(query);
    m_worker.setNumInetResults(nQueries);
    m_worker.setNumInetSimilarResults(qMax(nQueries, nSimilarQueries));
    m_worker.setNumSimilarShown(qMin(nSimilarQueries, nShowSimilars));
}

void tavelinWidget::setInetSearchService(int i)
{
    m_iInetSearchService = i;
}

void tavelinWidget::enableRecursiveLoad(bool b)
{
    m_bRecursiveLoad = b;
}

void tavelinWidget::enableAutoLoad(bool b)
{
    m_bAutoLoad = b;
}

void tavelinWidget::enablePreviewOnMouseOver(bool b)
{
    m_bPreviewOnMouseOver = b;
}

void tavelinWidget::enableResortOnMoveDelete(bool b)
{
    m_bResortOnMoveDelete = b;
}

void tavelinWidget::disableWarnings(bool b)
{
    m_bDisableWarnings = b;
}

void tavelinWidget::setDimFactor(double f)
{
    m_sorter.setDimFactor(f);
}

void tavelinWidget::setBackgroundColor(const QColor& color)
{
    m_bgColor = color;
    QPalette p = palette();
    p.setColor(QPalette::Window, m_bgColor);
    setPalette(p);
}

void tavelinWidget::zoomIn()
{
    m_controller.onZoomIn();
}

void tavelinWidget::zoomOut()
{
    m_controller.onZoomOut();
}

void tavelinWidget::resetZoom(bool bForceRedraw)
{
    m_controller.resetZoom(bForceRedraw);
}

void tavelinWidget::resetZoom()
{
    resetZoom(true);
}

void tavelinWidget::resetVisualization(bool bRedraw)
{
    m_controller.reset(bRedraw);
}

void tavelinWidget::resetVisualization()
{
    resetVisualization(true);
}

void tavelinWidget::hideMsgWidgets()
{
    m_pMsgWidget->hide();
    m_pMsgStart->hide();
}

void tavelinWidget::splashWindowShown()
{
    m_bSplashPending = false;
    update();
}

void tavelinWidget::dirCreatedByWorker(const QString& dir)
{
    emit refreshFileSystemPath(dir);
    emit dirCreated(dir);
}

void tavelinWidget::updateProgressBar(unsigned int) {}

// --- lists ------------------------------------------------------------------------

void tavelinWidget::reset()
{
    m_uNumExpected = 0;
    m_bLoadingThumbsDB = false;
    m_uNumSelected = 0;
    m_uNumMovedOrDeleted = 0;
    m_bResortPending = false;
    m_worker.setFilterActive(false);
    m_bInetKeywordSearch = false;
    m_bInetSimilarSearch = false;
    m_bDiskSimilarSearch = false;
    {
        // The worker may still be between two folders of a load that is being
        // stopped; records are released under the lock that guards their counters.
        std::lock_guard<TLMutex> guard(m_canvasMutex);
        allocate(0, false);
    }
    sendStatus("-", "-");
    sendSelection("-");
}

void tavelinWidget::allocate(unsigned int n, bool keep)
{
    if (!keep) {
        m_imagesByName.clear();
        m_imagesByDate.clear();
        m_imagesBySize.clear();
        m_images.clear();
        m_imagesByName.shrink_to_fit();
        m_imagesByDate.shrink_to_fit();
        m_imagesBySize.shrink_to_fit();
        m_images.shrink_to_fit();
    }
    m_uNumExpected = n;
    if (!keep && n > 0) {
        m_imagesByName.reserve(n);
        m_imagesByDate.reserve(n);
        m_imagesBySize.reserve(n);
        m_images.reserve(n);
    }
}

void tavelinWidget::copyDownloadedSimilarItems()
{
    std::lock_guard<TLMutex> guard(m_canvasMutex);
    allocate(0, false);
    const lumetra::resultMap<controllerImage>* results = m_searcher.dynamicSearchResults();
    if (!results)
        return;
    m_uNumExpected = unsigned(results->size());
    m_images.reserve(results->size());
    for (const auto& entry : *results)
        m_images.push_back(entry.second);
}

void tavelinWidget::waitForWorker()
{
    m_worker.abortSilently(true);
    std::unique_lock<std::mutex> lock(m_waitMutex);
    m_workerIdle.wait(lock, [this] { return m_worker.isQuiet(); });
}

void tavelinWidget::fillSortedLists()
{
    const bool inet = m_bInetResults;
    const bool yahoo = inet && m_iInetSearchService == 0;
    // The sort keys are computed once per record: comparing through QCollator and
    // QFileInfo in every step of the sort costs tens of milliseconds for a thousand
    // images on the GUI thread.
    struct keys {
        refPtr<controllerImage> record;
        QCollatorSortKey name;
        QDateTime date;
        qint64 size;
    };
    QCollator collator;
    std::vector<keys> all;
    all.reserve(m_images.size());
    for (const auto& p : m_images) {
        const thumbnail* t = asThumbnail(p);
        qint64 size = 0;
        if (!(t->m_uFlags & thumbnail::m_INetFlag))
            size = t->m_FileInfo.size();
        else if (t->m_uFlags & thumbnail::m_IsFromYahooFlag)
            size = qint64(t->m_YahooResult.width) * qint64(t->m_YahooResult.height);
        all.push_back({p, collator.sortKey(t->nameToSort()), inet ? QDateTime() : t->m_FileInfo.lastModified(), size});
    }
    const auto fill = [&all](imageList& list, auto before) {
        std::vector<const keys*> order;
        order.reserve(all.size());
        for (const keys& k : all)
            order.push_back(&k);
        std::stable_sort(order.begin(), order.end(), [&before](const keys* a, const keys* b) { return before(*a, *b); });
        list.reserve(order.size());
        for (const keys* k : order)
            list.push_back(k->record);
    };
    if (!inet || yahoo) {
        fill(m_imagesByName, [](const keys& a, const keys& b) { return a.name.compare(b.name) < 0; });
        fill(m_imagesBySize, [](const keys& a, const keys& b) { return a.size > b.size; });
    }
    if (!inet)
        fill(m_imagesByDate, [](const keys& a, const keys& b) { return a.date < b.date; });
}

// --- sort modes -------------------------------------------------------------------

void tavelinWidget::setSortMode(sortMode mode, bool bForceRedraw)
{
    if (mode == m_sortMode) {
        if (mode == SortByColor && m_bResortPending) {
            m_sorter.setImages(&m_images);
            m_worker.sort(5);
            m_bResortPending = false;
        } else if (bForceRedraw) {
            update();
        }
        return;
    }
    m_sortMode = mode;
    emit sortModeChanged();
    switch (mode) {
    case SortByName:
    case SortByDate:
    case SortBySize:
        m_controller.setMode(lumetra::sorterListMode, false);
        m_sorter.setImages(mode == SortByName   ? &m_imagesByName
                           : mode == SortByDate ? &m_imagesByDate
                                                : &m_imagesBySize);
        m_controller.calculate(bForceRedraw);
        break;
    case SortByColor:
        if (m_bResortPending) {
            m_controller.setMode(lumetra::sorterMapMode, false);
            m_sorter.setImages(&m_images);
            m_worker.sort(5);
            m_bResortPending = false;
        } else {
            m_sorter.setImages(&m_images);
            m_controller.setMode(lumetra::sorterMapMode, bForceRedraw);
        }
        break;
    case SortBySimilarity:
        m_controller.setMode(lumetra::dynamicResultListMode, bForceRedraw);
        break;
    case SortBySimilarityPyramid:
        m_controller.setMode(lumetra::dynamicResultPyramidMode, bForceRedraw);
        break;
    case ListAll:
    case ListInet:
        m_sorter.setImages(&m_images);
        m_controller.setMode(lumetra::sorterListMode, false);
        break;
    }
}

void tavelinWidget::setSortMode(sortMode mode)
{
    setSortMode(mode, true);
}

// --- folder change and load ----------------------------------------------------------

void tavelinWidget::changeDirs(const QSet<QString>& dirsToRemove, const QSet<QString>& dirsToAdd)
{
    setState(ScanningDirs);
    update();
    m_worker.changeDirs(dirsToRemove, dirsToAdd, m_bRecursiveLoad);
    sendStatus("-", "-");
    sendSelection("-");
}

void tavelinWidget::dirsChanged()
{
    if (m_bDiskSearchMode) {
        diskSearchDirsChanged();
        return;
    }
    setState(Idle);
    if (m_bAutoLoad) {
        load(false);
        m_bAutoLoad = false;
        return;
    }
    if (dirs().dirty()) {
        setState(DirsChanged);
        m_pMsgStart->show();
        sendStatus("-", "-");
        sendSelection("-");
    } else {
        setState(Idle);
        emit sortModeChanged();
        if (!m_bInetKeywordSearch && !m_bInetSimilarSearch) {
            sendStatus(QString::number(dirs().m_mapDirs.size()), QString::number(m_images.size()));
            m_uNumSelected = 0;
            sendSelection("0");
        }
        hideMsgWidgets();
    }
    update();
}

void tavelinWidget::dirsChangeAborted()
{
    // Escape while the folders of a disk search are scanned ends that search.
    m_bDiskSearchMode = false;
    m_bPaintSuspended = false;
    hideMsgWidgets();
    const tavelinDirs& d = dirs();
    const QSet<QString>& last = m_bRecursiveLoad ? d.m_setRecursiveRoots : d.m_setLoaded;
    emit lastLoadedDirs(QStringList(last.begin(), last.end()));
    setState(Idle);
    emit sortModeChanged();
    update();
}

bool tavelinWidget::load(bool)
{
    if (!dirs().dirty())
        return false;
    emit imageClicked(nullptr);
    waitForWorker();
    if (!dirs().m_mapDirs.isEmpty()) {
        reset();
        m_pPixmaps->clear();
        m_controller.reset(true);
        setSortMode(ListAll, true);
        m_worker.load(false);
    } else {
        reset();
        update();
    }
    return true;
}

void tavelinWidget::showImages(const imageList& records)
{
    waitForWorker();
    reset();
    m_pPixmaps->clear();
    {
        std::lock_guard<TLMutex> guard(m_canvasMutex);
        allocate(unsigned(records.size()), false);
        m_images = records;
    }
    m_controller.reset(false);
    setSortMode(ListAll, false);
    m_bInetResults = false;
    m_bSimilarResults = false;
    _loadCompleted(true, false);
}

bool tavelinWidget::load()
{
    return load(false);
}

void tavelinWidget::loadAndSortBtnClicked()
{
    hideMsgWidgets();
    if (m_state == DirsChanged)
        load(false);
}

void tavelinWidget::escPressed()
{
    if (m_state == AwaitingSearchDir)
        return;
    hideMsgWidgets();
    if (m_state != Idle)
        m_worker.abort();
    else
        emit deSelectDirs();
}

// --- worker slots -------------------------------------------------------------------

void tavelinWidget::loadingStarted()
{
    setState(Loading);
    hideMsgWidgets();
    update();
}

void tavelinWidget::loadingThumbsDBStarted()
{
    m_bLoadingThumbsDB = true;
    update();
}

void tavelinWidget::loadingThumbsDBCompleted()
{
    m_bLoadingThumbsDB = false;
}

void tavelinWidget::repaintRequested()
{
    if (m_sortMode == SortBySimilarity)
        copyDownloadedSimilarItems();
    else if (m_sortMode == ListInet)
        m_controller.calculate(false);
    bool empty;
    {
        std::lock_guard<TLMutex> guard(m_canvasMutex);
        empty = m_images.empty();
    }
    if (!empty)
        requestFrame(m_LoadFrameIntervalMs);
}

void tavelinWidget::requestFrame(qint64 spacingMs)
{
    // A load asks for a frame every few images, the small-picture cache whenever a
    // batch is ready: the frames are spaced so that the GUI thread keeps time for the
    // user.
    const qint64 since = m_lastFrame.isValid() ? m_lastFrame.elapsed() : spacingMs;
    if (since >= spacingMs) {
        update();
    } else if (!m_bFramePending) {
        m_bFramePending = true;
        QTimer::singleShot(int(spacingMs - since), this, [this] {
            m_bFramePending = false;
            update();
        });
    }
}

void tavelinWidget::updateStatusBarRequested()
{
    QString dirsText, filesText;
    {
        std::lock_guard<TLMutex> guard(m_canvasMutex);
        dirsText = QString::number(dirs().m_setLoaded.size());
        filesText = QString::number(m_images.size());
    }
    sendStatus(dirsText, filesText);
}

void tavelinWidget::updateStatusBar2Requested(unsigned int dirsDone, unsigned int filesDone)
{
    sendStatus(QString::number(dirsDone), QString::number(filesDone));
}

void tavelinWidget::loadCompleted()
{
    m_bInetResults = false;
    m_bSimilarResults = false;
    _loadCompleted(true, false);
}

void tavelinWidget::loadAborted()
{
    m_bInetResults = false;
    m_bSimilarResults = false;
    setState(DirsChanged);
    reset();
    m_pPixmaps->clear();
    update();
}

void tavelinWidget::loadSimilarCompleted()
{
    m_bInetResults = false;
    m_bSimilarResults = true;
    emit deSelectDirs();
    // A stopped load asked for no last frame: the results ranked so far are shown.
    if (m_sortMode == SortBySimilarity)
        copyDownloadedSimilarItems();
    _loadCompleted(false, true);
}

void tavelinWidget::loadSimilarAborted()
{
    loadSimilarCompleted();
}

void tavelinWidget::inetLoadCompleted()
{
    emit deSelectDirs();
    m_bInetResults = true;
    m_bSimilarResults = false;
    _loadCompleted(true, false);
}

void tavelinWidget::inetLoadAborted()
{
    inetLoadCompleted();
}

void tavelinWidget::inetLoadFailed(const QString& errStr)
{
    emit deSelectDirs();
    m_bInetResults = false;
    m_bSimilarResults = false;
    QMessageBox::warning(this, tr("Internet search failed"), errStr, QMessageBox::Ok);
    _loadCompleted(false, false);
}

void tavelinWidget::inetLoadSimilarCompleted()
{
    emit deSelectDirs();
    m_bInetResults = true;
    m_bSimilarResults = true;
    _loadCompleted(false, true);
    emit sortModeChanged();
}

void tavelinWidget::inetLoadSimilarAborted()
{
    inetLoadSimilarCompleted();
}

void tavelinWidget::colorSortStarted()
{
    m_bPaintSuspended = true;
    setState(Sorting);
}

void tavelinWidget::newColorSort()
{
    if (m_sortMode == SortByColor)
        update();
}

void tavelinWidget::colorSortCompleted()
{
    m_bPaintSuspended = false;
    if (m_sortMode == SortByColor)
        update();
    setState(Idle);
}

void tavelinWidget::colorSortAborted()
{
    colorSortCompleted();
}

void tavelinWidget::_loadCompleted(bool startSort, bool showSimilar)
{
    {
        // The last writer of the lists has finished once the lock is free.
        std::lock_guard<TLMutex> guard(m_canvasMutex);
    }
    if (m_bDiskSearchMode) {
        emit deSelectDirs();
        if (m_images.empty()) {
            setState(Idle);
            m_pMsgWidget->reset();
            m_pMsgWidget->setText(tr("No images found !"));
            connect(m_pMsgWidget->addButton(tr("OK")), &QPushButton::clicked, this, &tavelinWidget::stopSearchDisk);
            m_pMsgWidget->show();
            return;
        }
        m_bDiskSearchMode = false;
        m_worker.setFilterActive(false);
        {
            std::lock_guard<TLMutex> guard(m_canvasMutex);
            dirs().m_setLoaded.clear();
        }
        hideMsgWidgets();
    }
    if (!m_images.empty()) {
        // No job runs now (the worker reported); the lists are the GUI thread's.
        {
            std::lock_guard<TLMutex> guard(m_canvasMutex);
            fillSortedLists();
        }
        if (startSort) {
            m_controller.reset(false);
            setSortMode(SortByColor, false);
            m_sorter.setImages(&m_images);
            m_worker.sort(5);
        } else {
            if (showSimilar)
                setSortMode(SortBySimilarity, true);
            m_bResortPending = true;
            setState(Idle);
        }
        if (m_bInetResults)
            sendStatus("-", QString::number(m_images.size()));
        else
            sendStatus(QString::number(dirs().m_mapDirs.size()), QString::number(m_images.size()));
        m_uNumSelected = 0;
        sendSelection("0");
    } else {
        setState(Idle);
    }
    hideMsgWidgets();
}

// --- disk and internet search ----------------------------------------------------------
// The start of a search and the disk search's prompts are in tavelinwidget_search.cpp.

void tavelinWidget::searchDiskAborted()
{
    setState(Idle);
    m_bPaintSuspended = false;
    m_bDiskSearchMode = false;
    dirsChangeAborted();
}

void tavelinWidget::stopSearchDisk()
{
    m_bDiskSearchMode = false;
    m_worker.setFilterActive(false);
    {
        std::lock_guard<TLMutex> guard(m_canvasMutex);
        dirs().m_setLoaded.clear();
    }
    hideMsgWidgets();
}

// The operations on the selection and the context menu are in tavelinwidget_selection.cpp.

// --- painting -------------------------------------------------------------------------

void tavelinWidget::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (m_bSplashPending) {
        QPainter painter(this);
        paintStartUpScreen(painter);
        QTimer::singleShot(m_SplashMilliseconds, this, &tavelinWidget::splashWindowShown);
        return;
    }
    if (m_state == ScanningDirs) {
        paintScanningScreen();
        return;
    }
    if (!isEnabled() && m_bLoadingThumbsDB) {
        hideMsgWidgets();
        return;
    }
    if (m_bPaintSuspended)
        return;
    if (isEnabled() && m_state == DirsChanged) {
        paintDirsDirtyScreen();
        return;
    }
    bool empty;
    {
        std::lock_guard<TLMutex> guard(m_canvasMutex);
        empty = m_images.empty();
    }
    if (empty) {
        paintNothingChosenScreen();
        return;
    }
    if (m_sortMode == ListAll)
        m_controller.calculate(false);
    m_lastFrame.start();
    QPainter painter(this);
    paintImages(painter, event->rect());
}

void tavelinWidget::paintStartUpScreen(QPainter& painter)
{
    setBackgroundColor(m_bgColor);
    if (m_pSplash.isNull())
        return;
    const double s = std::min({1.0, double(width()) / m_pSplash.width(), double(height()) / m_pSplash.height()});
    const int w = int(m_pSplash.width() * s);
    const int h = int(m_pSplash.height() * s);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(width() / 2 - w / 2, height() / 2 - h / 2, w, h), m_pSplash);
}

void tavelinWidget::paintScanningScreen()
{
    if (m_bDiskSearchMode)
        return;
    const QString text = tr("Scanning directories, please wait... Press ESC to abort...");
    if (m_pMsgWidget->isVisible() && m_pMsgWidget->text() == text)
        return;
    hideMsgWidgets();
    m_pMsgWidget->reset();
    m_pMsgWidget->setText(text);
    m_pMsgWidget->show();
}

void tavelinWidget::paintDirsDirtyScreen()
{
    const tavelinDirs& d = dirs();
    const qsizetype folders = d.m_mapDirs.size();
    const unsigned int files = d.numFiles();
    m_strNumDirs = QString::number(folders);
    m_strNumFiles = QString::number(files);
    const QString hint = addFoldersHint();
    QString text;
    bool toStart = true;
    if (folders == 0) {
        text = tr("No folder selected");
        toStart = false;
    } else if (files == 0) {
        text = folders == 1 ? tr("Selected folder does not contain image files.")
                            : tr("Selected folders do not contain image files.");
        toStart = false;
    } else if (folders == 1) {
        text = (files == 1 ? tr("Selected folder contains one image file.")
                           : tr("Selected folder contains %1 image files.").arg(files)) +
               hint;
    } else {
        text = (files == 1 ? tr("Selected folders contain one image file.")
                           : tr("Selected folders contain %1 image files.").arg(files)) +
               hint;
    }
    if (toStart) {
        m_pMsgWidget->hide();
        if (m_pMsgStart->text() != text)
            m_pMsgStart->setText(text);
        m_pMsgStart->show();
        return;
    }
    if (m_bDiskSearchMode)
        return;
    if (m_pMsgWidget->isVisible() && !m_pMsgStart->isVisible() && m_pMsgWidget->text() == text)
        return; // showing the panel again would paint again, and again
    hideMsgWidgets();
    m_pMsgWidget->reset();
    m_pMsgWidget->setText(text);
    m_pMsgWidget->show();
}

QString tavelinWidget::addFoldersHint()
{
#ifdef Q_OS_MACOS
    const QString key = QStringLiteral("Cmd");
#else
    const QString key = QStringLiteral("Ctrl");
#endif
    return tr("\n\nUse %1- or Shift-click to add more folders.").arg(key);
}

void tavelinWidget::paintNothingChosenScreen()
{
    if (m_state != Idle || m_bDiskSearchMode || m_bInetResults || !dirs().m_mapDirs.isEmpty())
        return;
    // Another message on show (a question, "No images found !") stays until answered.
    if (m_pMsgWidget->isVisible() || m_pMsgStart->isVisible())
        return;
    const QString text = tr("Choose a folder in the Explorer on the left, or File \u2192 Open Folder...");
    m_pMsgWidget->reset();
    m_pMsgWidget->setText(text);
    m_pMsgWidget->show();
}

void tavelinWidget::paintImages(QPainter& painter, const QRect& dirty)
{
    const bool busy = m_worker.isBusy();
    setBackgroundColor(m_bgColor);
    const qreal dpr = devicePixelRatioF();
    // While a job fills the canvas the frames change all the time: pictures are
    // sampled from the nearest small copy (a third of the cost); the finished canvas
    // is painted smoothly.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, !busy);

    // Exact-size copies of the small pictures are made up to a number of pixels per
    // frame; what is left is drawn scaled and refined in the next frames.
    // While a job runs the sizes change from frame to frame: no exact copies then.
    qint64 copyPixels = busy ? 0 : m_CopyPixelsPerFrame;
    bool refine = false;

    std::unique_lock<TLMutex> guard(m_canvasMutex, std::defer_lock);
    if (busy)
        guard.lock();
    for (const refPtr<controllerImage>& p : m_images) {
        thumbnail* t = asThumbnail(p.get());
        const std::uint32_t flags = t->m_uFlags;
        const bool drawable = !(flags & thumbnail::m_MovedOrDeletedFlag) && (flags & thumbnail::m_ValidFlag) &&
                              p->visible();
        const QRect target = drawingRect(*p);
        if (!drawable || !target.intersects(dirty)) {
            if (!t->m_FullImage.isNull() && !busy)
                t->m_FullImage = QImage(); // not on screen: the file is read again when it is
            continue;
        }
        const bool large = target.width() > m_FullImageThreshold || target.height() > m_FullImageThreshold;
        const QImage* picture = nullptr;
        bool provisional = false;
        if (busy || (flags & thumbnail::m_INetFlag) || !large) {
            if (!t->m_FullImage.isNull())
                t->m_FullImage = QImage();
        } else {
            if (t->m_FullImage.isNull()) {
                emit startWorking();
                // Never more pixels than the canvas can show at this density, so that a
                // few camera pictures on screen do not take hundreds of megabytes. The
                // picture is upright like its thumbnail, and a RAW file shows its preview.
                const int maxSide = qRound(qMax(width(), height()) * dpr * m_FullImageScreenFactor);
                t->m_FullImage = thumbnailLoader::loadFull(t->m_FileInfo.absoluteFilePath(), unsigned(qMax(1, maxSide)));
                emit stoppedWorking();
            }
            if (!t->m_FullImage.isNull())
                picture = &t->m_FullImage;
        }
        if (!picture) {
            // The small copy, or a large picture when it is drawn larger than that
            // (the pool decodes it; until then the small copy stands in).
            const QSize devicePixels(qMax(1, qRound(target.width() * dpr)), qMax(1, qRound(target.height() * dpr)));
            const canvasPixmapCache::answer drawn = m_pPixmaps->picture(*t, devicePixels, copyPixels);
            picture = drawn.picture;
            refine = refine || !drawn.complete;
            provisional = drawn.provisional;
        }
        if (!picture->isNull()) {
            const bool smooth = !busy && !provisional;
            if (smooth != painter.testRenderHint(QPainter::SmoothPixmapTransform))
                painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
            painter.drawImage(target, *picture);
        }
        if (selectedLooking(*t))
            painter.drawRect(target.adjusted(-1, -1, 0, 0));
    }
    if (guard.owns_lock())
        guard.unlock();
    if (!m_selectionRect.isNull())
        painter.drawRect(m_selectionRect);
    m_pPixmaps->flush();
    if (refine && !busy)
        requestFrame(m_RefineDelayMs);
}

// --- pointer and keys -------------------------------------------------------------------

thumbnail* tavelinWidget::imageAt(const QPoint& pos)
{
    // The reference the hit test returns is dropped under the lock that guards its
    // counter; the record itself lives on in m_images, which only this thread empties
    // while no job runs.
    std::lock_guard<TLMutex> guard(m_canvasMutex);
    if (m_images.empty())
        return nullptr;
    thumbnail* t = asThumbnail(m_controller.getImageAt(pos.x(), pos.y()).get());
    // A moved or deleted image stays in the lists, undrawn, until the next re-sort.
    return t && !(t->m_uFlags & thumbnail::m_MovedOrDeletedFlag) ? t : nullptr;
}

void tavelinWidget::mousePressEvent(QMouseEvent* event)
{
    if (m_state != Idle || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressModifiers = event->modifiers();
    m_pressPos = event->position().toPoint();
    if (!(m_pressModifiers & Qt::ShiftModifier))
        m_controller.onMouseDown(m_pressPos.x(), m_pressPos.y());
    event->accept();
}

void tavelinWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (m_state != Idle) {
        event->ignore();
        return;
    }
    const QPoint pos = event->position().toPoint();
    if (event->buttons() == Qt::LeftButton) {
        if (!m_bPanning && m_selectionRect.isNull())
            m_bDragCandidate = !(m_pressModifiers & Qt::ShiftModifier) && pressedInsideImage();
        if (m_bDragCandidate) {
            // The image goes, the view stays: end the controller's pan first.
            m_controller.onMouseLeave();
            m_controller.onMouseMove(pos.x(), pos.y());
            startImageDrag();
        } else {
            m_controller.onMouseMove(pos.x(), pos.y());
            if (m_pressModifiers & Qt::ShiftModifier)
                m_selectionRect = QRect(QPoint(qMin(m_pressPos.x(), pos.x()), qMin(m_pressPos.y(), pos.y())),
                                        QPoint(qMax(m_pressPos.x(), pos.x()) - 1, qMax(m_pressPos.y(), pos.y()) - 1));
            else
                m_bPanning = true;
        }
        event->accept();
        update();
        return;
    }
    m_controller.onMouseMove(pos.x(), pos.y());
    if (event->buttons() == Qt::NoButton) {
        m_bPanning = false;
        if (m_bPreviewOnMouseOver && m_state == Idle)
            emit imageHovered(imageAt(pos));
    }
    event->ignore();
}

bool tavelinWidget::pressedInsideImage()
{
    // The gesture is decided by the press: with Shift a rubber band; else inside the
    // inner two thirds of an image it drags that image, wherever the pointer goes, and
    // elsewhere it pans. It stays so until the release.
    const thumbnail* hit = imageAt(m_pressPos);
    if (!hit)
        return false;
    const int w = hit->m_iRight - hit->m_iLeft;
    const int h = hit->m_iBottom - hit->m_iTop;
    const QPoint p = m_pressPos;
    return hit->m_iLeft + w / 6 < p.x() && p.x() < hit->m_iRight - 1 - w / 6 && hit->m_iTop + h / 6 < p.y() &&
           p.y() < hit->m_iBottom - 1 - h / 6;
}

void tavelinWidget::toggle(thumbnail* record)
{
    if (record->m_uFlags & thumbnail::m_SelectFlag) {
        record->m_uFlags &= thumbnail::m_SelectMask & thumbnail::m_PreDeSelectMask;
        --m_uNumSelected;
    } else {
        record->m_uFlags |= thumbnail::m_SelectFlag;
        record->m_uFlags &= thumbnail::m_PreSelectMask;
        ++m_uNumSelected;
    }
}

void tavelinWidget::mouseReleaseEvent(QMouseEvent* event)
{
    m_bPanning = false;
    m_bDragCandidate = false;
    if (event->button() != Qt::LeftButton) {
        event->ignore();
    } else if (m_state != Idle) {
        event->ignore();
        return;
    } else {
        const unsigned int before = m_uNumSelected;
        const QPoint pos = event->position().toPoint();
        const bool shift = m_pressModifiers & Qt::ShiftModifier;
        // The hit test takes the canvas lock itself; the reference it returns is
        // dropped under that lock, which guards its counter.
        refPtr<controllerImage> hit = m_controller.onMouseUp(pos.x(), pos.y(), false, !shift);
        thumbnail* t = nullptr;
        {
            std::lock_guard<TLMutex> guard(m_canvasMutex);
            t = asThumbnail(hit.get());
            hit = refPtr<controllerImage>();
        }
        // A Shift press is not passed to the controller (it would pan), so the click
        // test against the press point is made here.
        if (shift && unsigned((pos - m_pressPos).manhattanLength()) < m_controller.clickSensitivity())
            t = imageAt(pos);
        // The gap a moved or deleted image left is no image to click.
        if (t && (t->m_uFlags & thumbnail::m_MovedOrDeletedFlag))
            t = nullptr;
        if (shift) {
            if (!m_selectionRect.isNull())
                selectionRectChanged(m_selectionRect, !(m_pressModifiers & Qt::AltModifier));
            if (m_uNumSelected == before && t) {
                toggle(t);
                emit imageClicked(t);
            }
        } else {
            if (t && t->visible()) {
                toggle(t);
                const bool nowSelected = t->m_uFlags & thumbnail::m_SelectFlag;
                emit imageClicked(nowSelected ? t : nullptr);
            } else {
                emit imageClicked(nullptr);
            }
        }
        if (m_uNumSelected != before)
            emit selectionChanged();
        event->accept();
    }
    m_pressModifiers = Qt::NoModifier;
    m_selectionRect = QRect();
    sendSelection(QString::number(m_uNumSelected));
    update();
}

void tavelinWidget::selectionRectChanged(const QRect& rect, bool select)
{
    unsigned int count = 0;
    for (const refPtr<controllerImage>& p : m_images) {
        thumbnail* t = asThumbnail(p.get());
        if (p->visible() && QRect(QPoint(p->m_iLeft, p->m_iTop), QPoint(p->m_iRight - 1, p->m_iBottom - 1)).intersects(rect)) {
            if (select) {
                t->m_uFlags |= thumbnail::m_SelectFlag;
                t->m_uFlags &= thumbnail::m_PreSelectMask;
            } else {
                t->m_uFlags &= thumbnail::m_SelectMask & thumbnail::m_PreDeSelectMask;
            }
        }
        if (t->m_uFlags & thumbnail::m_SelectFlag)
            ++count;
    }
    m_uNumSelected = count;
    update();
}

void tavelinWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (m_state != Idle) {
        event->ignore();
        return;
    }
    m_pressPos = event->position().toPoint();
    const thumbnail* t = imageAt(m_pressPos);
    if (!t)
        return;
    if (t->m_uFlags & thumbnail::m_NotLoadedFlag) {
        QMessageBox::critical(this, tr("Error"), tr("Could not open image file ") + t->m_FileInfo.absoluteFilePath(),
                              QMessageBox::Ok);
        return;
    }
    (new desktopServiceOpenUrlThread(addressOf(*t)))->start(QThread::InheritPriority);
}

void tavelinWidget::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        event->ignore();
        return;
    }
    if (delta > 0)
        m_controller.onZoomIn();
    else
        m_controller.onZoomOut();
    event->accept();
}

void tavelinWidget::leaveEvent(QEvent*)
{
    m_controller.onMouseLeave();
    if (m_bPreviewOnMouseOver)
        emit imageHovered(nullptr);
}

void tavelinWidget::enterEvent(QEnterEvent*) {}

void tavelinWidget::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        escPressed();
        event->accept();
        return;
    }
    if (event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) {
        m_bDragCandidate = false;
        event->accept();
        return;
    }
    event->ignore();
}

void tavelinWidget::keyReleaseEvent(QKeyEvent* event)
{
    event->ignore();
}

void tavelinWidget::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    const QPoint corner(width() / 2 - 133, height() / 2 - 75);
    m_pMsgWidget->move(corner);
    m_pMsgStart->move(corner);
    m_controller.setCanvasSize(width(), height(), true);
}

void tavelinWidget::startImageDrag()
{
    const thumbnail* t = imageAt(m_pressPos);
    if (!t)
        return;
    emit startDrag();
    // The record for the search panel's examples, the text "Tavelin thumbnail" and,
    // for a file, its address for file managers and other programs.
    auto* drag = new QDrag(this);
    drag->setMimeData(new TLMimeData(*t));
    drag->setPixmap(QPixmap::fromImage(t->largePicture().scaled(100, 100, Qt::KeepAspectRatio, Qt::FastTransformation)));
    drag->setHotSpot(QPoint(50, 50));
    // Copy only: with the file's address a file manager would otherwise move the photo
    // away behind the canvas's back.
    drag->exec(Qt::CopyAction);
    m_bDragCandidate = false;
}
