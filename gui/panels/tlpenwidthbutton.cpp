/*
 * Draws a pen width as a disc whose look follows the checked state: full colour when checked,
 * half-transparent black otherwise.
 */
#include "panels/tlpenwidthbutton.h"

#include <QPainter>

namespace {

// Room around the disc, on each side.
constexpr int g_Margin = 2;
constexpr int g_OutlineWidth = 2;
constexpr double g_UncheckedOpacity = 0.5;

} // namespace

TLPenWidthButton::TLPenWidthButton(int penWidth, QWidget* parent)
    : QPushButton(parent)
    , m_iPenWidth(penWidth)
{
    // The disc is twice the pen width across plus a margin on both sides: width 5 gives 2*5 + 2*2
    // = 14. The outline straddles the disc's edge, so the margin also has to hold its outer half.
    const int side = 2 * penWidth + 2 * g_Margin;
    setMinimumSize(side, side);
    setCheckable(true);
}

void TLPenWidthButton::setColor(QRgb color)
{
    m_color = color;
    update();
}

void TLPenWidthButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, g_OutlineWidth));
    if (isChecked()) {
        painter.setBrush(QColor(m_color));
    } else {
        painter.setBrush(Qt::black);
        painter.setOpacity(g_UncheckedOpacity);
    }
    painter.drawEllipse(QRect(g_Margin, g_Margin, 2 * m_iPenWidth, 2 * m_iPenWidth));
}
