/*
 * Turns an XML answer page into queue entries, one result at a time. read checks the root and
 * takes the total, readResult collects the fields of one element, and append decides whether the
 * result is kept. Entries reach the queue while the page is still being parsed, so an error
 * further on does not take them back.
 */
#include "internet/yahooimgsearchv1xmlreader.h"

#include <QCoreApplication>
#include <QMutex>

namespace {

// Blanks around the digits are accepted, so " 640 " gives 640; empty text, "-5" or a value too
// large for unsigned int gives 0.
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
    begin(device);
    m_pResults = results;
    m_pLock = lock;
    m_uAppended = 0;
    // Set before the root is checked, so a document with the wrong root leaves ok false and total
    // untouched.
    if (ok && total)
        *ok = false;

    if (!nextStartElement() || name() != QLatin1String("ResultSet")) {
        raiseError(QCoreApplication::translate("yahooImgSearchV1XmlReader",
                                               "The file is no yahoo Image Search API V1 file."));
        return false;
    }
    // A missing attribute reads as empty text, which gives a total of 0 and ok false.
    if (ok && total)
        *total = attributes().value(QLatin1String("totalResultsAvailable")).toUInt(ok);
    while (nextStartElement()) {
        if (name() == QLatin1String("Result"))
            readResult();
        else
            skipElement();
    }
    return !hasError();
}

void yahooImgSearchV1XmlReader::readResult()
{
    yahooImgSearchV1Result r;
    // Every branch must consume its whole child element, or the loop would lose its place among
    // the children of this result. A repeated element overwrites the earlier value.
    while (nextStartElement()) {
        const QStringView n = name();
        if (n == QLatin1String("Url"))
            r.url = elementText();
        else if (n == QLatin1String("ClickUrl"))
            r.clickUrl = elementText();
        else if (n == QLatin1String("RefererUrl"))
            r.refererUrl = elementText();
        else if (n == QLatin1String("Height"))
            r.height = number(elementText());
        else if (n == QLatin1String("Width"))
            r.width = number(elementText());
        else if (n == QLatin1String("Thumbnail")) {
            // The inner loop keeps the thumbnail's "Url" apart from the result's own element of
            // the same name.
            while (nextStartElement()) {
                if (name() == QLatin1String("Url"))
                    r.thumbnailUrl = elementText();
                else
                    skipElement();
            }
        } else {
            skipElement();
        }
    }
    // Only a result read to its end tag counts: one cut off by an error is incomplete.
    if (!hasError() && isEndElement())
        append(r);
}

void yahooImgSearchV1XmlReader::append(const yahooImgSearchV1Result& result)
{
    // Sizes that read as 0 are filtered like others: 0 x 0 passes as small but fails either
    // orientation.
    if (result.clickUrl.trimmed().isEmpty() || !m_Filter.keepsSize(result.width, result.height))
        return;
    // Locked for each entry rather than for the page, so another thread using the same mutex can
    // get at the queue between results.
    if (m_pLock) {
        const QMutexLocker locker(m_pLock);
        m_pResults->enqueue(result);
    } else {
        m_pResults->enqueue(result);
    }
    ++m_uAppended;
}
