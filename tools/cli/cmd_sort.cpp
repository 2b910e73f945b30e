/*
 * Loads folders, lets the canvas model arrange their images on the similarity map, and reports how
 * good the arrangement is. runSort sets the canvas size and map options, runs the load job and
 * waits for the sort that follows it; only then are cells, picture and report taken from the
 * model. The picture and the position list are optional and are written before the summary. The
 * quality figure is computed here, by comparing the neighbour distance of the arrangement with
 * that of random ones.
 */
#include "clicommand.h"
#include "climodel.h"
#include "cliprogress.h"

#include "canvas/canvaspainter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using lumetra::controllerImage;
using lumetra::refPtr;

// Large enough for any screen, small enough that the canvas picture stays bounded.
constexpr int m_MaxCanvasSide = 16384;

// An empty out or positions means that file is not wanted.
struct sortOptions {
    cliFolderOptions folders;
    double dim = 1.2;
    int width = 1600;
    int height = 1000;
    QString out;
    QString positions;
    bool resort = false;
};

// Returns -1 to go on, else the exit status. The folders are checked last, so a bad --dim or
// --canvas is reported before a missing folder.
int parse(const QStringList& args, sortOptions& options)
{
    cliArguments parsed(folderOptionList() + QList<cliOption>{{"--dim", cliOption::Value, "a number from 1.0 to 2.0"},
                                                              {"--canvas", cliOption::Value, "WIDTHxHEIGHT"},
                                                              {"--out", cliOption::Value, "a file name"},
                                                              {"--positions", cliOption::Value, "a file name"},
                                                              {"--resort", cliOption::Flag, ""}});
    if (!parsed.parse(args))
        return cliUsageError("sort: " + parsed.error());
    options.folders = folderOptions(parsed);
    if (parsed.isSet("--dim")) {
        bool ok = false;
        options.dim = parsed.value("--dim").toDouble(&ok);
        // The negated range also refuses NaN, for which both comparisons are false.
        if (!ok || !(options.dim >= 1.0 && options.dim <= 2.0))
            return cliUsageError("sort: --dim needs a number from 1.0 to 2.0");
    }
    if (parsed.isSet("--canvas")) {
        // Five digits at most keep toInt from overflowing. Text that does not match becomes 0 and
        // fails the same range test as a real 0: 1600x1000 passes, while 20000x500 matches the
        // pattern but exceeds m_MaxCanvasSide.
        static const QRegularExpression size("^(\\d{1,5})x(\\d{1,5})$");
        const QRegularExpressionMatch m = size.match(parsed.value("--canvas"));
        options.width = m.hasMatch() ? m.captured(1).toInt() : 0;
        options.height = m.hasMatch() ? m.captured(2).toInt() : 0;
        if (options.width < 1 || options.height < 1 || options.width > m_MaxCanvasSide ||
            options.height > m_MaxCanvasSide)
            return cliUsageError(QString("sort: --canvas needs WIDTHxHEIGHT, each from 1 to %1").arg(m_MaxCanvasSide));
    }
    options.out = parsed.value("--out");
    options.positions = parsed.value("--positions");
    options.resort = parsed.isSet("--resort");
    const QString problem = checkFolders(options.folders);
    if (!problem.isEmpty())
        return cliUsageError("sort: " + problem);
    return -1;
}

// Mean over all images of the mean Euclidean distance (all components) to the images
// in the occupied 4-neighbour cells on the torus; images without an occupied
// neighbour do not count. cell holds, per map place, an image index or -1.
double neighbourDistance(const std::vector<int>& cell, const std::vector<const float*>& features, unsigned int px,
                         unsigned int py)
{
    // cell must have px * py entries, row by row, and each index in it must be valid in features.
    double total = 0.0;
    unsigned int counted = 0;
    for (unsigned int y = 0; y < py; ++y) {
        for (unsigned int x = 0; x < px; ++x) {
            const int self = cell[y * px + x];
            if (self < 0)
                continue;
            // Left, right, up and down with wrap-around. The coordinates are unsigned, so px is
            // added before 1 is taken away: with px 5 and x 0, left is (0 + 5 - 1) % 5 = 4, where
            // x - 1 alone would wrap to a huge number.
            const unsigned int around[4] = {y * px + (x + px - 1) % px, y * px + (x + 1) % px,
                                            ((y + py - 1) % py) * px + x, ((y + 1) % py) * px + x};
            std::vector<unsigned int> seen;
            double sum = 0.0;
            for (unsigned int place : around) {
                const int other = cell[place];
                // On a map two cells wide, left and right are the same cell: for x 0 both give 1.
                // It must count once, hence the list of seen places. On a map one cell wide the
                // neighbour is the image itself and is skipped.
                if (other < 0 || other == self || std::find(seen.begin(), seen.end(), place) != seen.end())
                    continue;
                seen.push_back(place);
                double d = 0.0;
                for (unsigned int k = 0; k < lumetra::image::featureDataSize(); ++k) {
                    const double t = double(features[self][k]) - double(features[other][k]);
                    d += t * t;
                }
                sum += std::sqrt(d);
            }
            if (!seen.empty()) {
                // Averaging per image first gives an image with one neighbour the same weight as
                // one with four.
                total += sum / double(seen.size());
                ++counted;
            }
        }
    }
    // NaN when no image has an occupied neighbour, for instance with a single image.
    return counted ? total / counted : NAN;
}

