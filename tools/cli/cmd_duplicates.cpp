#include "clicommand.h"
#include "climodel.h"

#include "copygroups.h"

#include <cstdio>
#include <vector>

namespace {

struct duplicatesOptions {
    cliFolderOptions folders;
    float threshold = lumetra::copyGroups::m_fDefaultThreshold;
};

int parse(const QStringList& args, duplicatesOptions& options)
{
    cliArguments parsed(folderOptionList() +
                        QList<cliOption>{{"--threshold", cliOption::Value, "a number from 0 to 1"}});
    if (!parsed.parse(args))
        return cliUsageError("duplicates: " + parsed.error());
    if (parsed.isSet("--threshold")) {
        bool ok = false;
        const float t = parsed.value("--threshold").toFloat(&ok);
        if (!ok || !(t >= 0.0f && t <= 1.0f))
            return cliUsageError("duplicates: --threshold needs a number from 0 to 1");
        options.threshold = t;
    }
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
    if (!loadForCopies(canvas, options.folders))
        return 0;
    model.setDuplicateThreshold(options.threshold);
    model.findDuplicates();
    const std::vector<canvasModel::imageList> groups = model.duplicateGroups();
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (g > 0)
            std::printf("\n");
        for (const lumetra::refPtr<lumetra::controllerImage>& p : groups[g])
            std::printf("%s\n", qPrintable(static_cast<const thumbnail*>(p.get())->m_FileInfo.absoluteFilePath()));
    }
    return 0;
}

const cliCommandRegistration registration({
    "duplicates",
    "  duplicates [--cache DIR] [--recursive] [--threshold T] DIR...\n"
    "            groups of copies of one picture (scaled, recompressed, cropped, framed,\n"
    "            flipped or turned, grey, brighter): one path per line, the largest file\n"
    "            first, groups separated by an empty line; T is the largest copy distance\n"
    "            (0 to 1, default 0.08)",
    runDuplicates,
});

} // namespace
