/*
 * Shows one picture of a list over the whole parent widget, with zoom, panning, a caption and a
 * slide show. Changing pictures goes through showEntry(), which resets the zoom and has the file
 * read on the global thread pool; pictureRead() takes the result on the GUI thread, and the
 * entry's thumbnail stands in until then. Zoom counts device pixels per picture pixel, and
 * m_centre is a point in the pixels of the image shown() returns. m_bLoading holds back zooming
 * and the slide timer during a read, and m_iGeneration marks results that are no longer wanted.
 */
#include "canvas/fullimageview.h"

#include "panels/previewcanvas.h"
#include "thumbs/thumbnailloader.h"
#include "window/settingsvalues.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSettings>
#include <QThreadPool>
#include <QWheelEvent>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

// The keys the view answers itself; the main window's shortcuts for them (+ and -
// zoom the canvas) must not take them while the view has the focus. Space is the
// view's only while a slide show runs.
bool fullImageView::ownKey(const QKeyEvent& key) const
{
    // Shift and the keypad flag are not tested, so a plus typed with Shift or on the number pad
    // still counts as the view's key.
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    switch (key.key()) {
    case Qt::Key_Space: return m_bSlideShow;
    case Qt::Key_F5:
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Plus:
    case Qt::Key_Equal:
    case Qt::Key_Minus:
    case Qt::Key_1:
    case Qt::Key_0:
        return true;
    default:
        return false;
    }
}

fullImageView::fullImageView(QWidget* parent) : QWidget(parent)
{
    setObjectName("fullImageView");
    setAccessibleName(tr("Full-window view"));
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    // paintEvent() fills the whole widget before it draws anything else, which this attribute
    // requires: Qt no longer clears the background itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    hide();
    if (parent)
        parent->installEventFilter(this);
    connect(&m_watcher, &QFutureWatcher<loaded>::finished, this, &fullImageView::pictureRead);
    // Single shot, because each picture arms the timer anew once it can be seen; a repeating timer
    // would also count the time a file takes to read.
    m_slideTimer.setSingleShot(true);
    connect(&m_slideTimer, &QTimer::timeout, this, &fullImageView::slideTimeout);

    // Two checks of each grey, repeated behind transparent parts.
    m_checks = QPixmap(2 * m_CheckSide, 2 * m_CheckSide);
    // The light grey fills the tile and two dark squares, top right and bottom left, complete it,
    // so that copies laid side by side continue the pattern without a seam.
    m_checks.fill(QColor(m_CheckBright, m_CheckBright, m_CheckBright));
    QPainter painter(&m_checks);
    const QColor dark(m_CheckDark, m_CheckDark, m_CheckDark);
    painter.fillRect(m_CheckSide, 0, m_CheckSide, m_CheckSide, dark);
    painter.fillRect(0, m_CheckSide, m_CheckSide, m_CheckSide, dark);
}

fullImageView::~fullImageView()
{
    // A read still running answers into a future nobody waits for: the task holds
    // only its own copies, never this view.
}

// Takes over the list and shows the entry at index, clamped to the list: index 7 of 3 entries
// shows entry 2. An empty list changes nothing, so past the first check there is at least one
// entry for showEntry().
void fullImageView::open(std::vector<entry> entries, int index)
{
    if (entries.empty())
        return;
    m_entries = std::move(entries);
    if (QWidget* p = parentWidget())
        setGeometry(p->rect());
    raise();
    QWidget::show();
    setFocus(Qt::OtherFocusReason);
    showEntry(std::clamp(index, 0, int(m_entries.size()) - 1));
}

// Gives a copy, and a default entry while no picture is current, so callers need no check of their
// own.
fullImageView::entry fullImageView::currentEntry() const
{
    return m_iIndex >= 0 && m_iIndex < count() ? m_entries[std::size_t(m_iIndex)] : entry();
}

