#ifndef TAVELIN_HEAPMEMORY_H
#define TAVELIN_HEAPMEMORY_H

// The folder loader takes its pictures from the heap rather than from single memory
// maps (see folderloader.cpp), so that the pool threads do not queue on the process's
// memory-map lock. The price: the heap keeps what the pictures freed, and a canvas
// that decoded and dropped hundreds of full pictures would stay as large as it ever
// was. release() gives the heap's free pages back to the system; it walks the whole
// heap (a few milliseconds), so callers run it after a load or when the canvas rests.
namespace heapMemory {

void release();

}

#endif
