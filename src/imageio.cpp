#include "imageio.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <jerror.h>

namespace {

// libjpeg's error_exit: unwinds out of the library call. libjpeg-turbo keeps no state
// that needs more than jpeg_destroy_* afterwards, as with its own longjmp recovery.
[[noreturn]] void jpegErrHandler(j_common_ptr cinfo)
{
    char message[JMSG_LENGTH_MAX] = {};
    (*cinfo->err->format_message)(cinfo, message);
    throw imageError(imageError::JpegError, __FILE__, __LINE__, message);
}

// Warnings (corrupt data that libjpeg works around) go on as libjpeg decides, but are
// not printed: a folder of damaged files must not flood the terminal.
void jpegSilentMessage(j_common_ptr) {}

void setupErrors(jpeg_error_mgr& manager)
{
    jpeg_std_error(&manager);
    manager.error_exit = jpegErrHandler;
    manager.output_message = jpegSilentMessage;
}

// The most libjpeg may allocate for one image (progressive files keep all DCT
// coefficients). Beyond it libjpeg would need a backing store it does not have and
// fails, so a header that claims a giant image cannot exhaust memory.
constexpr long m_MaxJpegMemory = 256L * 1024 * 1024;

} // namespace

// Bytes in memory as a libjpeg source. Running out of data is an error here (unlike
// libjpeg's own memory source, which pads with an end marker): a truncated preview
// must fail, not decode into grey.
class imageIO::memorySource {
public:
    memorySource(const unsigned char* data, std::size_t length)
    {
        m_Manager.next_input_byte = data;
        m_Manager.bytes_in_buffer = length;
        m_Manager.init_source = [](j_decompress_ptr) {};
        m_Manager.fill_input_buffer = [](j_decompress_ptr cinfo) -> boolean {
            ERREXIT(cinfo, JERR_INPUT_EOF);
            return FALSE;
        };
        m_Manager.skip_input_data = [](j_decompress_ptr cinfo, long count) {
            jpeg_source_mgr* src = cinfo->src;
            if (count <= 0)
                return;
            if (static_cast<unsigned long>(count) >= src->bytes_in_buffer) {
                src->next_input_byte += src->bytes_in_buffer;
                src->bytes_in_buffer = 0;
                return;
            }
            src->next_input_byte += count;
            src->bytes_in_buffer -= std::size_t(count);
        };
        m_Manager.resync_to_restart = jpeg_resync_to_restart;
        m_Manager.term_source = [](j_decompress_ptr) {};
    }

    jpeg_source_mgr m_Manager{};
};

imageIO::jpegLoader::jpegLoader() = default;

imageIO::jpegLoader::~jpegLoader()
{
    close();
}

void imageIO::jpegLoader::close()
{
    if (m_bCreated) {
        jpeg_destroy_decompress(&m_Decompressor);
        m_bCreated = false;
    }
    if (m_pFile) {
        std::fclose(m_pFile);
        m_pFile = nullptr;
    }
    m_pSource.reset();
}

void imageIO::jpegLoader::setThumbnailDecoding()
{
    m_Decompressor.out_color_space = JCS_RGB;
    m_Decompressor.dct_method = JDCT_FLOAT;
    m_Decompressor.do_fancy_upsampling = FALSE;
    m_Decompressor.do_block_smoothing = FALSE;
}

bool imageIO::jpegLoader::scaleBelow(unsigned int maxSide, unsigned int minSide)
{
    const unsigned int longer = std::max(imageWidth(), imageHeight());
    const unsigned int shorter = std::min(imageWidth(), imageHeight());
    if (maxSide >= longer && shorter >= minSide) {
        jpeg_calc_output_dimensions(&m_Decompressor);
        return true;
    }
    const double r = double(longer) / maxSide;
    unsigned int d = r >= 8 ? 8 : r >= 4 ? 4 : r >= 2 ? 2 : 1;
    if (minSide > 0) {
        while (double(minSide) > double(shorter) / d) {
            if (d == 1)
                return false;
            d /= 2;
        }
    }
    m_Decompressor.scale_num = 1;
    m_Decompressor.scale_denom = d;
    jpeg_calc_output_dimensions(&m_Decompressor);
    return true;
}

