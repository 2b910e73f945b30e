#ifndef TAVELIN_CANVASPICTUREACCESSIBLE_H
#define TAVELIN_CANVASPICTUREACCESSIBLE_H

#include <QAccessibleInterface>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

// The canvas's current picture as a screen reader sees it: a child of the canvas's
// accessible object named by the picture's file name, with its place in the list and
// its selection. The canvas draws its pictures itself, so this object holds a copy of
// what it says (set by the canvas whenever the current picture changes) and never
// looks at the canvas's records.
class canvasPictureAccessible : public QAccessibleInterface {
public:
    struct description {
        QString name;
        // Where it is drawn, in canvas coordinates.
        QRect rect;
        bool selected = false;
        // Its place in the shown order (0-based) and the number of pictures there.
        int index = 0;
        int count = 0;
    };

    explicit canvasPictureAccessible(QWidget* canvas);

    void describe(const description& d) { m_description = d; }
    const description& current() const { return m_description; }

    bool isValid() const override;
    QObject* object() const override;
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString& text) override;
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;

private:
    QPointer<QWidget> m_pCanvas;
    description m_description;
};

#endif
