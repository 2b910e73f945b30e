#include "copiessearch.h"

#include "clicommand.h"
#include "cliimages.h"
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
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        QString error;
        if (arg == "--copies-of") {
            const qsizetype before = options.images.size();
            // The images run up to the next option or folder, as --example's do.
            while (i + 1 < args.size() && !args[i + 1].startsWith("--") && !QFileInfo(args[i + 1]).isDir())
                options.images.append(args[++i]);
            if (options.images.size() == before)
                return cliUsageError("search: --copies-of needs an image");
        } else if (arg == "--top") {
            bool ok = false;
            const unsigned int top = i + 1 < args.size() ? args[++i].toUInt(&ok) : 0;
            if (!ok || top == 0)
                return cliUsageError("search: --top needs a positive number");
            options.top = top;
        } else if (arg == "--example" || arg == "--sketch" || arg == "--colors") {
            return cliUsageError("search: --copies-of takes no other target");
        } else if (!takeFolderOption(args, i, options.folders, error)) {
            return cliUsageError(QString("search: unknown option \"%1\"").arg(arg));
        } else if (!error.isEmpty()) {
            return cliUsageError("search: " + error);
        }
    }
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

    std::vector<copyDescriptor::query> queries;
    for (const QString& image : options.images) {
        const copyDescriptor d = describe(image);
        if (!d.valid()) {
            std::fprintf(stderr, "tavelin-cli: search: no copy descriptor for %s\n", qPrintable(image));
            return 1;
        }
        queries.emplace_back(d);
    }

    const QList<refPtr<thumbnail>> records = loadFolderImages(options.folders, true, "search", false);
    struct ranked {
        float distance;
        qsizetype index;
    };
    std::vector<ranked> results;
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (!records[i]->m_CopyDescriptor.valid())
            continue;
        float best = copyDescriptor::m_fMaxDistance;
        for (const copyDescriptor::query& q : queries)
            best = std::min(best, q.distance(records[i]->m_CopyDescriptor));
        results.push_back({best, i});
    }
    // Equal distances keep the load order, as the searcher keeps arrival order.
    std::stable_sort(results.begin(), results.end(),
                     [](const ranked& a, const ranked& b) { return a.distance < b.distance; });
    results.resize(std::min<std::size_t>(results.size(), options.top));
    for (const ranked& r : results)
        std::printf("%.9g\t%s\n", double(r.distance), qPrintable(records[r.index]->m_FileInfo.absoluteFilePath()));
    return 0;
}
