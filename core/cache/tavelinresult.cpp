#include "cache/tavelinresult.h"

#include <QDataStream>

bool operator==(const tavelinCoor& a, const tavelinCoor& b)
{
    return a.x == b.x && a.y == b.y && a.set == b.set;
}

QDataStream& operator<<(QDataStream& stream, const tavelinCoor& coor)
{
    return stream << qint32(coor.x) << qint32(coor.y) << coor.set;
}

QDataStream& operator>>(QDataStream& stream, tavelinCoor& coor)
{
    qint32 x = 0;
    qint32 y = 0;
    stream >> x >> y >> coor.set;
    coor.x = x;
    coor.y = y;
    return stream;
}

bool tavelinResult::save(QDataStream& stream) const
{
    stream << m_hash;
    return stream.status() == QDataStream::Ok;
}

bool tavelinResult::load(QDataStream& stream)
{
    // Qt's reader stops at the first entry that fails, so a hostile count is harmless.
    stream >> m_hash;
    return stream.status() == QDataStream::Ok;
}
