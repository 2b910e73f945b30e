// The model's watched-folder part: the loaded folders are watched, and what other
// programs change in them is taken into the lists in one update once the changes
// settle (or on Reload): the folders are listed again, the records compared with the
// files by path, size and time, new and changed files loaded by the worker (cache
// first) beside the shown lists, and the result merged on this thread.
#include "canvas/canvasmodel.h"

#include "base/logcategories.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QDir>
#include <QHash>
#include <QMultiHash>
#include <QTimer>

#include <mutex>

#include <sys/stat.h>

using lumetra::controllerImage;
using lumetra::refPtr;

namespace {

// The file a listed entry loads: for a link its target, as the folder loader takes it.
QString loadedPath(const QFileInfo& entry)
{
    return entry.isSymLink() ? QDir::cleanPath(entry.symLinkTarget()) : entry.absoluteFilePath();
}

// What tells a file's content apart without reading it: size and modification time.
// A rename or a move keeps both; a copy, an edit or a new file changes them.
struct fileStamp {
    qint64 size = -1;
    qint64 modified = 0;
    bool operator==(const fileStamp&) const = default;
};

// The stamp of a file on disk now (links followed); false when it is no plain file.
// stat itself: a QFileInfo's local time costs more than the call, at ten thousand files
// a third of a second of the GUI thread.
bool diskStamp(const QString& path, fileStamp* stamp)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    *stamp = {qint64(st.st_size), qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000};
    return true;
}

size_t qHash(const fileStamp& s, size_t seed = 0)
{
    return ::qHash(s.size, seed) ^ ::qHash(s.modified, seed);
}

} // namespace

void canvasModel::setWatchFolders(bool on)
{
    if (on == m_bWatchFolders)
        return;
    m_bWatchFolders = on;
    if (on) {
        connect(&m_watcher, &folderWatcher::foldersChanged, this, &canvasModel::foldersChanged);
        connect(&m_watcher, &folderWatcher::watchLimitReached, this, [this](int, int unwatched) {
            sayOnce(QStringLiteral("limit"),
                    tr("Not every loaded folder can be watched (the system's limit of watches is reached; "
                       "folders not watched: %1). Their changes show after View > Reload (F5) or when the "
                       "window is activated again.").arg(unwatched));
        });
        watchLoadedFolders();
    } else {
        disconnect(&m_watcher, nullptr, this, nullptr);
        m_watcher.watch({});
        m_foldersToUpdate.clear();
    }
}

void canvasModel::watchLoadedFolders()
{
    if (!m_bWatchFolders)
        return;
    // The folders of the set are watched from the start of their load: what changes
    // while they load is taken in right after it. (While the canvas shows other
    // results the changes wait; the next load starts afresh.)
    m_watcher.watch(m_folders.m_mapDirs.keys());
}

void canvasModel::forgetFolderUpdate()
{
    // A new load or search replaces the lists the update was for.
    m_bUpdateRunning = false;
    m_updateGone.clear();
    m_updateRenamed.clear();
    m_foldersToUpdate.clear();
    m_foldersUpdating.clear();
    m_foldersCutShort.clear();
    m_recordStamps.clear();
    m_saidOnce.clear();
}

void canvasModel::sayOnce(const QString& key, const QString& text)
{
    if (m_saidOnce.contains(key))
        return;
    m_saidOnce.insert(key);
    qCInfo(lcFiles).noquote() << text;
    emit folderMessage(text);
}

void canvasModel::foldersChanged(const QStringList& dirs)
{
    for (const QString& dir : dirs)
        m_foldersToUpdate.insert(dir);
    startFolderUpdate();
}

void canvasModel::reload()
{
    // Folders chosen but not loaded yet: Reload loads them.
    if (m_folders.dirty() && m_state.now == DirsChanged) {
        load();
        return;
    }
    for (const QString& dir : std::as_const(m_folders.m_setLoaded))
        m_foldersToUpdate.insert(dir);
    startFolderUpdate();
}

