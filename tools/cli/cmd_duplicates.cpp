/*
 * Prints groups of files that the canvas model finds to be copies of one capture, and on request
 * the groups of similar shots too. The options are checked first, then the folders are loaded, the
 * threshold is set and the search runs as a worker job. Only when that job has ended are the
 * groups read from the model and written to stdout, one path per line.
 */
#include "clicommand.h"
#include "climodel.h"

#include "copygroups.h"

#include <cstdio>
#include <vector>

namespace {

struct duplicatesOptions {
    cliFolderOptions folders;
    float threshold = lumetra::copyGroups::m_fDefaultThreshold;
    bool similar = false;
};

// Returns -1 when the command may go on, else the exit status, with the usage error already
// reported. runDuplicates therefore stops on any status of 0 or more.
int parse(const QStringList& args, duplicatesOptions& options)
{
    cliArguments parsed(folderOptionList() +
                        QList<cliOption>{{"--threshold", cliOption::Value, "a number from 0 to 1"},
                                         {"--similar", cliOption::Flag, ""}});
    if (!parsed.parse(args))
        return cliUsageError("duplicates: " + parsed.error());
    if (parsed.isSet("--threshold")) {
        bool ok = false;
        const float t = parsed.value("--threshold").toFloat(&ok);
        // Written as a negated range so that NaN is refused as well: every comparison with NaN is
        // false, and t < 0 || t > 1 would let it through.
        if (!ok || !(t >= 0.0f && t <= 1.0f))
            return cliUsageError("duplicates: --threshold needs a number from 0 to 1");
        options.threshold = t;
    }
    options.similar = parsed.isSet("--similar");
    options.folders = folderOptions(parsed);
    const QString problem = checkFolders(options.folders);
    if (!problem.isEmpty())
        return cliUsageError("duplicates: " + problem);
    return -1;
}

int runDuplicates(const QStringList& args)
{
    duplicatesOptions options;
    const int status = parse(args, options);
    if (status >= 0)
        return status;

    // The application's Find Duplicates: the folders loaded by the canvas model, the
    // groups made by the model's copies part. Files no decoder can read are left out.
    cliModel canvas(copiesConfig(options.folders.cacheDir));
    if (!canvas.cacheUsable())
        std::fprintf(stderr, "tavelin-cli: duplicates: the cache folder cannot be used; loading without cache\n");
    canvasModel& model = canvas.model();
    // When there is nothing to go on with after the load, the command ends with status 0 and
    // prints no groups.
    if (!loadForCopies(canvas, options.folders))
        return 0;
    // findDuplicates takes no argument, so the threshold has to be in the model before the job
    // starts.
    model.setDuplicateThreshold(options.threshold);
    // The check runs as the worker's job; its end is handled before runJob returns.
    canvas.runJob(tavelinWorker::job::JobCopyGroups, [&model] { return model.findDuplicates(); });
    const std::vector<canvasModel::imageList> groups = model.duplicateGroups();
    bool first = true;
    // g is also the model's own index for the group, so groups must not be removed or reordered in
    // this copy before duplicateGroupIsSimilar is asked.
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const bool similar = model.duplicateGroupIsSimilar(g);
        if (similar && !options.similar)
            continue;
        // The empty line depends on what was printed, not on g. If group 0 is similar and skipped,
        // group 1 must still come without a line above it.
        if (!first)
            std::printf("\n");
        first = false;
        if (options.similar)
            std::printf("%s\n", similar ? "# similar shots" : "# copies");
        // The model hands out base class pointers; the file name is in thumbnail, so the cast
        // relies on the model's images being thumbnails.
        for (const lumetra::refPtr<lumetra::controllerImage>& p : groups[g])
            std::printf("%s\n", qPrintable(static_cast<const thumbnail*>(p.get())->m_FileInfo.absoluteFilePath()));
    }
    return 0;
}

const cliCommandRegistration registration({
    "duplicates",
    "  duplicates [--cache DIR] [--recursive] [--threshold T] [--similar] DIR...\n"
    "            groups of copies of one capture (scaled, recompressed, cropped, flipped or\n"
    "            turned, grey, brighter), each pair checked on the files' pixels: one path\n"
    "            per line, the largest file first, groups separated by an empty line;\n"
    "            --similar adds the groups of similar shots (other captures of one scene),\n"
    "            each group headed \"# copies\" or \"# similar shots\"; T is the largest\n"
    "            copy distance of a pair that is checked (0 to 1, default 0.08)",
    runDuplicates,
});

} // namespace
