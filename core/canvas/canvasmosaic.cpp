/*
 * Reduces a whole map to one small picture per zoom level and paints frames from scaled copies of
 * it. sideFor() picks the block size, the constructor has block() write each place into the first
 * level and then halves that level repeatedly, and draw() takes one level through levelFor() and
 * repeats it over the dirty area. The levels are filled in the constructor alone; if it returns
 * early the mosaic stays null and draw() does nothing.
 */
#include "canvas/canvasmosaic.h"

#include "base/imagehalving.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// One axis of a block: for each output pixel the source pixels it averages and the
// share of it the picture covers (the rest is gap).
struct span {
    int from = 0;
    int to = 0; // exclusive
    double cover = 0.0;
};

// Shrinks the output axis by gap at both ends and maps what is left linearly onto the crop. With
// side 4, gap 0.5 and a crop of 300 from 0, the pixels average 0-50, 50-150, 150-250 and 250-300,
// with covers 0.5, 1, 1 and 0.5. A pixel wholly inside the gap keeps cover 0 and an empty range.
// sourceLength must be at least 1.
std::vector<span> spans(int side, double gap, double cropStart, double cropLength, int sourceLength)
{
    std::vector<span> out(static_cast<std::size_t>(side));
    const double inner = side - 2 * gap;
    for (int i = 0; i < side; ++i) {
        const double a = std::max<double>(i, gap);
        const double b = std::min<double>(i + 1, side - gap);
        span& s = out[std::size_t(i)];
        if (inner <= 0 || b <= a)
            continue;
        s.cover = b - a;
        const double s0 = cropStart + (a - gap) / inner * cropLength;
        const double s1 = cropStart + (b - gap) / inner * cropLength;
        s.from = std::clamp(int(std::floor(s0)), 0, sourceLength - 1);
        // At least one source pixel is kept even when the picture is enlarged and both ends fall
        // in the same pixel, so block() never divides by zero.
        s.to = std::clamp(int(std::ceil(s1)), s.from + 1, sourceLength);
    }
    return out;
}

} // namespace

void canvasMosaic::block(const QImage& source, int side, double cellAspect, double spacing, QRgb background,
                         uchar* out, qsizetype stride)
{
    if (side <= 0)
        return;
    // The loops below read pixels as 32-bit words, so other formats are converted first; these
    // three are used without a copy.
    const QImage picture = source.isNull() || source.format() == QImage::Format_RGB32 ||
                                   source.format() == QImage::Format_ARGB32 ||
                                   source.format() == QImage::Format_ARGB32_Premultiplied
                               ? source
                               : source.convertToFormat(QImage::Format_RGB32);
    const std::uint32_t bg = 0xff000000u | background;
    // Written as a negation so that a NaN aspect also ends here.
    if (picture.isNull() || !(cellAspect > 0)) {
        for (int y = 0; y < side; ++y)
            std::fill_n(reinterpret_cast<std::uint32_t*>(out + y * stride), side, bg);
        return;
    }
    // The largest part of the picture of the cell's shape, about its centre.
    const double pw = picture.width(), ph = picture.height();
    double cropW = pw, cropH = ph;
    // A 400 x 300 picture in a square cell gives cropW 300, and spans() then starts at column 50.
    if (pw / ph > cellAspect)
        cropW = ph * cellAspect;
    else
        cropH = pw / cellAspect;
    // Half the spacing goes to each edge: spacing 0.1 on side 16 is 0.8 pixel, so the outermost
    // pixels are 0.2 picture and 0.8 background. Spacing 1 leaves no inner part and the block is
    // all background.
    const double gap = std::clamp(spacing, 0.0, 1.0) * side / 2;
    const std::vector<span> xs = spans(side, gap, (pw - cropW) / 2, cropW, picture.width());
    const std::vector<span> ys = spans(side, gap, (ph - cropH) / 2, cropH, picture.height());
    const int bgc[3] = {qRed(bg), qGreen(bg), qBlue(bg)};
    for (int y = 0; y < side; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(out + y * stride);
        const span& sy = ys[std::size_t(y)];
        for (int x = 0; x < side; ++x) {
            const span& sx = xs[std::size_t(x)];
            // The covered area of the pixel is the product of both axes, so a corner with 0.5 on
            // each keeps a quarter of the picture.
            const double cover = sx.cover * sy.cover;
            if (cover <= 0) {
                row[x] = bg;
                continue;
            }
            std::uint32_t sum[3] = {0, 0, 0};
            for (int j = sy.from; j < sy.to; ++j) {
                const auto* line = reinterpret_cast<const std::uint32_t*>(picture.constScanLine(j));
                for (int i = sx.from; i < sx.to; ++i) {
                    sum[0] += (line[i] >> 16) & 0xff;
                    sum[1] += (line[i] >> 8) & 0xff;
                    sum[2] += line[i] & 0xff;
                }
            }
            const double n = double(sy.to - sy.from) * (sx.to - sx.from);
            int c[3];
            for (int k = 0; k < 3; ++k)
                c[k] = int(std::lround(sum[k] / n * cover + bgc[k] * (1.0 - cover)));
            row[x] = qRgb(c[0], c[1], c[2]);
        }
    }
}

