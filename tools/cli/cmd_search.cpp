#include "clicommand.h"
#include "cliimages.h"

#include "core/qimagefeatures.h"
#include "folders/folderloader.h"
#include "lmsearcher.h"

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

// The sketch page draws on a picture of this size; the colour page lays its colours
// out on a square of this side.
constexpr int m_SketchWidth = 185;
constexpr int m_SketchHeight = 99;
constexpr int m_ColorSide = 44;

struct searchOptions {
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
    if (parts.size() > 4)
        return false;
    for (const QString& part : parts) {
        if (!hex.match(part).hasMatch())
            return false;
        colors.append(0xFF000000u | part.toUInt(nullptr, 16));
    }
    return true;
}

int parse(const QStringList& args, searchOptions& options)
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

bool pictureTarget(const QImage& picture, lumetra::dynamicSearcher<controllerImage>& searcher)
{
    controllerImage target;
    return calculateQImageFeatureData(picture, target) && searcher.addTarget(target);
}

// The sketch page's drawing: the picture stretched onto its 185x99 sketch image.
bool sketchTarget(const QString& path, lumetra::dynamicSearcher<controllerImage>& searcher)
{
    const QImage picture = QImageReader(path).read();
    if (picture.isNull())
        return false;
    const QImage sketch = picture.convertToFormat(QImage::Format_RGB32)
                              .scaled(m_SketchWidth, m_SketchHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return pictureTarget(sketch, searcher);
}

// The colour page's fixed pattern of one to four colours.
QImage colorPattern(const QList<QRgb>& c)
{
    QImage picture(m_ColorSide, m_ColorSide, QImage::Format_RGB32);
    for (int y = 0; y < m_ColorSide; ++y) {
        for (int x = 0; x < m_ColorSide; ++x) {
            int index = 0;
            switch (c.size()) {
            case 2: index = (x / 11 + y / 11) % 2; break;
            case 3: index = (x / 7 + 44 * (y / 7)) % 3; break;
            case 4: index = (x / 5 + 2 * ((y / 5) % 2)) % 4; break;
            default: break;
            }
            picture.setPixel(x, y, c[index]);
        }
    }
    return picture;
}

int runSearch(const QStringList& args)
{
    searchOptions options;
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
        targetsOk = sketchTarget(options.sketch, searcher);
        failed = options.sketch;
    } else {
        searcher.setTargetType(lumetra::colorTarget);
        targetsOk = pictureTarget(colorPattern(options.colors), searcher);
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
