#ifndef LUMETRA_VECTORDISTANCE_H
#define LUMETRA_VECTORDISTANCE_H

namespace lumetra {

// The squared Euclidean distance of two feature vectors of dims components; the map's
// placement and refinement compare with it (the square root changes no order).
inline float squaredDistance(const float* a, const float* b, unsigned int dims)
{
    float s = 0.0f;
    for (unsigned int k = 0; k < dims; ++k) {
        const float t = a[k] - b[k];
        s += t * t;
    }
    return s;
}

} // namespace lumetra

#endif
