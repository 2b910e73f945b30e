#ifndef TAVELIN_TAVELINDIRS_H
#define TAVELIN_TAVELINDIRS_H

#include "lmabortflag.h"

#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>

// The folders whose images the canvas shows, with the image files found in each.
// A plain value type: the worker keeps a copy to undo an aborted change.
//
// Paths are cleaned (absolute, no "." or "..", no trailing separator) before they
// become folder keys, so every spelling of a folder names the same entry. A folder
// is scanned at most once however it is reached: through symbolic links a tree may
// lead back into itself, and the canonical path (all links resolved) tells a folder
// already in the set. File lists are sorted by name, so that the same folder gives
// the same order on every machine.
class tavelinDirs {
public:
    tavelinDirs();

    // False only when the scan was aborted through abort (read before every entry;
    // null: the scan cannot be aborted). An aborted call leaves the folders that
    // earlier calls added, and those of this call's completed subfolders.
    bool addDir(const QString& path, bool recursive, bool topLevel, const lumetra::abortFlag* abort = nullptr);
    void removeDir(const QString& path);
    void updateDir(const QString& path);

    std::uint32_t numFiles() const { return m_uNumFiles; }
    QString firstDir() const;
    QString symLinkName(const QString& key) const;
    bool dirty() const;
    void clear();

    // The spelling of path that the set uses: absolute and cleaned.
    static QString cleanPath(const QString& path);

    QStringList m_lstNameFilters;
    QMap<QString, QList<QFileInfo>> m_mapDirs;
    QSet<QString> m_setRecursiveRoots;
    QSet<QString> m_setRecursedDirs;
    QMap<QString, QString> m_mapSymLinks;
    QSet<QString> m_setLoaded;
    std::uint32_t m_uNumFiles = 0;
    // The canonical path of every folder key in m_mapDirs, and the set of them.
    QHash<QString, QString> m_mapCanonicalPaths;
    QSet<QString> m_setCanonicalPaths;

private:
    // The folder key of a cleaned path: the link target for a link to an existing folder.
    static QString dirKey(const QString& path, bool* linked);
    static QStringList subDirs(const QString& key);
    // For a folder that is gone from disk: the key it was stored under (empty when it
    // is not in the set), and the subfolders a recursive scan recorded below it.
    QString storedKey(const QString& path, bool* linked) const;
    QStringList recordedSubDirs(const QString& key) const;
    // The image files of the folder key, sorted by name. False when aborted.
    bool listFiles(const QString& key, const lumetra::abortFlag* abort, QList<QFileInfo>* files) const;
};

#endif
