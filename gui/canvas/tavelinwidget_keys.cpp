// The canvas's keyboard: the current picture and the keys that move it, select with
// it and open the full-window view and the context menu from it, and what a screen
// reader is told of it.
#include "canvas/tavelinwidget.h"

#include "canvas/canvasaccessible.h"
#include "canvas/fullimageview.h"
#include "canvas/photoactions.h"

#include <QFocusEvent>
#include <QKeyEvent>

#include <algorithm>

using lumetra::controllerImage;
using lumetra::refPtr;

namespace {

QString shownName(const thumbnail& t)
{
    return (t.m_uFlags & thumbnail::m_INetFlag) ? t.nameToSort() : t.m_FileInfo.fileName();
}

} // namespace

bool tavelinWidget::usable(const controllerImage& image)
{
    const std::uint32_t flags = image.m_uFlags;
    return (flags & thumbnail::m_ValidFlag) && !(flags & thumbnail::m_MovedOrDeletedFlag);
}

int tavelinWidget::currentIndex() const
{
    if (!m_pCurrent)
        return -1;
    const imageList& order = m_model.shownImages();
    for (std::size_t i = 0; i < order.size(); ++i)
        if (order[i].get() == m_pCurrent)
            return int(i);
    return -1;
}

thumbnail* tavelinWidget::currentImage() const
{
    const int i = currentIndex();
    if (i < 0)
        return nullptr;
    thumbnail* t = asRecord(m_model.shownImages()[std::size_t(i)]);
    return usable(*t) ? t : nullptr;
}

bool tavelinWidget::currentShown() const
{
    return hasFocus() && m_bKeyboardCurrent && m_pCurrent && m_pFullView && !m_pFullView->isOpen();
}

void tavelinWidget::setCurrent(thumbnail* t, bool fromKeys)
{
    m_pCurrent = t;
    m_bKeyboardCurrent = fromKeys && t;
    if (fromKeys && t)
        m_previewTimer.start();
    describeCurrent();
    update();
}

void tavelinWidget::describeCurrent()
{
    const int i = currentIndex();
    const imageList& order = m_model.shownImages();
    if (i < 0 || !usable(*order[std::size_t(i)])) {
        canvasAccessible::pictureChanged(this, nullptr);
        return;
    }
    const thumbnail& t = *asRecord(order[std::size_t(i)]);
    // Counted as the arrows and the full view go: among the pictures drawn, on the map
    // in the cells' reading order.
    const bool map = m_model.currentSortMode() == SortByColor;
    const auto before = [&](const controllerImage& a, const controllerImage& b) {
        return a.mapYPos() != b.mapYPos() ? a.mapYPos() < b.mapYPos() : a.mapXPos() < b.mapXPos();
    };
    int index = 0;
    int count = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        const controllerImage& c = *order[k];
        if (!usable(c))
            continue;
        ++count;
        if (map ? before(c, t) || (!before(t, c) && int(k) < i) : int(k) < i)
            ++index;
    }
    const canvasPictureAccessible::description d{shownName(t), canvasCursor::rectOf(t),
                                                 (t.m_uFlags & thumbnail::m_SelectFlag) != 0, index, count};
    canvasAccessible::pictureChanged(this, &d);
}

void tavelinWidget::scrollToCurrent()
{
    const thumbnail* t = currentImage();
    if (!t)
        return;
    // The controller gives pictures outside the view their rectangle too.
    const QPoint pan = canvasCursor::panToShow(canvasCursor::rectOf(*t), size(), m_CurrentMargin);
    if (!pan.isNull())
        m_model.controller().panBy(pan.x(), pan.y());
}