// The index must be valid: it is used unchecked, and the callers see to its range. Everything that
// belongs to the old picture is reset before the read starts, so no zoom or scaled copy carries
// over.
void fullImageView::showEntry(int index)
{
    m_iIndex = index;
    m_bActualSizePending = false;
    m_iZoomStepsPending = 0;
    m_picture = QImage();
    m_fullSize = QSize();
    m_scaled = QPixmap();
    m_bFit = true;
    const entry& e = m_entries[std::size_t(index)];
    // The job carries this number back with its result. leave() raises it too, so a read that ends
    // after closing no longer matches.
    const int generation = ++m_iGeneration;
    // An entry without a path has nothing to read: its thumbnail is the picture, and zooming works
    // at once.
    m_bLoading = !e.path.isEmpty();
    if (m_bLoading) {
        const QString path = e.path;
        m_watcher.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [generation, path]() {
            loaded result{generation, QImage(), QSize()};
            // If the first read gives no picture, a second one limited to m_ReducedSide is tried.
            // The picture can then be smaller than fullSize, which caption() allows for.
            result.picture = thumbnailLoader::loadFull(path, 0, &result.fullSize);
            if (result.picture.isNull())
                result.picture = thumbnailLoader::loadFull(path, m_ReducedSide, &result.fullSize);
            return result;
        }));
    }
    // Time left from the previous picture must not cut this one short. With a read under way the
    // timer stays off until pictureRead() arms it, so a slow file still gets its full time on
    // screen.
    m_slideTimer.stop();
    if (!m_bLoading)
        armSlideTimer();
    announce();
    update();
    emit currentChanged(index);
}

void fullImageView::pictureRead()
{
    const loaded result = m_watcher.result();
    if (result.generation != m_iGeneration || !isOpen())
        return;
    // Cleared before the steps below, since setZoom() and armSlideTimer() do nothing while it is
    // set.
    m_bLoading = false;
    m_picture = result.picture;
    m_fullSize = result.picture.isNull() ? QSize() : result.fullSize;
    m_scaled = QPixmap();
    m_bFit = true;
    m_centre = QPointF(m_picture.width() / 2.0, m_picture.height() / 2.0);
    // Carries out the zoom asked for during the read. Two presses of plus leave 2 steps, giving
    // the fit scale times m_ZoomStep squared.
    if (m_bActualSizePending)
        setZoom(1.0);
    else if (m_iZoomStepsPending != 0)
        setZoom(fitZoom() * std::pow(m_ZoomStep, m_iZoomStepsPending));
    m_bActualSizePending = false;
    m_iZoomStepsPending = 0;
    armSlideTimer();
    announce();
    update();
    emit pictureLoaded(m_iIndex);
}

// The picture read from the file if there is one, otherwise the entry's thumbnail, which therefore
// also serves for a file that cannot be read. The reference holds only until the picture or the
// list changes.
const QImage& fullImageView::shown() const
{
    if (!m_picture.isNull())
        return m_picture;
    // Static, so that the reference returned for "no picture" stays valid after the call.
    static const QImage none;
    return m_iIndex >= 0 && m_iIndex < count() ? m_entries[std::size_t(m_iIndex)].thumb : none;
}

// A window of 800 x 600 at a pixel ratio of 1.5 gives 1200 x 900. Measuring here in device pixels
// makes zoom 1.0 mean one picture pixel per screen pixel on scaled displays too.
QSizeF fullImageView::windowInDevicePixels() const
{
    return QSizeF(width(), height()) * devicePixelRatioF();
}

double fullImageView::fitZoom() const
{
    const QImage& s = shown();
    if (s.isNull())
        return 1.0;
    const QSizeF window = windowInDevicePixels();
    // The tighter side decides, and 1.0 keeps small pictures from being enlarged: 4000 x 3000 in a
    // window of 1200 x 900 gives 0.3, while 600 x 400 stays at 1.0.
    return std::min({window.width() / s.width(), window.height() / s.height(), 1.0});
}

double fullImageView::zoom() const
{
    // m_dZoom has a meaning only outside the fit view; the fit scale is worked out at each call
    // and so follows the window's size.
    return m_bFit ? fitZoom() : m_dZoom;
}

void fullImageView::setZoom(double z)
{
    const QImage& s = shown();
    // While the file is read the thumbnail stands in at another scale: the zoom
    // waits for the picture.
    if (s.isNull() || m_bLoading)
        return;
    // The lower limit is the scale at which the longer side measures m_MinShownSide device pixels,
    // or the fit scale where that is smaller still, so zooming out can always get down to the
    // whole picture.
    const double smallest = std::min(fitZoom(), double(m_MinShownSide) / std::max(s.width(), s.height()));
    z = std::clamp(z, smallest, m_MaxZoom);
    // Leaving the fit view starts from the picture's middle; later zoom steps keep the centre the
    // user has panned to.
    if (m_bFit)
        m_centre = QPointF(s.width() / 2.0, s.height() / 2.0);
    // Both fields must be set before clampCentre(), which asks zoom() for the scale in force.
    m_bFit = false;
    m_dZoom = z;
    clampCentre();
    announce();
    update();
}

