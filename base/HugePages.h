// Memory on a huge-page boundary that asks the kernel for huge pages where it
// has them (madvise mode included): for tables walked at random and rings two
// threads pass through, so fewer TLB misses, and the first touch of 2 MiB is
// one page fault instead of 512.
#pragma once

#include <cstddef>
#include <cstdlib>

inline constexpr size_t kHugePageBytes = 2 * 1024 * 1024;

// nBytes bytes, uninitialised, on a kHugePageBytes boundary (nBytes is
// rounded up to a multiple of it, 0 to one). Freed with std::free. Throws
// std::bad_alloc when there is no memory.
void* fn_p_AllocHugePages(size_t nBytes);

// A deleter for what fn_p_AllocHugePages gave, for std::unique_ptr.
struct SFreeDeleter {
    void operator()(void* p) const noexcept { std::free(p); }
};
