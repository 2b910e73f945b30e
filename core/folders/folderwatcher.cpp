#include "folders/folderwatcher.h"

#include "base/logcategories.h"

#include <QFile>
#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef __linux__
#include <sys/inotify.h>
#include <unistd.h>
#endif

namespace {
#ifdef __linux__
// What a folder's watch reports: entries created, written (while and when done),
// removed, renamed or moved in and out, their permissions changed, and the folder
// itself removed or moved away. IN_ONLYDIR: a path that became a file is not watched.
constexpr std::uint32_t watchedEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY |
                                        IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
#endif
} // namespace

folderWatcher::folderWatcher(QObject* parent) : QObject(parent)
{
    m_settleTimer.setSingleShot(true);
    connect(&m_settleTimer, &QTimer::timeout, this, &folderWatcher::flush);
#ifdef __linux__
    m_iFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_iFd < 0) {
        qCWarning(lcFiles).noquote() << "cannot watch folders:" << std::strerror(errno);
        return;
    }
    m_pNotifier = new QSocketNotifier(m_iFd, QSocketNotifier::Read, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, &folderWatcher::readEvents);
#endif
}

folderWatcher::~folderWatcher()
{
    delete m_pNotifier;
#ifdef __linux__
    if (m_iFd >= 0)
        ::close(m_iFd); // closing the descriptor ends every watch
#endif
}

void folderWatcher::setSettleTimes(int settleMs, int maxDelayMs)
{
    m_iSettleMs = std::max(0, settleMs);
    m_iMaxDelayMs = std::max(m_iSettleMs, maxDelayMs);
}

void folderWatcher::watch(const QStringList& folders)
{
    const QSet<QString> wanted(folders.begin(), folders.end());
    if (m_iLimit != m_Unlimited && m_watchOf.size() > m_iLimit) {
        // A lower limit than the watches made: they are made again within it.
#ifdef __linux__
        for (const int wd : std::as_const(m_watchOf))
            inotify_rm_watch(m_iFd, wd);
#endif
        m_watchOf.clear();
        m_folderOf.clear();
    }
    // Folders let go: their watches end, their gathered changes are of no interest.
    for (auto it = m_watchOf.begin(); it != m_watchOf.end();) {
        if (wanted.contains(it.key())) {
            ++it;
            continue;
        }
#ifdef __linux__
        inotify_rm_watch(m_iFd, it.value());
#endif
        m_folderOf.remove(it.value());
        m_changed.remove(it.key());
        it = m_watchOf.erase(it);
    }
    m_unwatched.clear();
    for (const QString& folder : folders) {
        if (m_watchOf.contains(folder))
            continue;
        if (m_iLimit != m_Unlimited && m_watchOf.size() >= m_iLimit) {
            m_unwatched.insert(folder);
            continue;
        }
#ifdef __linux__
        const int wd = m_iFd < 0 ? -1 : inotify_add_watch(m_iFd, QFile::encodeName(folder).constData(), watchedEvents);
        if (wd < 0) {
            // ENOSPC: the system's limit of watches; a folder that is gone or unreadable
            // is not watched either, and a rescan finds it so.
            const int error = m_iFd < 0 ? ENOSYS : errno;
            if (error == ENOSPC || error == ENOMEM || error == ENOSYS)
                m_unwatched.insert(folder);
            else
                qCInfo(lcFiles).noquote() << "cannot watch" << folder << "-" << std::strerror(error);
            continue;
        }
        // Two paths of one folder (a link) share a descriptor; the first path keeps it.
        if (m_folderOf.contains(wd))
            continue;
        m_folderOf.insert(wd, folder);
        m_watchOf.insert(folder, wd);
#else
        m_unwatched.insert(folder);
#endif
    }
    if (m_unwatched.isEmpty()) {
        m_bLimitReported = false;
    } else if (!m_bLimitReported) {
        m_bLimitReported = true;
        qCWarning(lcFiles).noquote() << "the watch limit is reached:" << m_unwatched.size() << "folders are not watched";
        emit watchLimitReached(int(m_watchOf.size()), int(m_unwatched.size()));
    }
}

QStringList folderWatcher::watched() const
{
    QStringList folders = m_watchOf.keys();
    folders.sort();
    return folders;
}

void folderWatcher::noteChange(const QString& folder)
{
    if (m_changed.isEmpty())
        m_firstChange.start();
    m_changed.insert(folder);
    // Each change restarts the wait for quiet, until the longest delay is used up.
    const qint64 left = m_iMaxDelayMs - m_firstChange.elapsed();
    m_settleTimer.start(int(std::clamp<qint64>(left, 0, m_iSettleMs)));
}

void folderWatcher::readEvents()
{
#ifdef __linux__
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t length = ::read(m_iFd, buffer, sizeof buffer);
        if (length <= 0)
            break;
        for (ssize_t offset = 0; offset + ssize_t(sizeof(inotify_event)) <= length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += ssize_t(sizeof(inotify_event)) + event->len;
            if (event->mask & IN_Q_OVERFLOW) {
                // Events were lost: every folder may have changed.
                for (const QString& folder : std::as_const(m_folderOf))
                    noteChange(folder);
                continue;
            }
            const auto it = m_folderOf.constFind(event->wd);
            if (it == m_folderOf.constEnd())
                continue;
            const QString folder = it.value();
            noteChange(folder);
            if (event->mask & IN_IGNORED) {
                // The folder was removed (or its file system unmounted): the watch is gone.
                m_folderOf.remove(event->wd);
                m_watchOf.remove(folder);
            }
        }
    }
#endif
}

void folderWatcher::flush()
{
    m_settleTimer.stop();
    if (m_changed.isEmpty())
        return;
    QStringList folders(m_changed.begin(), m_changed.end());
    folders.sort();
    m_changed.clear();
    emit foldersChanged(folders);
}
