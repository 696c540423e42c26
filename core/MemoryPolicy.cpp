// Allocator settings of the process (glibc; elsewhere nothing to do).
#include "core/MemoryPolicy.h"

#include <cstdlib> // defines __GLIBC__ with the C library's headers
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace quorlen {

void keepFreedMemoryForReuse() {
#if defined(__GLIBC__)
    // Blocks up to 32 MB come from the heap instead of their own mapping, and up to 64 MB
    // free at the heap's top stay with the process.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

} // namespace quorlen
