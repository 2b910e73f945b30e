/*
 * Counts the open elements in nextToken, which the other reads use for each step, so the depth
 * bound holds for skipped content too. skipElement and elementText expect the reader just after a
 * start element and leave it at the matching end.
 */
#include "internet/boundedxmlreader.h"

#include <QCoreApplication>

void boundedXmlReader::begin(QIODevice* device)
{
    clear();
    setDevice(device);
    m_iDepth = 0;
}

QXmlStreamReader::TokenType boundedXmlReader::nextToken()
{
    const TokenType token = readNext();
    // The 64th open element still passes; the 65th raises the error.
    if (token == StartElement && ++m_iDepth > m_MaxDepth) {
        raiseError(QCoreApplication::translate("boundedXmlReader", "The document nests more than %1 elements deep.")
                       .arg(m_MaxDepth));
        return Invalid;
    }
    if (token == EndElement)
        --m_iDepth;
    return token;
}

bool boundedXmlReader::nextStartElement()
{
    for (TokenType token = nextToken(); token != Invalid; token = nextToken()) {
        if (token == EndElement || token == EndDocument)
            return false;
        if (token == StartElement)
            return true;
    }
    return false;
}

void boundedXmlReader::skipElement()
{
    // The current element is already open, hence 1: for <a><b/></a> the count goes 1, 2, 1, 0.
    for (int open = 1; open > 0;) {
        const TokenType token = nextToken();
        if (token == Invalid || token == EndDocument)
            return;
        if (token == StartElement)
            ++open;
        else if (token == EndElement)
            --open;
    }
}

QString boundedXmlReader::elementText()
{
    QString result;
    // Text counts only while open is 1, so x<b>y</b>z gives "xz". A broken document returns the
    // text read so far.
    for (int open = 1; open > 0;) {
        const TokenType token = nextToken();
        if (token == Invalid || token == EndDocument)
            break;
        if (token == StartElement)
            ++open;
        else if (token == EndElement)
            --open;
        else if (open == 1 && (token == Characters || token == EntityReference))
            result += text();
    }
    return result;
}
