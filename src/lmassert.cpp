/*
 * Writes the failed expression, its file and function to stderr, flushes the stream and aborts the
 * process.
 */
#include "lmassert.h"

#include <cstdio>
#include <cstdlib>

namespace lumetra {

void assertionFailed(const char* expression, const char* file, const char* function)
{
    std::fprintf(stderr, "assertion \"%s\" failed: file \"%s\", function \"%s\"\n",
                 expression, file, function);
    std::fflush(stderr);
    std::abort();
}

} // namespace lumetra