// Keeps the window filled along each axis the picture overflows and centres it along the others. A
// picture 4000 wide at zoom 0.5 in a window 1200 wide shows 2400 of its pixels, so the centre
// stays between 1200 and 2800; at zoom 0.3 it just fits and the centre is 2000. The test for
// fitting comes first because std::clamp needs its lower bound not to exceed the upper.
void fullImageView::clampCentre()
{
    const QImage& s = shown();
    const double z = zoom();
    const QSizeF window = windowInDevicePixels();
    const auto clampAxis = [z](double centre, double picture, double view) {
        const double half = view / (2.0 * z);
        return picture * z <= view ? picture / 2.0 : std::clamp(centre, half, picture - half);
    };
    m_centre = QPointF(clampAxis(m_centre.x(), s.width(), window.width()),
                       clampAxis(m_centre.y(), s.height(), window.height()));
}

bool fullImageView::pansAcross(bool horizontally) const
{
    if (m_bFit || !isOpen())
        return false;
    const QImage& s = shown();
    const QSizeF window = windowInDevicePixels();
    // The half pixel of tolerance keeps rounding in the scale from making a picture that just fits
    // count as larger than the window.
    return horizontally ? s.width() * zoom() > window.width() + 0.5 : s.height() * zoom() > window.height() + 0.5;
}

// Returns whether the picture can be panned along that axis, not whether it moved: at the
// picture's edge the answer is still true, so Left and Right do not turn to another picture there.
// One of dx and dy is expected to be 0, as only one axis is tested.
bool fullImageView::panByKey(int dx, int dy)
{
    if (!pansAcross(dx != 0))
        return false;
    // A step is a share of the window, in the shown picture's pixels.
    const QSizeF window = windowInDevicePixels();
    const double z = zoom();
    m_centre += QPointF(dx * window.width() * m_PanShare / z, dy * window.height() * m_PanShare / z);
    clampCentre();
    update();
    return true;
}

// Stops at the last entry rather than wrapping round; with an empty list the test fails as well.
void fullImageView::next()
{
    if (m_iIndex + 1 < count())
        showEntry(m_iIndex + 1);
}

void fullImageView::previous()
{
    if (m_iIndex > 0)
        showEntry(m_iIndex - 1);
}

void fullImageView::first()
{
    // Being there already is no reason to read the file again and lose the zoom.
    if (count() > 0 && m_iIndex != 0)
        showEntry(0);
}

void fullImageView::last()
{
    if (count() > 0 && m_iIndex != count() - 1)
        showEntry(count() - 1);
}

// A step during a read is only counted. zoomOut() counts down in the same number, so a plus and a
// minus cancel out.
void fullImageView::zoomIn()
{
    if (m_bLoading)
        ++m_iZoomStepsPending;
    else
        setZoom(zoom() * m_ZoomStep);
}

void fullImageView::zoomOut()
{
    if (m_bLoading)
        --m_iZoomStepsPending;
    else
        setZoom(zoom() / m_ZoomStep);
}

void fullImageView::actualSize()
{
    if (m_bLoading) {
        m_bActualSizePending = true;
        // The actual size replaces the steps counted so far.
        m_iZoomStepsPending = 0;
    } else {
        setZoom(1.0);
    }
}

void fullImageView::fitToWindow()
{
    // Waiting zoom requests are dropped, or pictureRead() would leave the fit view again as soon
    // as the file arrives.
    m_bActualSizePending = false;
    m_iZoomStepsPending = 0;
    m_bFit = true;
    const QImage& s = shown();
    // paintEvent() places the picture by m_centre in the fit view too, so the panned position has
    // to go.
    m_centre = QPointF(s.width() / 2.0, s.height() / 2.0);
    announce();
    update();
}

void fullImageView::leave()
{
    if (!isOpen())
        return;
    ++m_iGeneration; // a read still running is no longer wanted
    m_bLoading = false;
    // Done while the entry is still current, because stopping updates the caption and emits
    // slideShowChanged().
    stopSlideShow();
    // Kept for closed(), as m_iIndex is reset before the signal goes out.
    const int index = m_iIndex;
    hide();
    // The pictures of a camera take tens of megabytes: none is kept while closed.
    m_picture = QImage();
    m_scaled = QPixmap();
    m_entries.clear();
    m_iIndex = -1;
    if (QWidget* p = parentWidget())
        p->setFocus(Qt::OtherFocusReason);
    // Emitted last, when everything is reset: a slot that opens the view again does not have its
    // new list cleared.
    emit closed(index);
}

