// bench_maprefine: what the map refinement after the self-organising map gains and
// costs, side by side with the map alone.
//
//   bench_maprefine [--cache DIR] [--runs N] [--large N] FOLDER
//
// Loads FOLDER through the application's folder loader (and the cache DIR), sorts its
// feature vectors N times (default 5) on a 1600x1000 canvas as `tavelin-cli sort`
// does, without and with the refinement in turn, and prints the median sort time, the
// refinement's own time, the sort quality Q of `tavelin-cli sort` (neighbour distance
// over that of random placements, lower is better) and DPQ16 (below). --large N also
// times sorts of N vectors made from the folder's (each a folder vector plus a little
// noise) on a 16000x10000 canvas, without and with the refinement in turn.
//
// DPQ16, distance preservation quality (Barthel et al. 2023): for every image the mean
// feature distance to its k nearest map neighbours (torus distance between cells;
// equal distances share their weight) against the mean distance to its k nearest in
// feature space; with D(k) averaged over the images and R the mean distance of all
// pairs, the gain Q(k) = (R - Dmap(k)) / (R - Dfeature(k)), and DPQ16 = (mean of
// Q(k)^16 over k = 1 .. n-2)^(1/16). 1.0 is the best possible. It is printed for the
// Euclidean distance and for the squared one the searchers and the map rank by, each
// with the best gain over all k (no power mean of the gains exceeds it) and its k.
#include "cache/tavelincache.h"
#include "cache/tavelinitems.h"
#include "folders/folderloader.h"
#include "folders/tavelindirs.h"
#include "lmguicontroller.h"
#include "lmsorter.h"
#include "maprefiner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <numeric>
#include <random>
#include <tuple>
#include <vector>

