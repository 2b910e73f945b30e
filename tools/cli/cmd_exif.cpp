/*
 * Copies the preview picture embedded in an image's EXIF data to a file of its own, byte for byte,
 * without decoding it. The preview is taken out before the output is opened, so an image that has
 * none leaves an existing output file as it was.
 */
#include "cliarguments.h"
#include "clicommand.h"

#include "exifthumbnailextractor.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

int runExif(const QStringList& args)
{
    cliArguments parsed({});
    if (!parsed.parse(args))
        return cliUsageError("exif: " + parsed.error());
    // Two names exactly: a third is refused rather than ignored, since the second one gets
    // overwritten.
    if (parsed.positional().size() != 2)
        return cliUsageError("exif: expected IMAGE and OUT.jpg");
    const QString image = parsed.positional()[0];
    const QString out = parsed.positional()[1];
    if (!QFileInfo(image).isFile())
        return cliUsageError(QString("exif: no such file \"%1\"").arg(image));

    const std::unique_ptr<exifThumbnail> preview =
        exifThumbnailExtractor::extractExifThumbnail(QFile::encodeName(image).constData());
    if (!preview) {
        std::fprintf(stderr, "tavelin-cli: exif: no EXIF preview in \"%s\"\n", qPrintable(image));
        return 1;
    }
    QFile file(out);
    const qint64 length = qint64(preview->length);
    // A short write counts as a failure. QFile buffers, so a full disk may show only at the flush,
    // which is why that is tested too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char*>(preview->data.get()), length) != length || !file.flush())
        return cliUsageError(QString("exif: cannot write \"%1\"").arg(out));
    return 0;
}

const cliCommandRegistration registration({
    "exif",
    "  exif IMAGE OUT.jpg\n"
    "            writes the embedded EXIF preview bytes unchanged; exit status 1 when there is none",
    runExif,
});

} // namespace