// The arrangement's neighbour distance against that of random placements of the same
// images on the same cells (mean of 10, fixed seed): below 1 is better than chance.
double sortQuality(const lumetra::refPtrArray<controllerImage>& images, unsigned int px, unsigned int py)
{
    // The three lists belong together: image i has its vector in features[i] and its place in
    // occupied[i], while cell maps a place back to i. Each map position must lie inside px by py,
    // as it is used as an index unchecked.
    std::vector<int> cell(std::size_t(px) * py, -1);
    std::vector<const float*> features;
    std::vector<unsigned int> occupied;
    for (std::size_t i = 0; i < images.size(); ++i) {
        const unsigned int place = images[i]->mapYPos() * px + images[i]->mapXPos();
        cell[place] = int(i);
        occupied.push_back(place);
        features.push_back(images[i]->featureData());
    }
    const double sorted = neighbourDistance(cell, features, px, py);
    // The fixed seed makes the figure repeatable from run to run. The generator lives outside the
    // loop, so each round continues its sequence and gets another shuffle.
    std::mt19937 random(20240601u);
    std::vector<int> order(images.size());
    double randomTotal = 0.0;
    for (int round = 0; round < 10; ++round) {
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = int(i);
        std::shuffle(order.begin(), order.end(), random);
        std::vector<int> shuffled(cell.size(), -1);
        // Only the images change places; the occupied cells stay the same, so gaps in the map
        // affect both sides of the ratio alike. With places 4, 7, 9 and order 2, 0, 1, cell 4 gets
        // image 2, cell 7 image 0 and cell 9 image 1.
        for (std::size_t i = 0; i < occupied.size(); ++i)
            shuffled[occupied[i]] = order[i];
        randomTotal += neighbourDistance(shuffled, features, px, py);
    }
    // A sorted mean of 0.6 against a random mean of 0.8 gives 0.75. A NaN from either side carries
    // through to the result.
    return sorted / (randomTotal / 10.0);
}

// The canvas as the application paints it, on dark grey: every shown thumbnail at its
// drawing rectangle, from its small copy where that covers the rectangle, else from
// its stored picture decoded at that size.
QImage renderCanvas(const lumetra::refPtrArray<controllerImage>& images, int width, int height)
{
    canvasPainter::style style;
    style.background = QColor(64, 64, 64);
    // Kept outside the lambda because the returned picture only points to it. Each decode replaces
    // the one before, so a pointer is good until the source is asked again.
    QImage large; // the decoded picture of the record being drawn
    const canvasPainter::pictureSource source = [&large](const thumbnail& record, const QRect& target) {
        // Both sides must cover the target, so that the small copy is never enlarged. A 128x96
        // copy serves a 100x75 rectangle; a 200x150 one needs the stored picture, which is why
        // runSort keeps pictures when --out is given.
        if (record.m_Small.width() >= target.width() && record.m_Small.height() >= target.height())
            return canvasPainter::picture{&record.m_Small, true};
        large = record.decodeLarge(target.size());
        return canvasPainter::picture{&large, true};
    };
    return canvasPainter(style).render(QSize(width, height), images, source);
}

// Writes one line per image with its path and its column and row on the map, counted in cells, not
// pixels. An existing file is replaced.
bool writePositions(const QString& path, const lumetra::refPtrArray<controllerImage>& images)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QTextStream out(&file);
    for (const auto& p : images)
        out << static_cast<const thumbnail*>(p.get())->m_FileInfo.absoluteFilePath() << '\t' << p->mapXPos() << '\t'
            << p->mapYPos() << '\n';
    // The stream holds text back in its own buffer; without the flush, a write that fails late
    // would not show in the file's error.
    out.flush();
    return file.error() == QFile::NoError;
}

