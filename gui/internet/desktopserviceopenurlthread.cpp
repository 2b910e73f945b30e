#include "internet/desktopserviceopenurlthread.h"

#include <QDesktopServices>

#include <memory>
#include <mutex>

namespace {

// Tests replace the opener on their own thread while the threads that open addresses
// may still be calling the previous one: each call holds a copy of its own.
struct replacedOpener {
    std::mutex mutex;
    std::shared_ptr<const desktopServiceOpenUrlThread::opener> open;
};

replacedOpener& replaced()
{
    static replacedOpener instance;
    return instance;
}

} // namespace

void desktopServiceOpenUrlThread::setOpener(opener open)
{
    auto next = open ? std::make_shared<const opener>(std::move(open)) : nullptr;
    const std::lock_guard<std::mutex> lock(replaced().mutex);
    replaced().open = std::move(next);
}

desktopServiceOpenUrlThread::desktopServiceOpenUrlThread(const QUrl& url) : m_url(url)
{
    connect(this, &QThread::finished, this, &desktopServiceOpenUrlThread::hasFinished);
}

void desktopServiceOpenUrlThread::run()
{
    if (!m_url.isValid() || m_url.isEmpty())
        return;
    std::shared_ptr<const opener> open;
    {
        const std::lock_guard<std::mutex> lock(replaced().mutex);
        open = replaced().open;
    }
    if (!(open ? (*open)(m_url) : QDesktopServices::openUrl(m_url)))
        emit openFailed(m_url);
}

void desktopServiceOpenUrlThread::hasFinished()
{
    // finished() is delivered on the thread that owns this object once run() has
    // returned; deleteLater waits until the thread has fully stopped.
    deleteLater();
}