namespace {

// Creates the decompression object and reads the header; the source is attached by
// attach. Everything acquired so far is released by the loader's destructor.
template <typename Attach>
void openLoader(jpeg_decompress_struct& d, jpeg_error_mgr& errors, bool& created, Attach attach)
{
    setupErrors(errors);
    d.err = &errors;
    jpeg_create_decompress(&d);
    created = true;
    d.mem->max_memory_to_use = m_MaxJpegMemory;
    attach();
    jpeg_read_header(&d, TRUE);
}

} // namespace

std::unique_ptr<imageIO::jpegLoader> imageIO::jpegGetLoader(const char* path)
{
    if (!path)
        THROW_IMAGE_ERROR(imageError::BadParameter);
    std::unique_ptr<jpegLoader> loader(new jpegLoader);
    loader->m_pFile = std::fopen(path, "rb");
    if (!loader->m_pFile)
        throw imageError(imageError::JpegError, __FILE__, __LINE__, std::string("cannot open ") + path);
    openLoader(loader->m_Decompressor, loader->m_ErrorManager, loader->m_bCreated,
               [&] { jpeg_stdio_src(&loader->m_Decompressor, loader->m_pFile); });
    return loader;
}

std::unique_ptr<imageIO::jpegLoader> imageIO::jpegGetLoader(const unsigned char* data, std::size_t length)
{
    if (!data)
        THROW_IMAGE_ERROR(imageError::BadParameter);
    std::unique_ptr<jpegLoader> loader(new jpegLoader);
    loader->m_pSource = std::make_unique<memorySource>(data, length);
    openLoader(loader->m_Decompressor, loader->m_ErrorManager, loader->m_bCreated,
               [&] { loader->m_Decompressor.src = &loader->m_pSource->m_Manager; });
    return loader;
}

namespace {

using image8 = imagev2<unsigned char>;

// Before a JPEG is decoded into it, an existing raster must take the output as it is.
void prepareTarget(jpeg_decompress_struct& d, image8& image)
{
    if (!image.created()) {
        image.create(d.output_width, d.output_height, unsigned(d.output_components));
        return;
    }
    const bool rgbOrder = image.getColorSpace() == image8::RGB || image.getColorSpace() == image8::BGR;
    if (image.width() != d.output_width || image.height() != d.output_height || image.primChannels() != 3 ||
        d.output_components != 3 || !rgbOrder)
        THROW_IMAGE_ERROR(imageError::BadParameter);
}

// Rows go straight from libjpeg into the raster.
void decodeDirect(jpeg_decompress_struct& d, image8& image)
{
    std::vector<JSAMPROW> rows(std::size_t(std::max(d.rec_outbuf_height, 1)));
    const std::size_t line = image.lineOffset();
    unsigned char* first = image.pRoiFirstPixel();
    while (d.output_scanline < d.output_height) {
        const unsigned int start = d.output_scanline;
        const unsigned int n = std::min<unsigned int>(unsigned(rows.size()), d.output_height - start);
        for (unsigned int i = 0; i < n; ++i)
            rows[i] = first + (start + i) * line;
        jpeg_read_scanlines(&d, rows.data(), n);
    }
}

// Rows are decoded into a small buffer and placed into the primary channels of the
// ROI, leaving pre, post and border bytes untouched.
void decodeStaged(jpeg_decompress_struct& d, image8& image)
{
    const std::size_t rowBytes = std::size_t(d.output_width) * unsigned(d.output_components);
    const std::size_t count = std::size_t(std::max(d.rec_outbuf_height, 1));
    std::vector<unsigned char> buffer(rowBytes * count);
    std::vector<JSAMPROW> rows(count);
    for (std::size_t i = 0; i < count; ++i)
        rows[i] = buffer.data() + i * rowBytes;

    const bool reorder = image.hasPreChannels() || image.hasPostChannels() || image.getColorSpace() == image8::BGR;
    const bool bgr = image.getColorSpace() == image8::BGR;
    const unsigned int channels = image.channels();
    const std::size_t line = image.lineOffset();
    unsigned char* first = image.pRoiFirstPixel() + image.preChannels();
    while (d.output_scanline < d.output_height) {
        const unsigned int start = d.output_scanline;
        const unsigned int n = jpeg_read_scanlines(&d, rows.data(), JDIMENSION(count));
        for (unsigned int i = 0; i < n; ++i) {
            const unsigned char* src = rows[i];
            unsigned char* dst = first + (start + i) * line;
            if (!reorder) {
                std::memcpy(dst, src, rowBytes);
                continue;
            }
            for (unsigned int x = 0; x < d.output_width; ++x, src += 3, dst += channels) {
                dst[0] = bgr ? src[2] : src[0];
                dst[1] = src[1];
                dst[2] = bgr ? src[0] : src[2];
            }
        }
    }
}

} // namespace