// Builds the line painted at the bottom, which announce() also puts into the accessible
// description. It is empty when no entry is current, and paintEvent() then draws no box.
QString fullImageView::caption() const
{
    if (m_iIndex < 0 || m_iIndex >= count())
        return QString();
    const entry& e = m_entries[std::size_t(m_iIndex)];
    QStringList parts{e.name};
    if (m_bLoading)
        parts << tr("reading...");
    else if (!e.path.isEmpty() && m_picture.isNull())
        parts << tr("cannot be read");
    else if (m_fullSize.isValid())
        parts << QStringLiteral("%1 \u00d7 %2").arg(m_fullSize.width()).arg(m_fullSize.height());
    // A negative byte count leaves the size out; 0 is shown.
    if (e.bytes >= 0)
        parts << PreviewCanvas::formatImageSize(e.bytes);
    parts << tr("%1 of %2").arg(m_iIndex + 1).arg(count());
    if (m_bSlideShow)
        parts << (m_bSlidePaused ? tr("slide show paused") : tr("slide show"));
    if (!m_bLoading && !shown().isNull()) {
        // The scale against the file's own size: a picture read reduced is not at 100 %.
        const double reduction = m_fullSize.isValid() && !m_picture.isNull() && m_picture.width() > 0
                                     ? double(m_picture.width()) / m_fullSize.width()
                                     : 1.0;
        // A file 8000 pixels wide that was read at 4000 has a reduction of 0.5, so zoom 1.0 is
        // given as 50 %.
        parts << QStringLiteral("%1 %").arg(qRound(zoom() * reduction * 100.0));
    }
    return parts.join(QStringLiteral("   "));
}

// Reads the state through caption(), so it has to be called after the fields it reports have
// changed.
void fullImageView::announce()
{
    // The file name is what a screen reader says when the picture changes.
    const entry e = currentEntry();
    setAccessibleName(e.name.isEmpty() ? tr("Full-window view") : e.name);
    setAccessibleDescription(tr("Full-window view: %1. Left and Right show the previous and next picture, "
                                "plus and minus zoom, 1 shows the actual size, 0 fits, the arrow keys move a picture "
                                "larger than the window, F5 starts or stops a slide show, "
                                "Space pauses it, Escape returns to the canvas.")
                                 .arg(caption()));
}

// --- slide show -----------------------------------------------------------------

int fullImageView::slideIntervalMs() const
{
    // A running show keeps the interval it started with; a changed setting counts from the next
    // start.
    if (m_bSlideShow)
        return m_iSlideMs;
    const QSettings settings;
    const double seconds = settingsValues::readDouble(settings, QString::fromLatin1(m_SlideIntervalKey),
                                                      m_DefaultSlideSeconds, m_MinSlideSeconds, m_MaxSlideSeconds);
    // Rounded rather than cut off, so that a product a hair below a whole number does not lose a
    // millisecond: 2.5 seconds give 2500.
    return int(std::lround(seconds * 1000.0));
}

void fullImageView::startSlideShow()
{
    if (!isOpen() || m_bSlideShow)
        return;
    // Must come before m_bSlideShow is set: from then on slideIntervalMs() returns m_iSlideMs
    // itself and the setting would not be read.
    m_iSlideMs = slideIntervalMs();
    m_bSlideShow = true;
    m_bSlidePaused = false;
    // Does nothing if the picture is still being read; the show's first interval then begins in
    // pictureRead().
    armSlideTimer();
    announce();
    update();
    emit slideShowChanged(true, false);
}

void fullImageView::stopSlideShow()
{
    if (!m_bSlideShow)
        return;
    m_bSlideShow = false;
    m_bSlidePaused = false;
    m_slideTimer.stop();
    announce();
    update();
    emit slideShowChanged(false, false);
}

// Going on after a pause gives the picture a whole interval again, not what was left of it.
void fullImageView::toggleSlideShowPause()
{
    if (!m_bSlideShow)
        return;
    m_bSlidePaused = !m_bSlidePaused;
    if (m_bSlidePaused)
        m_slideTimer.stop();
    else
        armSlideTimer();
    announce();
    update();
    emit slideShowChanged(true, m_bSlidePaused);
}

// The one place that starts the timer, so callers need not test the state themselves. Starting it
// while it runs begins the interval afresh.
void fullImageView::armSlideTimer()
{
    if (m_bSlideShow && !m_bSlidePaused && !m_bLoading)
        m_slideTimer.start(m_iSlideMs);
}

