#ifndef TAVELIN_BOUNDEDXMLREADER_H
#define TAVELIN_BOUNDEDXMLREADER_H

#include <QString>
#include <QXmlStreamReader>

class QIODevice;

// The stream reader of the services' answers, bounded in depth. QXmlStreamReader keeps
// every open element, and its skipCurrentElement and readElementText follow a document
// as deep as it nests: a 3.5 MB page nested 500,000 deep cost 140-160 MB to read, ten
// such pages at once nearly 900 MB. Read through these calls instead, a document with
// more than m_MaxDepth open elements ends as malformed at the element that goes too
// deep. Both services' answers nest four levels at most.
class boundedXmlReader : public QXmlStreamReader {
public:
    static constexpr int m_MaxDepth = 64;

protected:
    // Starts reading device from its beginning.
    void begin(QIODevice* device);
    // readNext, counting the open elements.
    TokenType nextToken();
    // As readNextStartElement: true at a start element within the current element,
    // false at its end, at the end of the document or on an error.
    bool nextStartElement();
    // As skipCurrentElement: reads to the end of the current element.
    void skipElement();
    // As readElementText(SkipChildElements): the current element's own text.
    QString elementText();

private:
    int m_iDepth = 0;
};

#endif