namespace {

using lumetra::controllerImage;
using lumetra::refPtr;

constexpr unsigned int g_Dims = 99;

// Euclidean, or squared Euclidean as the searchers and the map rank by.
double distance(const float* a, const float* b, bool squared)
{
    double s = 0.0;
    for (unsigned int k = 0; k < g_Dims; ++k) {
        const double t = double(a[k]) - double(b[k]);
        s += t * t;
    }
    return squared ? s : std::sqrt(s);
}

struct arrangement {
    unsigned int X = 0, Y = 0;
    std::vector<std::uint32_t> cells;
};

arrangement cellsOf(const lumetra::refPtrArray<controllerImage>& images, unsigned int X, unsigned int Y)
{
    arrangement a{X, Y, {}};
    for (const auto& p : images)
        a.cells.push_back(p->mapYPos() * X + p->mapXPos());
    return a;
}

std::vector<const float*> featuresOf(const lumetra::refPtrArray<controllerImage>& images)
{
    std::vector<const float*> f;
    for (const auto& p : images)
        f.push_back(p->featureData());
    return f;
}

// Q of tavelin-cli sort: neighbour distance against the mean of 10 random placements
// on the same cells (fixed seed).
double sortQuality(const arrangement& a, const std::vector<const float*>& f)
{
    const double sorted = lumetra::mapRefiner::neighbourDistance(a.X, a.Y, f, g_Dims, a.cells);
    std::mt19937 random(20240601u);
    double total = 0.0;
    for (int round = 0; round < 10; ++round) {
        std::vector<std::uint32_t> shuffled = a.cells;
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        total += lumetra::mapRefiner::neighbourDistance(a.X, a.Y, f, g_Dims, shuffled);
    }
    return sorted / (total / 10.0);
}

struct preservation {
    double dpq = NAN;
    double bestGain = NAN; // the largest Q(k), which no power mean of them exceeds
    std::size_t bestK = 0;
};

preservation dpq(const arrangement& a, const std::vector<const float*>& f, double p, bool squared)
{
    const std::size_t n = f.size();
    if (n < 3)
        return {};
    std::vector<double> dFeature(n - 1, 0.0), dMap(n - 1, 0.0);
    double all = 0.0;
    std::vector<double> row(n);
    std::vector<std::pair<double, double>> byCell(n - 1); // (map distance, feature distance)
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t m = 0;
        for (std::size_t j = 0; j < n; ++j) {
            if (j == i)
                continue;
            const double d = distance(f[i], f[j], squared);
            row[m] = d;
            all += d;
            const int xi = int(a.cells[i] % a.X), yi = int(a.cells[i] / a.X);
            const int xj = int(a.cells[j] % a.X), yj = int(a.cells[j] / a.X);
            const int dx = std::min(std::abs(xi - xj), int(a.X) - std::abs(xi - xj));
            const int dy = std::min(std::abs(yi - yj), int(a.Y) - std::abs(yi - yj));
            byCell[m] = {double(dx * dx + dy * dy), d};
            ++m;
        }
        std::sort(row.begin(), row.begin() + std::ptrdiff_t(m));
        double sum = 0.0;
        for (std::size_t k = 0; k < m; ++k) {
            sum += row[k];
            dFeature[k] += sum / double(k + 1);
        }
        std::sort(byCell.begin(), byCell.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        // Neighbours at the same map distance share their weight: the k nearest take
        // the mean of the ring they cut into for the part they take.
        double before = 0.0;
        for (std::size_t s = 0; s < m;) {
            std::size_t e = s;
            double ring = 0.0;
            while (e < m && byCell[e].first == byCell[s].first)
                ring += byCell[e++].second;
            const double mean = ring / double(e - s);
            for (std::size_t k = s; k < e; ++k)
                dMap[k] += (before + mean * double(k - s + 1)) / double(k + 1);
            before += ring;
            s = e;
        }
    }
    const double R = all / double(n * (n - 1));
    preservation result;
    double acc = 0.0;
    std::size_t counted = 0;
    for (std::size_t k = 0; k + 2 < n; ++k) {
        const double dm = dMap[k] / double(n), df = dFeature[k] / double(n);
        if (R - df <= 0.0)
            continue;
        const double gain = std::max(0.0, (R - dm) / (R - df));
        if (!(gain <= result.bestGain)) {
            result.bestGain = gain;
            result.bestK = k + 1;
        }
        acc += std::pow(gain, p);
        ++counted;
    }
    result.dpq = std::pow(acc / double(counted), 1.0 / p);
    return result;
}

// DPQ16 as the reference script (dpq.py --wrap) computes it: for every image the others
// ordered by squared torus distance of their cells, ties broken by feature distance;
// d(k) the mean feature distance to the first k, averaged over the images; h(k) the
// same in feature order; D the mean distance of all pairs; gain = max(0, (D - d) / D);
// DPQ = ||gain_map||_16 / ||gain_best||_16 over k = 1 .. n-1. Euclidean distances.
double dpqReference(const arrangement& a, const std::vector<const float*>& f)
{
    const std::size_t n = f.size();
    if (n < 2)
        return NAN;
    std::vector<double> dMap(n - 1, 0.0), dBest(n - 1, 0.0);
    std::vector<std::pair<long, double>> byCell(n - 1);
    std::vector<double> row(n - 1);
    double all = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        const int xi = int(a.cells[i] % a.X), yi = int(a.cells[i] / a.X);
        std::size_t m = 0;
        for (std::size_t j = 0; j < n; ++j) {
            if (j == i)
                continue;
            const double d = distance(f[i], f[j], false);
            const int xj = int(a.cells[j] % a.X), yj = int(a.cells[j] / a.X);
            const int dx = std::min(std::abs(xi - xj), int(a.X) - std::abs(xi - xj));
            const int dy = std::min(std::abs(yi - yj), int(a.Y) - std::abs(yi - yj));
            byCell[m] = {long(dx * dx + dy * dy), d};
            row[m] = d;
            all += d;
            ++m;
        }
        std::sort(byCell.begin(), byCell.end());
        std::sort(row.begin(), row.end());
        double sumMap = 0.0, sumBest = 0.0;
        for (std::size_t k = 0; k < m; ++k) {
            sumMap += byCell[k].second;
            sumBest += row[k];
            dMap[k] += sumMap / double(k + 1);
            dBest[k] += sumBest / double(k + 1);
        }
    }
    const double D = all / double(n * (n - 1));
    double g = 0.0, b = 0.0;
    for (std::size_t k = 0; k + 1 < n; ++k) {
        g += std::pow(std::max(0.0, (D - dMap[k] / double(n)) / D), 16.0);
        b += std::pow(std::max(0.0, (D - dBest[k] / double(n)) / D), 16.0);
    }
    return std::pow(g, 1.0 / 16.0) / std::pow(b, 1.0 / 16.0);
}

