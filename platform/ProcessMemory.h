// How the conversion process keeps and returns its heap memory.
#pragma once

namespace platform {

// Blocks of up to 32 MB come from the heap, where freed memory is used again, and the
// heap keeps up to 64 MB of free memory at its end. (By default the C library maps each
// large block on its own and raises that threshold as blocks are freed: the freed heap
// pages then stay resident beside new mappings, and a long conversion holds more than
// its largest page needs.) Call before converting.
void keepLargeBlocksInHeap();

// Gives the heap's free memory back to the system (after a conversion).
void releaseFreeMemory();

}  // namespace platform
