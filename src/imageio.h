#ifndef TAVELIN_IMAGEIO_H
#define TAVELIN_IMAGEIO_H

#include "imagev2.h"

#include <cstddef>
#include <cstdio>
#include <memory>

#include <jpeglib.h>

// JPEG reading and writing through libjpeg, with decoding at a reduced DCT scale for
// thumbnails. Every libjpeg failure surfaces as imageError cause 35 (JpegError),
// thrown from inside the library call by the error handler; every other failure
// throws the cause named below. Loaders and savers release everything they hold
// when they are destroyed, including after an exception.
//
// imageIO is stateless; separate loaders and savers may be used on separate threads.
class imageIO {
public:
    class memorySource;

    // A decompression object whose header has been read.
    class jpegLoader {
    public:
        ~jpegLoader();
        jpegLoader(const jpegLoader&) = delete;
        jpegLoader& operator=(const jpegLoader&) = delete;

        // Chooses the largest DCT scale 1/d (d = 1, 2, 4, 8) that keeps the longer side
        // at least maxSide and the shorter at least minSide, and computes the output
        // size. False when even the full size is below minSide on the shorter side.
        bool scaleBelow(unsigned int maxSide, unsigned int minSide);
        // The fastest settings of acceptable quality: RGB output, floating-point DCT,
        // no fancy upsampling, no block smoothing.
        void setThumbnailDecoding();
        // Destroys the decompression object, closes the file, frees the source.
        void close();

        jpeg_decompress_struct& decompressor() { return m_Decompressor; }
        unsigned int imageWidth() const { return m_Decompressor.image_width; }
        unsigned int imageHeight() const { return m_Decompressor.image_height; }
        // Valid after scaleBelow.
        unsigned int outputWidth() const { return m_Decompressor.output_width; }
        unsigned int outputHeight() const { return m_Decompressor.output_height; }

    private:
        friend class imageIO;
        jpegLoader();

        jpeg_decompress_struct m_Decompressor{};
        jpeg_error_mgr m_ErrorManager{};
        bool m_bCreated = false;
        std::FILE* m_pFile = nullptr;
        std::unique_ptr<memorySource> m_pSource;
    };

    class jpegSaver {
    public:
        ~jpegSaver();
        jpegSaver(const jpegSaver&) = delete;
        jpegSaver& operator=(const jpegSaver&) = delete;

    private:
        friend class imageIO;
        jpegSaver() = default;

        jpeg_compress_struct m_Compressor{};
        jpeg_error_mgr m_ErrorManager{};
        bool m_bCreated = false;
        std::FILE* m_pFile = nullptr;
        const imagev2<unsigned char>* m_pImage = nullptr;
    };

    // Opens a JPEG file and reads its header. Null path: cause 2; a file that cannot
    // be opened or any libjpeg error: cause 35.
    static std::unique_ptr<jpegLoader> jpegGetLoader(const char* path);
    // The same over bytes in memory, which must outlive the loader. Data that end
    // inside the image fail with cause 35. Null data: cause 2.
    static std::unique_ptr<jpegLoader> jpegGetLoader(const unsigned char* data, std::size_t length);

    // Decodes the whole image into image and destroys the loader in every case. A
    // created image must match the output size, with 3 primary channels in RGB or BGR
    // order (else cause 2); pre, post and border bytes are left untouched. An image
    // not yet created is created with the output size and components.
    static void jpegLoad(std::unique_ptr<jpegLoader> loader, imagev2<unsigned char>* image);

    // Prepares writing the ROI of image (1 primary channel, or 3 in RGB or BGR order;
    // else cause 2) to path, which is opened (truncated) here. quality 0-100, or -1
    // for libjpeg's default.
    static std::unique_ptr<jpegSaver> jpegGetSaver(const char* path, const imagev2<unsigned char>& image,
                                                   int quality = -1);
    // Writes the file and destroys the saver. Null saver: cause 2.
    static void jpegSave(std::unique_ptr<jpegSaver> saver);
};

#endif
