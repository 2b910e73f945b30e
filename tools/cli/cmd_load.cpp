#include "clicommand.h"
#include "climodel.h"

#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>

namespace {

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

    QElapsedTimer timer;
    timer.start();
    // The application's load: the folders chosen, then the canvas model's load job.
    cliModel canvas(cliModel::config(options.cacheDir));
    if (!canvas.cacheUsable())
        std::fprintf(stderr, "tavelin-cli: load: the cache folder cannot be used; loading without cache\n");
    cliFolderOptions folders;
    folders.recursive = options.recursive;
    folders.dirs = options.dirs;
    canvas.choose(folders);
    canvas.runJob(tavelinWorker::job::JobLoadDirs, [&] { return canvas.model().load(); });
    const folderLoadResult total = canvas.model().lastLoadTotals();
    const auto numFolders = canvas.model().folders().m_mapDirs.size();
    // The similarity sort that follows a load in the application is not waited for.
    canvas.model().abortJob();
    std::printf("folders %lld images %u cached %u decoded %u failed %u seconds %.3f\n",
                static_cast<long long>(numFolders), total.counted, total.cached, total.decoded,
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
