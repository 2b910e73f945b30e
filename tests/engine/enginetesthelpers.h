#ifndef TAVELIN_TESTS_ENGINETESTHELPERS_H
#define TAVELIN_TESTS_ENGINETESTHELPERS_H

#include "lmimage.h"
#include "lmmutex.h"
#include "lmrefptr.h"
#include "lmsearchtypes.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <type_traits>

namespace enginetest {

using lumetra::controllerImage;
using lumetra::refPtr;
using images = lumetra::refPtrArray<controllerImage>;

// A real lock for the engine, which also tells whether it is held and how often it
// was taken.
struct stdMutex : lumetra::mutex {
    std::mutex m;
    std::atomic<bool> held{false};
    std::atomic<int> locks{0};
    void lock() override
    {
        m.lock();
        held = true;
        ++locks;
    }
    void unlock() override
    {
        held = false;
        m.unlock();
    }
};

// An image of the given shown size whose feature vector is all `value`, except
// component `index`, which gets `special`.
inline refPtr<controllerImage> makeImage(unsigned int w = 64, unsigned int h = 48, float value = 0.0f,
                                         int index = -1, float special = 0.0f)
{
    refPtr<controllerImage> p(new controllerImage);
    p->setWidth(w);
    p->setHeight(h);
    std::array<float, 99> v;
    v.fill(value);
    if (index >= 0)
        v[static_cast<unsigned int>(index)] = special;
    p->setFeatureData(2, v.data());
    return p;
}

// Images with pseudo-random feature vectors from a fixed seed, so every run sorts
// and ranks the same set.
template <typename R = controllerImage>
lumetra::refPtrArray<R> randomImages(unsigned int n, unsigned int seed = 1)
{
    lumetra::refPtrArray<R> out;
    std::uint32_t state = seed;
    auto next = [&state]() {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / static_cast<float>(1u << 24);
    };
    for (unsigned int i = 0; i < n; ++i) {
        refPtr<R> p(new R);
        if constexpr (std::is_same_v<R, controllerImage>) {
            p->setWidth(64 + i % 3 * 16);
            p->setHeight(48);
        }
        std::array<float, 99> v;
        for (float& f : v)
            f = next();
        p->setFeatureData(2, v.data());
        out.push_back(p);
    }
    return out;
}

} // namespace enginetest

#endif
