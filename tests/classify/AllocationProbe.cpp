/*
 * Routes the replaced global new operators through Allocate, which notes the largest request while
 * at least one probe is alive. Probes in different threads share one counter and one maximum, both
 * atomic.
 */
#include "tests/classify/AllocationProbe.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<int> gs_iArmed{0};
std::atomic<size_t> gs_nLargest{0};

void* Allocate(size_t n) {
    if (gs_iArmed.load(std::memory_order_relaxed)) {
        size_t cur = gs_nLargest.load(std::memory_order_relaxed);
        // A failed exchange reloads cur, so the loop ends as soon as another thread has stored a
        // size at least as large as n.
        while (n > cur && !gs_nLargest.compare_exchange_weak(cur, n)) {
        }
    }
    // malloc(0) may return null, which would look like a failure, so one byte is requested
    // instead.
    void* p = std::malloc(n ? n : 1);
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

void* operator new(size_t n) { return Allocate(n); }
void* operator new[](size_t n) { return Allocate(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace kvsatest {

LargestAllocation::LargestAllocation() {
    // The maximum is shared, so a nested probe also restarts it for the outer one.
    gs_nLargest = 0;
    ++gs_iArmed;
}

LargestAllocation::~LargestAllocation() { --gs_iArmed; }

size_t LargestAllocation::Bytes() const { return gs_nLargest.load(); }

}  // namespace kvsatest
