/*
 * Turns the --example, --sketch and --colors options into the feature records a visual search
 * compares with. takeTargets copies the parsed values into a cliTargets, checkTargets refuses a
 * wrong mix or a missing file, and makeTargets builds the records, so a command calls them in that
 * order. Examples pass through a folder load of one file, while a sketch or colours pass through
 * targetImage. A malformed colour list is caught in the first step, a picture without a feature
 * vector only in the last.
 */
#include "clitargets.h"

#include "folders/folderloader.h"
#include "search/targetimage.h"
#include "thumbs/imagestructurecheck.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>

#include <cstdio>

namespace {

using lumetra::refPtr;

// Each part must be exactly six hex digits, so empty text, a trailing comma or a leading # is
// refused. FF8000,00ff00 gives 0xFFFF8000 and 0xFF00FF00. Colours before a bad part are already
// appended when false is returned, so the list counts only on true.
bool parseColors(const QString& text, QList<QRgb>& colors)
{
    static const QRegularExpression hex("^[0-9A-Fa-f]{6}$");
    const QStringList parts = text.split(',');
    if (parts.size() > targetImage::m_MaxColors)
        return false;
    for (const QString& part : parts) {
        if (!hex.match(part).hasMatch())
            return false;
        // QRgb keeps alpha in its top byte; without the OR the colour would be fully transparent.
        colors.append(0xFF000000u | part.toUInt(nullptr, 16));
    }
    return true;
}

// An example dragged from the canvas carries the thumbnail a folder load made; null
// when the file gives none.
refPtr<thumbnail> exampleRecord(const QString& path)
{
    const QFileInfo info(QFileInfo(path).absoluteFilePath());
    folderLoader loader(nullptr);
    loader.setThreadCount(1);
    refPtr<thumbnail> record;
    loader.loadFolder(info.absolutePath(), {info}, [&record](refPtr<thumbnail> r) { record = std::move(r); });
    // The callback has to have run by now, as record is read right after the load. A record can
    // also arrive flagged as not loaded or without a vector, and both count as no example.
    if (!record || (record->m_uFlags & thumbnail::m_NotLoadedFlag) || !record->featureDataValid())
        return {};
    return record;
}

// A sketch file, read only once its blocks are known to fit in it.
QImage sketchFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString problem = imageStructureCheck::problem(&file);
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "tavelin-cli: cannot decode the sketch \"%s\": %s\n", qPrintable(path), qPrintable(problem));
        return {};
    }
    return QImageReader(&file).read();
}

// The sketch and colour targets are made exactly as the search panel makes them.
thumbnail pictureRecord(const cliTargets& targets)
{
    // An empty sketch name selects the colours. A sketch that cannot be opened or decoded goes on
    // as a null image; makeTargets tests the vector of what comes back.
    return targetImage::record(targets.sketch.isEmpty() ? targetImage::colorPattern(targets.colors)
                                                        : targetImage::sketchPicture(sketchFile(targets.sketch)));
}

} // namespace

QList<cliOption> targetOptionList()
{
    return {{"--example", cliOption::List, "an image"},
            {"--sketch", cliOption::Value, "an image"},
            {"--colors", cliOption::Value, "1 to 4 colours as RRGGBB[,RRGGBB...]"}};
}

bool takeTargets(const cliArguments& args, cliTargets& targets, QString& error)
{
    targets.examples = args.values("--example");
    targets.sketch = args.value("--sketch");
    // Any number of example images adds one, so two examples with one sketch make 2, which
    // checkTargets refuses.
    targets.kinds = int(!targets.examples.isEmpty()) + args.count("--sketch") + args.count("--colors");
    if (args.isSet("--colors") && !parseColors(args.value("--colors"), targets.colors)) {
        error = "--colors needs 1 to 4 colours as RRGGBB[,RRGGBB...]";
        return false;
    }
    return true;
}

QString checkTargets(const cliTargets& targets)
{
    if (targets.kinds != 1)
        return "give exactly one of --example, --sketch and --colors";
    for (const QString& file :
         targets.examples + (targets.sketch.isEmpty() ? QStringList() : QStringList{targets.sketch}))
        if (!QFileInfo(file).isFile())
            return QString("no such file \"%1\"").arg(file);
    return QString();
}

bool makeTargets(const cliTargets& targets, searchOptions& options, QString& failed)
{
    options.examples.clear();
    if (!targets.examples.isEmpty()) {
        options.visualFilter = lumetra::sampleTarget;
        for (const QString& path : targets.examples) {
            const refPtr<thumbnail> record = exampleRecord(path);
            if (!record) {
                failed = path;
                return false;
            }
            options.examples.append(*record);
        }
        return true;
    }
    options.visualFilter = targets.sketch.isEmpty() ? lumetra::colorTarget : lumetra::sketchTarget;
    // Set ahead of the attempt, so it holds text after a success too and means something only when
    // false is returned.
    failed = targets.sketch.isEmpty() ? QString("the colours") : targets.sketch;
    const thumbnail target = pictureRecord(targets);
    if (!target.featureDataValid())
        return false;
    options.examples.append(target);
    return true;
}
