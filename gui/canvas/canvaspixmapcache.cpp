#include "canvas/canvaspixmapcache.h"

#include "thumbs/thumbnail.h"

namespace {

// The raster paint engine copies these formats without converting them.
QImage drawable(const QImage& picture)
{
    if (picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32_Premultiplied)
        return picture;
    return picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                             : QImage::Format_RGB32);
}

QImage halved(const QImage& picture)
{
    const QSize size(qMax(1, picture.width() / 2), qMax(1, picture.height() / 2));
    return drawable(picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

} // namespace

const QImage& canvasPixmapCache::picture(const thumbnail& record, const QSize& size)
{
    const QImage& thumb = record.m_Thumb;
    if (thumb.isNull() || size.width() <= 0 || size.height() <= 0)
        return thumb;
    const bool small = size.width() <= m_MaxExactSide && size.height() <= m_MaxExactSide;
    if (!small && (size.width() >= thumb.width() / 2 || size.height() >= thumb.height() / 2))
        return thumb; // shown near its own size: scaled while drawing

    entry& e = m_entries[&record];
    if (e.thumbKey != thumb.cacheKey()) {
        e = entry();
        e.thumbKey = thumb.cacheKey();
    }
    if (e.exact.size() == size)
        return e.exact;

    // The smallest level that is still at least as large as the wanted size.
    const QImage* source = &thumb;
    for (int level = 0; level < m_Levels; ++level) {
        const QImage& above = level == 0 ? thumb : e.levels[level - 1];
        if (above.width() / 2 < size.width() || above.height() / 2 < size.height())
            break;
        if (e.levels[level].isNull())
            e.levels[level] = halved(above);
        source = &e.levels[level];
    }
    if (!small)
        return *source;
    e.exact = drawable(source->scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return e.exact;
}

void canvasPixmapCache::remove(const thumbnail* record)
{
    m_entries.remove(record);
}

void canvasPixmapCache::clear()
{
    m_entries.clear();
}
