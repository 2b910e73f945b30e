/*
 * Loads the placeholder from the program's resources and falls back to painting one when that
 * yields a null image.
 */
#include "thumbs/loadfailurepicture.h"

#include "base/defaults.h"

#include <QPainter>

namespace {

// The cross keeps this margin from the edges and is this wide.
constexpr int m_CrossMargin = 24;
constexpr int m_CrossPen = 10;

QImage drawnPicture()
{
    constexpr int side = int(defaults::thumbnailSize);
    QImage picture(side, side, QImage::Format_RGB32);
    picture.fill(qRgb(160, 160, 160));
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(90, 90, 90), m_CrossPen));
    painter.drawLine(m_CrossMargin, m_CrossMargin, side - m_CrossMargin, side - m_CrossMargin);
    painter.drawLine(side - m_CrossMargin, m_CrossMargin, m_CrossMargin, side - m_CrossMargin);
    return picture;
}

} // namespace

QImage loadFailurePicture()
{
    const QImage resource(":/loadFailureImage");
    if (resource.isNull())
        return drawnPicture();
    // A 32-bit image is passed on in whatever 32-bit format it has; others, such as an 8-bit
    // palette image, become ARGB32, which keeps their transparency.
    return resource.depth() == 32 ? resource : resource.convertToFormat(QImage::Format_ARGB32);
}