void canvasModel::rescanUnwatched()
{
    for (const QString& dir : m_watcher.unwatched())
        m_foldersToUpdate.insert(dir);
    m_foldersToUpdate.unite(std::exchange(m_foldersCutShort, {}));
    startFolderUpdate();
}

void canvasModel::startFolderUpdate()
{
    // Only over the lists of a completed folder load, with nothing else running: a
    // load, sort or folder change reports its end, and the update starts then (the
    // worker may still be on its way to sleep: a little later).
    if (m_foldersToUpdate.isEmpty() || m_state.shown != canvasState::results::Files ||
        m_state.running != canvasState::search::None || m_folders.m_setLoaded.isEmpty() || m_folders.dirty())
        return;
    if (m_bUpdateRunning || m_bChangeRunning || m_state.now != Idle || !m_worker.isQuiet()) {
        if (!m_bUpdateRetryArmed) {
            m_bUpdateRetryArmed = true;
            QTimer::singleShot(m_UpdateRetryMs, this, [this] {
                m_bUpdateRetryArmed = false;
                startFolderUpdate();
            });
        }
        return;
    }
    QElapsedTimer planClock;
    planClock.start();
    QSet<QString> dirs;
    // An update stopped before its end left changes untaken: its folders are listed
    // again with these.
    m_foldersToUpdate.unite(std::exchange(m_foldersCutShort, {}));
    for (const QString& dir : std::exchange(m_foldersToUpdate, {}))
        if (m_folders.m_mapDirs.contains(dir))
            dirs.insert(dir);
    if (dirs.isEmpty())
        return;

    // The folders listed again. A folder that is gone leaves the set with its files; one
    // that cannot be read keeps its last listing, so that no record of a file that may
    // well exist is lost.
    QStringList listed;
    bool setChanged = false;
    for (const QString& dir : std::as_const(dirs)) {
        const QFileInfo info(dir);
        if (!info.isDir()) {
            m_folders.removeDir(dir);
            m_folders.m_setLoaded.remove(dir);
            setChanged = true;
            sayOnce("gone:" + dir, tr("The folder %1 is no longer there: its images are no longer shown.")
                                       .arg(QDir::toNativeSeparators(dir)));
            continue;
        }
        if (!info.isReadable() || !info.isExecutable()) {
            sayOnce("unreadable:" + dir, tr("The folder %1 cannot be read any more: its images are shown as they "
                                            "were loaded.").arg(QDir::toNativeSeparators(dir)));
            continue;
        }
        m_saidOnce.remove("unreadable:" + dir);
        m_folders.updateDir(dir);
        listed.append(dir);
        if (m_bRecursiveLoad) {
            // Subfolders made since the load join a recursive load, with all their files.
            const QFileInfoList children = QDir(dir).entryInfoList(QDir::AllDirs | QDir::NoDotAndDotDot);
            for (const QFileInfo& child : children) {
                const QString path = tavelinDirs::cleanPath(child.absoluteFilePath());
                if (m_folders.m_mapDirs.contains(path))
                    continue;
                const qsizetype before = m_folders.m_mapDirs.size();
                m_folders.addDir(path, true, false);
                if (m_folders.m_mapDirs.size() == before)
                    continue;
                setChanged = true;
                for (auto it = m_folders.m_mapDirs.cbegin(); it != m_folders.m_mapDirs.cend(); ++it)
                    if (!m_folders.m_setLoaded.contains(it.key())) {
                        m_folders.m_setLoaded.insert(it.key());
                        listed.append(it.key());
                    }
            }
        }
    }

    // Every file of the set now, and the shown records by the file they came from.
    QSet<QString> present;
    for (auto it = m_folders.m_mapDirs.cbegin(); it != m_folders.m_mapDirs.cend(); ++it)
        for (const QFileInfo& entry : it.value())
            present.insert(loadedPath(entry));
    QHash<QString, const thumbnail*> shown;
    for (const refPtr<controllerImage>& p : m_images.all()) {
        const thumbnail* t = asRecord(p);
        if (!(t->m_uFlags & (thumbnail::m_MovedOrDeletedFlag | thumbnail::m_INetFlag)))
            shown.insert(t->m_FileInfo.absoluteFilePath(), t);
    }
    QSet<QString> gone;
    for (auto it = shown.cbegin(); it != shown.cend(); ++it)
        if (!present.contains(it.key()))
            gone.insert(it.key());

    // The files of the listed folders without a record, or whose record is of another
    // content. A file written less than a settle time ago may be half written: it
    // waits for the next update.
    // A record's stamp is that of its file when it was loaded, which its QFileInfo
    // holds; converted once per record.
    const auto recordStamp = [this](const thumbnail& t) {
        const QString path = t.m_FileInfo.absoluteFilePath();
        auto it = m_recordStamps.constFind(path);
        if (it == m_recordStamps.constEnd())
            it = m_recordStamps.insert(path, {t.m_FileInfo.size(), t.m_FileInfo.lastModified().toMSecsSinceEpoch()});
        return fileStamp{it->first, it->second};
    };
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 settle = qMax(m_watcher.settleMs(), 200);
    QSet<QString> unsettled;
    struct newFile {
        QString dir;
        QFileInfo entry;
        fileStamp stamp;
    };
    std::vector<newFile> added;
    QHash<QString, QList<QFileInfo>> toLoad;
    for (const QString& dir : std::as_const(listed)) {
        for (const QFileInfo& entry : m_folders.m_mapDirs.value(dir)) {
            const QString path = loadedPath(entry);
            fileStamp stamp;
            if (!diskStamp(path, &stamp))
                continue;
            const qint64 age = now - stamp.modified;
            if (age >= 0 && age < settle) {
                unsettled.insert(dir);
                continue;
            }
            const auto it = shown.constFind(path);
            if (it == shown.constEnd()) {
                added.push_back({dir, entry, stamp});
            } else if (!(recordStamp(*it.value()) == stamp)) {
                gone.insert(path);
                toLoad[dir].append(entry);
            }
        }
    }
    // A new file of the content of a record whose file went is that file renamed or
    // moved: the record stays, under its new name.
    QMultiHash<fileStamp, QString> goneByStamp;
    for (const QString& path : std::as_const(gone))
        if (!present.contains(path))
            goneByStamp.insert(recordStamp(*shown.value(path)), path);
    tavelinWorker::folderUpdate request;
    QHash<QString, QList<thumbnail>> renamedIn;
    for (const newFile& f : added) {
        const auto match = goneByStamp.find(f.stamp);
        if (match == goneByStamp.end()) {
            toLoad[f.dir].append(f.entry);
            continue;
        }
        const QString oldPath = match.value();
        goneByStamp.erase(match);
        gone.remove(oldPath);
        const QFileInfo renamed(loadedPath(f.entry));
        m_updateRenamed.append({oldPath, renamed});
        thumbnail entry = *shown.value(oldPath);
        entry.m_FileInfo = QFileInfo(renamed.absoluteFilePath()); // the worker's own
        renamedIn[f.dir].append(entry);
    }
    m_updateGone = gone;

    for (const QString& dir : std::as_const(listed)) {
        if (!toLoad.contains(dir) && !renamedIn.contains(dir))
            continue;
        // File infos of their own: the worker's reads must not fill the caches of the
        // folder set's infos, which this thread reads.
        folderLoader::partialLoad part;
        for (const QFileInfo& entry : toLoad.value(dir))
            part.load.append(QFileInfo(entry.absoluteFilePath()));
        part.renamed = renamedIn.value(dir);
        request.folders.append({dir, part});
    }
    if (!unsettled.isEmpty()) {
        QTimer::singleShot(int(settle), this, [this, unsettled] {
            m_foldersToUpdate.unite(unsettled);
            startFolderUpdate();
        });
    }
    qCDebug(lcFiles) << "folder update:" << listed.size() << "folders listed," << gone.size() << "gone,"
                     << m_updateRenamed.size() << "renamed," << added.size() << "new or renamed," << unsettled.size()
                     << "folders unsettled," << planClock.elapsed() << "ms";
    if (setChanged)
        watchLoadedFolders();
    if (request.folders.isEmpty()) {
        mergeFolderUpdate({});
        return;
    }
    m_bUpdateRunning = true;
    m_foldersUpdating.clear();
    for (const auto& folder : std::as_const(request.folders))
        m_foldersUpdating.insert(folder.first);
    m_worker.update(request);
}