void tavelinWidget::moveCurrent(canvasCursor::move m, bool extend)
{
    const imageList& order = m_model.shownImages();
    const bool map = m_model.currentSortMode() == SortByColor;
    const int from = currentIndex();
    const int to = canvasCursor::step(order, from, m, map, m_model.sorter().mapPlacesX(), m_model.sorter().mapPlacesY(),
                                      &tavelinWidget::usable);
    if (to < 0)
        return;
    thumbnail* next = asRecord(order[std::size_t(to)]);
    if (extend) {
        // Shift: the selection grows to the new current picture; in a list it takes
        // everything between where the extension started and here, on the map the
        // pictures the keys pass.
        const auto anchorAt = [&]() {
            for (std::size_t i = 0; i < order.size(); ++i)
                if (order[i].get() == m_pAnchor)
                    return int(i);
            return -1;
        };
        int anchor = anchorAt();
        if (anchor < 0)
            anchor = from >= 0 ? from : to;
        m_pAnchor = asRecord(order[std::size_t(anchor)]);
        const unsigned int before = m_model.numSelected();
        const auto select = [this](thumbnail* t) {
            if (usable(*t) && !(t->m_uFlags & thumbnail::m_SelectFlag))
                m_model.toggle(t);
        };
        if (map) {
            select(m_pAnchor);
            if (from >= 0)
                select(asRecord(order[std::size_t(from)]));
            select(next);
        } else {
            for (int i = std::min(anchor, to); i <= std::max(anchor, to); ++i)
                select(asRecord(order[std::size_t(i)]));
        }
        if (m_model.numSelected() != before) {
            m_model.announceSelection();
            emit selectionChanged();
        }
    } else {
        m_pAnchor = next;
    }
    setCurrent(next, true);
    scrollToCurrent();
}

void tavelinWidget::toggleCurrent()
{
    thumbnail* t = currentImage();
    if (!t) {
        moveCurrent(canvasCursor::Home, false);
        t = currentImage();
        if (!t)
            return;
    }
    m_model.toggle(t);
    m_pAnchor = t;
    const bool selected = t->m_uFlags & thumbnail::m_SelectFlag;
    // As a click: the preview shows what was selected.
    emit imageClicked(selected ? t : nullptr);
    emit selectionChanged();
    m_model.announceSelection();
    setCurrent(t, true);
}

thumbnail* tavelinWidget::keyTarget()
{
    return currentImage();
}

bool tavelinWidget::findTyped(QKeyEvent* event)
{
    if (m_model.currentState() != Idle || !m_model.workerQuiet() || m_model.shownImages().empty())
        return false;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    const QString text = event->text();
    const qint64 now = m_typeClock.elapsed();
    const bool printable = mods == Qt::NoModifier && text.size() == 1 && text[0].isPrint() && !text[0].isSpace();
    // Digits rate the picture unless they continue a typed name.
    if (printable && !m_typeFind.typing(now) && text[0].isDigit())
        return m_pPhotoActions->keyPressed(event);
    if (!printable)
        return m_pPhotoActions->keyPressed(event);
    const QString prefix = m_typeFind.type(text, now);
    const imageList& order = m_model.shownImages();
    QStringList names;
    names.reserve(qsizetype(order.size()));
    for (const refPtr<controllerImage>& p : order)
        names << (usable(*p) ? shownName(*asRecord(p)) : QString());
    // A first character looks from the picture after the current one, so that typing
    // it again walks through the names that start with it; more characters stay on
    // the current picture while it still matches.
    const int current = currentIndex();
    const int from = prefix.size() == 1 ? current + 1 : std::max(current, 0);
    const int found = typeToFind::find(names, prefix, from);
    if (found >= 0) {
        thumbnail* t = asRecord(order[std::size_t(found)]);
        m_pAnchor = t;
        setCurrent(t, true);
        scrollToCurrent();
    }
    return true;
}

void tavelinWidget::startSlideShow()
{
    showFullView();
    if (m_pFullView->isOpen() && !m_pFullView->isSlideShowRunning())
        m_pFullView->startSlideShow();
}

