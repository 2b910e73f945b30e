#ifndef TAVELIN_FOLDERWATCHER_H
#define TAVELIN_FOLDERWATCHER_H

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

class QSocketNotifier;

// Watches folders for changes made by other programs: files created, written, removed,
// renamed or moved in or out, and the folder itself removed or moved away. The changes
// are gathered and reported once they settle: foldersChanged comes when no change has
// arrived for settleMs(), or at the latest maxDelayMs() after the first change of a
// flood that does not stop, with every folder that changed since the last report.
// A file being written keeps its folder from settling, so the report does not come
// while the file is half written.
//
// On Linux the watcher uses inotify itself: Qt's file system watcher does not report
// a file written in place, nor when it is closed. Every watch counts against the
// system's limit (fs.inotify.max_user_watches) and against watchLimit(); a folder
// that cannot be watched is reported once through watchLimitReached, and its changes
// show only after a rescan. Elsewhere no folder can be watched.
//
// Lives on the thread that made it (the model's); the folder paths are compared as
// given, so callers hand in cleaned paths.
class folderWatcher : public QObject {
    Q_OBJECT

public:
    static constexpr int m_DefaultSettleMs = 400;
    static constexpr int m_DefaultMaxDelayMs = 2000;
    static constexpr int m_Unlimited = -1;

    explicit folderWatcher(QObject* parent = nullptr);
    ~folderWatcher() override;
    folderWatcher(const folderWatcher&) = delete;
    folderWatcher& operator=(const folderWatcher&) = delete;

    // At most this many folders are watched (m_Unlimited: as many as the system takes).
    // Applies to the next watch() call.
    void setWatchLimit(int limit) { m_iLimit = limit; }
    int watchLimit() const { return m_iLimit; }
    void setSettleTimes(int settleMs, int maxDelayMs);
    int settleMs() const { return m_iSettleMs; }

    // Watches exactly these folders from now on; folders watched before and not in the
    // list are let go. Changes that were gathered for folders still watched stay.
    void watch(const QStringList& folders);
    // The folders watched now, and those that were to be watched but could not be.
    QStringList watched() const;
    QStringList unwatched() const { return QStringList(m_unwatched.begin(), m_unwatched.end()); }
    bool limitReached() const { return !m_unwatched.isEmpty(); }
    // Reports the changes gathered so far at once.
    void flush();

signals:
    void foldersChanged(const QStringList& folders);
    // Some folders could not be watched (the first time since all could).
    void watchLimitReached(int watchedFolders, int unwatchedFolders);

private:
    void readEvents();
    void noteChange(const QString& folder);

    int m_iFd = -1;
    QSocketNotifier* m_pNotifier = nullptr;
    int m_iLimit = m_Unlimited;
    int m_iSettleMs = m_DefaultSettleMs;
    int m_iMaxDelayMs = m_DefaultMaxDelayMs;
    // Watch descriptor to folder and back.
    QHash<int, QString> m_folderOf;
    QHash<QString, int> m_watchOf;
    QSet<QString> m_unwatched;
    bool m_bLimitReported = false;
    // The folders changed since the last report, and since when changes are waiting.
    QSet<QString> m_changed;
    QTimer m_settleTimer;
    QElapsedTimer m_firstChange;
};

#endif