void canvasModel::folderUpdateCompleted(bool aborted)
{
    if (!m_bUpdateRunning)
        return;
    m_bUpdateRunning = false;
    // What arrived before the stop is taken in (it is true); the folders are compared
    // with the records again by the next update, which finds what was left.
    if (aborted)
        m_foldersCutShort.unite(m_foldersUpdating);
    m_foldersUpdating.clear();
    mergeFolderUpdate(m_worker.takeUpdatedRecords());
}

void canvasModel::mergeFolderUpdate(imageList&& added)
{
    QElapsedTimer mergeClock;
    mergeClock.start();
    const std::size_t numAdded = added.size();
    const QSet<QString> gone = std::exchange(m_updateGone, {});
    const QList<QPair<QString, QFileInfo>> renamed = std::exchange(m_updateRenamed, {});
    const bool changed = !gone.isEmpty() || !renamed.isEmpty() || !added.empty();
    if (changed) {
        unsigned int dropped = 0;
        unsigned int droppedSelected = 0;
        {
            QHash<QString, QFileInfo> newNames;
            for (const auto& [from, to] : renamed) {
                newNames.insert(from, to);
                m_recordStamps.remove(from);
                m_recordStamps.remove(to.absoluteFilePath());
            }
            for (const QString& path : gone)
                m_recordStamps.remove(path);
            for (const refPtr<controllerImage>& p : added)
                m_recordStamps.remove(asRecord(p)->m_FileInfo.absoluteFilePath());
            std::lock_guard<TLMutex> guard(m_images.mutex());
            for (const refPtr<controllerImage>& p : m_images.all()) {
                auto* t = asRecord(p);
                if (t->m_uFlags & (thumbnail::m_MovedOrDeletedFlag | thumbnail::m_INetFlag))
                    continue;
                const QString path = t->m_FileInfo.absoluteFilePath();
                if (gone.contains(path)) {
                    t->m_uFlags |= thumbnail::m_MovedOrDeletedFlag;
                    ++dropped;
                    if (t->m_uFlags & thumbnail::m_SelectFlag)
                        ++droppedSelected;
                } else if (const auto it = newNames.constFind(path); it != newNames.constEnd()) {
                    t->m_FileInfo = it.value();
                }
            }
        }
        if (dropped > 0) {
            // The views let go of every record they point at; the dropped ones go now.
            emit imageClicked(nullptr);
            emit listsReleased();
            m_selection.forget(droppedSelected);
            m_uNumMovedOrDeleted += dropped;
        }
        if (m_sortMode == Duplicates)
            leaveDuplicates();
        cleanupMovedOrDeleted();
        {
            std::lock_guard<TLMutex> guard(m_images.mutex());
            for (refPtr<controllerImage>& p : added)
                m_images.all().push_back(std::move(p));
            m_images.makeOrders(false, false);
        }
        added.clear();
    }
    sendStatus(int(m_folders.m_setLoaded.size()), int(m_images.all().size()));
    announceSelection();
    if (changed) {
        if (m_sortMode == Duplicates) {
            if (!showDuplicates())
                setActivity(Idle);
        } else {
            resort();
        }
    }
    qCDebug(lcFiles) << "folder update merged:" << numAdded << "new," << gone.size() << "gone," << mergeClock.elapsed()
                     << "ms";
    emit foldersUpdated();
}