int runSort(const QStringList& args)
{
    sortOptions options;
    const int status = parse(args, options);
    if (status >= 0)
        return status;

    // The application's flow: the folders chosen, loaded, and sorted on the
    // similarity map by the canvas model's worker, on a canvas of the given size.
    canvasConfig config = cliModel::config(options.folders.cacheDir);
    // Without a picture to write, the records need their vectors only.
    config.keepPictures = !options.out.isEmpty();
    cliModel canvas(config);
    if (!canvas.cacheUsable())
        std::fprintf(stderr, "tavelin-cli: sort: the cache folder cannot be used; loading without cache\n");
    canvasModel& model = canvas.model();
    // Size, dim factor and the wish to sort anew must be in place before the load job, because the
    // sort follows the load without another call from here.
    model.controller().setCanvasSize(options.width, options.height, false);
    model.setDimFactor(options.dim);
    canvas.choose(options.folders);
    if (options.resort)
        model.sortAnewNext();
    // The sort alone: from the worker's start of it to its end.
    QElapsedTimer timer;
    double seconds = 0.0;
    // Connected before the job so that the start of the sort is not missed. The timer is invalid
    // until Sorting is seen, so an Idle that comes without a sort leaves seconds at 0. Should
    // there be several sorts, the last one counts.
    QObject::connect(&model, &canvasModel::stateChanged, [&] {
        if (model.currentState() == canvasModel::Sorting)
            timer.start();
        else if (timer.isValid() && model.currentState() == canvasModel::Idle)
            seconds = double(timer.nsecsElapsed()) / 1e9;
    });
    cliProgress progress([&] { return model.numImages(); }, model.folders().numFiles());
    canvas.runJob(tavelinWorker::job::JobLoadDirs, [&] { return model.load(); });
    // Wipes the progress line before any message below can end up on it.
    progress.finish();
    if (model.numImages() == 0) {
        std::fprintf(stderr, "tavelin-cli: sort: no image with a feature vector in the folders\n");
        return 1;
    }
    // The end of the load job is not the end of the sort. Images, sort result and map size are
    // read after this wait, since the positions are not final before it.
    canvas.waitQuiet();
    const lumetra::refPtrArray<controllerImage> images = model.images();
    if (model.lastSortResult() == lumetra::sortResult::failed) {
        std::fprintf(stderr, "tavelin-cli: sort: a %dx%d canvas is too small for %zu images\n", options.width,
                     options.height, images.size());
        return 1;
    }
    const unsigned int px = model.sorter().mapPlacesX(), py = model.sorter().mapPlacesY();

    // Rendering is skipped unless a picture is wanted. A failed save ends the command, so neither
    // the positions nor the summary line follow.
    if (!options.out.isEmpty() && !renderCanvas(images, options.width, options.height).save(options.out, "PNG"))
        return cliUsageError(QString("sort: cannot write \"%1\"").arg(options.out));
    if (!options.positions.isEmpty() && !writePositions(options.positions, images))
        return cliUsageError(QString("sort: cannot write \"%1\"").arg(options.positions));
    const mapKeeper::report arranged = model.lastArrangement();
    // The two remembered cases differ only in whether new images were placed. Any other value is
    // reported as a new sort, with the reason in brackets when the model gives one.
    switch (arranged.done) {
    case mapKeeper::how::Kept:
        std::printf("arrangement remembered: kept, %u gone\n", arranged.removed);
        break;
    case mapKeeper::how::Placed:
        std::printf("arrangement remembered: kept, %u placed, %u gone\n", arranged.added, arranged.removed);
        break;
    default:
        // The temporaries behind qPrintable live until the whole printf call is done. Storing that
        // pointer in a variable first would leave it dangling.
        std::printf("arrangement sorted anew%s\n",
                    arranged.why.isEmpty() ? "" : qPrintable(" (" + arranged.why + ")"));
        break;
    }
    // Scripts read this as the last line, so further output belongs above it.
    std::printf("map %ux%u images %zu seconds %.3f quality %.3f\n", px, py, images.size(), seconds,
                sortQuality(images, px, py));
    return 0;
}

const cliCommandRegistration registration({
    "sort",
    "  sort [--recursive] [--cache DIR] [--dim F] [--canvas WxH] [--out MAP.png]\n"
    "       [--positions FILE.tsv] [--resort] DIR...\n"
    "            loads and sorts the images on the similarity map of a WxH canvas (default\n"
    "            1600x1000); --out writes the canvas, --positions \"PATH<TAB>X<TAB>Y\" lines;\n"
    "            the map of the same folders is remembered in the cache and kept: new images\n"
    "            are placed next to their most alike, gone ones leave their cells free;\n"
    "            --resort (or more than a third of the images changed) sorts anew;\n"
    "            last line \"map XxY images N seconds S quality Q\" (S: the sort alone)",
    runSort,
});

} // namespace
