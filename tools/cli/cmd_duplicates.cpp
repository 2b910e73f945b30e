#include "clicommand.h"
#include "cliimages.h"

#include "copygroups.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

using lumetra::refPtr;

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

    // Files no decoder can read are left out: they all share the placeholder.
    const QList<refPtr<thumbnail>> records = loadFolderImages(options.folders, true, "duplicates", false);
    std::vector<lumetra::copyDescriptor> descriptors;
    std::vector<std::uint64_t> sizes;
    descriptors.reserve(std::size_t(records.size()));
    sizes.reserve(std::size_t(records.size()));
    for (const refPtr<thumbnail>& r : records) {
        descriptors.push_back(r->m_CopyDescriptor);
        sizes.push_back(std::uint64_t(std::max<qint64>(0, r->m_FileInfo.size())));
    }
    const auto groups = lumetra::copyGroups::find(descriptors, sizes, options.threshold, nullptr);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        if (g > 0)
            std::printf("\n");
        for (std::size_t index : groups[g])
            std::printf("%s\n", qPrintable(records[qsizetype(index)]->m_FileInfo.absoluteFilePath()));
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
