#include "cache/tavelinitems.h"

#include "base/threadhandoff.h"

#include <QDataStream>
#include <QList>
#include <QtConcurrent/QtConcurrentMap>

bool tavelinItems::save(QDataStream& stream) const
{
    stream << m_Magic << m_Version;
    stream.setVersion(m_StreamVersion);
    return saveVersion1(stream);
}

bool tavelinItems::load(QDataStream& stream)
{
    std::int32_t magic = 0;
    stream >> magic;
    if (stream.status() != QDataStream::Ok || magic != m_Magic)
        return false;
    std::int32_t version = 0;
    stream >> version;
    if (stream.status() != QDataStream::Ok || version != m_Version)
        return false;
    stream.setVersion(m_StreamVersion);
    return loadVersion1(stream);
}

bool tavelinItems::saveVersion1(QDataStream& stream) const
{
    stream << quint32(m_table.size());
    for (auto it = m_table.constBegin(); it != m_table.constEnd(); ++it)
        stream << it.key() << it.value();
    return stream.status() == QDataStream::Ok;
}

bool tavelinItems::loadVersion1(QDataStream& stream)
{
    quint32 n = 0;
    stream >> n;
    // The count comes from the file: stop at the first record that fails instead of
    // trying the remaining ones.
    for (quint32 i = 0; i < n && stream.status() == QDataStream::Ok; ++i) {
        QString key;
        thumbnail record;
        stream >> key;
        record.read(stream, false);
        if (stream.status() != QDataStream::Ok)
            break;
        m_table.insert(key, record);
    }

    // The small copies are decoded from the stored pictures after reading, on all
    // cores: reading a folder table is what a warm load waits for. The full pictures
    // are decoded only when something draws them larger (thumbnail::largePicture()).
    QList<thumbnail*> records;
    records.reserve(m_table.size());
    for (thumbnail& record : m_table) {
        if (!m_bDecodeSmall)
            record.readSize(); // the layout needs the size: the header tells it
        else if (!record.m_JpegData.isEmpty() && record.m_Small.isNull())
            records.append(&record);
    }
    if (records.size() > 1) {
        // The function takes its element by reference: the pool thread reads it only
        // after the handoff.
        for (thumbnail* const& slot : std::as_const(records))
            handoffRelease(&slot);
        QtConcurrent::blockingMap(records, [](thumbnail* const& slot) {
            handoffAcquire(&slot);
            slot->decodeSmall();
            handoffRelease(&slot);
        });
        for (thumbnail* const& slot : std::as_const(records))
            handoffAcquire(&slot);
    } else if (!records.isEmpty()) {
        records.first()->decodeSmall();
    }
    return stream.status() == QDataStream::Ok;
}
