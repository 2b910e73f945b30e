// bench_copies: how well the copy descriptor finds the copies of a photograph, beside
// two baselines, and what it costs.
//
//   bench_copies --cache DIR CORPUS COPIES [DUPS DUPS.tsv]...
//
// CORPUS is a folder of photographs, COPIES a folder with one subfolder per edit, each
// holding edited copies named like their originals in CORPUS (bench/make-copies.sh
// makes both, and the DUPS folders dups and bursts with their truth tables). Every copy is looked up among the
// CORPUS photographs; R@1 is the share of copies whose original comes first (a tie
// with another photograph counts as a miss). Baselines, computed from the same
// 128-pixel picture: a 64-bit DCT hash (32x32 grey, the 8x8 lowest coefficients
// against their median, Hamming distance) and an RGB 8x8x8 histogram (L1 distance).
// With BENCH_COPIES_MISSES set, every copy whose original does not come first by the
// copy descriptor is printed with what came first.
// Each DUPS: pair precision and recall of the duplicate groups at several thresholds
// (with BENCH_COPIES_PAIRS set, also every pair closer than 0.25, marked true or false).
// Cost: the descriptor's time per picture on one core against a cold load of the
// first 100 CORPUS photographs on one core (decode, picture, feature vector).
//
// The pictures come through the application's folder loader and the cache DIR, so a
// second run reads them, and the descriptors the load computed, from the cache.
#include "benchhelpers.h"
#include "cache/tavelincache.h"
#include "cache/tavelinitems.h"
#include "copydescriptor.h"
#include "copygroups.h"
#include "folders/folderloader.h"
#include "folders/tavelindirs.h"
#include "thumbs/thumbnailcalculator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

namespace {

using lumetra::copyDescriptor;

struct entry {
    QString name;
    qint64 bytes = 0;
    copyDescriptor copy;
    std::uint64_t dctHash = 0;
    std::array<float, 512> histogram{};
};

QImage picture(const thumbnail& record)
{
    return thumbnailCalculator::featurePicture(record.decodeLarge());
}

lumetra::imageDescriptor describe(const QImage& p)
{
    lumetra::imageDescriptor d;
    d.width = unsigned(p.width());
    d.height = unsigned(p.height());
    d.pPixels = reinterpret_cast<const std::uint32_t*>(p.constBits());
    d.pixelLayout = lumetra::PIXEL_ARGB;
    return d;
}

// 32x32 grey by area averaging, DCT, the 8x8 lowest coefficients against their median.
std::uint64_t dctHash(const QImage& p)
{
    const QImage grey = p.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    double f[32][32];
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const QRgb c = grey.pixel(x, y);
            f[y][x] = 0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c);
        }
    double coef[64];
    for (int u = 0; u < 8; ++u)
        for (int v = 0; v < 8; ++v) {
            double t = 0;
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x)
                    t += f[y][x] * std::cos(M_PI * u * (2 * y + 1) / 64.0) * std::cos(M_PI * v * (2 * x + 1) / 64.0);
            coef[u * 8 + v] = t;
        }
    double sorted[64];
    std::copy(coef, coef + 64, sorted);
    std::nth_element(sorted, sorted + 32, sorted + 64);
    const double median = sorted[32];
    std::uint64_t h = 0;
    for (int i = 0; i < 64; ++i)
        if (coef[i] > median)
            h |= std::uint64_t(1) << i;
    return h;
}

std::array<float, 512> histogram(const QImage& p)
{
    std::array<float, 512> h{};
    const int n = p.width() * p.height();
    for (int y = 0; y < p.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(p.constScanLine(y));
        for (int x = 0; x < p.width(); ++x)
            h[(qRed(row[x]) >> 5) * 64 + (qGreen(row[x]) >> 5) * 8 + (qBlue(row[x]) >> 5)] += 1.0f / float(n);
    }
    return h;
}

float l1(const std::array<float, 512>& a, const std::array<float, 512>& b)
{
    float s = 0;
    for (int i = 0; i < 512; ++i)
        s += std::fabs(a[i] - b[i]);
    return s;
}

