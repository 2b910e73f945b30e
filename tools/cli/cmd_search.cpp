/*
 * Ranks the images of the given folders by their distance to example images, a sketch or colours,
 * and prints distance and path. The options become a disk search request, which the canvas model
 * runs as a worker job over the chosen folders; the results are read once that job is over. A
 * request with --copies-of takes another path altogether and is handed to runCopiesSearch with its
 * arguments untouched.
 */
#include "clicommand.h"
#include "climodel.h"
#include "clitargets.h"
#include "copiessearch.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using lumetra::controllerImage;

struct cliSearchOptions {
    cliFolderOptions folders;
    cliTargets targets;
    unsigned int top = 50;
};

// Returns -1 to go on, else the exit status. Problems with the targets are reported ahead of
// problems with the folders, one message at a time.
int parse(const QStringList& args, cliSearchOptions& options)
{
    cliArguments parsed(folderOptionList() + targetOptionList() +
                        QList<cliOption>{{"--top", cliOption::Value, "a positive number"}});
    if (!parsed.parse(args))
        return cliUsageError("search: " + parsed.error());
    QString error;
    if (!takeTargets(parsed, options.targets, error))
        return cliUsageError("search: " + error);
    if (!parsed.positiveNumber("--top", &options.top))
        return cliUsageError("search: --top needs a positive number");
    options.folders = folderOptions(parsed);
    QString problem = checkTargets(options.targets);
    if (problem.isEmpty())
        problem = checkFolders(options.folders);
    if (!problem.isEmpty())
        return cliUsageError("search: " + problem);
    return -1;
}

int runSearch(const QStringList& args)
{
    // Tested on the raw arguments because the option list in parse does not contain --copies-of.
    if (args.contains("--copies-of"))
        return runCopiesSearch(args);
    cliSearchOptions options;
    const int status = parse(args, options);
    if (status >= 0)
        return status;

    // The request the search panel would send for the hard disk with this visual
    // target; the canvas model runs it as the application's disk search does.
    searchOptions request;
    request.source = searchSource::Disk;
    QString failed;
    // Done before the model exists, so a target without a feature vector ends the command before
    // any folder is loaded.
    if (!makeTargets(options.targets, request, failed)) {
        std::fprintf(stderr, "tavelin-cli: search: no feature vector for %s\n", qPrintable(failed));
        return 1;
    }

    canvasConfig config = cliModel::config(options.folders.cacheDir);
    // The ranking needs the vectors only.
    config.keepPictures = false;
    cliModel canvas(config);
    if (!canvas.cacheUsable())
        std::fprintf(stderr, "tavelin-cli: search: the cache folder cannot be used; loading without cache\n");
    canvasModel& model = canvas.model();
    // One number serves for all three counts; it has to be set before the job that uses it.
    model.setSearchCounts(inetSearchCounts::from(options.top, options.top, options.top));
    canvas.choose(options.folders);
    canvas.runJob(tavelinWorker::job::JobLoadDirSimilars, [&] {
        // With no folder chosen no download is started, and the false tells runJob so.
        if (model.folders().m_mapDirs.isEmpty())
            return false;
        model.download(request);
        return true;
    });
    // A null map means no results: nothing is printed and the status is still 0. Lines follow the
    // map's own order, with no sorting here. Nine significant digits are enough to get a 32-bit
    // float back exactly from the text.
    const lumetra::resultMap<controllerImage>* results = model.searchResults();
    if (results)
        for (const auto& entry : *results)
            std::printf("%.9g\t%s\n", double(entry.first),
                        qPrintable(static_cast<const thumbnail*>(entry.second.get())->m_FileInfo.absoluteFilePath()));
    return 0;
}

const cliCommandRegistration registration({
    "search",
    "  search (--example IMAGE... | --sketch IMAGE | --colors RRGGBB[,RRGGBB...])\n"
    "         [--top N] [--cache DIR] [--recursive] DIR...\n"
    "            ranks the folders' images against the targets with the dynamic searcher;\n"
    "            prints \"DISTANCE<TAB>PATH\" lines, best first (N defaults to 50)\n"
    "  search --copies-of IMAGE... [--top N] [--cache DIR] [--recursive] DIR...\n"
    "            ranks the folders' images by copy distance (0 to 1) to the nearest IMAGE:\n"
    "            copies of it (scaled, cropped, framed, flipped, grey, ...) come first",
    runSearch,
});

} // namespace
