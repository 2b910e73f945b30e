/*
 * Presents one picture of the canvas to assistive technology as a focusable, selectable graphic
 * without children, answering from m_description and the canvas widget. The canvas pointer can be
 * null, so the methods that use it check first and fall back to a null, empty or invisible answer.
 */
#include "canvas/canvaspictureaccessible.h"

#include <QAccessible>
#include <QCoreApplication>

canvasPictureAccessible::canvasPictureAccessible(QWidget* canvas) : m_pCanvas(canvas) {}

bool canvasPictureAccessible::isValid() const
{
    return !m_pCanvas.isNull();
}

QObject* canvasPictureAccessible::object() const
{
    // No object of its own: the canvas's interface owns and deletes this one.
    return nullptr;
}

QWindow* canvasPictureAccessible::window() const
{
    return m_pCanvas ? m_pCanvas->window()->windowHandle() : nullptr;
}

QAccessibleInterface* canvasPictureAccessible::parent() const
{
    return m_pCanvas ? QAccessible::queryAccessibleInterface(m_pCanvas.data()) : nullptr;
}

QAccessibleInterface* canvasPictureAccessible::child(int) const
{
    return nullptr;
}

int canvasPictureAccessible::childCount() const
{
    return 0;
}

int canvasPictureAccessible::indexOfChild(const QAccessibleInterface*) const
{
    return -1;
}

QAccessibleInterface* canvasPictureAccessible::childAt(int, int) const
{
    return nullptr;
}

QString canvasPictureAccessible::text(QAccessible::Text t) const
{
    switch (t) {
    case QAccessible::Name: return m_description.name;
    case QAccessible::Description:
        // The index counts from 0 but is read out from 1: index 4 of 20, when selected, gives
        // Picture 5 of 20, selected.
        return QCoreApplication::translate("canvasPictureAccessible", "Picture %1 of %2%3")
            .arg(m_description.index + 1)
            .arg(m_description.count)
            .arg(m_description.selected ? QCoreApplication::translate("canvasPictureAccessible", ", selected")
                                        : QString());
    default: return QString();
    }
}

void canvasPictureAccessible::setText(QAccessible::Text, const QString&) {}

QRect canvasPictureAccessible::rect() const
{
    if (!m_pCanvas || m_description.rect.isNull())
        return QRect();
    // The description's rectangle is in canvas coordinates and the caller expects screen ones;
    // only the corner is mapped, the size stays.
    return QRect(m_pCanvas->mapToGlobal(m_description.rect.topLeft()), m_description.rect.size());
}

QAccessible::Role canvasPictureAccessible::role() const
{
    return QAccessible::Graphic;
}

QAccessible::State canvasPictureAccessible::state() const
{
    QAccessible::State s;
    s.focusable = true;
    s.selectable = true;
    s.selected = m_description.selected;
    // The picture has no keyboard focus of its own, so it reports the canvas's.
    s.focused = m_pCanvas && m_pCanvas->hasFocus();
    // A picture scrolled wholly outside the canvas also counts as invisible, for example one
    // starting at x 850 when the canvas is 800 wide.
    s.invisible = !m_pCanvas || !m_pCanvas->isVisible() ||
                  !QRect(QPoint(0, 0), m_pCanvas->size()).intersects(m_description.rect);
    return s;
}
