// Feature vectors per second for thumbnail-sized and larger photograph-like images.
#include "lmimage.h"

#include <benchmark/benchmark.h>

#if __has_include(<QImage>)
#include <QDir>
#include <QImage>
// Defined only where the Qt image header is on the include path; without it the photograph
// benchmark at the end is left out and the synthetic one still builds.
#define TAVELIN_BENCH_PHOTOS 1
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Smooth gradients, a few objects with hard edges, a striped region and noise, from
// a fixed seed: the mix of flat, textured and saturated areas of a photograph.
std::vector<std::uint32_t> photoLike(unsigned int w, unsigned int h)
{
    std::vector<std::uint32_t> px(std::size_t(w) * h);
    std::uint32_t state = 20261218u;
    for (unsigned int y = 0; y < h; ++y) {
        for (unsigned int x = 0; x < w; ++x) {
            // Positions run from 0 up to just below 1, so the gradients and the disc scale with
            // the image. At 128x96 the disc of radius 0.18 spans about 23 columns and 17 rows to
            // each side of its centre.
            const double fx = double(x) / w, fy = double(y) / h;
            int r = int(60 + 150 * fy + 30 * std::sin(fx * 11));
            int g = int(120 + 90 * fx - 60 * fy);
            int b = int(230 - 190 * fy);
            if (std::hypot(fx - 0.35, fy - 0.65) < 0.18) {
                r = 220;
                g = 40 + int(60 * fy);
                b = 30;
            }
            // These cells are counted in pixels, not in relative units: blocks 3 wide and 2 high
            // alternate between 90 and 20, however large the image is.
            if (fx > 0.65 && fy > 0.15 && fy < 0.55)
                r = g = b = (x / 3 + y / 2) % 2 ? 20 : 90;
            // The unsigned product wraps at 32 bits, which is well defined, so each run gets the
            // same noise. The lowest 8 bits are dropped because they repeat quickly in this kind
            // of generator; the rest gives -12 to 12.
            state = state * 1664525u + 1013904223u;
            const int noise = int((state >> 8) % 25) - 12;
            r = std::clamp(r + noise, 0, 255);
            g = std::clamp(g + noise, 0, 255);
            b = std::clamp(b + noise / 2, 0, 255);
            px[std::size_t(y) * w + x] = 0xFF000000u | (unsigned(r) << 16) | (unsigned(g) << 8) | unsigned(b);
        }
    }
    return px;
}

// The descriptor keeps the addresses of the record and the pixels, not copies, so both must
// outlive it and the vector must not be resized meanwhile.
lumetra::imageDescriptor describe(lumetra::image& record, const std::vector<std::uint32_t>& px, unsigned int w,
                                  unsigned int h)
{
    lumetra::imageDescriptor d;
    d.pImage = &record;
    d.pixelLayout = lumetra::PIXEL_ARGB;
    d.width = w;
    d.height = h;
    d.pPixels = px.data();
    d.alphaMode = lumetra::IGNORE_ALPHA;
    return d;
}

void BM_FeatureVector(benchmark::State& state)
{
    const unsigned int w = unsigned(state.range(0)), h = unsigned(state.range(1));
    const std::vector<std::uint32_t> px = photoLike(w, h);
    lumetra::controllerImage record;
    const lumetra::imageDescriptor d = describe(record, px, w, h);
    for (auto _ : state) {
        const bool ok = lumetra::image::calculateFeatureData(d);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(record.featureData()[50]);
    }
    // Checked once after the loop, so that the test adds nothing to the measured time.
    if (!record.featureDataValid())
        state.SkipWithError("no valid feature vector");
    state.SetItemsProcessed(state.iterations());
    // The rate is pixels per second, and the inversion turns it into seconds per pixel. 1000
    // iterations at 128x96 are 12,288,000 pixels; in 0.5 s that gives about 41 ns.
    state.counters["ns_per_pixel"] = benchmark::Counter(double(state.iterations()) * w * h,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_FeatureVector)->Args({128, 96})->Args({500, 375})->Unit(benchmark::kMicrosecond);

#ifdef TAVELIN_BENCH_PHOTOS
namespace {

// Real photographs, when the system has some: the wallpapers of /usr/share/backgrounds
// scaled to the given longer side, one vector per picture in turn.
void BM_FeatureVectorPhotos(benchmark::State& state)
{
    const int side = int(state.range(0));
    struct picture {
        std::vector<std::uint32_t> px;
        unsigned int w, h;
    };
    std::vector<picture> pictures;
    const QDir dir("/usr/share/backgrounds");
    // Sorting by name fixes which pictures are taken and in what order, so runs on the same folder
    // are comparable.
    for (const QString& name : dir.entryList({"*.jpg", "*.jpeg", "*.png"}, QDir::Files, QDir::Name)) {
        QImage img(dir.filePath(name));
        if (img.isNull())
            continue;
        // The aspect ratio is kept: a 4000x3000 picture becomes 128x96 for a side of 128. The
        // conversion gives the 32-bit ARGB words that describe() declares.
        img = img.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                  .convertToFormat(QImage::Format_ARGB32);
        picture p{std::vector<std::uint32_t>(std::size_t(img.width()) * img.height()), unsigned(img.width()),
                  unsigned(img.height())};
        // Copied row by row into a gapless array, because describe() passes only width and height
        // and no line length.
        for (int y = 0; y < img.height(); ++y)
            std::copy_n(reinterpret_cast<const std::uint32_t*>(img.constScanLine(y)), img.width(),
                        p.px.begin() + std::size_t(y) * img.width());
        pictures.push_back(std::move(p));
        if (pictures.size() == 8)
            break;
    }
    if (pictures.empty()) {
        state.SkipWithError("no pictures in /usr/share/backgrounds");
        return;
    }
    lumetra::controllerImage record;
    std::size_t next = 0, pixels = 0;
    for (auto _ : state) {
        const picture& p = pictures[next];
        next = (next + 1) % pictures.size();
        const lumetra::imageDescriptor d = describe(record, p.px, p.w, p.h);
        const bool ok = lumetra::image::calculateFeatureData(d);
        benchmark::DoNotOptimize(ok);
        // The pictures differ in size, so the pixels are summed as they are processed instead of
        // being derived from the iteration count.
        pixels += p.px.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["pictures"] = double(pictures.size());
    state.counters["ns_per_pixel"] =
        benchmark::Counter(double(pixels), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_FeatureVectorPhotos)->Arg(128)->Arg(500)->Unit(benchmark::kMicrosecond);
#endif
