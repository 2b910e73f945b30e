#include "internet/desktopserviceopenurlthread.h"

#include <QDesktopServices>

namespace {

desktopServiceOpenUrlThread::opener& replacedOpener()
{
    static desktopServiceOpenUrlThread::opener open;
    return open;
}

} // namespace

void desktopServiceOpenUrlThread::setOpener(opener open)
{
    replacedOpener() = std::move(open);
}

desktopServiceOpenUrlThread::desktopServiceOpenUrlThread(const QUrl& url) : m_url(url)
{
    connect(this, &QThread::finished, this, &desktopServiceOpenUrlThread::hasFinished);
}

void desktopServiceOpenUrlThread::run()
{
    if (!m_url.isValid() || m_url.isEmpty())
        return;
    const opener& replaced = replacedOpener();
    if (!(replaced ? replaced(m_url) : QDesktopServices::openUrl(m_url)))
        emit openFailed(m_url);
}

void desktopServiceOpenUrlThread::hasFinished()
{
    // finished() is delivered on the thread that owns this object once run() has
    // returned; deleteLater waits until the thread has fully stopped.
    deleteLater();
}
