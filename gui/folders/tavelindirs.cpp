/*
 * Keeps a map from directory to the image files found in it, with a running total of those files.
 * Adding, removing and updating first turn the path into a map key with dirKey, so a symbolic link
 * and its target share one entry. Paths added recursively are also remembered in two sets, which
 * tell a removal to descend into the children too.
 */
#include "folders/tavelindirs.h"

#include <QDir>
#include <QDirIterator>

tavelinDirs::tavelinDirs()
{
    const QStringList lower = {"*.jpg", "*.jpeg", "*.png", "*.gif", "*.bmp", "*.pbm", "*.pgm",
                               "*.ppm", "*.xbm", "*.xpm", "*.tif", "*.tiff", "*.svg"};
    m_lstNameFilters = lower;
    // The loop walks the constant copy because the member grows meanwhile, from 13 patterns to 26.
    for (const QString& pattern : lower)
        m_lstNameFilters.append(pattern.toUpper());
}

QString tavelinDirs::dirKey(const QString& path, bool* linked)
{
    const QFileInfo info(path);
    *linked = false;
    // exists() follows the link, so a dangling link is not resolved and keeps its own path.
    if (info.isSymLink() && info.exists()) {
        *linked = true;
        return info.symLinkTarget();
    }
    return path;
}

QStringList tavelinDirs::subDirs(const QString& key)
{
    QStringList paths;
    const QFileInfoList entries = QDir(key).entryInfoList(QDir::AllDirs | QDir::NoDotAndDotDot, QDir::NoSort);
    for (const QFileInfo& entry : entries)
        paths.append(entry.absoluteFilePath());
    return paths;
}

// Returns false only on an abort; a path that is skipped returns true, so that the recursion goes
// on with its siblings.
bool tavelinDirs::addDir(const QString& path, bool recursive, bool topLevel, const lumetra::abortFlag* abort)
{
    if (!QFileInfo(path).isDir())
        return true;
    bool linked = false;
    const QString key = dirKey(path, &linked);
    // This also ends link cycles: if /a/b links to /a, its key is /a, which was inserted before
    // the recursion began.
    if (m_mapDirs.contains(key) || !QDir(key).exists())
        return true;

    QList<QFileInfo> files;
    QDirIterator it(key, m_lstNameFilters, QDir::Files);
    while (it.hasNext()) {
        if (lumetra::abortRequested(abort))
            return false;
        it.next();
        files.append(it.fileInfo());
    }
    // Count and map change only after the whole directory was read, so an abort during the scan
    // leaves both as they were for this directory.
    m_uNumFiles += std::uint32_t(files.size());
    m_mapDirs.insert(key, files);
    if (linked)
        m_mapSymLinks.insert(key, path);

    if (recursive) {
        const QStringList children = subDirs(key);
        if (topLevel)
            m_setRecursiveRoots.insert(path);
        else
            m_setRecursedDirs.insert(path);
        for (const QString& child : children) {
            if (!addDir(child, true, false, abort))
                return false;
        }
    }
    return true;
}

void tavelinDirs::removeDir(const QString& path)
{
    if (!QFileInfo(path).isDir())
        return;
    bool linked = false;
    const QString key = dirKey(path, &linked);
    const auto it = m_mapDirs.find(key);
    if (it == m_mapDirs.end())
        return;
    // The size must be read before erase() invalidates the iterator.
    m_uNumFiles -= std::uint32_t(it->size());
    m_mapDirs.erase(it);
    if (linked)
        m_mapSymLinks.remove(key);

    if (m_setRecursiveRoots.contains(path) || m_setRecursedDirs.contains(path)) {
        // The children are listed from disk at this moment, and each one descends further only if
        // it is in one of the sets itself.
        for (const QString& child : subDirs(key))
            removeDir(child);
        m_setRecursiveRoots.remove(path);
        m_setRecursedDirs.remove(path);
    }
}

void tavelinDirs::updateDir(const QString& path)
{
    if (!QFileInfo(path).isDir())
        return;
    bool linked = false;
    const QString key = dirKey(path, &linked);
    const auto it = m_mapDirs.find(key);
    if (it == m_mapDirs.end())
        return;
    // The old size goes out before the new one comes in: with 10 files in all, a directory growing
    // from 4 to 6 gives 12.
    m_uNumFiles -= std::uint32_t(it->size());
    const QFileInfoList files = QDir(key).entryInfoList(m_lstNameFilters, QDir::Files, QDir::Name);
    m_uNumFiles += std::uint32_t(files.size());
    *it = files;
}

QString tavelinDirs::firstDir() const
{
    // firstKey() must not be called on an empty map.
    return m_mapDirs.isEmpty() ? QString() : m_mapDirs.firstKey();
}

QString tavelinDirs::symLinkName(const QString& key) const
{
    return m_mapSymLinks.value(key, key);
}

bool tavelinDirs::dirty() const
{
    if (m_setLoaded.size() != m_mapDirs.size())
        return true;
    // Sizes are equal here, so finding each loaded path in the map proves that both hold the same
    // directories.
    for (const QString& path : m_setLoaded) {
        if (!m_mapDirs.contains(path))
            return true;
    }
    return false;
}

void tavelinDirs::clear()
{
    m_mapDirs.clear();
    m_mapSymLinks.clear();
    m_setLoaded.clear();
    m_uNumFiles = 0;
}
