#include "thumbs/heifloader.h"

#include "thumbs/thumbnailloader.h"

#include <QFile>

#include <libheif/heif.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace {

struct contextFree {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct handleFree {
    void operator()(const heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct imageFree {
    void operator()(const heif_image* i) const { heif_image_release(i); }
};
using context = std::unique_ptr<heif_context, contextFree>;
using handle = std::unique_ptr<const heif_image_handle, handleFree>;
using image = std::unique_ptr<const heif_image, imageFree>;

// Also what libheif itself may allocate per image side.
constexpr int m_MaxSide = 32768;

bool fitsBudget(int w, int h)
{
    return w > 0 && h > 0 && std::uint64_t(w) * std::uint64_t(h) * 4 <= thumbnailLoader::m_uMaxReadBytes;
}

QSize sizeOf(const heif_image_handle* h)
{
    return QSize(heif_image_handle_get_width(h), heif_image_handle_get_height(h));
}

// The smallest thumbnail whose longer side reaches S and whose shape (wider or higher)
// matches the primary image after its transformations, so that a thumbnail stored
// without them is not shown on its side.
handle thumbnailFor(const heif_image_handle* primary, unsigned int S)
{
    const int n = heif_image_handle_get_number_of_thumbnails(primary);
    if (S == 0 || n <= 0)
        return nullptr;
    std::vector<heif_item_id> ids(static_cast<std::size_t>(n));
    heif_image_handle_get_list_of_thumbnail_IDs(primary, ids.data(), n);
    const QSize main = sizeOf(primary);
    handle best;
    for (heif_item_id id : ids) {
        heif_image_handle* candidate = nullptr;
        if (heif_image_handle_get_thumbnail(primary, id, &candidate).code != heif_error_Ok)
            continue;
        handle h(candidate);
        const QSize size = sizeOf(h.get());
        const bool sameShape = (size.width() >= size.height()) == (main.width() >= main.height());
        if (unsigned(std::max(size.width(), size.height())) < S || !sameShape || !fitsBudget(size.width(), size.height()))
            continue;
        if (!best || size.width() * qint64(size.height()) < sizeOf(best.get()).width() * qint64(sizeOf(best.get()).height()))
            best = std::move(h);
    }
    return best;
}

// Averages the interleaved plane (3 or 4 bytes a pixel) down to a 32-bit picture of
// target, each source pixel counting in exactly one target pixel; straight from
// libheif's plane, so that a phone photo is never held a second time at full size.
QImage shrunk(const std::uint8_t* data, int stride, int w, int h, int channels, const QSize& target)
{
    const int tw = target.width(), th = target.height();
    QImage picture(tw, th, channels == 4 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (picture.isNull())
        return QImage();
    std::vector<std::uint32_t> column(static_cast<std::size_t>(w));
    std::vector<std::uint32_t> columns(static_cast<std::size_t>(tw), 0);
    for (int x = 0; x < w; ++x)
        ++columns[column[std::size_t(x)] = std::uint32_t(qint64(x) * tw / w)];
    std::vector<std::uint32_t> sums(static_cast<std::size_t>(tw) * 4);
    int y = 0;
    for (int band = 0; band < th; ++band) {
        std::fill(sums.begin(), sums.end(), 0);
        int rows = 0;
        for (; y < h && qint64(y) * th / h == band; ++y, ++rows) {
            const std::uint8_t* p = data + qsizetype(y) * stride;
            for (int x = 0; x < w; ++x, p += channels) {
                std::uint32_t* sum = &sums[column[std::size_t(x)] * 4];
                sum[0] += p[0];
                sum[1] += p[1];
                sum[2] += p[2];
                sum[3] += channels == 4 ? p[3] : 255;
            }
        }
        QRgb* out = reinterpret_cast<QRgb*>(picture.scanLine(band));
        for (int b = 0; b < tw; ++b) {
            const std::uint32_t n = std::uint32_t(rows) * columns[std::size_t(b)];
            const std::uint32_t* sum = &sums[std::size_t(b) * 4];
            const auto mean = [n](std::uint32_t v) { return n ? int((v + n / 2) / n) : 0; };
            out[b] = qRgba(mean(sum[0]), mean(sum[1]), mean(sum[2]), mean(sum[3]));
        }
    }
    return picture;
}

// Decodes a handle into a 32-bit QImage (ARGB32 with alpha, else RGB32); with S > 0 at
// the size a JPEG of its size gets in the loading chain.
QImage decode(const heif_image_handle* h, unsigned int S)
{
    if (!fitsBudget(heif_image_handle_get_width(h), heif_image_handle_get_height(h)))
        return QImage();
    const bool alpha = heif_image_handle_has_alpha_channel(h);
    heif_image* decoded = nullptr;
    if (heif_decode_image(h, &decoded, heif_colorspace_RGB, alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                          nullptr)
            .code != heif_error_Ok)
        return QImage();
    const image pixels(decoded);
    const int w = heif_image_get_width(pixels.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(pixels.get(), heif_channel_interleaved);
    int stride = 0;
    const std::uint8_t* data = heif_image_get_plane_readonly(pixels.get(), heif_channel_interleaved, &stride);
    if (!data || !fitsBudget(w, height))
        return QImage();
    const QSize target = S > 0 ? thumbnailLoader::jpegScaledSize(QSize(w, height), S) : QSize(w, height);
    if (!target.isValid())
        return QImage();
    if (target.width() <= w && target.height() <= height && target != QSize(w, height))
        return shrunk(data, stride, w, height, alpha ? 4 : 3, target);
    // The full size, or a small picture enlarged: through a picture of our own.
    const QImage wrapped(data, w, height, stride, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    QImage picture = wrapped.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (target != picture.size())
        picture = picture.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                      .convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    return picture;
}

} // namespace

bool heifLoader::load(const QString& path, unsigned int S, QImage& out)
{
    // Registers libheif's decoders; it counts its users, and this one stays.
    static std::once_flag once;
    std::call_once(once, [] { heif_init(nullptr); });
    context ctx(heif_context_alloc());
    if (!ctx)
        return false;
    heif_context_set_maximum_image_size_limit(ctx.get(), m_MaxSide);
    // The folder load already runs one file per core.
    heif_context_set_max_decoding_threads(ctx.get(), 1);
    if (heif_context_read_from_file(ctx.get(), QFile::encodeName(path).constData(), nullptr).code != heif_error_Ok)
        return false;
    heif_image_handle* primaryHandle = nullptr;
    if (heif_context_get_primary_image_handle(ctx.get(), &primaryHandle).code != heif_error_Ok)
        return false;
    const handle primary(primaryHandle);

    const handle thumb = thumbnailFor(primary.get(), S);
    QImage picture = thumb ? decode(thumb.get(), S) : QImage();
    if (picture.isNull())
        picture = decode(primary.get(), S);
    if (picture.isNull())
        return false;
    out = picture;
    return !out.isNull();
}