bool tavelinWidget::canvasKeyPressed(QKeyEvent* event)
{
    // The keys act on a finished canvas only: no job changes the lists meanwhile.
    if (m_model.currentState() != Idle || !m_model.workerQuiet() || m_model.shownImages().empty())
        return false;
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool shift = mods == Qt::ShiftModifier;
    if (event->key() == Qt::Key_A && (mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier))) {
        // Ctrl+A selects every picture, Ctrl+Shift+A none.
        if (mods & Qt::ShiftModifier)
            m_model.undoSelection();
        else
            m_model.selectAll();
        emit selectionChanged();
        describeCurrent();
        return true;
    }
    if (event->key() == Qt::Key_Delete && mods == Qt::NoModifier) {
        // Without a selection the current picture is what goes.
        if (m_model.numSelected() == 0) {
            thumbnail* t = currentImage();
            if (!t)
                return true;
            m_model.toggle(t);
            m_model.announceSelection();
            emit selectionChanged();
        }
        deleteSelected();
        return true;
    }
    if (mods != Qt::NoModifier && !shift)
        return false;
    switch (event->key()) {
    case Qt::Key_Left: moveCurrent(canvasCursor::Left, shift); return true;
    case Qt::Key_Right: moveCurrent(canvasCursor::Right, shift); return true;
    case Qt::Key_Up: moveCurrent(canvasCursor::Up, shift); return true;
    case Qt::Key_Down: moveCurrent(canvasCursor::Down, shift); return true;
    case Qt::Key_Home: moveCurrent(canvasCursor::Home, shift); return true;
    case Qt::Key_End: moveCurrent(canvasCursor::End, shift); return true;
    case Qt::Key_Space:
        if (shift)
            return false;
        toggleCurrent();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (shift)
            return false;
        showFullView();
        return true;
    case Qt::Key_Menu:
        openContextMenuAt(QPoint(-1, -1));
        return true;
    case Qt::Key_F10:
        if (!shift)
            return false;
        openContextMenuAt(QPoint(-1, -1));
        return true;
    default: return false;
    }
}

void tavelinWidget::focusInEvent(QFocusEvent* event)
{
    QFrame::focusInEvent(event);
    const bool byKeys = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    if (byKeys && m_model.currentState() == Idle && !m_model.shownImages().empty()) {
        // Tabbing in shows where the keys will start: the last current picture, or the first.
        if (!currentImage())
            moveCurrent(canvasCursor::Home, false);
        else
            setCurrent(currentImage(), true);
    }
    canvasAccessible::focusGained(this);
    update();
}

