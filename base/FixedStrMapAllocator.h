// CFixedStrMapAllocator: the process-wide bump arena that holds the keys,
// bucket tables and node blocks of every arena map (kfixed_stringmap,
// CPtrMap). Memory comes in 4 MiB blocks; each item is preceded by a signed
// 32-bit size word (the requested size while live, its negation once freed).
// Freed space is never handed out again; when the last live item is freed,
// every block goes back to the heap at once and the totals restart at 0.
//
// mfn_n_GetAllocSize() is the sum of the sizes requested since the arena was
// last empty (size words and alignment not counted; freeing single items does
// not lower it). The memory guards compare it with shares of physical memory.
//
// Alignment: malloc() packs items on 4-byte boundaries. mfn_p_MallocAligned()
// places the item on an 8-byte boundary; the maps use it for bucket tables and
// node blocks, which hold pointers and 64-bit counters. Both count only the
// requested size.
//
// Not thread-safe: the system is single-threaded.
#pragma once

#include <cstddef>
#include <cstdint>

class CFixedStrMapAllocator {
public:
    static constexpr unsigned int kBlockSize = 4 * 1024 * 1024;
    static constexpr unsigned int kInitialBlockRoom = 512;

    constexpr CFixedStrMapAllocator() = default;
    // Returns every block, live items or not. Items freed after this (by
    // objects destroyed later at process exit) are ignored.
    ~CFixedStrMapAllocator();
    CFixedStrMapAllocator(const CFixedStrMapAllocator&) = delete;
    CFixedStrMapAllocator& operator=(const CFixedStrMapAllocator&) = delete;

    // n bytes on a 4-byte boundary, not cleared. A request too large for a
    // block gets a block of its own. Throws std::bad_alloc when the heap is
    // exhausted or n does not fit the size word.
    void* malloc(unsigned int n) { return Take(n, 4); }
    // As malloc, on an 8-byte boundary.
    void* mfn_p_MallocAligned(unsigned int n) { return Take(n, 8); }
    // Marks an arena item freed; null does nothing; a second free of the same
    // item changes nothing (logged in debug mode).
    void free(void* p);

    uint64_t mfn_n_GetAllocSize() const { return m_nBytesTaken; }
    // Returns every block and zeroes the totals, live items or not.
    void mfn_v_ReleaseAll();
    // Kept for callers; does nothing.
    void mfn_v_SearchUnFreeMem() {}

    // For tests and diagnostics.
    uint64_t mfn_n_GetItemCount() const { return m_nItemsTaken; }
    uint64_t mfn_n_GetFreedItemCount() const { return m_nItemsFreed; }
    uint64_t mfn_n_GetFreedSize() const { return m_nBytesFreed; }
    size_t mfn_n_GetBlockCount() const { return m_nBlocks; }
    // Start of block i (oldest first), null past the end.
    const char* mfn_p_GetBlock(size_t i) const { return i < m_nBlocks ? m_ppBlocks[i] : nullptr; }

private:
    void* Take(unsigned int n, unsigned int nAlign);
    char* NewBlock(size_t nBytes);
    void AppendBlock(char* pBlock);
    void ReturnBlocks();

    char** m_ppBlocks = nullptr;  // oldest first; the newest is the bump block
    size_t m_nBlocks = 0;
    size_t m_nBlockRoom = 0;
    uint64_t m_nItemsTaken = 0;
    uint64_t m_nBytesTaken = 0;
    uint64_t m_nItemsFreed = 0;
    uint64_t m_nBytesFreed = 0;
    char* m_pCursor = nullptr;  // next free byte of the bump block
    char* m_pBlockEnd = nullptr;  // end of the bump block
    bool m_bShutDown = false;
};

// The one arena of the process; usable from any static initialiser.
extern constinit CFixedStrMapAllocator g_FixedStrMapAllocator;
