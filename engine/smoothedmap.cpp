/*
 * Blurs the items' vectors over a grid whose edges wrap. build turns the radius into a row of
 * kernel weights, the row pass gathers weighted sums and total weights into the temporary buffers,
 * and the column pass folds those into the final sums and divides by the weight. The buffers are
 * sized once and overwritten by each build, so a cell's vector is meaningful only after a build
 * and changes with the next one. meanVector yields a vector of the kind the constructor takes as
 * the fallback for cells with too little weight.
 */
#include "smoothedmap.h"

#include "somthreads.h"

#include <algorithm>
#include <cmath>

namespace lumetra {

namespace {

unsigned int wrap(int i, int n)
{
    // The remainder takes the sign of i, so n is added before the second one: for i = -7 and n = 5
    // it goes -2, 3, 3. This holds for offsets of more than one map width too.
    return unsigned(((i % n) + n) % n);
}

} // namespace

// mean must hold dims floats, because alongColumns copies the whole of it into one cell's slot.
smoothedMap::smoothedMap(unsigned int X, unsigned int Y, unsigned int dims, std::vector<float> mean)
    : m_X(X), m_Y(Y), m_Dims(dims), m_Mean(std::move(mean))
{
    const std::size_t cells = std::size_t(X) * Y;
    m_Sum.resize(cells * dims);
    m_Tmp.resize(cells * dims);
    m_Weight.resize(cells);
    m_TmpWeight.resize(cells);
}

void smoothedMap::build(const std::vector<int>& grid, const std::vector<const float*>& features, float radius,
                        somThreads& team)
{
    // The kernel is cut at two radii: radius 2 gives reach 4 and 9 taps, radius 0.7 gives reach 2
    // and 5 taps.
    const int reach = std::max(1, int(std::ceil(2.0f * radius)));
    std::vector<float> taps(std::size_t(2 * reach + 1));
    for (int t = -reach; t <= reach; ++t)
        taps[std::size_t(t + reach)] = std::exp(-float(t * t) / (2.0f * radius * radius));
    team.forRanges(m_Y, 1, [&](std::size_t y0, std::size_t y1) { alongRows(grid, features, taps, y0, y1); });
    // Needs the row pass complete for the whole map, since each row here reads up to reach rows
    // above and below it.
    team.forRanges(m_Y, 1, [&](std::size_t y0, std::size_t y1) { alongColumns(taps, y0, y1); });
}

// The items' vectors -> m_Tmp, m_TmpWeight for rows [y0, y1).
void smoothedMap::alongRows(const std::vector<int>& grid, const std::vector<const float*>& features,
                              const std::vector<float>& taps, std::size_t y0, std::size_t y1)
{
    const int reach = int(taps.size() / 2);
    for (std::size_t y = y0; y < y1; ++y) {
        const std::size_t row = y * m_X;
        for (unsigned int x = 0; x < m_X; ++x) {
            float* o = &m_Tmp[(row + x) * m_Dims];
            std::fill(o, o + m_Dims, 0.0f);
            float w = 0.0f;
            for (int t = -reach; t <= reach; ++t) {
                const int item = grid[row + wrap(int(x) + t, int(m_X))];
                if (item < 0)
                    continue;
                const float tap = taps[std::size_t(t + reach)];
                const float* s = features[std::size_t(item)];
                for (unsigned int k = 0; k < m_Dims; ++k)
                    o[k] += tap * s[k];
                w += tap;
            }
            // The sums stay undivided here; dividing per row would give a row with one item the
            // same say as a full one.
            m_TmpWeight[row + x] = w;
        }
    }
}

// m_Tmp, m_TmpWeight -> the normalised m_Sum for rows [y0, y1): whole rows at a
// time, so the inner loop runs over contiguous memory.
void smoothedMap::alongColumns(const std::vector<float>& taps, std::size_t y0, std::size_t y1)
{
    const int reach = int(taps.size() / 2);
    const std::size_t rowFloats = std::size_t(m_X) * m_Dims;
    for (std::size_t y = y0; y < y1; ++y) {
        float* o = &m_Sum[y * rowFloats];
        float* ow = &m_Weight[y * m_X];
        std::fill(o, o + rowFloats, 0.0f);
        std::fill(ow, ow + m_X, 0.0f);
        for (int t = -reach; t <= reach; ++t) {
            const unsigned int source = wrap(int(y) + t, int(m_Y));
            const float tap = taps[std::size_t(t + reach)];
            const float* s = &m_Tmp[std::size_t(source) * rowFloats];
            const float* sw = &m_TmpWeight[std::size_t(source) * m_X];
            for (std::size_t k = 0; k < rowFloats; ++k)
                o[k] += tap * s[k];
            for (unsigned int x = 0; x < m_X; ++x)
                ow[x] += tap * sw[x];
        }
        for (unsigned int x = 0; x < m_X; ++x) {
            float* f = o + std::size_t(x) * m_Dims;
            // Distant items alone can also fall below this limit: at radius 0.512 an item two rows
            // and two columns away weighs about 0.0005 * 0.0005, so the cell takes the mean.
            if (ow[x] > 1e-6f) {
                const float inv = 1.0f / ow[x];
                for (unsigned int k = 0; k < m_Dims; ++k)
                    f[k] *= inv;
            } else {
                std::copy(m_Mean.begin(), m_Mean.end(), f);
            }
        }
    }
}

// The mean of all vectors, summed in chunks of a fixed size and then chunk by chunk in
// order, so that it is the same for any number of workers.
std::vector<float> meanVector(const std::vector<const float*>& features, unsigned int dims, somThreads& team)
{
    constexpr std::size_t chunk = 1024;
    // Rounds up: 2500 items make 3 chunks, the last with 452 items.
    const std::size_t chunks = (features.size() + chunk - 1) / chunk;
    std::vector<double> partial(chunks * dims, 0.0);
    team.forRanges(chunks, 1, [&](std::size_t c0, std::size_t c1) {
        for (std::size_t c = c0; c < c1; ++c) {
            double* sum = &partial[c * dims];
            for (std::size_t i = c * chunk; i < std::min(features.size(), (c + 1) * chunk); ++i)
                for (unsigned int k = 0; k < dims; ++k)
                    sum[k] += features[i][k];
        }
    });
    std::vector<float> mean(dims, 0.0f);
    for (unsigned int k = 0; k < dims; ++k) {
        double total = 0.0;
        for (std::size_t c = 0; c < chunks; ++c)
            total += partial[c * dims + k];
        mean[k] = features.empty() ? 0.0f : float(total / double(features.size()));
    }
    return mean;
}

} // namespace lumetra
