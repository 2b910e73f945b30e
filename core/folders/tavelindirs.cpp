#include "folders/tavelindirs.h"

#include "base/logcategories.h"
#include "folders/undecodablenames.h"
#include "thumbs/thumbnailloader.h"

#include <QDir>
#include <QDirIterator>

#include <algorithm>

tavelinDirs::tavelinDirs()
{
    // The first 26 patterns keep their order (stored lists and their users rely on
    // it); the formats of phones and cameras follow. The scan matches without regard
    // to case, so "IMG_0001.Heic" is found as well.
    const QStringList lower = {"*.jpg", "*.jpeg", "*.png", "*.gif", "*.bmp", "*.pbm", "*.pgm",
                               "*.ppm", "*.xbm", "*.xpm", "*.tif", "*.tiff", "*.svg"};
    m_lstNameFilters = lower;
    for (const QString& pattern : lower)
        m_lstNameFilters.append(pattern.toUpper());
    QStringList more = {"*.webp"};
    for (const QStringList* suffixes : {&thumbnailLoader::heifSuffixes(), &thumbnailLoader::rawSuffixes()})
        for (const QString& suffix : *suffixes)
            more.append("*." + suffix);
    m_lstNameFilters += more;
    for (const QString& pattern : more)
        m_lstNameFilters.append(pattern.toUpper());
}

QString tavelinDirs::cleanPath(const QString& path)
{
    if (path.isEmpty())
        return path;
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString tavelinDirs::dirKey(const QString& path, bool* linked)
{
    const QFileInfo info(path);
    *linked = false;
    if (info.isSymLink() && info.exists()) {
        *linked = true;
        return QDir::cleanPath(info.symLinkTarget());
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

bool tavelinDirs::listFiles(const QString& key, const lumetra::abortFlag* abort, QList<QFileInfo>* files) const
{
    // An unreadable folder lists as empty; the log says why it shows nothing.
    if (!QFileInfo(key).isReadable())
        qCWarning(lcFiles).noquote() << "cannot list the folder" << key << "- it is not readable";
    QDirIterator it(key, m_lstNameFilters, QDir::Files); // no QDir::CaseSensitive: any case matches
    while (it.hasNext()) {
        if (lumetra::abortRequested(abort))
            return false;
        it.next();
        files->append(it.fileInfo());
    }
    // Files whose names are no valid UTF-8 are left out by Qt's listing; they are
    // listed under their shown name (which opens nothing), so that the load counts
    // them as failed instead of missing them without a word.
    for (const QString& name : undecodableNames::files(key, m_lstNameFilters))
        files->append(QFileInfo(key + "/" + name));
    // The platform delivers entries in the order of its directory structures, which
    // differs between machines and file systems; the map and the searchers' ties
    // follow the list, so it is put in one order. Names are unique within a folder.
    std::sort(files->begin(), files->end(),
              [](const QFileInfo& a, const QFileInfo& b) { return a.fileName() < b.fileName(); });
    return true;
}

bool tavelinDirs::addDir(const QString& chosen, bool recursive, bool topLevel, const lumetra::abortFlag* abort)
{
    const QString path = cleanPath(chosen);
    if (!QFileInfo(path).isDir())
        return true;
    bool linked = false;
    const QString key = dirKey(path, &linked);
    if (m_mapDirs.contains(key) || !QDir(key).exists())
        return true;
    // The same folder under another name (reached through links): already scanned,
    // and walking it again would follow a cycle of links for ever.
    const QString canonical = QFileInfo(key).canonicalFilePath();
    if (!canonical.isEmpty() && m_setCanonicalPaths.contains(canonical))
        return true;

    QList<QFileInfo> files;
    if (!listFiles(key, abort, &files))
        return false;
    m_uNumFiles += std::uint32_t(files.size());
    m_mapDirs.insert(key, files);
    if (!canonical.isEmpty()) {
        m_mapCanonicalPaths.insert(key, canonical);
        m_setCanonicalPaths.insert(canonical);
    }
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

QString tavelinDirs::storedKey(const QString& path, bool* linked) const
{
    *linked = false;
    if (m_mapDirs.contains(path))
        return path;
    for (auto it = m_mapSymLinks.cbegin(); it != m_mapSymLinks.cend(); ++it) {
        if (it.value() == path) {
            *linked = true;
            return it.key();
        }
    }
    return QString();
}

QStringList tavelinDirs::recordedSubDirs(const QString& key) const
{
    const QString prefix = key.endsWith(QLatin1Char('/')) ? key : key + QLatin1Char('/');
    QStringList paths;
    for (const QString& path : m_setRecursedDirs)
        if (path.startsWith(prefix) && !path.mid(prefix.size()).contains(QLatin1Char('/')))
            paths.append(path);
    return paths;
}

void tavelinDirs::removeDir(const QString& chosen)
{
    const QString path = cleanPath(chosen);
    // A folder deleted or unmounted after its scan must still leave the set, or its
    // files would be loaded (and fail) for as long as the set lives; it is found by
    // the key and link it was stored under instead of on disk.
    const bool onDisk = QFileInfo(path).isDir();
    bool linked = false;
    const QString key = onDisk ? dirKey(path, &linked) : storedKey(path, &linked);
    const auto it = m_mapDirs.find(key);
    if (key.isEmpty() || it == m_mapDirs.end())
        return;
    m_uNumFiles -= std::uint32_t(it->size());
    m_mapDirs.erase(it);
    m_setCanonicalPaths.remove(m_mapCanonicalPaths.take(key));
    if (linked)
        m_mapSymLinks.remove(key);

    if (m_setRecursiveRoots.contains(path) || m_setRecursedDirs.contains(path)) {
        for (const QString& child : onDisk ? subDirs(key) : recordedSubDirs(key))
            removeDir(child);
        m_setRecursiveRoots.remove(path);
        m_setRecursedDirs.remove(path);
    }
}

void tavelinDirs::updateDir(const QString& chosen)
{
    const QString path = cleanPath(chosen);
    if (!QFileInfo(path).isDir())
        return;
    bool linked = false;
    const QString key = dirKey(path, &linked);
    const auto it = m_mapDirs.find(key);
    if (it == m_mapDirs.end())
        return;
    m_uNumFiles -= std::uint32_t(it->size());
    QList<QFileInfo> files;
    listFiles(key, nullptr, &files);
    m_uNumFiles += std::uint32_t(files.size());
    *it = files;
}

QString tavelinDirs::firstDir() const
{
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
    m_mapCanonicalPaths.clear();
    m_setCanonicalPaths.clear();
    m_uNumFiles = 0;
}
