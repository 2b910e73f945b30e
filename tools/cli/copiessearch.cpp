/*
 * Ranks the images of some folders by their copy distance to the given query images and prints the
 * nearest ones. Each query image is first turned into a descriptor by a small folder load of its
 * own; then a cliModel loads the folders and ranks their images against all the descriptors.
 * Options, query images and folders are checked before any of this work, and parse returns -1 to
 * let it begin.
 */
#include "copiessearch.h"

#include "clicommand.h"
#include "climodel.h"
#include "folders/folderloader.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using lumetra::copyDescriptor;
using lumetra::refPtr;

struct copiesOptions {
    cliFolderOptions folders;
    QStringList images;
    unsigned int top = 50;
};

int parse(const QStringList& args, copiesOptions& options)
{
    cliArguments parsed(folderOptionList() + QList<cliOption>{{"--copies-of", cliOption::List, "an image"},
                                                              {"--top", cliOption::Value, "a positive number"},
                                                              {"--example", cliOption::List, "an image"},
                                                              {"--sketch", cliOption::Value, "an image"},
                                                              {"--colors", cliOption::Value, "colours"}});
    if (!parsed.parse(args))
        return cliUsageError("search: " + parsed.error());
    // These options are declared above only to be refused here, which gives a clearer message than
    // an unknown option would.
    if (parsed.isSet("--example") || parsed.isSet("--sketch") || parsed.isSet("--colors"))
        return cliUsageError("search: --copies-of takes no other target");
    options.images = parsed.values("--copies-of");
    if (!parsed.positiveNumber("--top", &options.top))
        return cliUsageError("search: --top needs a positive number");
    options.folders = folderOptions(parsed);
    for (const QString& image : options.images)
        if (!QFileInfo(image).isFile())
            return cliUsageError(QString("search: no image file \"%1\"").arg(image));
    const QString problem = checkFolders(options.folders);
    if (!problem.isEmpty())
        return cliUsageError("search: " + problem);
    return -1;
}

// The descriptor a folder load computes for the file; invalid when it cannot be read.
copyDescriptor describe(const QString& path)
{
    const QFileInfo info(QFileInfo(path).absoluteFilePath());
    folderLoader loader(nullptr);
    loader.setThreadCount(1);
    loader.setSimilar(true);
    copyDescriptor d;
    // Loads a list of just this one file. The callback writes to the local d, so it must have run
    // by the time loadFolder returns; if it is never called, d stays as constructed and the
    // caller's valid() test has to catch it.
    loader.loadFolder(info.absolutePath(), {info}, [&d](const refPtr<thumbnail>& r) { d = r->m_CopyDescriptor; });
    return d;
}

} // namespace

int runCopiesSearch(const QStringList& args)
{
    copiesOptions options;
    const int status = parse(args, options);
    if (status >= 0)
        return status;

    // All queries are described before the folders are loaded, so one unreadable image ends the
    // command before that longer work starts.
    std::vector<copyDescriptor> queries;
    for (const QString& image : options.images) {
        const copyDescriptor d = describe(image);
        if (!d.valid()) {
            std::fprintf(stderr, "tavelin-cli: search: no copy descriptor for %s\n", qPrintable(image));
            return 1;
        }
        queries.emplace_back(d);
    }

    // The model's ranking, as the context menu's Find Copies shows it.
    cliModel canvas(copiesConfig(options.folders.cacheDir));
    // Not an error: the load goes on without a cache. The note goes to stderr to keep stdout for
    // the result lines.
    if (!canvas.cacheUsable())
        std::fprintf(stderr, "tavelin-cli: search: the cache folder cannot be used; loading without cache\n");
    if (!loadForCopies(canvas, options.folders))
        return 0;
    // Must come before copiesRanking(), which takes no queries itself and returns the ranking made
    // for these.
    canvas.model().showCopiesOf(queries);
    auto ranked = canvas.model().copiesRanking();
    // The minimum keeps resize from growing the list, which would add empty entries for the loop
    // below to dereference. With --top 50, 400 ranked images are cut to 50, while 30 stay 30.
    ranked.resize(std::min<std::size_t>(ranked.size(), options.top));
    for (const auto& [distance, p] : ranked)
        std::printf("%.9g\t%s\n", double(distance),
                    qPrintable(static_cast<const thumbnail*>(p.get())->m_FileInfo.absoluteFilePath()));
    return 0;
}
