#ifndef TAVELIN_TESTS_ENGINETESTHELPERS_H
#define TAVELIN_TESTS_ENGINETESTHELPERS_H

#include "lmimage.h"
#include "lmmutex.h"
#include "lmrefptr.h"
#include "lmsearchtypes.h"

#include <array>
#include <atomic>
#include <mutex>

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

} // namespace enginetest

#endif
