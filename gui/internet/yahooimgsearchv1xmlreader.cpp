/*
 * Streams a Yahoo answer into a result queue without building a document tree. read() checks the
 * root element and walks its children, readResult() gathers the fields of one result, and append()
 * filters it by size and queues it. Results are therefore in the queue before the end of the page
 * has been checked.
 */
#include "internet/yahooimgsearchv1xmlreader.h"

#include <QCoreApplication>
#include <QMutex>

namespace {

// Blanks around the number are ignored; empty, negative or other unreadable text gives 0.
unsigned int number(const QString& text)
{
    bool ok = false;
    const unsigned int value = text.trimmed().toUInt(&ok);
    return ok ? value : 0;
}

} // namespace

yahooImgSearchV1XmlReader::yahooImgSearchV1XmlReader(const fileFilter& filter) : m_Filter(filter) {}

bool yahooImgSearchV1XmlReader::read(QIODevice* device, QQueue<yahooImgSearchV1Result>* results, bool* ok,
                                     unsigned int* total, QMutex* lock)
{
    if (!device || !results)
        return false;
    // Drops the state and error of an earlier document, so that one reader can read several.
    clear();
    setDevice(device);
    m_pResults = results;
    m_pLock = lock;
    m_uAppended = 0;
    // The two are used only as a pair. Preset to false, ok stays so when the root element is
    // wrong.
    if (ok && total)
        *ok = false;

    if (!readNextStartElement() || name() != QLatin1String("ResultSet")) {
        raiseError(QCoreApplication::translate("yahooImgSearchV1XmlReader",
                                               "The file is no yahoo Image Search API V1 file."));
        return false;
    }
    // A missing or unreadable attribute gives a total of 0 and ok false, but the results are still
    // read.
    if (ok && total)
        *total = attributes().value(QLatin1String("totalResultsAvailable")).toUInt(ok);
    while (readNextStartElement()) {
        if (name() == QLatin1String("Result"))
            readResult();
        else
            skipCurrentElement();
    }
    return !hasError();
}

void yahooImgSearchV1XmlReader::readResult()
{
    yahooImgSearchV1Result r;
    while (readNextStartElement()) {
        const QStringView n = name();
        if (n == QLatin1String("Url"))
            r.url = readElementText(SkipChildElements);
        else if (n == QLatin1String("ClickUrl"))
            r.clickUrl = readElementText(SkipChildElements);
        else if (n == QLatin1String("RefererUrl"))
            r.refererUrl = readElementText(SkipChildElements);
        else if (n == QLatin1String("Height"))
            r.height = number(readElementText(SkipChildElements));
        else if (n == QLatin1String("Width"))
            r.width = number(readElementText(SkipChildElements));
        else if (n == QLatin1String("Thumbnail")) {
            // A thumbnail has a "Url" of its own; this inner loop consumes it, so that it cannot
            // replace the picture's address.
            while (readNextStartElement()) {
                if (name() == QLatin1String("Url"))
                    r.thumbnailUrl = readElementText(SkipChildElements);
                else
                    skipCurrentElement();
            }
        } else {
            // Unknown elements must be consumed whole, or the loop would take their children for
            // fields of the result.
            skipCurrentElement();
        }
    }
    append(r);
}

void yahooImgSearchV1XmlReader::append(const yahooImgSearchV1Result& result)
{
    if (!m_Filter.keepsSize(result.width, result.height))
        return;
    // Locked for the one enqueue and not while parsing, so other threads wait only briefly.
    // Without a lock the caller must keep other threads off the queue.
    if (m_pLock) {
        const QMutexLocker locker(m_pLock);
        m_pResults->enqueue(result);
    } else {
        m_pResults->enqueue(result);
    }
    ++m_uAppended;
}
