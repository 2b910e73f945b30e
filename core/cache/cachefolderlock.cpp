#include "cache/cachefolderlock.h"

#include <QElapsedTimer>
#include <QFile>

#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// How long a waiting writer sleeps between tries (an exclusive hold lasts a folder
// listing and a few removals).
constexpr int retryMs = 5;

} // namespace

cacheFolderLock::cacheFolderLock(const QString& folder)
    : m_iFd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
}

cacheFolderLock::~cacheFolderLock()
{
    if (m_iFd >= 0)
        ::close(m_iFd); // drops the lock with the descriptor
}

bool cacheFolderLock::lockShared(int timeoutMs)
{
    if (m_iFd < 0)
        return false;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (::flock(m_iFd, LOCK_SH | LOCK_NB) == 0)
            return m_bLocked = true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return false;
        if (waited.elapsed() >= timeoutMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(retryMs));
    }
}

bool cacheFolderLock::tryLockExclusive()
{
    if (m_iFd < 0)
        return false;
    m_bLocked = ::flock(m_iFd, LOCK_EX | LOCK_NB) == 0;
    return m_bLocked;
}
