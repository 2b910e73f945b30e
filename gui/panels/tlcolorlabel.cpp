/*
 * Paints the stored colour and cross itself and turns a left press into clicked with the label as
 * argument, so that one slot can serve several bars.
 */
#include "panels/tlcolorlabel.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

// The colour bar leaves this much room at the right for the cross.
constexpr int g_CrossRoom = 20;

} // namespace

TLColorLabel::TLColorLabel(QWidget* parent)
    : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(0);
}

void TLColorLabel::setColor(QRgb color)
{
    m_color = color;
    update();
}

void TLColorLabel::setCrossPixmap(const QPixmap& pixmap)
{
    m_cross = pixmap;
    // This gives QLabel its size hint; the drawing uses m_cross, as paintEvent does not call the
    // base class.
    setPixmap(pixmap);
}

void TLColorLabel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked(this);
}

void TLColorLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setBrush(QBrush(QColor(m_color), Qt::SolidPattern));
    // The outline adds a pixel to the rectangle's height, hence the minus one.
    painter.drawRect(0, 0, width() - g_CrossRoom, height() - 1);
    painter.drawPixmap(width() - m_cross.width(), 0, m_cross);
}