std::vector<entry> load(const QString& dir, tavelinCache<tavelinItems>* cache)
{
    tavelinDirs dirs;
    dirs.addDir(QFileInfo(dir).absoluteFilePath(), false, true);
    folderLoader loader(cache);
    loader.setSimilar(true);
    std::vector<entry> out;
    for (auto it = dirs.m_mapDirs.constBegin(); it != dirs.m_mapDirs.constEnd(); ++it)
        loader.loadFolder(it.key(), it.value(), [&out](const lumetra::refPtr<thumbnail>& r) {
            const QImage p = picture(*r);
            if (p.isNull())
                return;
            entry e;
            e.name = r->m_FileInfo.fileName();
            e.bytes = r->m_FileInfo.size();
            e.copy = r->m_CopyDescriptor;
            e.dctHash = dctHash(p);
            e.histogram = histogram(p);
            out.push_back(std::move(e));
        });
    return out;
}

// Whether the photograph named like the query ranks first, strictly, by dist. With
// miss set, a miss is printed: the query, its distance to its original, the photograph
// that came first and its distance.
template <typename Dist>
bool firstIsOriginal(const std::vector<entry>& corpus, const entry& q, Dist dist, const char* miss = nullptr)
{
    float own = -1, best = INFINITY;
    const entry* first = nullptr;
    for (const entry& c : corpus) {
        const float d = dist(q, c);
        if (c.name == q.name) {
            own = d;
        } else if (d < best) {
            best = d;
            first = &c;
        }
    }
    const bool hit = own >= 0 && own < best;
    if (!hit && miss)
        std::printf("miss %s/%s %.3f, first %s %.3f\n", miss, qPrintable(q.name), double(own),
                    first ? qPrintable(first->name) : "-", double(best));
    return hit;
}

using benchhelpers::median;

void copiesTable(const std::vector<entry>& corpus, const QString& copiesDir, tavelinCache<tavelinItems>* cache)
{
    std::printf("%-8s %6s %8s %8s %8s\n", "edit", "copies", "copy", "dct64", "hist512");
    int all = 0, hitCopy = 0, hitDct = 0, hitHist = 0;
    const QStringList edits = QDir(copiesDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    const bool misses = qEnvironmentVariableIsSet("BENCH_COPIES_MISSES");
    for (const QString& edit : edits) {
        const QByteArray editName = edit.toUtf8();
        const std::vector<entry> copies = load(copiesDir + "/" + edit, cache);
        int n = 0, a = 0, b = 0, c = 0;
        for (const entry& q : copies) {
            const copyDescriptor::query prepared(q.copy);
            ++n;
            a += firstIsOriginal(
                corpus, q, [&](const entry&, const entry& e) { return prepared.distance(e.copy); },
                misses ? editName.constData() : nullptr);
            b += firstIsOriginal(corpus, q, [](const entry& x, const entry& y) {
                return float(std::popcount(x.dctHash ^ y.dctHash));
            });
            c += firstIsOriginal(corpus, q, [](const entry& x, const entry& y) { return l1(x.histogram, y.histogram); });
        }
        std::printf("%-8s %6d %8.3f %8.3f %8.3f\n", qPrintable(edit), n, n ? double(a) / n : 0.0,
                    n ? double(b) / n : 0.0, n ? double(c) / n : 0.0);
        all += n;
        hitCopy += a;
        hitDct += b;
        hitHist += c;
    }
    std::printf("%-8s %6d %8.3f %8.3f %8.3f\n", "all", all, all ? double(hitCopy) / all : 0.0,
                all ? double(hitDct) / all : 0.0, all ? double(hitHist) / all : 0.0);
}

void duplicatesTable(const QString& dupsDir, const QString& truthFile, tavelinCache<tavelinItems>* cache)
{
    QHash<QString, int> truth;
    QFile file(truthFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "bench_copies: cannot read %s\n", qPrintable(truthFile));
        return;
    }
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QStringList f = in.readLine().split('\t');
        if (f.size() >= 2)
            truth.insert(f[0], f[1].toInt());
    }
    const std::vector<entry> files = load(dupsDir, cache);
    std::vector<copyDescriptor> descriptors;
    std::vector<std::uint64_t> sizes;
    for (const entry& e : files) {
        descriptors.push_back(e.copy);
        sizes.push_back(std::uint64_t(e.bytes));
    }
    if (qEnvironmentVariableIsSet("BENCH_COPIES_PAIRS"))
        for (std::size_t i = 0; i < files.size(); ++i)
            for (std::size_t j = i + 1; j < files.size(); ++j) {
                const float d = copyDescriptor::distance(files[i].copy, files[j].copy);
                const int gi = truth.value(files[i].name), gj = truth.value(files[j].name);
                if (d < 0.25f)
                    std::printf("pair %.3f %s %s %s\n", double(d), gi != 0 && gi == gj ? "true " : "FALSE",
                                qPrintable(files[i].name), qPrintable(files[j].name));
            }
    long truePairs = 0;
    for (std::size_t i = 0; i < files.size(); ++i)
        for (std::size_t j = i + 1; j < files.size(); ++j) {
            const int gi = truth.value(files[i].name), gj = truth.value(files[j].name);
            truePairs += gi != 0 && gi == gj;
        }
    std::printf("\nduplicates in %s: %zu files, %ld true pairs\n%-9s %7s %9s %7s %7s\n",
                qPrintable(QFileInfo(dupsDir).fileName()), files.size(), truePairs,
                "threshold", "groups", "precision", "recall", "seconds");
    for (float threshold : {0.06f, 0.08f, 0.10f, 0.12f, 0.14f, 0.16f, 0.18f, 0.20f, lumetra::copyGroups::m_fDefaultThreshold}) {
        QElapsedTimer timer;
        timer.start();
        const auto groups = lumetra::copyGroups::find(descriptors, sizes, threshold, nullptr);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        long found = 0, right = 0;
        for (const auto& g : groups)
            for (std::size_t a = 0; a < g.size(); ++a)
                for (std::size_t b = a + 1; b < g.size(); ++b) {
                    ++found;
                    const int ga = truth.value(files[g[a]].name), gb = truth.value(files[g[b]].name);
                    right += ga != 0 && ga == gb;
                }
        std::printf("%-9.3f %7zu %9.3f %7.3f %7.3f%s\n", double(threshold), groups.size(),
                    found ? double(right) / found : 1.0, truePairs ? double(right) / truePairs : 1.0, seconds,
                    threshold == lumetra::copyGroups::m_fDefaultThreshold ? "  (default)" : "");
    }
}

