// libFuzzer target: a folder table read from arbitrary bytes, as a corrupt or hostile
// cache file would give it. Reading must end (no loop on a count the bytes cannot
// hold), allocate no more than the bytes justify and never crash; what was read must
// be writable again.
#include "cache/tavelinitems.h"

#include <QBuffer>
#include <QDataStream>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    tavelinItems table;
    table.load(in);

    QByteArray again;
    QDataStream out(&again, QIODevice::WriteOnly);
    table.save(out);
    return 0;
}
