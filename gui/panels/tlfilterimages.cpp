/*
 * Collects dropped images as search examples and shows them in a grid. A drop appends a copy of
 * the record to m_examples and its name to m_names; setThumbSize then writes a drawing rectangle
 * into each record, which both painting and hit testing read. Adding, removing or resizing
 * therefore needs a new setThumbSize before the next paint, and the two lists must change
 * together. m_iHovered is an index into m_examples and goes stale when an example is removed.
 */
#include "panels/tlfilterimages.h"

#include "panels/tlmimedata.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>

#include <algorithm>
#include <cmath>

namespace {

// A picture takes at most this part of its cell in each direction.
constexpr double g_CellFill = 0.9;
// The grid has room for at least this many examples, so one example is not huge.
constexpr int g_MinCells = 2;
// The removal cross sits this far left of the hovered picture's right edge.
constexpr int g_CrossInset = 15;
constexpr double g_HoverOpacity = 0.5;

} // namespace

TLFilterImages::TLFilterImages(QWidget* parent, Qt::WindowFlags flags)
    : QFrame(parent, flags)
    , m_cross(QStringLiteral(":/cross"))
{
    setMouseTracking(true);
    setAcceptDrops(true);
    setAccessibleName(tr("Samples"));
    setAccessibleDescription(tr("Images dragged here from the canvas are the examples of the search"));
}

const thumbnail* TLFilterImages::acceptable(const QMimeData* data) const
{
    // A drag whose data object is not a TLMimeData fails the cast. The returned pointer refers
    // into the drag's data, so dropEvent copies the record.
    const auto* mime = qobject_cast<const TLMimeData*>(data);
    if (!mime || m_names.contains(mime->thumb().nameToSort()))
        return nullptr;
    return &mime->thumb();
}

void TLFilterImages::dragEnterEvent(QDragEnterEvent* event)
{
    if (acceptable(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TLFilterImages::dropEvent(QDropEvent* event)
{
    const thumbnail* record = acceptable(event->mimeData());
    if (!record) {
        event->ignore();
        return;
    }
    m_names.append(record->nameToSort());
    m_examples.append(*record);
    // The page draws its few examples larger than the canvas's small copies.
    m_examples.last().m_Thumb = record->decodeLarge();
    setThumbSize();
    update();
    event->acceptProposedAction();
}

void TLFilterImages::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !removePictureAt(event->position().toPoint()))
        return;
    // Later examples move down one index, so the old hover index could highlight a neighbour; the
    // next move sets it again.
    m_iHovered = -1;
    setThumbSize();
    unsetCursor();
    update();
}

void TLFilterImages::mouseMoveEvent(QMouseEvent* event)
{
    if (m_examples.isEmpty())
        return;
    setHovered(getPictureAt(event->position().toPoint()));
}

void TLFilterImages::leaveEvent(QEvent* event)
{
    setHovered(-1);
    QFrame::leaveEvent(event);
}

void TLFilterImages::setHovered(int index)
{
    if (index >= 0)
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
    if (index != m_iHovered) {
        m_iHovered = index;
        update();
    }
}

void TLFilterImages::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    setThumbSize();
}

// The inner block ends the first painter before QFrame::paintEvent, since Qt allows only one
// active painter on a widget at a time. The examples are drawn last, over background and frame.
void TLFilterImages::paintEvent(QPaintEvent* event)
{
    {
        // The background colour comes from a style sheet.
        QPainter background(this);
        QStyleOption option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_Widget, &option, &background, this);
    }
    QFrame::paintEvent(event); // paints with a painter of its own
    QPainter painter(this);
    for (int i = 0; i < m_examples.size(); ++i) {
        const thumbnail& t = m_examples[i];
        const QRect target(t.m_iLeft, t.m_iTop, t.m_iRight - t.m_iLeft, t.m_iBottom - t.m_iTop);
        painter.setOpacity(i == m_iHovered ? g_HoverOpacity : 1.0);
        painter.drawImage(target, t.m_Thumb);
        if (i == m_iHovered) {
            painter.setOpacity(1.0);
            painter.drawPixmap(t.m_iRight - g_CrossInset, t.m_iTop, m_cross);
        }
    }
}

int TLFilterImages::getPictureAt(const QPoint& p) const
{
    for (int i = 0; i < m_examples.size(); ++i) {
        const thumbnail& t = m_examples[i];
        if (t.m_iLeft < p.x() && p.x() < t.m_iRight && t.m_iTop < p.y() && p.y() < t.m_iBottom)
            return i;
    }
    return -1;
}

bool TLFilterImages::removePictureAt(const QPoint& p)
{
    const int index = getPictureAt(p);
    if (index < 0)
        return false;
    // The name goes first because it is read from the example. Names are unique here, so removeOne
    // finds the right one, and the same image can be dropped again.
    m_names.removeOne(m_examples[index].nameToSort());
    m_examples.removeAt(index);
    return true;
}

void TLFilterImages::clearImages()
{
    m_examples.clear();
    m_names.clear();
    m_iHovered = -1;
    update();
}

void TLFilterImages::setThumbSize()
{
    // Example: a widget of 100 by 100 with m = 2 starts at s = 70, which gives one cell, and stops
    // at s = 50 with 2 columns and 2 rows. One row already holds two cells, so the second loop
    // drops the other row and a cell becomes 50 wide and 100 high.
    const int W = width();
    const int H = height();
    const int m = std::max(int(m_examples.size()), g_MinCells);
    // The largest square cell side that still gives m cells; a widget too small for
    // any grid keeps the previous one.
    for (int s = int(std::sqrt(double(W) * double(H) / m)); s > 0; --s) {
        if ((W / s) * (H / s) >= m) {
            m_iColumns = W / s;
            m_iRows = H / s;
            break;
        }
    }
    // With no earlier grid to keep, the cell sizes below would divide by zero.
    if (m_iColumns <= 0 || m_iRows <= 0)
        return;
    m_dCellWidth = double(W) / m_iColumns;
    m_dCellHeight = double(H) / m_iRows;
    // Rows nobody needs give their height to the others.
    while (m_iRows > 1 && (m_iRows - 1) * m_iColumns >= m) {
        --m_iRows;
        m_dCellHeight = double(H) / m_iRows;
    }

    for (int i = 0; i < m_examples.size(); ++i) {
        thumbnail& t = m_examples[i];
        const int column = i % m_iColumns;
        const int row = i / m_iColumns;
        const double pw = t.m_Thumb.width();
        const double ph = t.m_Thumb.height();
        if (pw <= 0.0 || ph <= 0.0) {
            // An empty rectangle is never hit, because getPictureAt compares strictly.
            t.m_iLeft = t.m_iTop = t.m_iRight = t.m_iBottom = 0;
            continue;
        }
        // fx is at least 1, so the picture is never enlarged. A 200 by 100 picture in a 100 by 100
        // cell has fx = 200 / 90 = 2.22 and fy = 100 / 90 = 1.11; the larger one gives 90 by 45,
        // with its left at 5 and its top at 27.
        const double fx = pw / std::min(g_CellFill * m_dCellWidth, pw);
        const double fy = ph / (g_CellFill * m_dCellHeight);
        const double scale = std::max(fx, fy);
        const double dw = pw / scale;
        const double dh = ph / scale;
        const double left = column * m_dCellWidth + (m_dCellWidth - dw) / 2.0;
        const double top = row * m_dCellHeight + (m_dCellHeight - dh) / 2.0;
        t.m_iLeft = int(left);
        t.m_iTop = int(top);
        t.m_iRight = int(left + dw);
        t.m_iBottom = int(top + dh);
    }
}
