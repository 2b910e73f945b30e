#ifndef TAVELIN_BENCH_BENCHHELPERS_H
#define TAVELIN_BENCH_BENCHHELPERS_H

#include "lmimage.h"
#include "lmmutex.h"

#include <array>
#include <cstdint>
#include <mutex>

namespace benchhelpers {

struct stdMutex : lumetra::mutex {
    std::mutex m;
    void lock() override { m.lock(); }
    void unlock() override { m.unlock(); }
};

// Gives the image a pseudo-random feature vector; `seed` advances, so successive
// images differ while every run sees the same set.
inline void setRandomFeatures(lumetra::controllerImage& image, std::uint32_t& seed)
{
    std::array<float, 99> v;
    for (float& f : v) {
        seed = seed * 1664525u + 1013904223u;
        f = static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    }
    image.setFeatureData(2, v.data());
}

} // namespace benchhelpers

#endif
