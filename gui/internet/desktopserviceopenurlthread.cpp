#include "internet/desktopserviceopenurlthread.h"

#include <QDesktopServices>

desktopServiceOpenUrlThread::desktopServiceOpenUrlThread(const QUrl& url) : m_url(url)
{
    connect(this, &QThread::finished, this, &desktopServiceOpenUrlThread::hasFinished);
}

void desktopServiceOpenUrlThread::run()
{
    if (m_url.isValid() && !m_url.isEmpty())
        QDesktopServices::openUrl(m_url);
}

void desktopServiceOpenUrlThread::hasFinished()
{
    // finished() is delivered on the thread that owns this object once run() has
    // returned; deleteLater waits until the thread has fully stopped.
    deleteLater();
}
