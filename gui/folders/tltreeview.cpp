/*
 * Turns mouse and key input on the folder tree into selection changes and preview reports. The
 * base view asks selectionCommand what an index should do to the selection: folders get the
 * standard answer, files are reported and leave the selection alone. That function also sets the
 * flag that leaveEvent later reads to decide whether the preview must be cleared.
 */
#include "folders/tltreeview.h"

#include <QFileSystemModel>
#include <QKeyEvent>

TLTreeView::TLTreeView(QWidget* parent)
    : QTreeView(parent)
{
    setContextMenuPolicy(Qt::PreventContextMenu);
    setAccessibleName(tr("Explorer"));
    setAccessibleDescription(tr("Folder tree: the selected folders are shown on the canvas; "
                                "clicking a file shows it in the preview"));
}

void TLTreeView::indexExpanded(const QModelIndex&)
{
    resizeColumnToContents(0);
}

void TLTreeView::indexCollapsed(const QModelIndex&)
{
    resizeColumnToContents(0);
}

void TLTreeView::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    // The base class goes first, so that receivers of the signal find the view already up to date.
    QTreeView::selectionChanged(selected, deselected);
    emit selectionChangedSignal(selected, deselected);
}

QItemSelectionModel::SelectionFlags TLTreeView::selectionCommand(const QModelIndex& index,
                                                                 const QEvent* event) const
{
    // An invalid index has no model, and the cast of a null pointer gives null, so both cases end
    // in the standard behaviour.
    const auto* fsModel = qobject_cast<const QFileSystemModel*>(index.model());
    if (!index.isValid() || !fsModel)
        return QTreeView::selectionCommand(index, event);

    // Signals are not const; reporting a click does not change the view's own state.
    auto* self = const_cast<TLTreeView*>(this);
    const QFileInfo info(fsModel->filePath(index));
    if (info.isDir()) {
        // An empty file info takes a previously shown file out of the preview.
        emit self->fileClicked(QFileInfo());
        m_bFileShown = false;
        return QTreeView::selectionCommand(index, event);
    }
    emit self->fileClicked(info.isSymLink() ? QFileInfo(info.symLinkTarget()) : info);
    m_bFileShown = true;
    return QItemSelectionModel::NoUpdate;
}

void TLTreeView::enterEvent(QEnterEvent* event)
{
    m_bFileShown = false;
    QTreeView::enterEvent(event);
}

void TLTreeView::leaveEvent(QEvent* event)
{
    if (m_bFileShown)
        emit fileClicked(QFileInfo());
    m_bFileShown = false;
    QTreeView::leaveEvent(event);
}

void TLTreeView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // A folder reached with Ctrl+arrows is current without being selected.
        const QModelIndex current = currentIndex();
        // For a file, selectionCommand reports it to the preview as a side effect and returns
        // NoUpdate, so Return shows the file without selecting it.
        if (current.isValid() && selectionModel() && !selectionModel()->isSelected(current) &&
            selectionCommand(current) != QItemSelectionModel::NoUpdate)
            selectionModel()->select(current, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        emit selectionConfirmed();
        event->accept();
        return;
    }
    // The flag covers just the base call, in which the key moves the selection and
    // selectionChanged runs.
    m_bKeySelection = true;
    QTreeView::keyPressEvent(event);
    m_bKeySelection = false;
}
