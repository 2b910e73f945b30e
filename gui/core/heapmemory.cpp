/*
 * Hands unused heap memory back to the system; without glibc it does nothing.
 */
#include "core/heapmemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace heapMemory {

void release()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}
