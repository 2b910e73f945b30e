#ifndef TAVELIN_CANVASACCESSIBLE_H
#define TAVELIN_CANVASACCESSIBLE_H

#include "canvas/canvaspictureaccessible.h"

#include <QAccessibleWidget>
#include <QString>

// What a screen reader sees of the canvas: the widget with its message panels as
// children and, while there is one, the keyboard's current picture as its last child
// (canvasPictureAccessible). A new current picture is announced with a focus event
// on that child while the canvas has the focus, a change of its selection with a
// state change.
//
// Installed once per class name (install); the canvas then tells of its current
// picture through pictureChanged. Everything here runs on the GUI thread.
class canvasAccessible : public QAccessibleWidget {
public:
    explicit canvasAccessible(QWidget* canvas);
    ~canvasAccessible() override;

    // Makes widgets of this class (by their meta-object's name) use this interface.
    static void install(const QString& className);
    // The canvas's current picture is now the one described, or none (null).
    static void pictureChanged(QWidget* canvas, const canvasPictureAccessible::description* picture);
    // The canvas got the focus: the current picture is announced again.
    static void focusGained(QWidget* canvas);
    // Sees every event sent about the current picture before the bridge does (null:
    // none); for platforms without a bridge, where Qt drops the events.
    using eventObserver = void (*)(const QAccessibleEvent& event);
    static void observe(eventObserver observer);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* focusChild() const override;
    QAccessibleInterface* childAt(int x, int y) const override;

private:
    static canvasAccessible* of(QWidget* canvas);
    static void send(QAccessibleEvent& event);
    void announce();

    // Registered with QAccessible (which hands it out by id) and deleted with this one.
    canvasPictureAccessible* m_pPicture = nullptr;
    QAccessible::Id m_pictureId = 0;
    bool m_bHasPicture = false;
};

#endif
