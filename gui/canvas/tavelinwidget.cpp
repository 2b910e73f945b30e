#include "canvas/tavelinwidget.h"

#include "canvas/canvasaccessible.h"
#include "canvas/canvaspainter.h"
#include "canvas/canvaspixmapcache.h"
#include "canvas/fullimageview.h"
#include "canvas/photoactions.h"
#include "base/logcategories.h"
#include "internet/desktopserviceopenurlthread.h"
#include "panels/tlmimedata.h"
#include "panels/tlmsgwidget.h"

#include <QApplication>
#include <QDrag>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <mutex>

using lumetra::controllerImage;
using lumetra::refPtr;

namespace {

thumbnail* asThumbnail(controllerImage* p)
{
    return static_cast<thumbnail*>(p);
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
    // Six tiles in two rows of three: tile 4 has column 1 and row 1 and starts at x 185, y 115.
    // The last column ends at x 420, which leaves the same 60-pixel margin as on the left of the
    // 480-pixel picture.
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

tavelinWidget::tavelinWidget(canvasModel& model, QWidget* parent)
    : QFrame(parent), m_model(model), m_contextMenu(this),
      m_pPixmaps(std::make_unique<canvasPixmapCache>(
          this,
          [this] {
              noteFileReads();
              requestFrame(m_model.workerBusy() ? m_LoadFrameIntervalMs : m_RefineDelayMs);
          },
          &model.largePictures())),
      m_pOverview(std::make_unique<canvasOverview>([this] { update(); }))
{
    // Before anything asks for the canvas's accessible object (setting its name does),
    // so that the one with the current picture is made.
    canvasAccessible::install(metaObject()->className());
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

    m_pPhotoActions = new photoActions(m_model, this, [this] { return m_pFullView && m_pFullView->isOpen() ? nullptr : currentImage(); });
    connect(m_pPhotoActions, &photoActions::recordChanged, this, [this](const thumbnail* t) {
        m_pPixmaps->clear();
        emit imageClicked(t);
        update();
    });
    m_typeClock.start();
    createContextMenu();
    // The model's requests for a frame may come from any thread (the controller's
    // callback during a sort); the automatic connection queues those.
    connect(&m_model, &canvasModel::updateRequested, this, qOverload<>(&QWidget::update));
    connect(&m_model, &canvasModel::frameRequested, this, [this] { requestFrame(m_LoadFrameIntervalMs); });
    connect(&m_model, &canvasModel::promptRequested, this, &tavelinWidget::showPrompt);
    connect(&m_model, &canvasModel::internetSearchFailed, this, &tavelinWidget::showInternetFailure);
    connect(&m_model, &canvasModel::listsReleased, this, [this] {
        m_pPixmaps->clear();
        noteFileReads();
        // The records are gone: no current picture may point at one.
        m_pCurrent = nullptr;
        m_pAnchor = nullptr;
        m_fullViewRecords.clear();
        describeCurrent();
    });
    connect(&m_model, &canvasModel::stateChanged, this, [this] {
        const state s = m_model.currentState();
        // The scanning message belongs to its scan, whatever the next state shows.
        if (s != ScanningDirs && m_pMsgWidget->isVisible() && m_pMsgWidget->text() == scanningText())
            m_pMsgWidget->hide();
        if (s == Sorting)
            m_sortedSize = size();
        // Results on the canvas: no box left from choosing the folders over them.
        if (s == Idle && m_model.numImages() > 0)
            m_pMsgStart->hide();
    });
    // What the widget reports itself as well, the count as the status shows it.
    connect(&m_model, &canvasModel::selectionCount, this, [this](int selected) {
        emit setNumSelected(selected == canvasModel::m_Unknown ? QStringLiteral("-") : QString::number(selected));
    });
    // Whatever may have changed the records, their places or their pictures has the
    // map walked again at the next frame; zooming and panning alone do not (their
    // layouts ask for frames through updateRequested, so that is not one of these).
    for (auto changed : {&canvasModel::stateChanged, &canvasModel::listsReleased, &canvasModel::sortModeChanged})
        connect(&m_model, changed, this, [this] { m_pOverview->markChanged(); });
    // The count is sent again with every frame: a new count is a new selection.
    connect(&m_model, &canvasModel::selectionCount, this, [this](int selected) {
        if (selected != m_iFramedCount)
            m_pOverview->markChanged();
        m_iFramedCount = selected;
    });
    connect(&m_model, &canvasModel::imageClicked, this, &tavelinWidget::imageClicked);
    connect(&m_model, &canvasModel::startWorking, this, &tavelinWidget::startWorking);
    connect(&m_model, &canvasModel::stoppedWorking, this, &tavelinWidget::stoppedWorking);
    connect(&m_model, &canvasModel::refreshFileSystemPath, this, &tavelinWidget::refreshFileSystemPath);
    connect(&m_model, &canvasModel::foldersUpdated, this, &tavelinWidget::followFoldersInFullView);

    m_pFullView = new fullImageView(this);
    connect(m_pFullView, &fullImageView::closed, this, &tavelinWidget::fullViewClosed);
    // The preview and the info follow the picture the full view shows.
    connect(m_pFullView, &fullImageView::currentChanged, this, [this](int index) {
        if (index >= 0 && std::size_t(index) < m_fullViewRecords.size())
            emit imageHovered(m_fullViewRecords[std::size_t(index)]);
    });
    m_previewTimer.setSingleShot(true);
    m_previewTimer.setInterval(m_PreviewRestMs);
    connect(&m_previewTimer, &QTimer::timeout, this, [this] {
        if (thumbnail* t = currentImage(); t && hasFocus())
            emit imageHovered(t);
    });
    m_reshapeTimer.setSingleShot(true);
    m_reshapeTimer.setInterval(m_ReshapeRestMs);
    connect(&m_reshapeTimer, &QTimer::timeout, this, &tavelinWidget::resortIfReshaped);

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
}

tavelinWidget::~tavelinWidget() = default;

QSize tavelinWidget::minimumSizeHint() const
{
    return QSize(50, 50);
}

// --- the small slots -----------------------------------------------------------------

void tavelinWidget::enablePreviewOnMouseOver(bool b)
{
    m_bPreviewOnMouseOver = b;
}

void tavelinWidget::disableWarnings(bool b)
{
    m_bDisableWarnings = b;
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
    m_model.controller().onZoomIn();
}

void tavelinWidget::zoomOut()
{
    m_model.controller().onZoomOut();
}

void tavelinWidget::resetZoom(bool bForceRedraw)
{
    // The whole map, as after a sort: zoom and pan both start again (a pan kept at
    // zoom 1 shows the map wrapped, its groups cut at the edges).
    m_model.controller().reset(bForceRedraw);
}

void tavelinWidget::resetZoom()
{
    resetZoom(true);
}

void tavelinWidget::resetVisualization()
{
    m_model.controller().reset(true);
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

void tavelinWidget::loadAndSortBtnClicked()
{
    hideMsgWidgets();
    if (m_model.currentState() == DirsChanged)
        m_model.load();
}

void tavelinWidget::requestFrame(qint64 spacingMs)
{
    // A load asks for a frame every few images, the small-picture cache whenever a
    // batch is ready: the frames are spaced so that the GUI thread keeps time for the
    // user.
    if (m_model.workerBusy())
        spacingMs = qMax(spacingMs, m_lastFrameMs * m_BusyFrameShare);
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

// --- the message panels ------------------------------------------------------------------

void tavelinWidget::showPrompt(canvasModel::prompt p)
{
    switch (p) {
    case canvasModel::NoPrompt:
        hideMsgWidgets();
        break;
    case canvasModel::LoadPrompt:
        // Its text is set when the folder count is painted.
        m_pMsgStart->show();
        break;
    case canvasModel::SearchFolderPrompt:
        hideMsgWidgets();
        m_pMsgWidget->reset();
        m_pMsgWidget->setText(tr("Please select a search folder from the explorer!"));
        connect(m_pMsgWidget->addButton(tr("Stop")), &QPushButton::clicked, &m_model, &canvasModel::searchDiskAborted);
        m_pMsgWidget->show();
        break;
    case canvasModel::SearchFolderChosen:
        showSearchFolderChosen();
        break;
    case canvasModel::KeywordMissing:
        m_pMsgWidget->reset();
        m_pMsgWidget->setText(tr("Please enter a keyword !"));
        connect(m_pMsgWidget->addButton(tr("Stop")), &QPushButton::clicked, this, &tavelinWidget::hideMsgWidgets);
        m_pMsgWidget->show();
        break;
    case canvasModel::SearchStopped:
        hideMsgWidgets();
        m_pMsgWidget->reset();
        m_pMsgWidget->setText(m_model.numImages() == 1
                                  ? tr("Search stopped: one image found.")
                                  : tr("Search stopped: %1 images found.").arg(m_model.numImages()));
        connect(m_pMsgWidget->addButton(tr("OK")), &QPushButton::clicked, this, &tavelinWidget::hideMsgWidgets);
        m_pMsgWidget->show();
        break;
    case canvasModel::NoImagesFound:
        m_pMsgWidget->reset();
        m_pMsgWidget->setText(tr("No images found !"));
        connect(m_pMsgWidget->addButton(tr("OK")), &QPushButton::clicked, &m_model, &canvasModel::stopSearchDisk);
        m_pMsgWidget->show();
        break;
    case canvasModel::NoDuplicatesFound:
        m_pMsgWidget->reset();
        m_pMsgWidget->setText(tr("No duplicates found."));
        {
            // The box takes the keys (Return closes it, not the canvas behind) and gives
            // them back to the canvas.
            QPushButton* ok = m_pMsgWidget->addButton(tr("OK"));
            connect(ok, &QPushButton::clicked, this, [this] {
                hideMsgWidgets();
                returnFocus();
            });
            m_pMsgWidget->show();
            ok->setDefault(true);
            ok->setFocus(Qt::OtherFocusReason);
        }
        break;
    }
}

void tavelinWidget::showSearchFolderChosen()
{
    hideMsgWidgets();
    const unsigned int files = m_model.folderCounts().files;
    m_pMsgWidget->reset();
    if (files > 0) {
        const qsizetype folders = m_model.folderCounts().folders;
        m_pMsgWidget->setText(folderCountText(folders, files) + addFoldersHint());
        QPushButton* search = m_pMsgWidget->addButton(tr("Search images"));
        search->setMinimumWidth(m_SearchButtonMinWidth);
        connect(search, &QPushButton::clicked, &m_model, &canvasModel::searchFolder);
    } else {
        m_pMsgWidget->setText(tr("Selected folder does not contain any images.\nPlease select another search folder."));
    }
    connect(m_pMsgWidget->addButton(tr("Stop")), &QPushButton::clicked, &m_model, &canvasModel::searchDiskAborted);
    m_pMsgWidget->show();
}

void tavelinWidget::showInternetFailure(const QString& errStr)
{
    QMessageBox::warning(this, tr("Internet search failed"), errStr, QMessageBox::Ok);
}

// The operations on the selected files and the context menu are in tavelinwidget_selection.cpp.

// --- painting -------------------------------------------------------------------------

void tavelinWidget::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    // The splash shows only while there is nothing else to show: folders being
    // scanned or loaded, or a map ready, replace it at once.
    if (m_bSplashPending && (m_model.currentState() != Idle || m_model.folderCounts().folders > 0 ||
                             m_model.numImages() > 0))
        m_bSplashPending = false;
    if (m_bSplashPending) {
        QPainter painter(this);
        paintStartUpScreen(painter);
        QTimer::singleShot(m_SplashMilliseconds, this, &tavelinWidget::splashWindowShown);
        return;
    }
    if (m_model.currentState() == ScanningDirs) {
        paintScanningScreen();
        return;
    }
    if (!isEnabled() && m_model.loadingThumbsDB()) {
        hideMsgWidgets();
        return;
    }
    if (m_model.paintSuspended())
        return;
    if (isEnabled() && m_model.currentState() == DirsChanged) {
        paintDirsDirtyScreen();
        return;
    }
    if (m_model.numImages() == 0) {
        paintNothingChosenScreen();
        return;
    }
    if (m_model.currentSortMode() == ListAll)
        m_model.controller().calculate(false);
    m_lastFrame.start();
    QPainter painter(this);
    paintImages(painter, event->rect());
    const qint64 ns = m_lastFrame.nsecsElapsed();
    m_lastFrameMs = ns / 1000000;
    qCDebug(lcCanvas, "frame %.1f ms", double(ns) / 1e6);
}

void tavelinWidget::paintStartUpScreen(QPainter& painter)
{
    setBackgroundColor(m_bgColor);
    if (m_pSplash.isNull())
        return;
    // The picture is shrunk to fit but never enlarged. A 480 by 300 picture on a canvas of 240 by
    // 300 gets the factor 0.5 and is drawn as 240 by 150 at x 0, y 75.
    const double s = std::min({1.0, double(width()) / m_pSplash.width(), double(height()) / m_pSplash.height()});
    const int w = int(m_pSplash.width() * s);
    const int h = int(m_pSplash.height() * s);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(width() / 2 - w / 2, height() / 2 - h / 2, w, h), m_pSplash);
}

QString tavelinWidget::scanningText()
{
    return tr("Scanning directories, please wait... Press ESC to abort...");
}

void tavelinWidget::paintScanningScreen()
{
    if (m_model.diskSearchMode())
        return;
    const QString text = scanningText();
    if (m_pMsgWidget->isVisible() && m_pMsgWidget->text() == text)
        return;
    hideMsgWidgets();
    m_pMsgWidget->reset();
    m_pMsgWidget->setText(text);
    m_pMsgWidget->show();
}

void tavelinWidget::paintDirsDirtyScreen()
{
    const canvasModel::folderCount count = m_model.folderCounts();
    const qsizetype folders = count.folders;
    const unsigned int files = count.files;
    const QString hint = addFoldersHint();
    QString text;
    bool toStart = true;
    if (folders == 0) {
        text = tr("No folder selected");
        toStart = false;
    } else if (files == 0) {
        text = folderCountText(folders, files);
        // Images only in the folders below are loaded when the option says so.
        if (!m_model.recursiveLoadEnabled())
            text += tr("\nImages in subfolders are loaded with Options > Load Subdirectories.");
        toStart = false;
    } else {
        text = folderCountText(folders, files) + hint;
    }
    if (toStart) {
        m_pMsgWidget->hide();
        if (m_pMsgStart->text() != text)
            m_pMsgStart->setText(text);
        m_pMsgStart->show();
        return;
    }
    if (m_model.diskSearchMode())
        return;
    if (m_pMsgWidget->isVisible() && !m_pMsgStart->isVisible() && m_pMsgWidget->text() == text)
        return; // showing the panel again would paint again, and again
    hideMsgWidgets();
    m_pMsgWidget->reset();
    m_pMsgWidget->setText(text);
    m_pMsgWidget->show();
}

QString tavelinWidget::folderCountText(qsizetype folders, unsigned int files)
{
    if (files == 0)
        return folders == 1 ? tr("Selected folder does not contain image files.")
                            : tr("Selected folders do not contain image files.");
    if (folders == 1)
        return files == 1 ? tr("Selected folder contains one image file.")
                          : tr("Selected folder contains %1 image files.").arg(files);
    return files == 1 ? tr("Selected folders contain one image file.")
                      : tr("Selected folders contain %1 image files.").arg(files);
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
    if (m_model.currentState() != Idle || m_model.diskSearchMode() || m_model.inetResults() ||
        m_model.folderCounts().folders > 0)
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
    const bool busy = m_model.workerBusy();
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
    // A file is read at most at this many pixels on its longer side.
    const int fullSide = qMax(1, qRound(qMax(width(), height()) * dpr * m_FullImageScreenFactor));

    const sortMode mode = m_model.currentSortMode();
    canvasPainter::style style;
    style.background = m_bgColor;
    style.highlight = palette().color(QPalette::Highlight);
    style.font = font();
    // In every view; pictures drawn too small for a readable name go without (canvasPainter).
    style.showNames = m_bShowFileNames;
    style.nameDetail = mode == SortByDate   ? canvasPainter::style::detail::Date
                       : mode == SortBySize ? canvasPainter::style::detail::Size
                                            : canvasPainter::style::detail::None;
    style.current = currentShown() ? m_pCurrent : nullptr;

    const canvasPainter::pictureSource source = [&](const thumbnail& t, const QRect& target) {
        // Drawn large, a picture is read from its file on the pixmap cache's pool; the
        // cache's own picture stands in until it has arrived.
        const bool large = target.width() > m_FullImageThreshold || target.height() > m_FullImageThreshold;
        if (!busy && !(t.m_uFlags & thumbnail::m_INetFlag) && large) {
            if (const QImage* full = m_pPixmaps->fullPicture(t, fullSide))
                return canvasPainter::picture{full, true};
        }
        // The small copy, or a large picture when it is drawn larger than that
        // (the pool decodes it; until then the small copy stands in).
        const QSize devicePixels(qMax(1, qRound(target.width() * dpr)), qMax(1, qRound(target.height() * dpr)));
        const canvasPixmapCache::answer drawn = m_pPixmaps->picture(t, devicePixels, copyPixels);
        refine = refine || !drawn.complete;
        return canvasPainter::picture{drawn.picture, !busy && !drawn.provisional};
    };
    const canvasPainter drawer(style);
    canvasPainter::drawList items;
    {
        // While a job runs, the lock is held for the copy of what the frame draws, not
        // for the drawing: the worker appends and the sorter moves under it.
        std::unique_lock<TLMutex> guard(m_model.canvasMutex(), std::defer_lock);
        if (busy)
            guard.lock();
        const imageList& images = m_model.allImages();
        lumetra::mapView view;
        bool drawn = false;
        // The map of an idle canvas: its mosaic while the cells are small, else the
        // records of the places on screen. While a job runs the list changes under
        // the frame, and every record is visited.
        if (!busy && m_model.controller().lastMapView(view)) {
            if (!m_selectionRect.isNull())
                m_pOverview->markChanged(); // the rectangle's records look selected
            m_pOverview->update(images, view, m_bgColor.rgb());
            if (const canvasMosaic* mosaic = m_pOverview->mosaicFor(view, dpr)) {
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                mosaic->draw(painter, QPointF(view.originX, view.originY), view.cellWidth, view.cellHeight, dpr,
                             dirty);
                m_pOverview->framedRecords(images, m_drawList);
                if (style.current)
                    m_drawList.push_back(style.current);
                drawer.paint(painter, m_drawList, dirty,
                             [](const thumbnail&, const QRect&) { return canvasPainter::picture{}; });
                drawn = true;
            } else {
                // Frames reach a little beyond their places.
                const int reach = canvasPainter::m_SelectionMaxWidth + 4;
                drawn = m_pOverview->recordsIn(images, view, dirty.adjusted(-reach, -reach, reach, reach),
                                               m_drawList);
                if (drawn)
                    drawer.paint(painter, m_drawList, dirty, source);
            }
        }
        if (!drawn)
            items = canvasPainter::collect(images, dirty);
    }
    drawer.paint(painter, items, source);
    if (mode == Duplicates)
        paintGroupLabels(painter);
    if (!m_selectionRect.isNull())
        painter.drawRect(m_selectionRect);
    m_pPixmaps->flush();
    noteFileReads();
    if (refine && !busy)
        requestFrame(m_RefineDelayMs);
}

void tavelinWidget::paintGroupLabels(QPainter& painter)
{
    // Each row of Find Duplicates says what it holds, over its first picture.
    const std::vector<canvasModel::imageList> rows = m_model.duplicateGroups();
    const QFontMetrics metrics(font());
    for (std::size_t g = 0; g < rows.size(); ++g) {
        if (rows[g].empty() || !rows[g].front()->visible())
            continue;
        const lumetra::controllerImage& first = *rows[g].front();
        const QString text = m_model.duplicateGroupIsSimilar(g) ? tr("Similar shots") : tr("Copies");
        QRect box = metrics.boundingRect(text).adjusted(-3, -1, 3, 1);
        box.moveTopLeft(QPoint(first.m_iLeft + 2, first.m_iTop + 2));
        painter.fillRect(box, palette().color(QPalette::Window));
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(box, Qt::AlignCenter, text);
    }
}

void tavelinWidget::noteFileReads()
{
    // The wait cursor shows while files of pictures drawn large are read.
    const bool reading = m_pPixmaps->fullPending() > 0;
    if (reading == m_bReadingFiles)
        return;
    m_bReadingFiles = reading;
    if (reading)
        emit startWorking();
    else
        emit stoppedWorking();
}

// --- pointer and keys -------------------------------------------------------------------

void tavelinWidget::mousePressEvent(QMouseEvent* event)
{
    if (m_model.currentState() != Idle || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    m_pressModifiers = event->modifiers();
    m_pressPos = event->position().toPoint();
    if (!(m_pressModifiers & Qt::ShiftModifier))
        m_model.controller().onMouseDown(m_pressPos.x(), m_pressPos.y());
    event->accept();
}

void tavelinWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (m_model.currentState() != Idle) {
        event->ignore();
        return;
    }
    const QPoint pos = event->position().toPoint();
    if (event->buttons() == Qt::LeftButton) {
        if (!m_bPanning && m_selectionRect.isNull())
            m_bDragCandidate = !(m_pressModifiers & Qt::ShiftModifier) && pressedInsideImage();
        if (m_bDragCandidate) {
            // The image goes, the view stays: end the controller's pan first.
            m_model.controller().onMouseLeave();
            m_model.controller().onMouseMove(pos.x(), pos.y());
            startImageDrag();
        } else {
            m_model.controller().onMouseMove(pos.x(), pos.y());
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
    m_model.controller().onMouseMove(pos.x(), pos.y());
    if (event->buttons() == Qt::NoButton) {
        m_bPanning = false;
        if (m_bPreviewOnMouseOver && m_model.currentState() == Idle)
            emit imageHovered(m_model.imageAt(pos));
    }
    event->ignore();
}

bool tavelinWidget::pressedInsideImage()
{
    // The gesture is decided by the press: with Shift a rubber band; else inside the
    // inner two thirds of an image it drags that image, wherever the pointer goes, and
    // elsewhere it pans. It stays so until the release.
    const thumbnail* hit = m_model.imageAt(m_pressPos);
    if (!hit)
        return false;
    const int w = hit->m_iRight - hit->m_iLeft;
    const int h = hit->m_iBottom - hit->m_iTop;
    const QPoint p = m_pressPos;
    return hit->m_iLeft + w / 6 < p.x() && p.x() < hit->m_iRight - 1 - w / 6 && hit->m_iTop + h / 6 < p.y() &&
           p.y() < hit->m_iBottom - 1 - h / 6;
}

void tavelinWidget::mouseReleaseEvent(QMouseEvent* event)
{
    m_bPanning = false;
    m_bDragCandidate = false;
    if (event->button() != Qt::LeftButton) {
        event->ignore();
    } else if (m_model.currentState() != Idle) {
        event->ignore();
        return;
    } else {
        const unsigned int before = m_model.numSelected();
        const QPoint pos = event->position().toPoint();
        const bool shift = m_pressModifiers & Qt::ShiftModifier;
        // The hit test takes the canvas lock itself; the reference it returns is
        // dropped under that lock, which guards its counter.
        refPtr<controllerImage> hit = m_model.controller().onMouseUp(pos.x(), pos.y(), false, !shift);
        thumbnail* t = nullptr;
        {
            std::lock_guard<TLMutex> guard(m_model.canvasMutex());
            t = asThumbnail(hit.get());
            hit = refPtr<controllerImage>();
        }
        // A Shift press is not passed to the controller (it would pan), so the click
        // test against the press point is made here.
        if (shift && unsigned((pos - m_pressPos).manhattanLength()) < m_model.controller().clickSensitivity())
            t = m_model.imageAt(pos);
        // The gap a moved or deleted image left is no image to click.
        if (t && (t->m_uFlags & thumbnail::m_MovedOrDeletedFlag))
            t = nullptr;
        if (shift) {
            if (!m_selectionRect.isNull())
                m_model.selectionRectChanged(m_selectionRect, !(m_pressModifiers & Qt::AltModifier));
            if (m_model.numSelected() == before && t) {
                m_model.toggle(t);
                emit imageClicked(t);
            }
        } else {
            if (t && t->visible()) {
                m_model.toggle(t);
                // The keys go on from the clicked picture.
                m_pAnchor = t;
                setCurrent(t, false);
                const bool nowSelected = t->m_uFlags & thumbnail::m_SelectFlag;
                emit imageClicked(nowSelected ? t : nullptr);
            } else {
                emit imageClicked(nullptr);
            }
        }
        if (m_model.numSelected() != before)
            emit selectionChanged();
        event->accept();
    }
    m_pressModifiers = Qt::NoModifier;
    m_selectionRect = QRect();
    m_model.announceSelection();
    update();
}

void tavelinWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (m_model.currentState() != Idle) {
        event->ignore();
        return;
    }
    m_pressPos = event->position().toPoint();
    const thumbnail* t = m_model.imageAt(m_pressPos);
    if (!t)
        return;
    if (t->m_uFlags & thumbnail::m_NotLoadedFlag) {
        QMessageBox::critical(this, tr("Error"), tr("Could not open image file ") + t->m_FileInfo.absoluteFilePath(),
                              QMessageBox::Ok);
        return;
    }
    openAddress(addressOf(*t));
}

void tavelinWidget::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    if (delta == 0) {
        event->ignore();
        return;
    }
    if (delta > 0)
        m_model.controller().onZoomIn();
    else
        m_model.controller().onZoomOut();
    event->accept();
}

void tavelinWidget::leaveEvent(QEvent*)
{
    m_model.controller().onMouseLeave();
    if (m_bPreviewOnMouseOver)
        emit imageHovered(nullptr);
}

void tavelinWidget::enterEvent(QEnterEvent*) {}

void tavelinWidget::keyPressEvent(QKeyEvent* event)
{
    if (findTyped(event) || canvasKeyPressed(event)) {
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        m_model.escPressed();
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
    m_model.controller().setCanvasSize(width(), height(), true);
    m_reshapeTimer.start();
}

void tavelinWidget::resortIfReshaped()
{
    // The map's places follow the canvas's shape at the sort; a much wider or taller
    // canvas gets a map of its own shape once the user has stopped resizing.
    if (!m_sortedSize.isValid() || m_sortedSize.isEmpty() || m_model.currentSortMode() != SortByColor ||
        m_model.currentState() != Idle || !m_model.workerQuiet() || m_model.numImages() == 0)
        return;
    const double w = double(width()) / m_sortedSize.width();
    const double h = double(height()) / m_sortedSize.height();
    if (std::abs(w - 1.0) > m_ReshapeShare || std::abs(h - 1.0) > m_ReshapeShare)
        m_model.fitMapToCanvas();
}

void tavelinWidget::showFileNames(bool b)
{
    m_bShowFileNames = b;
    update();
}

void tavelinWidget::startImageDrag()
{
    const thumbnail* t = m_model.imageAt(m_pressPos);
    if (!t)
        return;
    emit startDrag();
    // The record for the search panel's examples, the text "Tavelin thumbnail" and,
    // for a file, its address for file managers and other programs.
    auto* drag = new QDrag(this);
    drag->setMimeData(new TLMimeData(*t));
    drag->setPixmap(QPixmap::fromImage(t->largePicture(m_model.largePictures()).scaled(100, 100, Qt::KeepAspectRatio, Qt::FastTransformation)));
    drag->setHotSpot(QPoint(50, 50));
    // Copy only: with the file's address a file manager would otherwise move the photo
    // away behind the canvas's back.
    drag->exec(Qt::CopyAction);
    m_bDragCandidate = false;
}
