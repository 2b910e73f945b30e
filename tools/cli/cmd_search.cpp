#include "clicommand.h"
#include "cliimages.h"

#include "folders/folderloader.h"
#include "lmsearcher.h"
#include "search/targetimage.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using lumetra::controllerImage;
using lumetra::refPtr;

struct cliSearchOptions {
    cliFolderOptions folders;
    QStringList examples;
    QString sketch;
    QList<QRgb> colors;
    unsigned int top = 50;
};

bool parseColors(const QString& text, QList<QRgb>& colors)
{
    static const QRegularExpression hex("^[0-9A-Fa-f]{6}$");
    const QStringList parts = text.split(',');
    if (parts.size() > targetImage::m_MaxColors)
        return false;
    for (const QString& part : parts) {
        if (!hex.match(part).hasMatch())
            return false;
        colors.append(0xFF000000u | part.toUInt(nullptr, 16));
    }
    return true;
}

int parse(const QStringList& args, cliSearchOptions& options)
{
    int kinds = 0;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        QString error;
        if (arg == "--example") {
            // Every following file up to the next option or folder is an example.
            kinds += options.examples.isEmpty();
            const int before = int(options.examples.size());
            while (i + 1 < args.size() && !args[i + 1].startsWith("--") && !QFileInfo(args[i + 1]).isDir())
                options.examples.append(args[++i]);
            if (int(options.examples.size()) == before)
                return cliUsageError("search: --example needs an image");
        } else if (arg == "--sketch") {
            if (!hasValue)
                return cliUsageError("search: --sketch needs an image");
            ++kinds;
            options.sketch = args[++i];
        } else if (arg == "--colors") {
            ++kinds;
            if (!hasValue || !parseColors(args[++i], options.colors))
                return cliUsageError("search: --colors needs 1 to 4 colours as RRGGBB[,RRGGBB...]");
        } else if (arg == "--top") {
            bool ok = false;
            const unsigned int top = hasValue ? args[++i].toUInt(&ok) : 0;
            if (!ok || top == 0)
                return cliUsageError("search: --top needs a positive number");
            options.top = top;
        } else if (!takeFolderOption(args, i, options.folders, error)) {
            return cliUsageError(QString("search: unknown option \"%1\"").arg(arg));
        } else if (!error.isEmpty()) {
            return cliUsageError("search: " + error);
        }
    }
    if (kinds != 1)
        return cliUsageError("search: give exactly one of --example, --sketch and --colors");
    for (const QString& file : options.examples + (options.sketch.isEmpty() ? QStringList() : QStringList{options.sketch}))
        if (!QFileInfo(file).isFile())
            return cliUsageError(QString("search: no such file \"%1\"").arg(file));
    const QString problem = checkFolders(options.folders);
    if (!problem.isEmpty())
        return cliUsageError("search: " + problem);
    return -1;
}

// An example dragged from the canvas carries the thumbnail a folder load made.
bool exampleTarget(const QString& path, lumetra::dynamicSearcher<controllerImage>& searcher)
{
    const QFileInfo info(QFileInfo(path).absoluteFilePath());
    folderLoader loader(nullptr);
    loader.setThreadCount(1);
    refPtr<thumbnail> record;
    loader.loadFolder(info.absolutePath(), {info}, [&record](const refPtr<thumbnail>& r) { record = r; });
    return record && !(record->m_uFlags & thumbnail::m_NotLoadedFlag) && searcher.addTarget(*record);
}

// The sketch and colour targets are made exactly as the search panel makes them.
bool pictureTarget(const QImage& picture, lumetra::dynamicSearcher<controllerImage>& searcher)
{
    const thumbnail target = targetImage::record(picture);
    return target.featureDataValid() && searcher.addTarget(target);
}

int runSearch(const QStringList& args)
{
    cliSearchOptions options;
    const int status = parse(args, options);
    if (status >= 0)
        return status;

    lumetra::dynamicSearcher<controllerImage> searcher;
    bool targetsOk = true;
    QString failed;
    if (!options.examples.isEmpty()) {
        searcher.setTargetType(lumetra::sampleTarget);
        for (const QString& path : options.examples)
            if (!exampleTarget(path, searcher)) {
                targetsOk = false;
                failed = path;
            }
    } else if (!options.sketch.isEmpty()) {
        searcher.setTargetType(lumetra::sketchTarget);
        targetsOk = pictureTarget(targetImage::sketchPicture(QImageReader(options.sketch).read()), searcher);
        failed = options.sketch;
    } else {
        searcher.setTargetType(lumetra::colorTarget);
        targetsOk = pictureTarget(targetImage::colorPattern(options.colors), searcher);
        failed = "the colours";
    }
    if (!targetsOk) {
        std::fprintf(stderr, "tavelin-cli: search: no feature vector for %s\n", qPrintable(failed));
        return 1;
    }

    const QList<refPtr<thumbnail>> records = loadFolderImages(options.folders, true, "search");
    if (records.isEmpty())
        return 0;
    searcher.setResultSize(std::min<unsigned int>(options.top, unsigned(records.size())));
    searcher.resetCallbackCounter();
    for (const refPtr<thumbnail>& r : records)
        searcher.dynamicSearch(refPtr<controllerImage>(r));
    for (const auto& entry : *searcher.dynamicSearchResults())
        std::printf("%.9g\t%s\n", double(entry.first),
                    qPrintable(static_cast<const thumbnail*>(entry.second.get())->m_FileInfo.absoluteFilePath()));
    return 0;
}

const cliCommandRegistration registration({
    "search",
    "  search (--example IMAGE... | --sketch IMAGE | --colors RRGGBB[,RRGGBB...])\n"
    "         [--top N] [--cache DIR] [--recursive] DIR...\n"
    "            ranks the folders' images against the targets with the dynamic searcher;\n"
    "            prints \"DISTANCE<TAB>PATH\" lines, best first (N defaults to 50)",
    runSearch,
});

} // namespace
