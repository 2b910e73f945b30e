#ifndef TAVELIN_TESTS_IMAGEERRORCAUSE_H
#define TAVELIN_TESTS_IMAGEERRORCAUSE_H

#include "imageerror.h"

#include <functional>

// Runs f and returns the cause of the imageError it threw, or -1 when it returned normally.
inline int causeOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const imageError& e) {
        return e.cause();
    }
    return -1;
}

#endif
