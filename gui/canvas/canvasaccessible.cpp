/*
 * Presents a canvas widget to screen readers with one extra child for the current picture, and
 * sends the events that go with a change of it. A factory registered with Qt makes the interface
 * for widgets of the installed class names; pictureChanged and focusGained find it again through
 * of. m_bHasPicture decides whether the picture counts as a child, while the picture object itself
 * lives as long as the interface.
 */
#include "canvas/canvasaccessible.h"

#include <QAccessible>
#include <QSet>

namespace {

QSet<QString>& canvasClasses()
{
    static QSet<QString> names;
    return names;
}

canvasAccessible::eventObserver& observer()
{
    static canvasAccessible::eventObserver current = nullptr;
    return current;
}

QAccessibleInterface* canvasFactory(const QString& className, QObject* object)
{
    // Qt asks with the object's own class name first and then with those of its base classes, so a
    // subclass of an installed class matches too.
    if (object && object->isWidgetType() && canvasClasses().contains(className))
        return new canvasAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

canvasAccessible::canvasAccessible(QWidget* canvas) : QAccessibleWidget(canvas, QAccessible::Client)
{
    m_pPicture = new canvasPictureAccessible(canvas);
    m_pictureId = QAccessible::registerAccessibleInterface(m_pPicture);
}

canvasAccessible::~canvasAccessible()
{
    QAccessible::deleteAccessibleInterface(m_pictureId);
}

void canvasAccessible::install(const QString& className)
{
    // An empty set marks the first call, so the factory is registered once however many class
    // names follow.
    if (canvasClasses().isEmpty())
        QAccessible::installFactory(canvasFactory);
    canvasClasses().insert(className);
}

canvasAccessible* canvasAccessible::of(QWidget* canvas)
{
    // Null when the widget has no interface or one of another type; the callers then do nothing.
    return dynamic_cast<canvasAccessible*>(QAccessible::queryAccessibleInterface(canvas));
}

void canvasAccessible::pictureChanged(QWidget* canvas, const canvasPictureAccessible::description* picture)
{
    canvasAccessible* self = of(canvas);
    if (!self)
        return;
    const bool had = self->m_bHasPicture;
    // Copied before describe overwrites it, as the comparisons below need the old and the new
    // description.
    const canvasPictureAccessible::description before = self->m_pPicture->current();
    self->m_bHasPicture = picture != nullptr;
    if (!picture) {
        if (had) {
            // Sent before the description is emptied, so that a listener can still read which
            // picture went away.
            QAccessibleEvent gone(self->m_pPicture, QAccessible::ObjectDestroyed);
            send(gone);
        }
        self->m_pPicture->describe({});
        return;
    }
    self->m_pPicture->describe(*picture);
    if (!had) {
        QAccessibleEvent created(self->m_pPicture, QAccessible::ObjectCreated);
        send(created);
    }
    const bool described = before.index != picture->index || before.count != picture->count ||
                           before.selected != picture->selected;
    if (had && described) {
        // "Picture N of M" is read from the description: a new place or count is told,
        // before the focus event that a screen reader reads it with.
        QAccessibleEvent event(self->m_pPicture, QAccessible::DescriptionChanged);
        send(event);
    }
    // With the focus on the canvas, a step from index 3 to 4 sends DescriptionChanged, NameChanged
    // and Focus; a mere selection change sends DescriptionChanged and then the state change.
    if (!had || before.name != picture->name || before.index != picture->index) {
        self->announce();
    } else if (before.selected != picture->selected) {
        QAccessible::State changed;
        changed.selected = true;
        QAccessibleStateChangeEvent event(self->m_pPicture, changed);
        send(event);
    }
    // A new rectangle is told only when place, count and selection stayed the same, so a step to
    // another picture brings no location event.
    if (had && !described && before.rect != picture->rect) {
        QAccessibleEvent moved(self->m_pPicture, QAccessible::LocationChanged);
        send(moved);
    }
}

void canvasAccessible::observe(eventObserver o)
{
    observer() = o;
}

void canvasAccessible::send(QAccessibleEvent& event)
{
    if (observer())
        observer()(event);
    QAccessible::updateAccessibility(&event);
}

void canvasAccessible::focusGained(QWidget* canvas)
{
    if (canvasAccessible* self = of(canvas))
        self->announce();
}

void canvasAccessible::announce()
{
    if (!m_bHasPicture || !widget()->hasFocus())
        return;
    QAccessibleEvent named(m_pPicture, QAccessible::NameChanged);
    send(named);
    QAccessibleEvent focus(m_pPicture, QAccessible::Focus);
    send(focus);
}

int canvasAccessible::childCount() const
{
    return QAccessibleWidget::childCount() + (m_bHasPicture ? 1 : 0);
}

QAccessibleInterface* canvasAccessible::child(int index) const
{
    const int widgets = QAccessibleWidget::childCount();
    // The picture's index is the number of child widgets, and childCount, child and indexOfChild
    // must agree on that: with two widgets the picture is child 2 and childCount gives 3.
    if (m_bHasPicture && index == widgets)
        return m_pPicture;
    return QAccessibleWidget::child(index);
}

int canvasAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    if (m_bHasPicture && child == m_pPicture)
        return QAccessibleWidget::childCount();
    return QAccessibleWidget::indexOfChild(child);
}

QAccessibleInterface* canvasAccessible::focusChild() const
{
    if (m_bHasPicture && widget()->hasFocus())
        return m_pPicture;
    return QAccessibleWidget::focusChild();
}

QAccessibleInterface* canvasAccessible::childAt(int x, int y) const
{
    // The message panels lie over the pictures.
    if (QAccessibleInterface* panel = QAccessibleWidget::childAt(x, y))
        return panel;
    if (m_bHasPicture && m_pPicture->rect().contains(x, y))
        return m_pPicture;
    return nullptr;
}
