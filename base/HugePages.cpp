/*
 * Allocates whole huge pages, so 1 byte takes 2 MiB; a failed madvise is ignored, being only a
 * hint.
 */
#include "base/HugePages.h"

#include <new>

#include <sys/mman.h>

void* fn_p_AllocHugePages(size_t nBytes) {
    const size_t n = nBytes ? (nBytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes : kHugePageBytes;
    void* p = std::aligned_alloc(kHugePageBytes, n);
    if (!p) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
    madvise(p, n, MADV_HUGEPAGE);
#endif
    return p;
}
