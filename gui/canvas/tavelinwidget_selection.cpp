// The canvas's operations on the selected files: the context menu, copying, moving,
// deleting and opening them, and the clipboard. The selection itself and what follows
// a move or delete are the model's.
#include "canvas/tavelinwidget.h"

#include "canvas/photoactions.h"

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
#include <QTimer>

#include <optional>

namespace {

// Callers that ask a question compare the result with Yes, so closing the box counts as a refusal.
// An Information message leaves the switch and is shown by the last line.
QMessageBox::StandardButton showMessage(QWidget* parent, const fileOpMessage& m)
{
    switch (m.icon) {
    case fileOpMessage::Critical: return QMessageBox::critical(parent, m.title, m.text, QMessageBox::Ok);
    case fileOpMessage::Warning: return QMessageBox::warning(parent, m.title, m.text, QMessageBox::Ok);
    case fileOpMessage::Question:
        // No is the default button, so pressing Enter by reflex does not confirm a deletion.
        return QMessageBox::question(parent, m.title, m.text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    case fileOpMessage::Information: break;
    }
    return QMessageBox::information(parent, m.title, m.text, QMessageBox::Ok);
}

} // namespace

QUrl tavelinWidget::addressOf(const thumbnail& t)
{
    // A record without this flag is a file on disk. It returns before the web check below, which
    // would turn a file address down.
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
    m_contextMenu.setAccessibleName(tr("Image actions"));
    // The picture the menu was opened at, large; Enter does the same on the canvas.
    QAction* full = m_contextMenu.addAction(tr("View in full window"), this, &tavelinWidget::showFullView);
    full->setShortcut(QKeySequence(Qt::Key_Return));
    full->setShortcutContext(Qt::WidgetShortcut);
    m_contextMenu.addSeparator();
    m_pCopyAction = m_contextMenu.addAction(tr("Copy selected images"), this, &tavelinWidget::copySelected);
    m_pMoveAction = m_contextMenu.addAction(tr("Move selected images"), this, &tavelinWidget::moveSelected);
    m_pDeleteAction = m_contextMenu.addAction(tr("Delete selected images"), this, &tavelinWidget::deleteSelected);
    m_contextMenu.addSeparator();
    m_contextMenu.addAction(tr("Resort"), &m_model, &canvasModel::resortAnew);
    m_contextMenu.addSeparator();
    m_pFindDuplicatesAction = m_contextMenu.addAction(tr("Find Duplicates"), &m_model, &canvasModel::findDuplicates);
    m_pAllButLargestAction = m_contextMenu.addAction(tr("Select all but the largest of each group"), &m_model,
                                                     &canvasModel::selectAllButLargest);
    m_pAllButSharpestAction = m_contextMenu.addAction(tr("Select all but the sharpest of each group"), &m_model,
                                                      &canvasModel::selectAllButSharpest);
    m_pCopiesOfAction = m_contextMenu.addAction(tr("Search for copies"), this,
                                                [this] { m_model.showCopiesOf(m_ContextDescriptor); });
    m_contextMenu.addSeparator();
    m_pOpenAction = m_contextMenu.addAction(tr("Open selected images"), this, &tavelinWidget::openSelected);
    m_pClipboardAction =
        m_contextMenu.addAction(tr("Copy selected image to clipboard"), this, &tavelinWidget::copySelectedToClipboard);
    m_contextMenu.addSeparator();
    m_contextMenu.addAction(tr("Select all"), &m_model, &canvasModel::selectAll);
    m_pUndoSelectionAction = m_contextMenu.addAction(tr("Clear selection"), &m_model, &canvasModel::undoSelection);
    m_contextMenu.addAction(tr("Invert selection"), &m_model, &canvasModel::invertSelection);
    m_contextMenu.addSeparator();
    m_pPhotoActions->addTo(m_contextMenu);
    // The entries act on the menu's picture until the menu has closed and its choice ran.
    connect(&m_contextMenu, &QMenu::aboutToHide, this,
            [this] { QTimer::singleShot(0, m_pPhotoActions, [this] { m_pPhotoActions->setMenuTarget(nullptr); }); });
}

void tavelinWidget::updateContextMenu()
{
    const bool some = m_model.numSelected() > 0;
    const bool files = !m_model.inetResults();
    m_pCopyAction->setEnabled(some && files);
    m_pMoveAction->setEnabled(some && files);
    m_pDeleteAction->setEnabled(some && files);
    m_pOpenAction->setEnabled(some);
    m_pClipboardAction->setEnabled(m_model.numSelected() == 1 && files);
    m_pUndoSelectionAction->setEnabled(some);
    m_pFindDuplicatesAction->setEnabled(files);
    m_pAllButLargestAction->setEnabled(m_model.currentSortMode() == canvasModel::Duplicates);
    m_pAllButSharpestAction->setEnabled(m_model.currentSortMode() == canvasModel::Duplicates);
    m_pCopiesOfAction->setEnabled(files && m_ContextDescriptor.valid());
}

void tavelinWidget::contextMenuEvent(QContextMenuEvent* event)
{
    if (m_model.numImages() == 0 || m_model.currentState() != Idle) {
        event->ignore();
        return;
    }
    if (event->reason() == QContextMenuEvent::Mouse) {
        // What the menu shows large is the picture under the pointer.
        if (thumbnail* t = m_model.imageAt(event->pos())) {
            m_pAnchor = t;
            setCurrent(t, false);
        }
        openContextMenuAt(event->pos());
    } else {
        // The Menu key or Shift+F10, where the platform sends them as a menu event.
        openContextMenuAt(QPoint(-1, -1));
    }
    event->accept();
}

// --- acting on the files ---------------------------------------------------------------

QString tavelinWidget::askDestination()
{
    return QFileDialog::getExistingDirectory(this, tr("Select Destination Directory"),
                                             fileOperations::destinationStart(m_model.folders()),
                                             QFileDialog::ShowDirsOnly);
}

void tavelinWidget::copySelected()
{
    if (m_model.numSelected() == 0)
        return;
    const QString destination = askDestination();
    if (!destination.isEmpty())
        copySelectedTo(destination);
    returnFocus();
}

void tavelinWidget::copySelectedTo(const QString& destination)
{
    // Copying leaves the sources and the selection as they are, so only the destination needs a
    // refresh, and only if at least one file arrived.
    const std::optional<fileOpResult> r = transferSelected(destination, false);
    if (r && r->done > 0)
        emit refreshFileSystemPath(destination);
}

std::optional<fileOpResult> tavelinWidget::transferSelected(const QString& destination, bool move)
{
    if (m_model.numSelected() == 0)
        return std::nullopt;
    if (fileOperations::isLoadedFolder(destination, m_model.folders())) {
        showMessage(this, fileOperations::loadedFolderError(move));
        return std::nullopt;
    }
    const QList<thumbnail*> selected = m_model.selectedRecords();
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
    if (m_model.numSelected() == 0)
        return;
    const QString destination = askDestination();
    if (!destination.isEmpty())
        moveSelectedTo(destination);
    returnFocus();
}

void tavelinWidget::moveSelectedTo(const QString& destination)
{
    const std::optional<fileOpResult> r = transferSelected(destination, true);
    if (!r)
        return;
    m_model.applyFileOperation(*r);
    if (r->done > 0)
        emit refreshFileSystemPath(destination);
    // The count the screen reader is told goes without the pictures that went.
    describeCurrent();
}

void tavelinWidget::deleteSelected()
{
    if (m_model.numSelected() == 0)
        return;
    const QList<thumbnail*> selected = m_model.selectedRecords();
    const std::size_t groups = m_model.selectionGroups();
    const fileOpMessage question = groups > 0 ? fileOperations::confirmGroupDeletion(selected.size(), qsizetype(groups))
                                              : fileOperations::confirmDeletion(unsigned(selected.size()));
    if (!m_bDisableWarnings && showMessage(this, question) != QMessageBox::Yes) {
        returnFocus();
        return;
    }
    QStringList sources;
    for (const thumbnail* t : selected)
        sources.append(t->m_FileInfo.absoluteFilePath());
    // The files go to the trash on a thread of their own, as copies and moves go; the
    // records are marked here afterwards.
    fileOperationJob trashJob(fileOperationJob::operation::Trash, sources);
    QList<fileTransfer> transfers = TLFileProgress::run(this, trashJob);
    QList<qsizetype> refusedAt;
    QList<fileTransfer> refused;
    for (qsizetype i = 0; i < transfers.size(); ++i)
        if (transfers[i].failure == fileOpFailure::TrashRefused) {
            refusedAt.append(i);
            refused.append(transfers[i]);
        }
    if (!refused.isEmpty()) {
        // Deleting for good is always asked, warnings or not: the trash cannot undo it.
        // The question names the trash's reason for each file; its default (No) keeps them.
        if (showMessage(this, fileOperations::confirmPermanentDeletion(refused)) == QMessageBox::Yes) {
            QStringList again;
            for (const fileTransfer& t : std::as_const(refused))
                again.append(t.source);
            fileOperationJob removeJob(fileOperationJob::operation::Remove, again);
            const QList<fileTransfer> removed = TLFileProgress::run(this, removeJob);
            for (qsizetype k = 0; k < refusedAt.size() && k < removed.size(); ++k)
                transfers[refusedAt[k]] = removed[k];
        } else {
            for (const fileTransfer& t : std::as_const(refused))
                fileOperations::logKept(t);
        }
    }
    const fileOpResult r = fileOperations::tally(selected, transfers, true);
    if (r.failed > 0)
        showMessage(this, fileOperations::deleteFailed(r.failed));
    m_model.applyFileOperation(r);
    returnFocus();
}

void tavelinWidget::openSelected()
{
    const unsigned int n = m_model.numSelected();
    if (n == 0)
        return;
    if (!m_bDisableWarnings && n > m_OpenWithoutAsking &&
        showMessage(this, fileOperations::confirmOpen(n)) != QMessageBox::Yes)
        return;
    for (const thumbnail* t : m_model.selectedRecords())
        openAddress(addressOf(*t));
}

void tavelinWidget::openAddress(const QUrl& address)
{
    auto* thread = new desktopServiceOpenUrlThread(address, m_opener);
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
    if (m_model.numSelected() != 1 || !clipboard)
        return;
    const QList<thumbnail*> selected = m_model.selectedRecords();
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
