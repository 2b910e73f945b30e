#ifndef TAVELIN_TESTS_HEIFFIXTURE_H
#define TAVELIN_TESTS_HEIFFIXTURE_H

// Writes HEIC (HEVC) and AVIF (AV1) files through libheif's own encoders, so that the
// tests need neither binary fixture files nor the command-line encoders.

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>

#include <libheif/heif.h>

#include <cstring>

namespace heifFixture {

// A libheif image holding the picture's RGB bytes.
inline heif_image* heifImageOf(const QImage& picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    heif_image* image = nullptr;
    if (heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image).code !=
        heif_error_Ok)
        return nullptr;
    heif_image_add_plane(image, heif_channel_interleaved, rgb.width(), rgb.height(), 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(plane + qsizetype(y) * stride, rgb.constScanLine(y), std::size_t(rgb.width()) * 3);
    return image;
}

// Writes picture to path as HEVC (avif false) or AV1; with a thumbnail picture, that
// is stored as the file's thumbnail, scaled to fit thumbnailSide. orientation (the
// EXIF values 1-8) is recorded as the file's rotation and mirroring boxes; exif, when
// given, is embedded as the image's EXIF block (a TIFF structure).
inline bool write(const QString& path, const QImage& picture, bool avif = false, const QImage& thumbnail = QImage(),
                  int thumbnailSide = 0, int orientation = 1, const QByteArray& exif = QByteArray())
{
    heif_init(nullptr);
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    bool ok = heif_context_get_encoder_for_format(context, avif ? heif_compression_AV1 : heif_compression_HEVC,
                                                  &encoder)
                  .code == heif_error_Ok;
    heif_image* image = ok ? heifImageOf(picture) : nullptr;
    heif_image* thumb = ok && !thumbnail.isNull() ? heifImageOf(thumbnail) : nullptr;
    if (ok) {
        heif_encoder_set_lossy_quality(encoder, 90);
        // Fast settings: the fixtures are small and only need to decode.
        heif_encoder_set_parameter(encoder, avif ? "speed" : "preset", avif ? "9" : "ultrafast");
        heif_encoding_options* options = heif_encoding_options_alloc();
        options->image_orientation = heif_orientation(orientation);
        heif_image_handle* handle = nullptr;
        ok = image && heif_context_encode_image(context, image, encoder, options, &handle).code == heif_error_Ok;
        if (ok && !exif.isEmpty())
            ok = heif_context_add_exif_metadata(context, handle, exif.constData(), int(exif.size())).code ==
                 heif_error_Ok;
        if (ok && thumb) {
            heif_image_handle* thumbHandle = nullptr;
            ok = heif_context_encode_thumbnail(context, thumb, handle, encoder, options, thumbnailSide, &thumbHandle)
                     .code == heif_error_Ok;
            heif_image_handle_release(thumbHandle);
        }
        heif_image_handle_release(handle);
        heif_encoding_options_free(options);
        ok = ok && heif_context_write_to_file(context, QFile::encodeName(path).constData()).code == heif_error_Ok;
    }
    heif_image_release(thumb);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
    heif_deinit();
    return ok;
}

} // namespace heifFixture

#endif
