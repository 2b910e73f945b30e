/*
 * Turns command line words into target vectors for the dynamic searcher, in three stages called in
 * order. takeTargetOption collects file names and colours during argument parsing, checkTargets
 * judges the collected set once parsing has ended, and addTargets makes feature vectors from it.
 * Example files go through a one-file folder load, while a sketch or colour list becomes a picture
 * first and then a record.
 */
#include "clitargets.h"

#include "folders/folderloader.h"
#include "search/targetimage.h"

#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>

namespace {

using lumetra::controllerImage;
using lumetra::refPtr;

bool parseColors(const QString& text, QList<QRgb>& colors)
{
    // Six hex digits are demanded before conversion because toUInt with base 16 would also take a
    // 0x prefix. An empty text or a trailing comma gives an empty part, which fails here too.
    static const QRegularExpression hex("^[0-9A-Fa-f]{6}$");
    const QStringList parts = text.split(',');
    if (parts.size() > targetImage::m_MaxColors)
        return false;
    for (const QString& part : parts) {
        if (!hex.match(part).hasMatch())
            return false;
        // The alpha byte is set to opaque: "FF8000" becomes 0xFFFF8000.
        colors.append(0xFF000000u | part.toUInt(nullptr, 16));
    }
    return true;
}

// An example dragged from the canvas carries the thumbnail a folder load made.
bool exampleTarget(const QString& path, lumetra::dynamicSearcher<controllerImage>& searcher)
{
    const QFileInfo info(QFileInfo(path).absoluteFilePath());
    folderLoader loader(nullptr);
    loader.setThreadCount(1);
    refPtr<thumbnail> record;
    loader.loadFolder(info.absolutePath(), {info}, [&record](const refPtr<thumbnail>& r) { record = r; });
    // The callback may leave record null, and a delivered record may still carry the not-loaded
    // flag, so both are tested before its features are used.
    return record && !(record->m_uFlags & thumbnail::m_NotLoadedFlag) && searcher.addTarget(*record);
}

// The sketch and colour targets are made exactly as the search panel makes them.
bool pictureTarget(const QImage& picture, lumetra::dynamicSearcher<controllerImage>& searcher)
{
    const thumbnail target = targetImage::record(picture);
    return target.featureDataValid() && searcher.addTarget(target);
}

} // namespace

bool takeTargetOption(const QStringList& args, int& i, cliTargets& targets, QString& error)
{
    const QString& arg = args[i];
    const bool hasValue = i + 1 < args.size();
    if (arg == "--example") {
        // Adds 1 for the first --example and 0 for later ones, so "--example a.jpg --example
        // b.jpg" is one kind with two images.
        targets.kinds += targets.examples.isEmpty();
        const int before = int(targets.examples.size());
        while (i + 1 < args.size() && !args[i + 1].startsWith("--") && !QFileInfo(args[i + 1]).isDir())
            targets.examples.append(args[++i]);
        if (int(targets.examples.size()) == before)
            error = "--example needs an image";
    } else if (arg == "--sketch") {
        ++targets.kinds;
        if (!hasValue)
            error = "--sketch needs an image";
        else
            targets.sketch = args[++i];
    } else if (arg == "--colors") {
        ++targets.kinds;
        if (!hasValue || !parseColors(args[++i], targets.colors))
            error = "--colors needs 1 to 4 colours as RRGGBB[,RRGGBB...]";
    } else {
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

bool addTargets(const cliTargets& targets, lumetra::dynamicSearcher<controllerImage>& searcher, QString& failed)
{
    if (!targets.examples.isEmpty()) {
        searcher.setTargetType(lumetra::sampleTarget);
        for (const QString& path : targets.examples)
            if (!exampleTarget(path, searcher)) {
                failed = path;
                return false;
            }
        return true;
    }
    if (!targets.sketch.isEmpty()) {
        searcher.setTargetType(lumetra::sketchTarget);
        // Set before the attempt, so failed holds a name even on success; read it after a false
        // return.
        failed = targets.sketch;
        return pictureTarget(targetImage::sketchPicture(QImageReader(targets.sketch).read()), searcher);
    }
    searcher.setTargetType(lumetra::colorTarget);
    failed = "the colours";
    return pictureTarget(targetImage::colorPattern(targets.colors), searcher);
}
