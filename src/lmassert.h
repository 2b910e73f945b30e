#ifndef TAVELIN_LMASSERT_H
#define TAVELIN_LMASSERT_H

// A programming error (a missing implementation object, a broken invariant) stops
// the program in every build type, naming the expression, the source file and the
// function. Runtime failures are never reported this way.
namespace lumetra {
[[noreturn]] void assertionFailed(const char* expression, const char* file, const char* function);
}

#define LM_ASSERT(expr) \
    ((expr) ? static_cast<void>(0) : ::lumetra::assertionFailed(#expr, __FILE__, __func__))

#endif
