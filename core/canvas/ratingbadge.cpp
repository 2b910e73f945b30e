/*
 * Draws a rating as a line of symbols on a dark strip at the lower left of a picture. paint() gets
 * the strip from area(), which is empty whenever shown() refuses, so one check governs both
 * measuring and drawing.
 */
#include "canvas/ratingbadge.h"

#include "thumbs/photorating.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

bool ratingBadge::shown(const QRect& target, int rating)
{
    return rating != 0 && rating >= photoRating::m_Rejected && rating <= photoRating::m_MaxStars &&
           std::min(target.width(), target.height()) >= m_MinSide;
}

QString ratingBadge::text(int rating)
{
    if (rating == photoRating::m_Rejected)
        return QStringLiteral("\u2715");
    if (rating <= 0 || rating > photoRating::m_MaxStars)
        return QString();
    // Filled stars, then hollow ones, always m_MaxStars together, which is the length area()
    // reckons with.
    return QString(rating, QChar(0x2605)) + QString(photoRating::m_MaxStars - rating, QChar(0x2606));
}

QRect ratingBadge::area(const QRect& target, int rating)
{
    if (!shown(target, rating))
        return QRect();
    // The band is an eighth of the shorter side high (at least 10 pixels) and never
    // wider than the picture.
    const int h = std::max(10, std::min(target.width(), target.height()) / 8);
    const int chars = rating == photoRating::m_Rejected ? 1 : photoRating::m_MaxStars;
    // A 160 x 120 picture with five stars gets h = 15 and w = 75 + 7 = 82.
    const int w = std::min(target.width(), h * chars + h / 2);
    // QRect::bottom() is the last row inside the rectangle, hence the + 1.
    return QRect(target.left(), target.bottom() - h + 1, w, h);
}

void ratingBadge::paint(QPainter& painter, const QRect& target, int rating)
{
    const QRect band = area(target, rating);
    if (band.isEmpty())
        return;
    painter.save();
    painter.fillRect(band, QColor(0, 0, 0, 150));
    QFont font = painter.font();
    font.setPixelSize(std::max(8, band.height() - 2));
    painter.setFont(font);
    painter.setPen(rating == photoRating::m_Rejected ? QColor(255, 70, 60) : QColor(255, 210, 60));
    painter.drawText(band, Qt::AlignCenter, text(rating));
    painter.restore();
}