void tavelinWidget::returnFocus()
{
    if (!isEnabled() || !isVisible())
        return;
    if (m_pFullView->isOpen()) {
        m_pFullView->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A dialog or box closed under a window manager may leave the window inactive.
    window()->activateWindow();
    setFocus(Qt::OtherFocusReason);
    if (thumbnail* t = currentImage())
        setCurrent(t, true);
    else
        describeCurrent();
    canvasAccessible::focusGained(this);
}

void tavelinWidget::focusOutEvent(QFocusEvent* event)
{
    QFrame::focusOutEvent(event);
    update();
}

// --- the full-window view ------------------------------------------------------------

void tavelinWidget::showFullView()
{
    if (m_model.currentState() != Idle || !m_model.workerQuiet() || m_pFullView->isOpen())
        return;
    const imageList& order = m_model.shownImages();
    thumbnail* target = currentImage();
    std::vector<thumbnail*> records;
    records.reserve(order.size());
    for (const refPtr<controllerImage>& p : order)
        if (usable(*p))
            records.push_back(asRecord(p));
    if (records.empty())
        return;
    if (m_model.currentSortMode() == SortByColor) {
        // The map's order is the cells' reading order, not the sorter's array.
        std::stable_sort(records.begin(), records.end(), [](const thumbnail* a, const thumbnail* b) {
            return a->mapYPos() != b->mapYPos() ? a->mapYPos() < b->mapYPos() : a->mapXPos() < b->mapXPos();
        });
    }
    if (!target) {
        const auto selected = std::find_if(records.begin(), records.end(),
                                           [](const thumbnail* t) { return t->m_uFlags & thumbnail::m_SelectFlag; });
        target = selected != records.end() ? *selected : records.front();
    }
    std::vector<fullImageView::entry> entries;
    entries.reserve(records.size());
    int index = 0;
    for (const thumbnail* t : records) {
        if (t == target)
            index = int(entries.size());
        const bool file = !(t->m_uFlags & thumbnail::m_INetFlag);
        // The stand-in until the file is read: the opened picture's thumbnail, the
        // small copies for the others (decoding every record's would take as long as
        // a warm load).
        const QImage standIn = t == target || !t->m_Thumb.isNull() ? t->largePicture(m_model.largePictures()) : t->m_Small;
        entries.push_back({file ? t->m_FileInfo.absoluteFilePath() : QString(), shownName(*t),
                           file ? t->m_FileInfo.size() : -1, standIn});
    }
    m_fullViewRecords = std::move(records);
    m_pFullView->open(std::move(entries), index);
}

void tavelinWidget::followFoldersInFullView()
{
    if (!m_pFullView->isOpen()) {
        m_bFullViewFollowing = false;
        return;
    }
    if (m_model.currentState() != Idle || !m_model.workerQuiet()) {
        // The update is sorted into the map first; one wait at a time.
        if (!m_bFullViewFollowing) {
            m_bFullViewFollowing = true;
            QTimer::singleShot(m_FullViewFollowMs, this, [this] {
                m_bFullViewFollowing = false;
                followFoldersInFullView();
            });
        }
        return;
    }
    const QString path = m_pFullView->currentEntry().path;
    m_pCurrent = nullptr;
    for (const refPtr<controllerImage>& p : m_model.shownImages())
        if (usable(*p) && asRecord(p)->m_FileInfo.absoluteFilePath() == path)
            m_pCurrent = asRecord(p);
    // Opened again over the new lists (without its closing, which would move the canvas).
    m_pFullView->hide();
    showFullView();
}

void tavelinWidget::fullViewClosed(int index)
{
    thumbnail* t = index >= 0 && std::size_t(index) < m_fullViewRecords.size() ? m_fullViewRecords[std::size_t(index)]
                                                                                : nullptr;
    m_fullViewRecords.clear();
    // Back at the same place: the picture last shown is the current one, nothing scrolls.
    m_pCurrent = t;
    if (currentImage()) {
        m_pAnchor = t;
        setCurrent(t, true);
    } else {
        m_pCurrent = nullptr;
    }
    canvasAccessible::focusGained(this);
}

// --- the context menu from the keyboard ------------------------------------------------

void tavelinWidget::openContextMenuAt(const QPoint& requested)
{
    if (m_model.numImages() == 0 || m_model.currentState() != Idle)
        return;
    QPoint pos = requested;
    if (pos.x() < 0 || pos.y() < 0) {
        // From the keyboard: at the current picture, kept inside the canvas.
        const thumbnail* t = keyTarget();
        pos = t ? canvasCursor::rectOf(*t).center() : rect().center();
        pos = QPoint(std::clamp(pos.x(), 0, width() - 1), std::clamp(pos.y(), 0, height() - 1));
    }
    thumbnail* under = m_model.imageAt(pos);
    m_ContextDescriptor = under ? under->m_CopyDescriptor : lumetra::copyDescriptor();
    m_pPhotoActions->setMenuTarget(under ? under : keyTarget());
    m_pPhotoActions->updateEnabled();
    updateContextMenu();
    // The first entry is active, so that the arrow keys and Enter work at once.
    QAction* first = nullptr;
    for (QAction* a : m_contextMenu.actions())
        if (!a->isSeparator() && a->isEnabled()) {
            first = a;
            break;
        }
    m_contextMenu.popup(mapToGlobal(pos));
    if (first)
        m_contextMenu.setActiveAction(first);
}
