/*
 * Turns parsed arguments into folder options, checks the folders and loads their images into a
 * list of records. A command passes the result of folderOptions to checkFolders, which returns the
 * first problem as a message, and then to loadFolderImages. That last step sets up a cache,
 * collects the directories and lets a folderLoader deliver records to a filter.
 */
#include "cliimages.h"

#include "cache/tavelincache.h"
#include "cache/tavelinitems.h"
#include "folders/folderloader.h"
#include "folders/tavelindirs.h"
#include "thumbs/loadfailurepicture.h"

#include <QFileInfo>

#include <cstdio>

QList<cliOption> folderOptionList()
{
    return {{"--recursive", cliOption::Flag, {}}, {"--cache", cliOption::Value, "a folder"}};
}

cliFolderOptions folderOptions(const cliArguments& args)
{
    cliFolderOptions options;
    options.recursive = args.isSet("--recursive");
    // Stays empty when --cache was not given, which makes loadFolderImages pick init over
    // initPath.
    options.cacheDir = args.value("--cache");
    options.dirs = args.positional();
    return options;
}

QString checkFolders(const cliFolderOptions& options)
{
    if (options.dirs.isEmpty())
        return "no folder given";
    for (const QString& dir : options.dirs) {
        const QFileInfo info(dir);
        if (!info.isDir() || !info.isReadable())
            return QString("not a readable folder \"%1\"").arg(dir);
    }
    return {};
}

QList<lumetra::refPtr<thumbnail>> loadFolderImages(const cliFolderOptions& options, bool similar,
                                                   const char* command, bool keepPictures)
{
    tavelinCache<tavelinItems> cache;
    const bool cacheOn = options.cacheDir.isEmpty() ? cache.init("thumbscache", "tlc", "tlc")
                                                    : cache.initPath(options.cacheDir, "tlc", "tlc");
    // A cache that cannot be set up is no error: the user is told on stderr and the load goes on.
    if (!cacheOn)
        std::fprintf(stderr, "tavelin-cli: %s: the cache folder cannot be used; loading without cache\n", command);

    tavelinDirs dirs;
    for (const QString& dir : options.dirs)
        dirs.addDir(QFileInfo(dir).absoluteFilePath(), options.recursive, true);

    folderLoader loader(&cache);
    loader.setPlaceholder(loadFailurePicture());
    loader.setSimilar(similar);
    loader.setKeepPictures(keepPictures);
    QList<lumetra::refPtr<thumbnail>> records;
    // Drops null records, those without valid feature data and those under 8 pixels on either
    // side; 8x8 is kept and 200x7 is not. The lambda refers to the local list, so it must not be
    // called after this function returns.
    const folderLoader::delivery keep = [&records](const lumetra::refPtr<thumbnail>& r) {
        if (r && r->featureDataValid() && r->width() >= 8 && r->height() >= 8)
            records.append(r);
    };
    for (auto it = dirs.m_mapDirs.constBegin(); it != dirs.m_mapDirs.constEnd(); ++it)
        loader.loadFolder(it.key(), it.value(), keep);
    return records;
}