// Per image of the first `old` ones, the 8 images nearest its cell (torus distance,
// ties broken by feature distance) among the images of `among`.
std::vector<std::vector<std::size_t>> mapNeighbours(const arrangement& a, const std::vector<const float*>& f,
                                                    std::size_t old, std::size_t among)
{
    std::vector<std::vector<std::size_t>> out(old);
    std::vector<std::tuple<long, double, std::size_t>> others;
    for (std::size_t i = 0; i < old; ++i) {
        others.clear();
        const int xi = int(a.cells[i] % a.X), yi = int(a.cells[i] / a.X);
        for (std::size_t j = 0; j < among; ++j) {
            if (j == i)
                continue;
            const int xj = int(a.cells[j] % a.X), yj = int(a.cells[j] / a.X);
            const int dx = std::min(std::abs(xi - xj), int(a.X) - std::abs(xi - xj));
            const int dy = std::min(std::abs(yi - yj), int(a.Y) - std::abs(yi - yj));
            others.emplace_back(long(dx * dx + dy * dy), distance(f[i], f[j], false), j);
        }
        const std::size_t k = std::min<std::size_t>(8, others.size());
        std::partial_sort(others.begin(), others.begin() + std::ptrdiff_t(k), others.end());
        for (std::size_t t = 0; t < k; ++t)
            out[i].push_back(std::get<2>(others[t]));
    }
    return out;
}

// The mean share of each old image's 8 nearest map neighbours before that are among its
// 8 nearest after, and the share of old images that keep at least 80 % of them.
std::pair<double, double> neighboursKept(const std::vector<std::vector<std::size_t>>& before,
                                         const std::vector<std::vector<std::size_t>>& after)
{
    double sum = 0.0;
    std::size_t most = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        std::size_t same = 0;
        for (std::size_t j : before[i])
            same += std::count(after[i].begin(), after[i].end(), j) ? 1 : 0;
        const double share = before[i].empty() ? 1.0 : double(same) / double(before[i].size());
        sum += share;
        most += share >= 0.8 ? 1 : 0;
    }
    return {sum / double(before.size()), double(most) / double(before.size())};
}

// CPU time of the calling thread: on a shared machine the clock also counts the time
// other programs had the core.
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? NAN : v[v.size() / 2];
}

struct sortRun {
    double seconds;
    arrangement result;
};

void noPaint(void*) {}

sortRun sortOnce(lumetra::refPtrArray<controllerImage>& images, bool refine, int width = 1600, int height = 1000)
{
    lumetra::guiController<controllerImage> view;
    view.registerPaintRequestCallback(noPaint, nullptr);
    view.reset(false);
    lumetra::sorter<controllerImage> sorter;
    sorter.attach(&view);
    view.setCanvasSize(width, height, false);
    sorter.setImages(&images);
    sorter.setRefine(refine);
    QElapsedTimer timer;
    timer.start();
    sorter.sort(false);
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    return {seconds, cellsOf(images, sorter.mapPlacesX(), sorter.mapPlacesY())};
}

