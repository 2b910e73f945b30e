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
//
// Keyboard walks: while a key press moves the selection, selectingByKey() is true, so
// that the window can wait until the selection rests before it scans the folders; Return
// or Enter selects the current folder if needed and emits selectionConfirmed().
class TLTreeView : public QTreeView {
    Q_OBJECT

public:
    explicit TLTreeView(QWidget* parent = nullptr);

    // The selection change being reported comes from a key press in the tree.
    bool selectingByKey() const { return m_bKeySelection; }

signals:
    void selectionChangedSignal(const QItemSelection& selected, const QItemSelection& deselected);
    void fileClicked(const QFileInfo& info);
    // Return or Enter: the user wants the selected folders now.
    void selectionConfirmed();

public slots:
    void indexExpanded(const QModelIndex& index);
    void indexCollapsed(const QModelIndex& index);

protected:
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // A file reported through fileClicked is on show in the preview. The view asks
    // selectionCommand (a const function) before every selection change, hence mutable.
    mutable bool m_bFileShown = false;
    bool m_bKeySelection = false;
};

#endif
