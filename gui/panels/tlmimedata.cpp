#include "panels/tlmimedata.h"

#include <QUrl>

TLMimeData::TLMimeData(const thumbnail& record)
    : m_thumbnail(record)
{
    if (!(record.m_uFlags & thumbnail::m_INetFlag) && !record.m_FileInfo.filePath().isEmpty())
        setUrls({QUrl::fromLocalFile(record.m_FileInfo.absoluteFilePath())});
    // Set after the addresses, which would otherwise stand in for the text.
    setText(QStringLiteral("Tavelin thumbnail"));
}