// A folder that grew by a tenth: the map of the other images sorted, then the tenth
// placed into it (sorter::arrange), against a new sort of all of them.
void growByATenth(const lumetra::refPtrArray<controllerImage>& images, bool lastByName)
{
    const std::size_t n = images.size(), added = n / 10;
    std::vector<refPtr<controllerImage>> before, after;
    for (std::size_t i = 0; i < n; ++i) {
        const bool isNew = lastByName ? i >= n - added : i % 10 == 9;
        (isNew ? after : before).push_back(images[i]);
    }
    const std::size_t old = before.size();
    lumetra::refPtrArray<controllerImage> oldImages(before.begin(), before.end());
    const arrangement first = sortOnce(oldImages, true).result;
    std::vector<refPtr<controllerImage>> grownList = before;
    grownList.insert(grownList.end(), after.begin(), after.end());
    lumetra::refPtrArray<controllerImage> all(grownList.begin(), grownList.end());
    const std::vector<const float*> f = featuresOf(all);
    std::vector<char> kept(all.size(), 0);
    std::fill(kept.begin(), kept.begin() + std::ptrdiff_t(old), 1);

    lumetra::guiController<controllerImage> view;
    view.registerPaintRequestCallback(noPaint, nullptr);
    view.reset(false);
    lumetra::sorter<controllerImage> sorter;
    sorter.attach(&view);
    view.setCanvasSize(1600, 1000, false);
    sorter.setImages(&all);
    QElapsedTimer timer;
    timer.start();
    const double cpu = threadSeconds();
    const lumetra::sortResult placed = sorter.arrange(first.X, first.Y, kept);
    const double placeCpu = threadSeconds() - cpu, placeMs = double(timer.nsecsElapsed()) / 1e6;
    if (placed != lumetra::sortResult::sorted) {
        std::printf("grown map: the placement failed\n");
        return;
    }
    const arrangement grown = cellsOf(all, sorter.mapPlacesX(), sorter.mapPlacesY());
    const sortRun full = sortOnce(all, true);

    std::vector<const float*> oldF(f.begin(), f.begin() + std::ptrdiff_t(old));
    const auto beforeN = mapNeighbours(first, oldF, old, old);
    const auto keptAll = neighboursKept(beforeN, mapNeighbours(grown, f, old, all.size()));
    const auto keptOld = neighboursKept(beforeN, mapNeighbours(grown, f, old, old));
    const auto fullAll = neighboursKept(beforeN, mapNeighbours(full.result, f, old, all.size()));
    std::printf("grown by %zu (%s): map %ux%u -> %ux%u, placed in %.1f ms (%.1f ms CPU); 8 nearest map neighbours "
                "kept %.1f %% (%.1f %% of the old images keep >= 80 %%), among the old images %.1f %%; a new sort "
                "keeps %.1f %%\n",
                added, lastByName ? "the last by name" : "every tenth", first.X, first.Y, grown.X, grown.Y, placeMs,
                1e3 * placeCpu, 100 * keptAll.first, 100 * keptAll.second, 100 * keptOld.first, 100 * fullAll.first);
    std::printf("  DPQ16 ref: before %.4f, grown %.4f, new sort of all %.4f (difference %.4f)\n",
                dpqReference(first, oldF), dpqReference(grown, f), dpqReference(full.result, f),
                dpqReference(full.result, f) - dpqReference(grown, f));
}

