/*
 * Averages 2x2 pixel blocks with integer arithmetic, summing the four channels in two packed words
 * instead of one by one.
 */
#include "base/imagehalving.h"

#include <cstdint>

QImage halvedImage(const QImage& picture)
{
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
            // Adding 2 to each sum rounds to nearest: 10, 10, 11, 11 make 42, and 44 >> 2 is 11,
            // not 10. The mask clears the upper sum's two low bits, which the shift moves to bits
            // 14 and 15.
            rb = ((rb + 0x00020002u) >> 2) & 0x00ff00ffu;
            ag = ((ag + 0x00020002u) >> 2) & 0x00ff00ffu;
            o[x] = rb | (ag << 8);
        }
    }
    return out;
}