void fullImageView::slideTimeout()
{
    if (!m_bSlideShow || m_bSlidePaused)
        return;
    // The show ends at the last picture, which stays on screen.
    if (m_iIndex + 1 >= count()) {
        stopSlideShow();
        return;
    }
    next();
}

// --- events -------------------------------------------------------------------------

bool fullImageView::event(QEvent* e)
{
    // Qt sends this event before it looks for a matching shortcut; accepting it makes the key
    // arrive in keyPressEvent() instead.
    if (e->type() == QEvent::ShortcutOverride && ownKey(*static_cast<QKeyEvent*>(e))) {
        e->accept();
        return true;
    }
    return QWidget::event(e);
}

bool fullImageView::eventFilter(QObject* watched, QEvent* e)
{
    // No layout sizes the view, so it follows its parent here. While it is closed nothing is
    // needed, as open() sets the geometry anew.
    if (watched == parentWidget() && e->type() == QEvent::Resize && isOpen()) {
        setGeometry(parentWidget()->rect());
        // A larger window may show parts beyond the picture's edge, or hold the whole of it, with
        // the old centre.
        clampCentre();
    }
    return QWidget::eventFilter(watched, e);
}

void fullImageView::keyPressEvent(QKeyEvent* e)
{
    if (!ownKey(*e)) {
        QWidget::keyPressEvent(e);
        return;
    }
    switch (e->key()) {
    case Qt::Key_Space: toggleSlideShowPause(); break;
    case Qt::Key_F5:
        if (m_bSlideShow)
            stopSlideShow();
        else
            startSlideShow();
        break;
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter: leave(); break;
    case Qt::Key_Left:
        // Left pans a picture wider than the window and turns back only when there is nothing to
        // pan; Right does the same forwards. Page Up and Page Down turn in either case.
        if (!panByKey(-1, 0))
            previous();
        break;
    case Qt::Key_Right:
        if (!panByKey(1, 0))
            next();
        break;
    // The result is not needed: Up and Down have no second meaning when the picture cannot be
    // panned.
    case Qt::Key_Up: panByKey(0, -1); break;
    case Qt::Key_Down: panByKey(0, 1); break;
    case Qt::Key_PageUp: previous(); break;
    case Qt::Key_PageDown: next(); break;
    case Qt::Key_Home: first(); break;
    case Qt::Key_End: last(); break;
    case Qt::Key_Plus:
    case Qt::Key_Equal: zoomIn(); break;
    case Qt::Key_Minus: zoomOut(); break;
    case Qt::Key_1: actualSize(); break;
    case Qt::Key_0: fitToWindow(); break;
    }
    e->accept();
}

void fullImageView::wheelEvent(QWheelEvent* e)
{
    const int delta = e->angleDelta().y();
    // A purely sideways turn is left to the parent.
    if (delta == 0) {
        e->ignore();
        return;
    }
    e->accept();
    if (e->modifiers() & Qt::ControlModifier) {
        // With Ctrl each event is one zoom step, whatever the size of its delta.
        if (delta > 0)
            zoomIn();
        else
            zoomOut();
        return;
    }
    // A turn away from the user (positive) goes back, as it scrolls up in a list.
    m_iWheel += delta;
    // Fine wheels and touchpads send fractions of a step, which add up here. The remainder is kept
    // for the next event, and one large delta can turn several pictures.
    while (m_iWheel >= m_WheelStep) {
        m_iWheel -= m_WheelStep;
        previous();
    }
    while (m_iWheel <= -m_WheelStep) {
        m_iWheel += m_WheelStep;
        next();
    }
}

void fullImageView::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    m_bDragging = true;
    m_dragFrom = e->position().toPoint();
    e->accept();
}

void fullImageView::mouseMoveEvent(QMouseEvent* e)
{
    if (!m_bDragging || m_bFit) {
        e->ignore();
        return;
    }
    const QPoint at = e->position().toPoint();
    // From logical to device to picture pixels: a drag of 100 at a pixel ratio of 2 and zoom 0.5
    // moves 400 picture pixels.
    const QPointF moved = QPointF(at - m_dragFrom) * devicePixelRatioF() / zoom();
    // Each move counts from the last one, so after dragging against an edge the picture follows at
    // once when the pointer turns back.
    m_dragFrom = at;
    // Subtracted, because the picture follows the pointer and the point in the window's middle
    // therefore moves the other way.
    m_centre -= moved;
    clampCentre();
    update();
    e->accept();
}

