#include "canvas/canvaspixmapcache.h"

#include "thumbs/thumbnail.h"

#include <cstdint>

namespace {

// The raster paint engine copies these formats without converting them.
bool drawableFormat(const QImage& picture)
{
    return picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32_Premultiplied;
}

QImage drawable(const QImage& picture)
{
    if (drawableFormat(picture))
        return picture;
    return picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                             : QImage::Format_RGB32);
}

} // namespace

QImage canvasPixmapCache::halved(const QImage& source)
{
    const QImage picture = drawable(source);
    const int w = picture.width() / 2;
    const int h = picture.height() / 2;
    if (w < 1 || h < 1)
        return picture;
    QImage out(w, h, picture.format());
    for (int y = 0; y < h; ++y) {
        const auto* a = reinterpret_cast<const std::uint32_t*>(picture.constScanLine(2 * y));
        const auto* b = reinterpret_cast<const std::uint32_t*>(picture.constScanLine(2 * y + 1));
        auto* o = reinterpret_cast<std::uint32_t*>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p[4] = {a[2 * x], a[2 * x + 1], b[2 * x], b[2 * x + 1]};
            // Two channels at a time: 0x00ff00ff masks leave room for the sum of four.
            std::uint32_t rb = 0, ag = 0;
            for (std::uint32_t v : p) {
                rb += v & 0x00ff00ffu;
                ag += (v >> 8) & 0x00ff00ffu;
            }
            rb = ((rb + 0x00020002u) >> 2) & 0x00ff00ffu;
            ag = ((ag + 0x00020002u) >> 2) & 0x00ff00ffu;
            o[x] = rb | (ag << 8);
        }
    }
    return out;
}

canvasPixmapCache::answer canvasPixmapCache::picture(const thumbnail& record, const QSize& size, bool mayMake)
{
    const QImage& thumb = record.m_Thumb;
    if (thumb.isNull() || size.width() <= 0 || size.height() <= 0)
        return {&thumb, false, true};
    const bool small = size.width() <= m_MaxExactSide && size.height() <= m_MaxExactSide;
    if (!small && (size.width() * 2 > thumb.width() || size.height() * 2 > thumb.height()))
        return {&thumb, false, true}; // shown near its own size: scaled while drawing

    entry& e = m_entries[&record];
    if (e.thumbKey != thumb.cacheKey()) {
        e = entry();
        e.thumbKey = thumb.cacheKey();
    }
    if (e.exact.size() == size)
        return {&e.exact, true, true};
    const bool steady = e.lastSize == size;
    e.lastSize = size;

    // The smallest level that is still at least as large as the wanted size.
    const QImage* source = &thumb;
    bool complete = true;
    for (int level = 0; level < m_Levels; ++level) {
        const QImage& above = level == 0 ? thumb : e.levels[level - 1];
        if (above.width() / 2 < size.width() || above.height() / 2 < size.height())
            break;
        if (e.levels[level].isNull()) {
            if (!mayMake) {
                complete = false;
                break;
            }
            e.levels[level] = halved(above);
        }
        source = &e.levels[level];
    }
    if (!small || !steady || !complete)
        return {source, false, complete};
    if (!mayMake)
        return {source, false, false};
    e.exact = drawable(source->scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return {&e.exact, true, true};
}

void canvasPixmapCache::remove(const thumbnail* record)
{
    m_entries.remove(record);
}

void canvasPixmapCache::clear()
{
    m_entries.clear();
}
