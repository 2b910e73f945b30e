#ifndef TAVELIN_YAHOOIMGSEARCHV1XMLREADER_H
#define TAVELIN_YAHOOIMGSEARCHV1XMLREADER_H

#include "internet/boundedxmlreader.h"
#include "search/filefilter.h"
#include "thumbs/yahooimgsearchv1result.h"

#include <QQueue>

class QIODevice;
class QMutex;

// Reads one answer page of the Yahoo image search: a "ResultSet" root whose
// "totalResultsAvailable" gives the total, holding "Result" elements with "Url",
// "ClickUrl", "RefererUrl", "Height", "Width" and "Thumbnail"/"Url". Other elements are
// skipped with their content. A result is filtered by size and orientation when its
// element ends; kept ones are appended to the queue. A result without a click address
// (none, or only blanks) is dropped: it is the address the result stands for, which
// a double click opens and tavelin-cli web prints.
// The answer is untrusted: odd nesting is skipped, numbers that do not parse read as 0,
// and a broken document (or one nested deeper than m_MaxDepth) stops the reader with
// the results it had read completely; a result cut off by the error is dropped.
class yahooImgSearchV1XmlReader : public boundedXmlReader {
public:
    explicit yahooImgSearchV1XmlReader(const fileFilter& filter = fileFilter());

    // True when the document was read without error. With ok and total both given,
    // total receives the total and ok whether it was a decimal number. The results are
    // appended under lock when one is given.
    bool read(QIODevice* device, QQueue<yahooImgSearchV1Result>* results, bool* ok = nullptr,
              unsigned int* total = nullptr, QMutex* lock = nullptr);
    // Results appended by the last read.
    unsigned int appended() const { return m_uAppended; }

private:
    void readResult();
    void append(const yahooImgSearchV1Result& result);

    fileFilter m_Filter;
    QQueue<yahooImgSearchV1Result>* m_pResults = nullptr;
    QMutex* m_pLock = nullptr;
    unsigned int m_uAppended = 0;
};

#endif
