/*
 * Takes over Qt's opening of file addresses and lists them under a mutex, emptying the list before
 * registering.
 */
#include "urlcatcher.h"

#include <QDesktopServices>

void urlCatcher::catchFiles()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_urls.clear();
    }
    QDesktopServices::setUrlHandler("file", this, "open");
}

void urlCatcher::open(const QUrl& url)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_urls << url;
}

#include "moc_urlcatcher.cpp"
