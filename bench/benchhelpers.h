#ifndef TAVELIN_BENCH_BENCHHELPERS_H
#define TAVELIN_BENCH_BENCHHELPERS_H

#include "lmimage.h"
#include "lmmutex.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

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

// The middle of the values (the upper one of an even count); 0 for none.
inline double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The process's resident memory in KiB (VmRSS of /proc/self/status); -1 where that
// cannot be read.
inline long residentKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return -1;
}

} // namespace benchhelpers

#endif
