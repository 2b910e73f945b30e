#include "internet/desktopserviceopenurlthread.h"

#include <QDesktopServices>

#include <utility>

desktopServiceOpenUrlThread::desktopServiceOpenUrlThread(const QUrl& url, opener open)
    : m_url(url), m_open(std::move(open))
{
    connect(this, &QThread::finished, this, &desktopServiceOpenUrlThread::hasFinished);
}

void desktopServiceOpenUrlThread::run()
{
    if (!m_url.isValid() || m_url.isEmpty())
        return;
    if (!(m_open ? m_open(m_url) : QDesktopServices::openUrl(m_url)))
        emit openFailed(m_url);
}

void desktopServiceOpenUrlThread::hasFinished()
{
    // finished() is delivered on the thread that owns this object once run() has
    // returned; deleteLater waits until the thread has fully stopped.
    deleteLater();
}
