/*
 * Paints records in list order from a snapshot of their rectangles and flags. The overloads that
 * take images first filter them into a drawList, and the one that takes a drawList does the
 * drawing: picture with or without name, rating, then frames. Since each record is finished before
 * the next begins, a later picture can cover an earlier one's frame where they overlap. The
 * painter's font, pen, brush and smoothing hint are changed and not put back to the caller's
 * values.
 */
#include "canvas/canvaspainter.h"

#include "canvas/ratingbadge.h"
#include "thumbs/thumbnail.h"

#include <QLocale>

#include <QFontMetrics>
#include <QPainter>
#include <QPen>

#include <algorithm>

using lumetra::controllerImage;
using lumetra::refPtr;

bool canvasPainter::selectedLooking(const thumbnail& t)
{
    return selectedLooking(t.m_uFlags);
}

// A pending deselection hides the frame of a selected record and a pending selection shows it on
// an unselected one, before m_SelectFlag itself changes. If both pending flags are set, the
// pending selection wins.
bool canvasPainter::selectedLooking(std::uint32_t flags)
{
    return ((flags & thumbnail::m_SelectFlag) && !(flags & thumbnail::m_PreDeSelectFlag)) ||
           (flags & thumbnail::m_PreSelectFlag);
}

bool canvasPainter::drawable(const thumbnail& record)
{
    const std::uint32_t flags = record.m_uFlags;
    return !(flags & thumbnail::m_MovedOrDeletedFlag) && (flags & thumbnail::m_ValidFlag) && record.visible();
}

// m_iRight and m_iBottom are exclusive: left 10 and right 110 give a width of 100.
QRect canvasPainter::target(const controllerImage& image)
{
    return QRect(image.m_iLeft, image.m_iTop, image.m_iRight - image.m_iLeft, image.m_iBottom - image.m_iTop);
}

canvasPainter::drawList canvasPainter::collect(const lumetra::refPtrArray<controllerImage>& images, const QRect& dirty)
{
    drawList items;
    for (const refPtr<controllerImage>& p : images) {
        // The cast is unchecked, so the list must hold thumbnails only. The items keep plain
        // pointers and no reference, so the records must stay alive until the list has been
        // painted.
        const auto* t = static_cast<const thumbnail*>(p.get());
        const QRect rect = target(*p);
        if (drawable(*t) && rect.intersects(dirty))
            items.push_back({t, rect, t->m_uFlags});
    }
    return items;
}

void canvasPainter::paint(QPainter& painter, const lumetra::refPtrArray<controllerImage>& images, const QRect& dirty,
                          const pictureSource& source) const
{
    paint(painter, collect(images, dirty), source);
}

void canvasPainter::paint(QPainter& painter, const drawList& items, const pictureSource& source) const
{
    // Set once for the whole list; paintNamed() measures with the same font and relies on it being
    // set here.
    if (m_Style.showNames)
        painter.setFont(m_Style.font);
    for (const drawItem& item : items) {
        const thumbnail& t = *item.record;
        // The image the source points to has to stay valid until this record is drawn, not longer.
        // Without one, the rating and the frames are still painted.
        const picture drawn = source(t, item.rect);
        if (drawn.image && !drawn.image->isNull()) {
            // Switched only when it changes: most records of a frame are drawn alike.
            if (drawn.smooth != painter.testRenderHint(QPainter::SmoothPixmapTransform))
                painter.setRenderHint(QPainter::SmoothPixmapTransform, drawn.smooth);
            if (m_Style.showNames)
                paintNamed(painter, t, item.rect, *drawn.image);
            else
                painter.drawImage(item.rect, *drawn.image);
        }
        if (t.m_iRating != 0)
            ratingBadge::paint(painter, item.rect, t.m_iRating);
        // Uses the flags copied into the item, not the record's present ones.
        paintFrames(painter, t, item.flags, item.rect);
    }
    painter.setPen(QPen());
}

void canvasPainter::paint(QPainter& painter, const std::vector<const controllerImage*>& images, const QRect& dirty,
                          const pictureSource& source) const
{
    drawList items;
    items.reserve(images.size());
    for (const controllerImage* p : images) {
        const auto* t = static_cast<const thumbnail*>(p);
        const QRect rect = target(*p);
        if (drawable(*t) && rect.intersects(dirty))
            items.push_back({t, rect, t->m_uFlags});
    }
    paint(painter, items, source);
}