// Doubles the side while the next one still fits. For 100 x 50 places and a budget of 4,000,000,
// side 16 needs 1,280,000 pixels and 32 needs 5,120,000, so 16 is returned. The result is a power
// of two and never below 2, even when 2 is already over the budget.
int canvasMosaic::sideFor(unsigned int columns, unsigned int rows, qint64 pixelBudget, int maxSide)
{
    const double cells = std::max(1.0, double(columns) * double(rows));
    int side = 2;
    while (side * 2 <= maxSide && double(side * 2) * double(side * 2) * cells <= double(pixelBudget))
        side *= 2;
    return side;
}

canvasMosaic::canvasMosaic(const layout& l, const std::vector<place>& places) : m_Layout(l)
{
    if (l.columns == 0 || l.rows == 0 || l.side < 2)
        return;
    QImage first(int(l.columns) * l.side, int(l.rows) * l.side, QImage::Format_RGB32);
    if (first.isNull())
        return; // too large to hold: the caller draws the records instead
    // Places that are skipped or not listed keep this fill.
    first.fill(QColor::fromRgb(l.background));
    uchar* bits = first.bits();
    const qsizetype stride = first.bytesPerLine();
    for (const place& p : places) {
        if (p.x >= l.columns || p.y >= l.rows || p.picture.isNull())
            continue;
        // The offset leads to the block's top left pixel, at 4 bytes a pixel; the stride stays
        // that of the whole picture, so block() steps over the neighbouring blocks.
        block(p.picture, l.side, l.cellAspect, l.spacing, l.background,
              bits + qsizetype(p.y) * l.side * stride + qsizetype(p.x) * l.side * 4, stride);
    }
    m_Levels.push_back(std::move(first));
    // Sides are powers of two, so the blocks of places halve exactly.
    for (int s = l.side / 2; s >= 2; s /= 2)
        m_Levels.push_back(halvedImage(m_Levels.back()));
}

// Halves until the next level would be smaller than the cell: with side 64 and a cell of 20 device
// pixels it stops at level 1, blocks of 32. The answer is 0 for a null mosaic too, so isNull() has
// to be checked before level() is used.
int canvasMosaic::levelFor(double cellDevicePixels) const
{
    int chosen = 0;
    for (int i = 1; i < levels(); ++i) {
        if ((m_Layout.side >> i) < cellDevicePixels)
            break;
        chosen = i;
    }
    return chosen;
}

void canvasMosaic::draw(QPainter& painter, QPointF origin, double cellWidth, double cellHeight, qreal dpr,
                        const QRect& dirty) const
{
    if (isNull() || !(cellWidth > 0) || !(cellHeight > 0) || dirty.isEmpty())
        return;
    // By the shorter side: the longer one is then scaled up a little, smoothly, where
    // the shorter one scaled down by up to half would skip the blended rows of some
    // places' gaps and not of others (stripes across the map).
    const int i = levelFor(std::min(cellWidth, cellHeight) * dpr);
    const QImage& picture = level(i);
    const double side = m_Layout.side >> i;
    // Canvas units per pixel of the level, used to turn target offsets back into source offsets.
    const double sx = cellWidth / side, sy = cellHeight / side;
    const double mapW = m_Layout.columns * cellWidth, mapH = m_Layout.rows * cellHeight;
    const QRectF area(dirty);
    // The copies of the map (it wraps) that meet the dirty area.
    const int kx0 = int(std::floor((area.left() - origin.x()) / mapW));
    // Floor, not truncation, so that copies left of the origin get negative numbers: with mapW
    // 200, origin 50 and an area of 0 to 300, the copies are -1, 0 and 1. An area ending exactly
    // on a map edge yields one copy too many, which the isEmpty() test drops.
    const int kx1 = int(std::floor((area.right() - origin.x()) / mapW));
    const int ky0 = int(std::floor((area.top() - origin.y()) / mapH));
    const int ky1 = int(std::floor((area.bottom() - origin.y()) / mapH));
    for (int ky = ky0; ky <= ky1; ++ky) {
        for (int kx = kx0; kx <= kx1; ++kx) {
            const QRectF piece(origin.x() + kx * mapW, origin.y() + ky * mapH, mapW, mapH);
            const QRectF target = piece.intersected(area);
            if (target.isEmpty())
                continue;
            const QRectF source((target.x() - piece.x()) / sx, (target.y() - piece.y()) / sy, target.width() / sx,
                                target.height() / sy);
            painter.drawImage(target, picture, source);
        }
    }
}
