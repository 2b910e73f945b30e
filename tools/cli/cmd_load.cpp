#include "clicommand.h"
#include "climodel.h"
#include "cliprogress.h"

#include <QElapsedTimer>

#include <cstdio>

namespace {

// Returns an exit status on a usage error, -1 when the options are fine.
int parse(const QStringList& args, cliFolderOptions* options)
{
    cliArguments parsed(folderOptionList());
    if (!parsed.parse(args))
        return cliUsageError("load: " + parsed.error());
    *options = folderOptions(parsed);
    const QString problem = checkFolders(*options);
    if (!problem.isEmpty())
        return cliUsageError("load: " + problem);
    return -1;
}

int runLoad(const QStringList& args)
{
    cliFolderOptions options;
    const int status = parse(args, &options);
    if (status >= 0)
        return status;

    QElapsedTimer timer;
    timer.start();
    // The application's load: the folders chosen, then the canvas model's load job.
    cliModel canvas(cliModel::config(options.cacheDir));
    if (!canvas.cacheUsable())
        std::fprintf(stderr, "tavelin-cli: load: the cache folder cannot be used; loading without cache\n");
    canvas.choose(options);
    {
        cliProgress progress([&] { return canvas.model().numImages(); }, canvas.model().folders().numFiles());
        canvas.runJob(tavelinWorker::job::JobLoadDirs, [&] { return canvas.model().load(); });
    }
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