QImage canvasPainter::render(const QSize& size, const lumetra::refPtrArray<controllerImage>& images,
                             const pictureSource& source) const
{
    QImage canvas(size, QImage::Format_RGB32);
    canvas.fill(m_Style.background);
    QPainter painter(&canvas);
    // Only the starting state: the paint loop follows the smooth value of each answer from source.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    paint(painter, images, canvas.rect(), source);
    return canvas;
}

void canvasPainter::paintFrames(QPainter& painter, const thumbnail& t, std::uint32_t flags, const QRect& target) const
{
    const bool selected = selectedLooking(flags);
    const bool current = &t == m_Style.current;
    if (!selected && !current)
        return;
    const int side = std::min(target.width(), target.height());
    // A shorter side of 120 gives 3 pixels, 60 gives 1 raised to 2, and 400 gives 10 lowered to 6.
    const int w = std::clamp(side / m_SelectionShare, m_SelectionMinWidth, m_SelectionMaxWidth);
    painter.setBrush(Qt::NoBrush);
    if (selected) {
        // Outside the picture, in the highlight colour.
        QPen pen(m_Style.highlight, w);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        // A pen is centred on its line, so moving the line out by half its width puts the inner
        // edge of the frame on the picture's edge and covers none of it.
        painter.drawRect(QRectF(target).adjusted(-w / 2.0, -w / 2.0, w / 2.0, w / 2.0));
    }
    if (current) {
        // Around the selection frame: white under black dashes, seen on any background.
        const double out = (selected ? w : 0) + 2.0;
        const QRectF around = QRectF(target).adjusted(-out, -out, out, out);
        painter.setPen(QPen(Qt::white, 2));
        painter.drawRect(around);
        painter.setPen(QPen(Qt::black, 2, Qt::DashLine));
        painter.drawRect(around);
    }
}

// Gives up the lowest band of the target for the text and shrinks the picture into the rest. With
// a font height of 16 the band is 18, so targets under 54 pixels high get no name.
void canvasPainter::paintNamed(QPainter& painter, const thumbnail& t, const QRect& target, const QImage& picture) const
{
    const QFontMetrics metrics(m_Style.font);
    const int band = metrics.height() + 2;
    // Too small for a readable name: the picture alone.
    if (target.height() < 3 * band || target.width() < m_NameMinChars * metrics.averageCharWidth()) {
        painter.drawImage(target, picture);
        return;
    }
    const QRect area = target.adjusted(0, 0, 0, -band);
    // Keeps the shape of the target, not that of the image: 120 x 100 with a band of 18 becomes 98
    // x 82, centred 11 pixels in.
    const QSize fitted = target.size().scaled(area.size(), Qt::KeepAspectRatio);
    painter.drawImage(QRect(QPoint(area.x() + (area.width() - fitted.width()) / 2,
                                   area.y() + (area.height() - fitted.height()) / 2),
                            fitted),
                      picture);
    QString name = (t.m_uFlags & thumbnail::m_INetFlag) ? t.nameToSort() : t.m_FileInfo.fileName();
    // Records with m_INetFlag show the name alone; date and size are added for the others only.
    if (!(t.m_uFlags & thumbnail::m_INetFlag)) {
        const QLocale locale;
        if (m_Style.nameDetail == style::detail::Date)
            name += QStringLiteral(" · ") + locale.toString(t.dateToSort(), QLocale::ShortFormat);
        else if (m_Style.nameDetail == style::detail::Size)
            name += QStringLiteral(" · ") + locale.formattedDataSize(t.m_FileInfo.size());
    }
    painter.setPen(m_Style.background.lightness() < 128 ? QColor(240, 240, 240) : QColor(20, 20, 20));
    // QRect::bottom() is the last row inside the area, so the band starts one below it. The detail
    // is part of the elided text and counts towards the width.
    painter.drawText(QRect(target.left(), area.bottom() + 1, target.width(), band), Qt::AlignHCenter | Qt::AlignVCenter,
                     fittedName(name, metrics, target.width()));
}

QString canvasPainter::fittedName(const QString& name, const QFontMetrics& metrics, int width)
{
    return metrics.elidedText(name, Qt::ElideMiddle, width);
}
