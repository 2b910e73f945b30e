// libFuzzer target: one answer page of the Yahoo image search from arbitrary bytes, as a
// hostile or broken server would send it (at most the 4 MB a page may have). Reading
// must end, stay bounded in memory however deep the document nests, never crash, and
// report only results it read completely.
#include "internet/yahooimgsearchv1xmlreader.h"

#include <QBuffer>
#include <QMutex>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QBuffer page;
    page.setData(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    page.open(QIODevice::ReadOnly);
    // The first input byte chooses the size and orientation filter, so that both the
    // kept and the dropped paths are reached.
    fileFilter filter;
    if (size > 0) {
        filter.size = data[0] % 4;
        filter.orientation = (data[0] >> 2) % 3;
    }
    yahooImgSearchV1XmlReader reader(filter);
    QQueue<yahooImgSearchV1Result> results;
    QMutex lock;
    bool ok = false;
    unsigned int total = 0;
    const bool read = reader.read(&page, &results, &ok, &total, &lock);
    if (reader.appended() != unsigned(results.size()))
        __builtin_trap(); // every kept result is counted once
    if (read && reader.hasError())
        __builtin_trap();
    for (const yahooImgSearchV1Result& r : results)
        if (!filter.keepsSize(r.width, r.height))
            __builtin_trap(); // a kept result passed the filter
    return 0;
}
