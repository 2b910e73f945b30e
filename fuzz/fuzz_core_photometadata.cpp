// libFuzzer target: a photograph's metadata from arbitrary bytes through Exiv2, as the
// Info panel reads it (photoMetadataReader), both from memory and from a file whose
// suffix the input's first byte picks, so that every reader Exiv2 chooses by content
// sees hostile data. Nothing may crash, hang or allocate without bound, and every
// failure must carry its reason.
#include "thumbs/photometadata.h"

#include <QFile>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const char* const suffixes[] = {"jpg", "png", "tif", "webp", "heic", "avif", "dng", "cr2"};
    static QString base = QStringLiteral("/tmp/tavelin-fuzz-metadata-%1.").arg(::getpid());
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const photoMetadata inMemory = photoMetadataReader::readBytes(bytes);
    if (!inMemory.ok && inMemory.error.isEmpty())
        __builtin_trap();
    if (inMemory.make.size() > photoMetadataReader::m_MaxText || inMemory.lens.size() > photoMetadataReader::m_MaxText)
        __builtin_trap();

    const QString path = base + QLatin1String(suffixes[size ? data[0] % 8 : 0]);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return 0;
    file.close();
    const photoMetadata fromFile = photoMetadataReader::read(path);
    QFile::remove(path);
    if (!fromFile.ok && fromFile.error.isEmpty())
        __builtin_trap();
    if (inMemory.hasPosition && (inMemory.latitude < -90 || inMemory.latitude > 90 || inMemory.longitude < -180 ||
                                 inMemory.longitude > 180))
        __builtin_trap();
    return 0;
}
