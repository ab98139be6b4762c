#include "ProcessMemory.h"

#include <malloc.h>

namespace platform {

void keepLargeBlocksInHeap() {
#ifdef __GLIBC__
  // Fixed thresholds: the trim threshold twice the mapping one, as the C library's own
  // adjustment would make it, so that a freed page-sized block is not returned and
  // fetched again page after page.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}

void releaseFreeMemory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

}  // namespace platform
