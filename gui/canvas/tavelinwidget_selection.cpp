// The canvas's operations on the selection: the context menu, selecting all, none or
// the rest, copying, moving, deleting and opening the selected files, the clipboard,
// and the re-sort that cleans up after files went away.
#include "canvas/tavelinwidget.h"

#include "folders/fileoperationjob.h"
#include "folders/fileoperations.h"
#include "internet/desktopserviceopenurlthread.h"
#include "internet/synchttp.h"
#include "panels/tlfileprogress.h"
#include "thumbs/thumbnailloader.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QMessageBox>

#include <mutex>

#include <algorithm>
#include <optional>
#include <mutex>

using lumetra::controllerImage;
using lumetra::refPtr;

namespace {

thumbnail* asRecord(const refPtr<controllerImage>& p)
{
    return static_cast<thumbnail*>(p.get());
}

QMessageBox::StandardButton showMessage(QWidget* parent, const fileOpMessage& m)
{
    switch (m.icon) {
    case fileOpMessage::Critical: return QMessageBox::critical(parent, m.title, m.text, QMessageBox::Ok);
    case fileOpMessage::Warning: return QMessageBox::warning(parent, m.title, m.text, QMessageBox::Ok);
    case fileOpMessage::Question:
        return QMessageBox::question(parent, m.title, m.text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    case fileOpMessage::Information: break;
    }
    return QMessageBox::information(parent, m.title, m.text, QMessageBox::Ok);
}

} // namespace

QUrl tavelinWidget::addressOf(const thumbnail& t)
{
    if (!(t.m_uFlags & thumbnail::m_INetFlag))
        return QUrl::fromLocalFile(t.m_FileInfo.absoluteFilePath());
    // The address of a result comes from the service's answer: only a web page is
    // opened, never a local file, a script or another program's scheme.
    const QUrl page((t.m_uFlags & thumbnail::m_IsFromYahooFlag) ? t.m_YahooResult.clickUrl
                                                                 : t.m_FlickrResult.photoPageURL());
    return SyncHTTP::isWebAddress(page) ? page : QUrl();
}

// --- the context menu ---------------------------------------------------------------

void tavelinWidget::createContextMenu()
{
    m_pCopyAction = m_contextMenu.addAction(tr("Copy selected images"), this, &tavelinWidget::copySelected);
    m_pMoveAction = m_contextMenu.addAction(tr("Move selected images"), this, &tavelinWidget::moveSelected);
    m_pDeleteAction = m_contextMenu.addAction(tr("Delete selected images"), this, &tavelinWidget::deleteSelected);
    m_contextMenu.addSeparator();
    m_contextMenu.addAction(tr("Resort"), this, &tavelinWidget::resort);
    m_contextMenu.addSeparator();
    m_pOpenAction = m_contextMenu.addAction(tr("Open selected images"), this, &tavelinWidget::openSelected);
    m_pClipboardAction =
        m_contextMenu.addAction(tr("Copy selected image to clipboard"), this, &tavelinWidget::copySelectedToClipboard);
    m_contextMenu.addSeparator();
    m_contextMenu.addAction(tr("Select all"), this, &tavelinWidget::selectAll);
    m_pUndoSelectionAction = m_contextMenu.addAction(tr("Clear selection"), this, &tavelinWidget::undoSelection);
    m_contextMenu.addAction(tr("Invert selection"), this, &tavelinWidget::invertSelection);
}

void tavelinWidget::updateContextMenu()
{
    const bool some = m_uNumSelected > 0;
    const bool files = !m_bInetResults;
    m_pCopyAction->setEnabled(some && files);
    m_pMoveAction->setEnabled(some && files);
    m_pDeleteAction->setEnabled(some && files);
    m_pOpenAction->setEnabled(some);
    m_pClipboardAction->setEnabled(m_uNumSelected == 1 && files);
    m_pUndoSelectionAction->setEnabled(some);
}

void tavelinWidget::contextMenuEvent(QContextMenuEvent* event)
{
    bool empty;
    {
        std::lock_guard<TLMutex> guard(m_canvasMutex);
        empty = m_images.empty();
    }
    if (empty || event->reason() != QContextMenuEvent::Mouse || m_state != Idle) {
        event->ignore();
        return;
    }
    updateContextMenu();
    m_contextMenu.popup(event->globalPos());
    event->accept();
}

// --- selecting ------------------------------------------------------------------------

// The selection bits share the flag word with the visible bit that a sort or a layout
// writes on the worker thread, and the worker appends to m_images while it loads: the
// three walks below hold the canvas lock.

void tavelinWidget::selectAll()
{
    std::unique_lock<TLMutex> guard(m_canvasMutex);
    for (const refPtr<controllerImage>& p : m_images) {
        thumbnail* t = asRecord(p);
        t->m_uFlags |= thumbnail::m_SelectFlag;
        t->m_uFlags &= thumbnail::m_PreSelectMask;
    }
    m_uNumSelected = unsigned(m_images.size());
    guard.unlock();
    sendSelection(QString::number(m_uNumSelected));
    update();
}

void tavelinWidget::undoSelection()
{
    if (m_uNumSelected == 0)
        return;
    {
        std::lock_guard<TLMutex> guard(m_canvasMutex);
        for (const refPtr<controllerImage>& p : m_images)
            asRecord(p)->m_uFlags &= thumbnail::m_SelectMask & thumbnail::m_PreDeSelectMask;
    }
    m_uNumSelected = 0;
    sendSelection(QStringLiteral("0"));
    update();
}

void tavelinWidget::invertSelection()
{
    unsigned int count = 0;
    std::unique_lock<TLMutex> guard(m_canvasMutex);
    for (const refPtr<controllerImage>& p : m_images) {
        thumbnail* t = asRecord(p);
        if (t->m_uFlags & thumbnail::m_SelectFlag) {
            t->m_uFlags &= thumbnail::m_SelectMask & thumbnail::m_PreDeSelectMask;
        } else {
            t->m_uFlags |= thumbnail::m_SelectFlag;
            t->m_uFlags &= thumbnail::m_PreSelectMask;
            ++count;
        }
    }
    m_uNumSelected = count;
    guard.unlock();
    sendSelection(QString::number(m_uNumSelected));
    update();
}

QList<thumbnail*> tavelinWidget::selectedRecords()
{
    {
        // The last writer of the list has finished once the lock is free.
        std::lock_guard<TLMutex> guard(m_canvasMutex);
    }
    QList<thumbnail*> selected;
    for (const refPtr<controllerImage>& p : m_images)
        if (p->m_uFlags & thumbnail::m_SelectFlag)
            selected.append(asRecord(p));
    return selected;
}

// --- acting on the files ---------------------------------------------------------------

QString tavelinWidget::askDestination()
{
    return QFileDialog::getExistingDirectory(this, tr("Select Destination Directory"), dirs().firstDir(),
                                             QFileDialog::ShowDirsOnly);
}

void tavelinWidget::copySelected()
{
    if (m_uNumSelected == 0)
        return;
    const QString destination = askDestination();
    if (!destination.isEmpty())
        copySelectedTo(destination);
}

void tavelinWidget::copySelectedTo(const QString& destination)
{
    const std::optional<fileOpResult> r = transferSelected(destination, false);
    if (r && r->done > 0)
        emit refreshFileSystemPath(destination);
}

std::optional<fileOpResult> tavelinWidget::transferSelected(const QString& destination, bool move)
{
    if (m_uNumSelected == 0)
        return std::nullopt;
    if (fileOperations::isLoadedFolder(destination, dirs())) {
        showMessage(this, fileOperations::loadedFolderError(move));
        return std::nullopt;
    }
    const QList<thumbnail*> selected = selectedRecords();
    QStringList sources;
    for (const thumbnail* t : selected)
        sources.append(t->m_FileInfo.absoluteFilePath());
    // The files go on a thread of their own; the records are marked here afterwards.
    fileOperationJob job(move, sources, destination);
    const fileOpResult r = fileOperations::tally(selected, TLFileProgress::run(this, job), move);
    if (r.failed > 0)
        showMessage(this, move ? fileOperations::moveFailed(r) : fileOperations::copyFailed(r));
    return r;
}

void tavelinWidget::moveSelected()
{
    if (m_uNumSelected == 0)
        return;
    const QString destination = askDestination();
    if (!destination.isEmpty())
        moveSelectedTo(destination);
}

void tavelinWidget::moveSelectedTo(const QString& destination)
{
    const std::optional<fileOpResult> r = transferSelected(destination, true);
    if (!r)
        return;
    filesWentAway(*r);
    if (r->done > 0)
        emit refreshFileSystemPath(destination);
    afterFilesWentAway(r->done);
}

void tavelinWidget::deleteSelected()
{
    if (m_uNumSelected == 0)
        return;
    if (!m_bDisableWarnings && showMessage(this, fileOperations::confirmDeletion()) != QMessageBox::Yes)
        return;
    const QList<thumbnail*> selected = selectedRecords();
    emit startWorking();
    fileOperations operations;
    // Deleting for good is always asked, warnings or not: the trash cannot undo it.
    const fileOpResult r = operations.deleteRecords(selected, [this](int refused) {
        emit stoppedWorking();
        const bool yes = showMessage(this, fileOperations::confirmPermanentDeletion(unsigned(refused))) == QMessageBox::Yes;
        emit startWorking();
        return yes;
    });
    emit stoppedWorking();
    if (r.failed > 0)
        showMessage(this, fileOperations::deleteFailed(r.failed));
    filesWentAway(r);
    afterFilesWentAway(r.done);
}

void tavelinWidget::filesWentAway(const fileOpResult& r)
{
    emit startWorking();
    for (const QString& folder : r.sourceFolders) {
        dirs().updateDir(folder);
        emit refreshFileSystemPath(folder);
    }
    emit stoppedWorking();
    m_uNumSelected -= std::min(m_uNumSelected, r.done);
    m_uNumMovedOrDeleted += r.done;
}

void tavelinWidget::afterFilesWentAway(unsigned int gone)
{
    if (gone > 0) {
        emit imageClicked(nullptr);
        if (m_bResortOnMoveDelete) {
            resort();
            return;
        }
    }
    setState(Idle);
    update();
}

void tavelinWidget::openSelected()
{
    const unsigned int n = m_uNumSelected;
    if (n == 0)
        return;
    if (!m_bDisableWarnings && n > m_OpenWithoutAsking &&
        showMessage(this, fileOperations::confirmOpen(n)) != QMessageBox::Yes)
        return;
    for (const thumbnail* t : selectedRecords())
        openAddress(addressOf(*t));
}

void tavelinWidget::openAddress(const QUrl& address)
{
    auto* thread = new desktopServiceOpenUrlThread(address);
    connect(thread, &desktopServiceOpenUrlThread::openFailed, this, &tavelinWidget::openAddressFailed);
    thread->start(QThread::InheritPriority);
}

void tavelinWidget::openAddressFailed(const QUrl& address)
{
    // Several files that fail at once (no viewer at all) give one box, not one each.
    if (m_bOpenFailureShown)
        return;
    m_bOpenFailureShown = true;
    showMessage(this, fileOperations::openFailed(address.isLocalFile() ? address.toLocalFile()
                                                                       : address.toDisplayString()));
    m_bOpenFailureShown = false;
}

void tavelinWidget::copySelectedToClipboard()
{
    QClipboard* clipboard = QApplication::clipboard();
    if (m_uNumSelected != 1 || !clipboard)
        return;
    const QList<thumbnail*> selected = selectedRecords();
    if (selected.isEmpty())
        return;
    // Upright, and for a RAW file its preview, as the canvas shows it.
    const QImage image = thumbnailLoader::loadFull(selected.first()->m_FileInfo.absoluteFilePath());
    if (image.isNull()) {
        showMessage(this, fileOperations::clipboardFailed());
        return;
    }
    clipboard->setImage(image);
}

// --- re-sort and clean-up ----------------------------------------------------------------

void tavelinWidget::resort()
{
    if (m_uNumMovedOrDeleted > 0)
        cleanupMovedOrDeleted();
    {
        std::lock_guard<TLMutex> guard(m_canvasMutex);
    }
    if (!m_images.empty()) {
        m_bResortPending = true;
        if (m_sortMode == SortByColor) {
            m_sorter.setImages(&m_images);
            m_worker.sort(5);
            m_bResortPending = false;
            return;
        }
    }
    // The lists close the gaps at once; the map is sorted again when it is chosen.
    m_controller.calculate(true);
    update();
}

void tavelinWidget::cleanupMovedOrDeleted()
{
    if (m_uNumMovedOrDeleted == 0)
        return;
    const auto gone = [](const refPtr<controllerImage>& p) { return (p->m_uFlags & thumbnail::m_MovedOrDeletedFlag) != 0; };
    // The rest in name order; the name, date and size lists are made from it as after
    // a load (the name list comes out the same).
    imageList rest;
    rest.reserve(m_imagesByName.size());
    for (const refPtr<controllerImage>& p : m_imagesByName)
        if (!gone(p))
            rest.push_back(p);
    m_images.swap(rest);
    m_imagesByName.clear();
    m_imagesByDate.clear();
    m_imagesBySize.clear();
    fillSortedLists();
    {
        // The searcher's results are read under the lock it takes itself.
        std::lock_guard<TLMutex> guard(m_canvasMutex);
        lumetra::resultMap<controllerImage>* results = m_searcher.dynamicSearchResults();
        if (results) {
            for (auto it = results->begin(); it != results->end();)
                it = gone(it->second) ? results->erase(it) : std::next(it);
        }
    }
    m_uNumExpected = unsigned(m_images.size());
    m_uNumMovedOrDeleted = 0;
}