QList<refPtr<thumbnail>> loadFolder(const QString& dir, tavelinCache<tavelinItems>* cache)
{
    tavelinDirs dirs;
    dirs.addDir(QFileInfo(dir).absoluteFilePath(), false, true);
    folderLoader loader(cache);
    loader.setSimilar(true);
    QList<refPtr<thumbnail>> out;
    for (auto it = dirs.m_mapDirs.constBegin(); it != dirs.m_mapDirs.constEnd(); ++it)
        loader.loadFolder(it.key(), it.value(), [&out](const refPtr<thumbnail>& r) {
            if (r->featureDataValid())
                out.append(r);
        });
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args[0].startsWith("--benchmark")) {
        std::printf("bench_maprefine: needs a FOLDER of photographs; skipped\n");
        return 0;
    }
    QString cacheDir;
    int runs = 5, large = 0;
    QString folder;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == "--cache" && i + 1 < args.size())
            cacheDir = args[++i];
        else if (args[i] == "--runs" && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
        else if (args[i] == "--large" && i + 1 < args.size())
            large = std::max(0, args[++i].toInt());
        else
            folder = args[i];
    }
    tavelinCache<tavelinItems> cache;
    tavelinCache<tavelinItems>* cachePtr = nullptr;
    if (!cacheDir.isEmpty() && QDir().mkpath(cacheDir) && cache.initPath(cacheDir, "tlc", "tlc"))
        cachePtr = &cache;
    const QList<refPtr<thumbnail>> records = loadFolder(folder, cachePtr);
    lumetra::refPtrArray<controllerImage> images(records.begin(), records.end());
    if (images.size() < 3) {
        std::fprintf(stderr, "bench_maprefine: too few images in %s\n", qPrintable(folder));
        return 1;
    }
    const std::vector<const float*> features = featuresOf(images);

    std::vector<double> plain, refined, own, ownCpu;
    arrangement plainResult, refinedResult;
    for (int r = 0; r < runs; ++r) {
        const sortRun a = sortOnce(images, false);
        plain.push_back(a.seconds);
        plainResult = a.result;
        const sortRun b = sortOnce(images, true);
        refined.push_back(b.seconds);
        refinedResult = b.result;
        // The refinement alone, on the map's arrangement.
        std::vector<std::uint32_t> cells = plainResult.cells;
        QElapsedTimer timer;
        timer.start();
        const double cpu = threadSeconds();
        lumetra::mapRefiner::refine(plainResult.X, plainResult.Y, features, g_Dims, cells, nullptr);
        ownCpu.push_back(threadSeconds() - cpu);
        own.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
    std::printf("%zu images, map %ux%u, %d runs (medians)\n", images.size(), plainResult.X, plainResult.Y, runs);
    std::printf("%-12s %9s %7s %7s %14s %9s %14s %9s\n", "", "sort ms", "Q", "DPQ16", "best Q(k) at k", "DPQ16 sq",
                "best Q(k) sq", "DPQ16 ref");
    const auto row = [&features](const char* name, double ms, const arrangement& a) {
        const preservation e = dpq(a, features, 16.0, false), s = dpq(a, features, 16.0, true);
        std::printf("%-12s %9.1f %7.3f %7.3f %9.3f %4zu %9.3f %9.3f %4zu %9.4f\n", name, ms, sortQuality(a, features),
                    e.dpq, e.bestGain, e.bestK, s.dpq, s.bestGain, s.bestK, dpqReference(a, features));
    };
    row("map", 1e3 * median(plain), plainResult);
    row("map+refine", 1e3 * median(refined), refinedResult);
    std::printf("refinement alone, one core: %.1f ms on the clock, %.1f ms CPU (%.1f ms CPU per 1,000 images)\n",
                1e3 * median(own), 1e3 * median(ownCpu), 1e3 * median(ownCpu) * 1000.0 / double(images.size()));

    growByATenth(images, false);
    growByATenth(images, true);

    if (large > 0) {
        // Many vectors like the folder's: each a folder vector plus a little noise.
        std::mt19937 random(7u);
        std::normal_distribution<float> noise(0.0f, 0.01f);
        std::vector<refPtr<controllerImage>> many;
        many.reserve(std::size_t(large));
        for (int i = 0; i < large; ++i) {
            auto p = refPtr<controllerImage>(new controllerImage);
            std::array<float, g_Dims> v;
            const float* base = features[std::size_t(i) % features.size()];
            for (unsigned int k = 0; k < g_Dims; ++k)
                v[k] = base[k] + noise(random);
            p->setFeatureData(2, v.data());
            p->setWidth(128);
            p->setHeight(96);
            many.push_back(p);
        }
        lumetra::refPtrArray<controllerImage> manyImages(many.begin(), many.end());
        const std::vector<const float*> manyFeatures = featuresOf(manyImages);
        std::vector<double> off, on, alone;
        unsigned int X = 0, Y = 0;
        for (int r = 0; r < runs; ++r) {
            const sortRun a = sortOnce(manyImages, false, 16000, 10000);
            off.push_back(a.seconds);
            on.push_back(sortOnce(manyImages, true, 16000, 10000).seconds);
            std::vector<std::uint32_t> cells = a.result.cells;
            QElapsedTimer timer;
            timer.start();
            lumetra::mapRefiner::refine(a.result.X, a.result.Y, manyFeatures, g_Dims, cells, nullptr);
            alone.push_back(double(timer.nsecsElapsed()) / 1e9);
            X = a.result.X;
            Y = a.result.Y;
        }
        std::printf("%d images, map %ux%u, %d runs in turn (medians): sort %.2f s, with refinement %.2f s (ratio "
                    "%.2f); refinement alone %.2f s (%.2f of the sort)\n",
                    large, X, Y, runs, median(off), median(on), median(on) / median(off), median(alone),
                    median(alone) / median(off));
    }
    return 0;
}