void costTable(const QString& corpusDir)
{
    QDir dir(corpusDir);
    QStringList names = dir.entryList({"*.jpg", "*.JPG", "*.jpeg"}, QDir::Files, QDir::Name);
    names = names.mid(0, 100);
    QList<QFileInfo> files;
    for (const QString& n : names)
        files.append(QFileInfo(dir.filePath(n)));
    folderLoader loader(nullptr);
    loader.setThreadCount(1);
    std::vector<QImage> pictures;
    QElapsedTimer timer;
    timer.start();
    loader.loadFolder(dir.absolutePath(), files,
                      [&pictures](const lumetra::refPtr<thumbnail>& r) { pictures.push_back(picture(*r)); });
    const double loadMs = double(timer.nsecsElapsed()) / 1e6 / double(std::max<std::size_t>(1, pictures.size()));
    std::vector<double> times;
    for (int round = 0; round < 5; ++round)
        for (const QImage& p : pictures) {
            copyDescriptor d;
            timer.restart();
            d.compute(describe(p));
            times.push_back(double(timer.nsecsElapsed()) / 1e6);
        }
    const double descriptorMs = median(times);
    std::printf("\ncost on one core: cold load %.2f ms per photo (%zu photos), descriptor median %.3f ms (%.1f %% of "
                "the load), %zu bytes per image\n",
                loadMs, pictures.size(), descriptorMs, 100.0 * descriptorMs / loadMs, copyDescriptor::m_uByteSize);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString cacheDir;
    if (args.size() >= 2 && args[0] == "--cache") {
        cacheDir = args[1];
        args = args.mid(2);
    }
    // scripts/bench.sh runs every program with Google Benchmark's options: this one
    // needs its sets and says so.
    if (args.isEmpty() || args[0].startsWith("--benchmark")) {
        std::printf("bench_copies: needs CORPUS and COPIES (see bench/make-copies.sh); skipped\n");
        return 0;
    }
    if (args.size() < 2 || args.size() % 2 != 0) {
        std::fprintf(stderr, "usage: bench_copies [--cache DIR] CORPUS COPIES [DUPS DUPS.tsv]...\n");
        return 2;
    }
    tavelinCache<tavelinItems> cache;
    tavelinCache<tavelinItems>* cachePtr = nullptr;
    if (!cacheDir.isEmpty()) {
        QDir().mkpath(cacheDir);
        if (cache.initPath(cacheDir, "tlc", "tlc"))
            cachePtr = &cache;
    }
    const std::vector<entry> corpus = load(args[0], cachePtr);
    std::printf("corpus: %zu photos\n", corpus.size());
    copiesTable(corpus, args[1], cachePtr);
    for (qsizetype i = 2; i + 1 < args.size(); i += 2)
        duplicatesTable(args[i], args[i + 1], cachePtr);
    costTable(args[0]);
    return 0;
}
