/*
 * Fills the thumbnail cache from the command line and reports how the images were obtained. The
 * folder arguments are expanded into a map from folder to files, which one loader works through
 * folder by folder while the counts are summed. The records themselves are dropped on delivery, so
 * what remains is the cache content and the summary line.
 */
#include "clicommand.h"

#include "cache/tavelincache.h"
#include "cache/tavelinitems.h"
#include "folders/folderloader.h"
#include "folders/tavelindirs.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>

#include <cstdio>

namespace {

// What stands in for unreadable files when no application resources are at hand: a
// grey square with a dark cross, so that it is plainly not a picture.
QImage failurePicture()
{
    // Drawn pixel by pixel: a painter would load the font configuration for nothing.
    const int n = int(folderLoader::m_ThumbnailSize);
    QImage picture(n, n, QImage::Format_RGB32);
    picture.fill(qRgb(160, 160, 160));
    // Column i and its mirror n - 1 - i are painted in the same rows, which gives both diagonals
    // in one pass, 7 pixels thick vertically and 16 pixels clear of the left and right edges. With
    // n = 128, i = 16 paints rows 13 to 19 in columns 16 and 111.
    for (int i = 16; i < n - 16; ++i) {
        for (int t = -3; t <= 3; ++t) {
            picture.setPixel(i, qBound(0, i + t, n - 1), qRgb(60, 60, 60));
            picture.setPixel(n - 1 - i, qBound(0, i + t, n - 1), qRgb(60, 60, 60));
        }
    }
    return picture;
}

struct loadOptions {
    bool recursive = false;
    QString cacheDir;
    QStringList dirs;
};

// Returns an exit status on a usage error, -1 when the options are fine.
int parse(const QStringList& args, loadOptions* options)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == "--recursive") {
            options->recursive = true;
        } else if (arg == "--cache") {
            if (i + 1 >= args.size())
                return cliUsageError("load: --cache needs a folder");
            options->cacheDir = args[++i];
        } else if (arg.startsWith("--")) {
            return cliUsageError(QString("load: unknown option \"%1\"").arg(arg));
        } else {
            options->dirs.append(arg);
        }
    }
    if (options->dirs.isEmpty())
        return cliUsageError("load: no folder given");
    // Checked after the loop, so a mistyped option is reported before a bad folder, and no loading
    // starts unless the whole list is readable.
    for (const QString& dir : options->dirs) {
        const QFileInfo info(dir);
        if (!info.isDir() || !info.isReadable())
            return cliUsageError(QString("load: not a readable folder \"%1\"").arg(dir));
    }
    return -1;
}

int runLoad(const QStringList& args)
{
    loadOptions options;
    const int status = parse(args, &options);
    if (status >= 0)
        return status;

    // Started before the cache is opened, so the printed seconds include cache setup and the
    // folder scan as well as the loading.
    QElapsedTimer timer;
    timer.start();
    // Declared before the loader, which keeps a pointer to it: locals are destroyed in reverse
    // order, so the cache outlives its user.
    tavelinCache<tavelinItems> cache;
    const bool cacheOn = options.cacheDir.isEmpty() ? cache.init("thumbscache", "tlc", "tlc")
                                                    : cache.initPath(options.cacheDir, "tlc", "tlc");
    // An unusable cache is a warning and does not change the exit status.
    if (!cacheOn)
        std::fprintf(stderr, "tavelin-cli: load: the cache folder cannot be used; loading without cache\n");

    tavelinDirs dirs;
    for (const QString& dir : options.dirs)
        dirs.addDir(QFileInfo(dir).absoluteFilePath(), options.recursive, true);

    folderLoader loader(&cache);
    // Must be set before the first loadFolder call, since files may fail from then on.
    loader.setPlaceholder(failurePicture());
    folderLoadResult total;
    // Records are counted and dropped: only the folder table keeps them until written.
    const folderLoader::delivery drop = [](const lumetra::refPtr<thumbnail>&) {};
    for (auto it = dirs.m_mapDirs.constBegin(); it != dirs.m_mapDirs.constEnd(); ++it) {
        const folderLoadResult r = loader.loadFolder(it.key(), it.value(), drop);
        total.counted += r.counted;
        total.cached += r.cached;
        total.decoded += r.decoded;
        total.failed += r.failed;
    }
    std::printf("folders %lld images %u cached %u decoded %u failed %u seconds %.3f\n",
                static_cast<long long>(dirs.m_mapDirs.size()), total.counted, total.cached, total.decoded,
                total.failed, double(timer.nsecsElapsed()) / 1e9);
    return 0;
}

const cliCommandRegistration registration({
    "load",
    "  load [--recursive] [--cache DIR] DIR...\n"
    "            loads the folders like the application (cache first, then the decoders) and\n"
    "            fills the cache; last line \"folders F images N cached C decoded D failed X seconds S\"",
    runLoad,
});

} // namespace