void fullImageView::mouseReleaseEvent(QMouseEvent* e)
{
    m_bDragging = false;
    e->accept();
}

void fullImageView::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        e->ignore();
        return;
    }
    if (m_bFit)
        actualSize();
    else
        fitToWindow();
    e->accept();
}

// --- painting -----------------------------------------------------------------------

void fullImageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    const QImage& s = shown();
    const qreal dpr = devicePixelRatioF();
    if (!s.isNull()) {
        QRectF target; // in logical pixels
        if (m_bLoading) {
            // The thumbnail stands in, as large as the window allows.
            const QSizeF fitted = QSizeF(s.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
            target = QRectF(QPointF((width() - fitted.width()) / 2.0, (height() - fitted.height()) / 2.0), fitted);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
        } else {
            const double z = zoom();
            const QSizeF window = windowInDevicePixels();
            // The picture's top left corner in device pixels, chosen so that m_centre falls in the
            // middle of the window: a window 1200 wide with the centre at 2000 and zoom 0.5 gives
            // 600 - 1000 = -400.
            const QPointF origin(window.width() / 2.0 - m_centre.x() * z, window.height() / 2.0 - m_centre.y() * z);
            target = QRectF(origin / dpr, QSizeF(s.size()) * z / dpr);
            if (m_bFit) // centred on whole device pixels, as a fitted picture has no pan
                target.moveTopLeft(QPointF(std::floor(origin.x()), std::floor(origin.y())) / dpr);
        }
        if (s.hasAlphaChannel()) {
            QBrush checks(m_checks);
            // The pattern starts at the picture's corner, so the checks move with it when it is
            // panned.
            checks.setTransform(QTransform::fromTranslate(target.left(), target.top()));
            painter.fillRect(target.intersected(QRectF(rect())), checks);
        }
        // The 0 during a read is never used as a scale: the test below asks for m_bLoading first.
        const double z = m_bLoading ? 0.0 : zoom();
        if (!m_bLoading && z < 1.0) {
            // Smaller than the picture: scaled once with all its pixels averaged in
            // (the painter's own filter would skip pixels and flicker when panned).
            const QSize device(std::max(1, qRound(s.width() * z)), std::max(1, qRound(s.height() * z)));
            // Panning changes neither the image nor the zoom, so the scaled copy is reused and
            // only a new picture or scale pays for the smooth shrink. The minimum of 1 above keeps
            // a very thin picture from being scaled to nothing.
            if (m_scaled.isNull() || m_iScaledKey != s.cacheKey() || m_dScaledZoom != z) {
                m_scaled = QPixmap::fromImage(s.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
                // With the ratio set, the painter takes the copy's pixels as device pixels and
                // does not scale it a second time.
                m_scaled.setDevicePixelRatio(dpr);
                m_iScaledKey = s.cacheKey();
                m_dScaledZoom = z;
            }
            painter.drawPixmap(target.topLeft(), m_scaled);
        } else {
            // At 1:1 and larger every picture pixel is a sharp square of screen pixels.
            painter.setRenderHint(QPainter::SmoothPixmapTransform, m_bLoading);
            painter.drawImage(target, s);
        }
    }

    const QString text = caption();
    if (text.isEmpty())
        return;
    QFont font = painter.font();
    font.setPointSizeF(font.pointSizeF() * 0.9);
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const int available = width() - 2 * (m_CaptionMargin + m_CaptionPadding);
    // Shortened in the middle, so that the start of the file name and the scale at the end both
    // stay readable. In a very narrow window the width left would be negative, hence the 0.
    const QString elided = metrics.elidedText(text, Qt::ElideMiddle, std::max(0, available));
    const QRect textRect(m_CaptionMargin + m_CaptionPadding,
                         height() - m_CaptionMargin - m_CaptionPadding - metrics.height(),
                         metrics.horizontalAdvance(elided), metrics.height());
    const QRect box = textRect.adjusted(-m_CaptionPadding, -m_CaptionPadding / 2, m_CaptionPadding, m_CaptionPadding / 2);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath rounded;
    rounded.addRoundedRect(box, m_CaptionPadding, m_CaptionPadding);
    // Black at 140 of 255 darkens the picture enough for the light text and still lets it show
    // through.
    painter.fillPath(rounded, QColor(0, 0, 0, 140));
    painter.setPen(QColor(235, 235, 235));
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, elided);
}
