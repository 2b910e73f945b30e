// libFuzzer target: one answer page of the Flickr photo search from arbitrary bytes, as
// a hostile or broken server would send it. Reading must end, stay bounded in memory
// however deep the document nests, never crash, and every photo it reports carries the
// configured hosts.
#include "internet/flickrimgsearchxmlreader.h"

#include <QBuffer>
#include <QMutex>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QBuffer page;
    page.setData(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    page.open(QIODevice::ReadOnly);
    internetEndpoints endpoints;
    endpoints.flickrPictureBase = QStringLiteral("http://pictures.test");
    endpoints.flickrPhotoPageBase = QStringLiteral("http://pages.test");
    flickrImgSearchXmlReader reader(endpoints);
    QQueue<flickrImgSearchResult> results;
    QMutex lock;
    bool ok = false;
    unsigned int total = 0;
    const bool read = reader.read(&page, &results, &ok, &total, &lock);
    if (reader.appended() != unsigned(results.size()) || (read && reader.hasError()))
        __builtin_trap();
    for (const flickrImgSearchResult& r : results) {
        // Attribute values stay inside their path segments.
        if (!r.photoPageURL().startsWith(QLatin1String("http://pages.test/")) ||
            !r.thumbnailURL().startsWith(QLatin1String("http://pictures.test")))
            __builtin_trap();
    }
    return 0;
}
