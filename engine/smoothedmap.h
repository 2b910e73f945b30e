#ifndef LUMETRA_SMOOTHEDMAP_H
#define LUMETRA_SMOOTHEDMAP_H

#include <cstddef>
#include <vector>

namespace lumetra {

class somThreads;

// The smoothed map: per cell the Gaussian-weighted mean of the vectors of the occupied
// cells around it on the torus (separable, along rows and then along columns). A cell
// with no occupied cell in reach gets the mean of all vectors. Rows are shared out
// among the team; each row is written by one worker, so the result does not depend on
// the number of workers.
class smoothedMap {
public:
    smoothedMap(unsigned int X, unsigned int Y, unsigned int dims, std::vector<float> mean);

    // grid: per cell the item there, or -1; features[item] points at its dims floats.
    void build(const std::vector<int>& grid, const std::vector<const float*>& features, float radius, somThreads& team);

    const float* at(std::size_t cell) const { return &m_Sum[cell * m_Dims]; }

private:
    // The items' vectors -> m_Tmp, m_TmpWeight for rows [y0, y1).
    void alongRows(const std::vector<int>& grid, const std::vector<const float*>& features,
                   const std::vector<float>& taps, std::size_t y0, std::size_t y1);
    // m_Tmp, m_TmpWeight -> the normalised m_Sum for rows [y0, y1).
    void alongColumns(const std::vector<float>& taps, std::size_t y0, std::size_t y1);

    unsigned int m_X, m_Y, m_Dims;
    std::vector<float> m_Mean;
    std::vector<float> m_Sum, m_Tmp, m_Weight, m_TmpWeight;
};

// The mean of all vectors, summed in chunks of a fixed size and then chunk by chunk in
// order, so that it is the same for any number of workers.
std::vector<float> meanVector(const std::vector<const float*>& features, unsigned int dims, somThreads& team);

} // namespace lumetra

#endif
