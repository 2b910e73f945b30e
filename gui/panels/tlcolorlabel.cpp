#include "panels/tlcolorlabel.h"

#include <QColor>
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
    // A screen reader reads the bar by its colour.
    setAccessibleName(tr("Colour %1 (%2)").arg(colorName(color), QColor(color).name()));
    update();
}

QString TLColorLabel::colorName(QRgb rgb)
{
    const QColor c(rgb);
    const int lightness = c.lightness();
    if (c.hslSaturation() < 40 || c.hslHue() < 0) {
        if (lightness < 50)
            return tr("black");
        if (lightness > 205)
            return tr("white");
        return tr("grey");
    }
    if (lightness < 30)
        return tr("black");
    if (lightness > 235)
        return tr("white");
    // The hue circle in twelve parts, each named by the colour at its centre.
    static const char* const names[] = {
        QT_TR_NOOP("red"),    QT_TR_NOOP("orange"), QT_TR_NOOP("yellow"), QT_TR_NOOP("yellow green"),
        QT_TR_NOOP("green"),  QT_TR_NOOP("green"),  QT_TR_NOOP("cyan"),   QT_TR_NOOP("azure"),
        QT_TR_NOOP("blue"),   QT_TR_NOOP("violet"), QT_TR_NOOP("magenta"), QT_TR_NOOP("rose")};
    const int part = ((c.hslHue() + 15) / 30) % 12;
    return tr(names[part]);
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