void imageIO::jpegLoad(std::unique_ptr<jpegLoader> loader, imagev2<unsigned char>* image)
{
    if (!loader || !image)
        THROW_IMAGE_ERROR(imageError::BadParameter);
    jpeg_decompress_struct& d = loader->m_Decompressor;
    jpeg_calc_output_dimensions(&d);
    prepareTarget(d, *image);
    jpeg_start_decompress(&d);
    const bool direct = !image->hasBorders() && !image->hasPreChannels() && !image->hasPostChannels() &&
                        !image->roiEnabled() && image->getColorSpace() != image8::BGR;
    if (direct)
        decodeDirect(d, *image);
    else
        decodeStaged(d, *image);
    jpeg_finish_decompress(&d);
    // the loader goes out of scope here, or while an exception passes
}

imageIO::jpegSaver::~jpegSaver()
{
    if (m_bCreated)
        jpeg_destroy_compress(&m_Compressor);
    if (m_pFile)
        std::fclose(m_pFile);
}

std::unique_ptr<imageIO::jpegSaver> imageIO::jpegGetSaver(const char* path, const imagev2<unsigned char>& image,
                                                          int quality)
{
    const bool grey = image.primChannels() == 1;
    const bool colour = image.primChannels() == 3 &&
                        (image.getColorSpace() == image8::RGB || image.getColorSpace() == image8::BGR);
    if (!path || !image.created() || !(grey || colour))
        THROW_IMAGE_ERROR(imageError::BadParameter);
    std::unique_ptr<jpegSaver> saver(new jpegSaver);
    saver->m_pImage = &image;
    saver->m_pFile = std::fopen(path, "wb");
    if (!saver->m_pFile)
        throw imageError(imageError::JpegError, __FILE__, __LINE__, std::string("cannot create ") + path);
    jpeg_compress_struct& c = saver->m_Compressor;
    setupErrors(saver->m_ErrorManager);
    c.err = &saver->m_ErrorManager;
    jpeg_create_compress(&c);
    saver->m_bCreated = true;
    jpeg_stdio_dest(&c, saver->m_pFile);
    c.image_width = image.width();
    c.image_height = image.height();
    c.input_components = grey ? 1 : 3;
    c.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    if (quality >= 0)
        jpeg_set_quality(&c, std::min(quality, 100), TRUE);
    return saver;
}

void imageIO::jpegSave(std::unique_ptr<jpegSaver> saver)
{
    if (!saver)
        THROW_IMAGE_ERROR(imageError::BadParameter);
    jpeg_compress_struct& c = saver->m_Compressor;
    const image8& image = *saver->m_pImage;
    const unsigned int prim = image.primChannels();
    const bool repack = image.hasPreChannels() || image.hasPostChannels() || image.getColorSpace() == image8::BGR;
    const bool bgr = image.getColorSpace() == image8::BGR;
    std::vector<unsigned char> packed(repack ? std::size_t(image.width()) * prim : 0);

    jpeg_start_compress(&c, TRUE);
    const unsigned char* row = image.pcRoiFirstPixel();
    for (unsigned int y = 0; y < image.height(); ++y, row += image.lineOffset()) {
        JSAMPROW out = const_cast<JSAMPROW>(row); // libjpeg only reads its input rows
        if (repack) {
            const unsigned char* src = row + image.preChannels();
            for (unsigned int x = 0; x < image.width(); ++x, src += image.channels()) {
                for (unsigned int k = 0; k < prim; ++k)
                    packed[std::size_t(x) * prim + k] = src[bgr ? prim - 1 - k : k];
            }
            out = packed.data();
        }
        jpeg_write_scanlines(&c, &out, 1);
    }
    jpeg_finish_compress(&c);
    if (std::fclose(saver->m_pFile) != 0) {
        saver->m_pFile = nullptr;
        throw imageError(imageError::JpegError, __FILE__, __LINE__, "cannot finish the file");
    }
    saver->m_pFile = nullptr;
}
