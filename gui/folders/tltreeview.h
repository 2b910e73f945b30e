#ifndef TAVELIN_TLTREEVIEW_H
#define TAVELIN_TLTREEVIEW_H

#include <QFileInfo>
#include <QItemSelection>
#include <QTreeView>

// The explorer tree over a QFileSystemModel. Folders are selected as in any tree view
// and every selection change is reported with selectionChangedSignal; files never
// become selected: a click on one only reports it through fileClicked (the link
// target for a symbolic link) so that the preview can show it. Leaving the view after
// such a click reports an empty file info, which clears the preview again.
class TLTreeView : public QTreeView {
    Q_OBJECT

public:
    explicit TLTreeView(QWidget* parent = nullptr);

signals:
    void selectionChangedSignal(const QItemSelection& selected, const QItemSelection& deselected);
    void fileClicked(const QFileInfo& info);

public slots:
    void indexExpanded(const QModelIndex& index);
    void indexCollapsed(const QModelIndex& index);

protected:
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // A file reported through fileClicked is on show in the preview. The view asks
    // selectionCommand (a const function) before every selection change, hence mutable.
    mutable bool m_bFileShown = false;
};

#endif
