#ifndef TAVELIN_TAVELINITEMS_H
#define TAVELIN_TAVELINITEMS_H

#include "thumbs/thumbnail.h"

#include <QHash>
#include <QString>

#include <cstdint>

class QDataStream;

// A folder's thumbnail table: file key -> record, with a magic number and a version.
class tavelinItems {
public:
    static constexpr std::int32_t m_Magic = 1234567;
    // 2: the feature vectors are computed from the canonical 128-pixel picture; 3: the
    // pictures are upright (EXIF orientation); 4: the records carry copy descriptors.
    // Older tables hold vectors of each thumbnail at its own size, pictures on their
    // side or no copy descriptors, and are not read.
    static constexpr std::int32_t m_Version = 4;
    // After the version the stream runs at data-stream version 8 (Qt 4.2), where a
    // float is a 32-bit IEEE value whatever Qt release writes or reads the file.
    static constexpr int m_StreamVersion = 8;

    bool save(QDataStream& stream) const;
    bool load(QDataStream& stream);
    bool saveVersion1(QDataStream& stream) const;
    bool loadVersion1(QDataStream& stream);

    QHash<QString, thumbnail> m_table;
    // load() decodes the small copy of every record from its stored bytes; without,
    // the records keep only the bytes (for callers that need the vectors alone).
    bool m_bDecodeSmall = true;
};

#endif
