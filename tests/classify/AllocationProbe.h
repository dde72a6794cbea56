// Largest single operator-new request made while a probe exists. The
// classify test program replaces the global operator new and delete
// (AllocationProbe.cpp) to see it; allocation itself is plain malloc/free.
#pragma once

#include <cstddef>

namespace kvsatest {

class LargestAllocation {
public:
    LargestAllocation();
    ~LargestAllocation();
    LargestAllocation(const LargestAllocation&) = delete;
    LargestAllocation& operator=(const LargestAllocation&) = delete;

    // Bytes of the largest request since construction.
    size_t Bytes() const;
};

}  // namespace kvsatest
