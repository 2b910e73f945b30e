#ifndef TAVELIN_TAVELINWIDGET_H
#define TAVELIN_TAVELINWIDGET_H

#include "canvas/canvascursor.h"
#include "canvas/canvasmodel.h"
#include "canvas/typetofind.h"
#include "canvas/canvasoverview.h"
#include "thumbs/thumbnail.h"

#include <QColor>
#include <QElapsedTimer>
#include <QFrame>
#include <QImage>
#include <QList>
#include <QMenu>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class TLMsgWidget;
class fullImageView;
class photoActions;
class canvasPixmapCache;
struct fileOpResult;

// The canvas view: paints the images of its model (canvasModel) at the rectangles the
// view controller gives them, with the start-up picture and the message panels; turns
// the pointer, the wheel and the keys into selection, panning, zooming and dragging;
// holds the context menu and asks the questions of the file operations. What is shown
// and how it is loaded, sorted and searched is the model's, which the application owns
// and hands to the widget; the widget reaches it only through its public interface.
//
// Everything here runs on the GUI thread. While the model's worker is busy the widget
// holds the canvas lock for the walks over the list it paints.
class tavelinWidget : public QFrame {
    Q_OBJECT

public:
    // Hands an address to the desktop's default program; false when none opened it.
    using addressOpener = std::function<bool(const QUrl&)>;

    // A thumbnail drawn larger than this in either direction is drawn from its file,
    // once the pixmap cache's pool has read it.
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
    // Frames that a running load asks for come at most this often, and at most one
    // frame's time in m_BusyFrameShare: a frame holds the canvas lock the worker
    // appends with, and with 100,000 images it lasts long enough that frames back to
    // back would stall the load.
    static constexpr qint64 m_LoadFrameIntervalMs = 40;
    static constexpr qint64 m_BusyFrameShare = 3;
    // Opening more selected images than this asks first.
    static constexpr unsigned int m_OpenWithoutAsking = 10;
    static constexpr int m_SearchButtonMinWidth = 150;
    // The map is sorted again for the canvas's new shape when a side changed by more
    // than this share since the last sort, once resizing has rested this long.
    static constexpr double m_ReshapeShare = 0.2;
    static constexpr int m_ReshapeRestMs = 400;
    // The keyboard's current picture is kept this far from the edges when it is
    // scrolled into view; the preview follows it once it rests this long.
    static constexpr int m_CurrentMargin = 8;
    static constexpr int m_PreviewRestMs = 250;

    // The model outlives the widget.
    explicit tavelinWidget(canvasModel& model, QWidget* parent = nullptr);
    ~tavelinWidget() override;

    QSize minimumSizeHint() const override;

    QColor backgroundColor() const { return m_bgColor; }
    bool previewOnMouseOver() const { return m_bPreviewOnMouseOver; }
    bool warningsDisabled() const { return m_bDisableWarnings; }
    TLMsgWidget* msgWidget() const { return m_pMsgWidget; }
    TLMsgWidget* msgStart() const { return m_pMsgStart; }
    QMenu& contextMenu() { return m_contextMenu; }
    // The keyboard's current picture: null while there is none (or it went away).
    thumbnail* currentImage() const;
    // Whether the current picture is drawn (the canvas has the focus and the keys or
    // Tab brought it there).
    bool currentShown() const;
    fullImageView& fullView() const { return *m_pFullView; }
    bool fileNamesShown() const { return m_bShowFileNames; }
    canvasPixmapCache& pixmapCache() { return *m_pPixmaps; }
    // Rename, turn and rating of the current picture, for the menus too.
    photoActions& pictureActions() const { return *m_pPhotoActions; }
    canvasOverview& overview() { return *m_pOverview; }

    // After a dialog, a box or a change of the window: the focus back on the canvas,
    // its current picture shown (or on the full view while that is open).
    void returnFocus();
    // Copy and move of the selection to a folder already chosen (the slots ask for it).
    void copySelectedTo(const QString& destination);
    void moveSelectedTo(const QString& destination);
    // Sets the enabled states of the context menu's entries from the selection.
    void updateContextMenu();
    // Replaces the desktop service that opens files and addresses (tests); empty: the
    // desktop's own.
    void setAddressOpener(addressOpener open) { m_opener = std::move(open); }

public slots:
    void loadAndSortBtnClicked();
    void enablePreviewOnMouseOver(bool b);
    void disableWarnings(bool b);
    void setBackgroundColor(const QColor& color);
    void zoomIn();
    void zoomOut();
    void resetZoom(bool bForceRedraw);
    void resetZoom();
    void resetVisualization();
    void hideMsgWidgets();
    void splashWindowShown();
    void showPrompt(canvasModel::prompt p);
    // The current picture (or the first selected, or the first) in the full-window view.
    void showFullView();
    // The same with its slide show running.
    void startSlideShow();
    // File names under the pictures drawn large enough for them, in every view.
    void showFileNames(bool b);

    // Operations on the selected files (the model keeps the selection).
    void openSelected();
    void moveSelected();
    void deleteSelected();
    void copySelected();
    void copySelectedToClipboard();
    // No program opened an address handed to the desktop: a message box says so.
    void openAddressFailed(const QUrl& address);

signals:
    void setNumSelected(const QString& strSelected);
    void imageClicked(const thumbnail* t);
    void imageHovered(const thumbnail* t);
    void startWorking();
    void stoppedWorking();
    void refreshFileSystemPath(const QString& path);
    void selectionChanged();
    void startDrag();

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
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    using state = canvasModel::state;
    using sortMode = canvasModel::sortMode;
    using enum canvasState::activity;
    using enum canvasModel::sortMode;
    using imageList = canvasModel::imageList;

