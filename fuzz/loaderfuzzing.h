#ifndef TAVELIN_FUZZ_LOADERFUZZING_H
#define TAVELIN_FUZZ_LOADERFUZZING_H

// The body of the file-loader fuzz targets. The loaders read files, so each input is
// written to one file of this process (named with the suffix that picks the loader)
// and removed at exit. The file goes through the loading chain at two thumbnail sizes,
// as a folder load meets it, and through the full-size view fitted into 320 pixels, as
// the preview panel reads it. Traps on a source outside `allowed`, a thumbnail longer
// than thumbnailLoader::m_uMaxSide, or a view larger than asked for.

#include "thumbs/thumbnailloader.h"

#include <QFile>
#include <QImage>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <unistd.h>

namespace loaderFuzzing {

inline QString& inputPath()
{
    static QString path;
    return path;
}

inline void run(const char* suffix, const std::uint8_t* data, std::size_t size,
                std::initializer_list<thumbnailLoader::source> allowed)
{
    if (inputPath().isEmpty()) {
        inputPath() = QStringLiteral("/tmp/tavelin-fuzz-%1.%2").arg(::getpid()).arg(QLatin1String(suffix));
        std::atexit([] { QFile::remove(inputPath()); });
    }
    QFile file(inputPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        return;
    file.close();
    for (const unsigned int side : {64u, 128u}) {
        QImage picture;
        const thumbnailLoader::source s = thumbnailLoader::load(inputPath(), side, picture);
        if (std::find(allowed.begin(), allowed.end(), s) == allowed.end())
            __builtin_trap();
        if (s != thumbnailLoader::Failed &&
            (picture.isNull() || unsigned(std::max(picture.width(), picture.height())) > thumbnailLoader::m_uMaxSide))
            __builtin_trap();
    }
    const QImage view = thumbnailLoader::loadFull(inputPath(), 320);
    if (!view.isNull() && std::max(view.width(), view.height()) > 320)
        __builtin_trap();
}

} // namespace loaderFuzzing

#endif
