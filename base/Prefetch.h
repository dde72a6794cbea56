// Hints to the processor about memory a thread is about to write.
#pragma once

// Asks for the cache line at p in the state for writing (PREFETCHW where the
// processor has it, a read prefetch elsewhere): the later store then finds
// the line here instead of waiting for it. GCC emits only a read prefetch
// for __builtin_prefetch(p, 1) on the baseline x86-64 target, hence the
// instruction itself. Changes nothing; p need not be valid to read.
inline void fn_v_PrefetchToWrite(const void* p) {
#if defined(__x86_64__)
    asm volatile("prefetchw %0" : : "m"(*static_cast<const char*>(p)));
#else
    __builtin_prefetch(p, 1);
#endif
}