    // Hands the address to the desktop's default program on a thread of its own.
    void openAddress(const QUrl& address);
    // Repaints, but not sooner than spacingMs after the last frame.
    void requestFrame(qint64 spacingMs);
    void showInternetFailure(const QString& errStr);

    void paintStartUpScreen(QPainter& painter);
    void paintScanningScreen();
    void paintDirsDirtyScreen();
    // Nothing chosen yet: the message says where to start.
    void paintNothingChosenScreen();
    // "\n\nUse Ctrl- or Shift-click to add more folders." (Cmd- on macOS).
    static QString addFoldersHint();
    // "Selected folder(s) contain(s) N image files." in the one wording of all counts.
    static QString folderCountText(qsizetype folders, unsigned int files);
    // The images through the canvas painter, their pictures from the pixmap cache.
    void paintImages(QPainter& painter, const QRect& dirty);
    void paintGroupLabels(QPainter& painter);
    // Emits startWorking or stoppedWorking when the pixmap cache starts or ends
    // reading files.
    void noteFileReads();
    bool pressedInsideImage();
    void startImageDrag();
    // What a double click or "Open selected images" opens: the file, the Yahoo click
    // address or the Flickr photo page; empty (nothing opens) for a result whose
    // address is not http or https.
    static QUrl addressOf(const thumbnail& t);

    static QString scanningText();

    // The keyboard (tavelinwidget_keys.cpp).
    bool canvasKeyPressed(QKeyEvent* event);
    // Typing the start of a name makes the next picture of that name current.
    bool findTyped(QKeyEvent* event);
    // Moves the current picture; with extend the selection grows to it.
    void moveCurrent(canvasCursor::move m, bool extend);
    void setCurrent(thumbnail* t, bool fromKeys);
    void toggleCurrent();
    // The index of the current picture in the shown list; -1 when it has none.
    int currentIndex() const;
    void scrollToCurrent();
    // Where menus and the full view start from: the current picture, else null.
    thumbnail* keyTarget();
    void openContextMenuAt(const QPoint& pos);
    void fullViewClosed(int index);
    // After the loaded folders changed: the open full view shows the images as they
    // are now, once the canvas is idle again, at the same picture while it is there.
    void followFoldersInFullView();
    static constexpr int m_FullViewFollowMs = 100;
    void describeCurrent();
    void resortIfReshaped();
    static bool usable(const lumetra::controllerImage& image);

    void showSearchFolderChosen();
    void createContextMenu();
    QString askDestination();
    // Copies or moves the selected files; nothing when none is selected or the
    // destination is a loaded folder (which the user is told).
    std::optional<fileOpResult> transferSelected(const QString& destination, bool move);

    canvasModel& m_model;
    addressOpener m_opener;

    QMenu m_contextMenu;
    QAction* m_pCopyAction = nullptr;
    QAction* m_pMoveAction = nullptr;
    QAction* m_pDeleteAction = nullptr;
    QAction* m_pOpenAction = nullptr;
    QAction* m_pClipboardAction = nullptr;
    QAction* m_pUndoSelectionAction = nullptr;
    QAction* m_pFindDuplicatesAction = nullptr;
    QAction* m_pAllButLargestAction = nullptr;
    QAction* m_pAllButSharpestAction = nullptr;
    QAction* m_pCopiesOfAction = nullptr;
    // The copy descriptor of the picture the context menu was opened on (a copy, so
    // that no record is held while the menu is open); invalid off a picture.
    lumetra::copyDescriptor m_ContextDescriptor;
    TLMsgWidget* m_pMsgWidget = nullptr;
    TLMsgWidget* m_pMsgStart = nullptr;

    QImage m_pSplash;
    // Small copies of the thumbnails for drawing them small (owned, GUI thread only).
    std::unique_ptr<canvasPixmapCache> m_pPixmaps;
    // The map by place and its mosaic: frames of the map cost what is on screen.
    std::unique_ptr<canvasOverview> m_pOverview;
    std::vector<const lumetra::controllerImage*> m_drawList; // of the frame being painted
    int m_iFramedCount = -1;                                  // the selection count last sent

    QColor m_bgColor{120, 120, 120};

    bool m_bSplashPending = true;
    bool m_bPreviewOnMouseOver = false;
    bool m_bOpenFailureShown = false;
    bool m_bDisableWarnings = false;
    bool m_bFullViewFollowing = false;

    QPoint m_pressPos;
    Qt::KeyboardModifiers m_pressModifiers;
    QRect m_selectionRect;
    bool m_bDragCandidate = false;
    bool m_bPanning = false;

    QElapsedTimer m_lastFrame;
    qint64 m_lastFrameMs = 0; // how long the last frame of images took
    bool m_bFramePending = false;
    bool m_bReadingFiles = false;

    // The keyboard's current picture, compared by address only until it is found in
    // the shown list again (the list may have been emptied since).
    thumbnail* m_pCurrent = nullptr;
    // Where a Shift extension started.
    thumbnail* m_pAnchor = nullptr;
    bool m_bKeyboardCurrent = false;
    QTimer m_previewTimer;
    // A child covering the canvas while open.
    fullImageView* m_pFullView = nullptr;
    // The records behind the full view's entries, to make its last one current.
    std::vector<thumbnail*> m_fullViewRecords;
    QTimer m_reshapeTimer;
    // The canvas size the map was last sorted for.
    QSize m_sortedSize;
    bool m_bShowFileNames = false;
    photoActions* m_pPhotoActions = nullptr;
    typeToFind m_typeFind;
    QElapsedTimer m_typeClock;
};

#endif
