#include "cliarguments.h"
#include "clicommand.h"

#include "base/qimagefeatures.h"
#include "folders/folderloader.h"
#include "lmimage.h"
#include "thumbs/imagestructurecheck.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <cstdio>

namespace {

// One line of the 99 components, each printed with %.9g so that the float survives
// the round trip through text exactly.
void printVector(const lumetra::image& record)
{
    const float* v = record.featureData();
    for (unsigned int i = 0; i < lumetra::image::featureDataSize(); ++i)
        std::printf(i == 0 ? "%.9g" : " %.9g", double(v[i]));
    std::printf("\n");
}

// The vector of the thumbnail exactly as a folder load makes it: the same loader, on a
// folder of this one file, without cache.
int thumbnailFeatures(const QString& path)
{
    const QFileInfo info(QFileInfo(path).absoluteFilePath());
    folderLoader loader(nullptr);
    loader.setThreadCount(1);
    lumetra::refPtr<thumbnail> record;
    loader.loadFolder(info.absolutePath(), {info}, [&record](const lumetra::refPtr<thumbnail>& r) { record = r; });
    if (!record || (record->m_uFlags & thumbnail::m_NotLoadedFlag) || !record->featureDataValid()) {
        std::fprintf(stderr, "tavelin-cli: features: cannot make a thumbnail of \"%s\"\n", qPrintable(path));
        return 1;
    }
    printVector(*record);
    return 0;
}

int runFeatures(const QStringList& args)
{
    cliArguments parsed({{"--raw", cliOption::Flag, {}}});
    if (!parsed.parse(args))
        return cliUsageError("features: " + parsed.error());
    if (parsed.positional().size() > 1)
        return cliUsageError("features: only one IMAGE is accepted");
    if (parsed.positional().isEmpty())
        return cliUsageError("features: IMAGE is missing");
    const bool raw = parsed.isSet("--raw");
    const QString path = parsed.positional().first();
    if (!QFileInfo(path).isFile())
        return cliUsageError(QString("features: no such file \"%1\"").arg(path));
    if (!raw)
        return thumbnailFeatures(path);

    // The whole file is wanted here, up to the largest side the feature code takes
    // (16384 x 16384 at 32 bits), above Qt's default limit of 128 MB per image.
    QImageReader::setAllocationLimit(1025);
    QFile file(path);
    const QString problem = file.open(QIODevice::ReadOnly) ? imageStructureCheck::problem(&file) : QString();
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "tavelin-cli: features: cannot decode \"%s\": %s\n", qPrintable(path), qPrintable(problem));
        return 1;
    }
    file.close();
    QImageReader reader(path);
    const QImage picture = reader.read();
    if (picture.isNull()) {
        std::fprintf(stderr, "tavelin-cli: features: cannot decode \"%s\": %s\n", qPrintable(path),
                     qPrintable(reader.errorString()));
        return 1;
    }
    lumetra::image record;
    if (!calculateQImageFeatureData(picture, record)) {
        std::fprintf(stderr, "tavelin-cli: features: no feature vector for \"%s\" (%dx%d pixels)\n",
                     qPrintable(path), picture.width(), picture.height());
        return 1;
    }
    printVector(record);
    return 0;
}

const cliCommandRegistration registration({
    "features",
    "  features [--raw] IMAGE\n"
    "            the 99 feature components of IMAGE on one line: of the 128-pixel thumbnail a\n"
    "            folder load makes; --raw: of the whole file at full size",
    runFeatures,
});

} // namespace
