#ifndef TAVELIN_REMEMBEREDMAP_H
#define TAVELIN_REMEMBEREDMAP_H

#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>

// The similarity map of a folder set as it was last arranged, kept in a file of its own
// in the cache folder: the map's size and, per photo, its path, its cell and a
// fingerprint of its feature vector (a photo whose content changed is placed anew).
//
// File "map-<40 hex digits>.tlm", the digits the SHA-1 of the folder set (the folders
// sorted, and whether they were loaded with their subfolders). Content, little endian:
// "TLMAP\r\n\x1a", version (u32), X, Y, count (u32 each), then count entries of path
// length (u32), UTF-8 path, cell (u32), fingerprint (u64), and last the SHA-1 of all
// bytes before it. Written to a temporary file that is renamed over the old one, so a
// reader finds the old file or the new one, whole. Read with every size checked
// against the file before anything is allocated: a file cut short, grown, made by
// another program or changed on disk is rejected with the reason, never half read.
class rememberedMap {
public:
    static constexpr std::uint32_t m_uVersion = 1;
    // No file above this is read (100,000 photos with long paths take about 15 MB).
    static constexpr qint64 m_MaxFileBytes = qint64(512) << 20;
    static constexpr std::uint32_t m_uMaxPathBytes = 16384;
    // Cells of the largest map read: 16000 x 16000.
    static constexpr std::uint64_t m_MaxPlaces = std::uint64_t(16000) * 16000;

    struct entry {
        std::uint32_t cell = 0;
        std::uint64_t fingerprint = 0;
    };

    unsigned int placesX = 0;
    unsigned int placesY = 0;
    // By absolute path.
    QHash<QString, entry> entries;

    // The file that keeps the map of these folders in cacheFolder.
    static QString fileFor(const QString& cacheFolder, const QStringList& folders, bool recursive);
    // The fingerprint of a feature vector: its bytes hashed (FNV-1a, 64 bits).
    static std::uint64_t fingerprint(const float* features, unsigned int count);

    // Reads file; false with why set (and this map empty) when there is none or it is
    // not a whole, valid map.
    bool read(const QString& file, QString* why);
    // Writes the map to file atomically; false with why set when it could not.
    bool write(const QString& file, QString* why) const;
};

#endif
