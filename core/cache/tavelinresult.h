#ifndef TAVELIN_TAVELINRESULT_H
#define TAVELIN_TAVELINRESULT_H

#include <QHash>
#include <QString>

#include <cstdint>

class QDataStream;

// A map coordinate stored under a key.
struct tavelinCoor {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool set = false; // the coordinate holds a placed position
};

bool operator==(const tavelinCoor& a, const tavelinCoor& b);
QDataStream& operator<<(QDataStream& stream, const tavelinCoor& coor);
QDataStream& operator>>(QDataStream& stream, tavelinCoor& coor);

// Keys mapped to map coordinates; can be cached like a folder table. Streamed as Qt
// streams a hash (entry count, then key, x, y and the bool of each entry).
class tavelinResult {
public:
    bool save(QDataStream& stream) const;
    bool load(QDataStream& stream);

    QHash<QString, tavelinCoor> m_hash;
};

#endif
