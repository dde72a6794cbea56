// CFixedStrMapAllocator: the process-wide arena that holds the keys, bucket
// tables and node blocks of every arena map (kfixed_stringmap, CPtrMap).
// Memory comes in 4 MiB blocks; each item is preceded by a signed 32-bit size
// word (the requested size while live, its negation once freed).
//
// Slots and reuse: a fresh item is carved behind the cursor of the newest
// block and owns a slot of its size rounded up to 4 bytes (its capacity).
// A freed item's slot goes onto the free list of its capacity and serves the
// next request of the same rounded size (exact fit: slots are never split or
// joined), so a day that is loaded and freed leaves room for the next one.
// Slots of 4 bytes (items of 1 to 4 bytes) have no room for a link and are
// listed in a small heap array instead; items of 0 bytes own no space and are
// not reused. A request with an 8-byte alignment takes only slots whose data
// sits on an 8-byte boundary (never a 4-byte slot). When the last live item
// is freed, every block goes back to the heap at once and the totals restart
// at 0. Items larger than kOwnBlockMin get a block of their own; their slots
// are reused like any other and go back to the heap with the rest.
//
// mfn_n_GetAllocSize() measures the arena's footprint: the sum of the sizes
// requested by the items carved from fresh space since the arena was last
// empty (size words, alignment and block tails not counted). Handing a freed
// slot out again adds nothing, and freeing single items does not lower it:
// the slot stays the arena's. The memory guards compare it with shares of
// physical memory, so they fire at the same footprint as when space was
// never reused.
//
// Alignment: malloc() packs items on 4-byte boundaries. mfn_p_MallocAligned()
// places the item on an 8-byte boundary; the maps use it for bucket tables and
// node blocks, which hold pointers and 64-bit counters.
//
// A freed slot's bytes belong to the arena (the first 8 hold the free-list
// link); under AddressSanitizer they are poisoned until handed out again, so
// a read of a freed item is reported. A freed item's pointer must not be
// freed again once its slot may have been reused: the double-free check sees
// only a free that comes before the reuse.
//
// Pools: a thread may take and free through a pool of its own for a while
// (CPoolScope): a bump block and free lists of the small capacities that
// only it uses, without the arena's lock. The items it takes then sit apart
// from other threads' items, the slots it frees serve its own next items,
// and threads that take and free at a high rate side by side (the reading
// and summing threads of a period sum) do not wait for each other. A pool's
// free slots go to the shared lists when its scope ends; items above
// kSmallSlotMax take the shared path under the lock either way. Every
// figure below counts the pools' items as well; the arena is not given
// back when its last item is freed while a pool is in use.
//
// A pool that mostly frees (a large teardown beside threads that take
// items) may hand its free slots over every n frees instead of only at the
// end: the others then reuse them within that many frees, rather than carve
// fresh space while they wait on the pool's lists.
//
// Thread-safe: every call holds the arena's spin lock for its (short) run,
// so a worker thread may free or take items while another thread does. The
// lock is not held between calls: a figure read by a getter may be stale as
// soon as it returns, and an item must still be freed exactly once.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

class CFixedStrMapAllocator {
public:
    static constexpr unsigned int kBlockSize = 4 * 1024 * 1024;
    static constexpr unsigned int kInitialBlockRoom = 512;
    // Items above this size (in bytes) get a block of their own, so that a
    // large item never leaves a large unused tail in a shared block.
    static constexpr unsigned int kOwnBlockMin = 64 * 1024;
    // Slots up to this capacity have a fixed free-list head each; larger
    // ones are found through a small table keyed by capacity.
    static constexpr unsigned int kSmallSlotMax = 4096;

    // Pools that may be in use at once; a scope finds none free beyond.
    static constexpr unsigned int kPools = 16;

    // The calling thread takes and frees through a pool of its own of
    // g_FixedStrMapAllocator while the scope lives (through the shared lists
    // when every pool is taken). nGiveBackEvery > 0: the pool's free slots
    // also go to the shared lists whenever that many are waiting. A scope
    // opened while the thread has a pool already changes nothing (the outer
    // one goes on).
    class CPoolScope {
    public:
        explicit CPoolScope(unsigned int nGiveBackEvery = 0);
        ~CPoolScope();
        CPoolScope(const CPoolScope&) = delete;
        CPoolScope& operator=(const CPoolScope&) = delete;

    private:
        bool m_bOwn = false;  // this scope took the thread's pool
    };

    constexpr CFixedStrMapAllocator() = default;
    // Returns every block, live items or not. Items freed after this (by
    // objects destroyed later at process exit) are ignored.
    ~CFixedStrMapAllocator();
    CFixedStrMapAllocator(const CFixedStrMapAllocator&) = delete;
    CFixedStrMapAllocator& operator=(const CFixedStrMapAllocator&) = delete;

    // n bytes on a 4-byte boundary, not cleared (a reused slot holds what
    // was there before). Throws std::bad_alloc when the heap is exhausted or
    // n does not fit the size word.
    void* malloc(unsigned int n) {
        if (SPool* pPool = OwnPool()) return PoolTake(*pPool, n, 4);
        CLockScope lock(m_Lock);
        return Take(m_Shared, n, 4);
    }
    // As malloc, on an 8-byte boundary.
    void* mfn_p_MallocAligned(unsigned int n) {
        if (SPool* pPool = OwnPool()) return PoolTake(*pPool, n, 8);
        CLockScope lock(m_Lock);
        return Take(m_Shared, n, 8);
    }
    // Marks an arena item freed and makes its slot available again; null
    // does nothing; a second free of the same item before its slot is
    // reused changes nothing (logged in debug mode).
    void free(void* p);

    // The footprint figure described above, in bytes.
    uint64_t mfn_n_GetAllocSize() const {
        return Sum(&SPool::nBytesTaken);
    }
    // Returns every block and zeroes the totals, live items or not.
    void mfn_v_ReleaseAll();
    // Kept for callers; does nothing.
    void mfn_v_SearchUnFreeMem() {}

    // For tests and diagnostics. Item counts include reused slots: taken
    // minus freed is the number of live items.
    uint64_t mfn_n_GetItemCount() const {
        return Sum(&SPool::nItemsTaken);
    }
    uint64_t mfn_n_GetFreedItemCount() const {
        return Sum(&SPool::nItemsFreed);
    }
    // Sum of the requested sizes of every item freed since the arena was
    // last empty.
    uint64_t mfn_n_GetFreedSize() const {
        return Sum(&SPool::nBytesFreed);
    }
    // Sum of the requested sizes of the live items.
    uint64_t mfn_n_GetLiveSize() const {
        return Sum(&SPool::nBytesLive);
    }
    // Items served from a freed slot since the arena was last empty.
    uint64_t mfn_n_GetReusedItemCount() const {
        return Sum(&SPool::nItemsReused);
    }
    // Freed slots waiting on a free list.
    uint64_t mfn_n_GetFreeSlotCount() const {
        return Sum(&SPool::nFreeSlots);
    }
    size_t mfn_n_GetBlockCount() const {
        CLockScope lock(m_Lock);
        return m_nBlocks;
    }
    // Start of block i (oldest first), null past the end.
    const char* mfn_p_GetBlock(size_t i) const {
        CLockScope lock(m_Lock);
        return i < m_nBlocks ? m_ppBlocks[i] : nullptr;
    }

private:
    // Spins until the flag is taken; clears it when the scope ends.
    class CLockScope {
    public:
        explicit CLockScope(std::atomic_flag& f) : m_f(f) {
            // Spins briefly, then yields: a holder that lost its processor
            // on a busy machine gets it back instead of being spun against.
            while (m_f.test_and_set(std::memory_order_acquire))
                for (int i = 0; m_f.test(std::memory_order_relaxed); ++i)
                    if (i < 64)
                        Pause();
                    else
                        std::this_thread::yield();
        }
        ~CLockScope() { m_f.clear(std::memory_order_release); }
        CLockScope(const CLockScope&) = delete;
        CLockScope& operator=(const CLockScope&) = delete;

    private:
        static void Pause() {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        std::atomic_flag& m_f;
    };

    // Capacities 8, 12, ..., kSmallSlotMax.
    static constexpr unsigned int kSmallClasses = kSmallSlotMax / 4 - 1;
    // A capacity past kSmallSlotMax with its free list; nKey is the
    // capacity, plus 1 for slots whose data is not 8-aligned; 0 is unused.
    struct CLargeClass {
        uint32_t nKey;
        char* pHead;
    };

    // A counter written by one thread at a time (the lock's holder, or a
    // pool's owner) and read by any.
    struct CCount {
        std::atomic<uint64_t> v{0};
        uint64_t Get() const { return v.load(std::memory_order_relaxed); }
        void Add(uint64_t d) { v.store(Get() + d, std::memory_order_relaxed); }
        void Set(uint64_t x) { v.store(x, std::memory_order_relaxed); }
    };
    // The shared lists and bump block (under the lock), or a pool's (its
    // owner's alone): heads of the small capacities ([0] slots whose data
    // is not 8-aligned, [1] slots whose data is), the freed 4-byte slots
    // and the figures of what went through it. A pool's figures are
    // differences: a pool frees items that others took, so its live bytes
    // may fall below 0 (taken modulo 2^64).
    struct SPool {
        char* pCursor = nullptr;  // next free byte of the bump block
        char* pBlockEnd = nullptr;  // end of the bump block
        char* apSmallFree[2][kSmallClasses] = {};
        // A pool's last slot of each small list (pushed first), so that the
        // list joins a shared one in one step; the shared lists keep none.
        char* apSmallTail[2][kSmallClasses] = {};
        // A pool's small lists that may hold slots, one bit each (set when a
        // slot goes onto an empty list), so that handing the pool's slots
        // over looks only at those rather than at all 2 x 1023 heads.
        uint64_t aSmallMarked[2][(kSmallClasses + 63) / 64] = {};
        char** ppTinyFree = nullptr;
        size_t nTinyFree = 0;
        size_t nTinyRoom = 0;
        CCount nItemsTaken, nBytesTaken, nItemsFreed, nBytesFreed, nBytesLive, nItemsReused, nFreeSlots;
    };

    // The calling thread's pool when it has one of this arena.
    SPool* OwnPool() const { return t_pPoolOwner == this ? t_pPool : nullptr; }
    uint64_t Sum(CCount SPool::* pField) const;
    void* Take(SPool& pool, unsigned int n, unsigned int nAlign);
    void* PoolTake(SPool& pool, unsigned int n, unsigned int nAlign);
    void FreeShared(char* pItem);
    char* Carve(SPool& pool, unsigned int n, unsigned int nAlign);
    char* CarveOwnBlock(unsigned int n, unsigned int nAlign);
    char* PopFree(SPool& pool, unsigned int nCapacity, unsigned int nAlign);
    void PushFree(SPool& pool, char* p, unsigned int nCapacity);
    void PushTiny(SPool& pool, char* p);
    char** LargeHead(uint32_t nKey, bool bCreate);
    void GrowLargeClasses();
    void KeepBlockTail(SPool& pool);
    // Under the lock: pool's free slots and figures go to the shared ones.
    void GiveBackPool(SPool& pool);
    char* NewBlock(size_t nBytes);
    void AppendBlock(char* pBlock);
    void ReturnBlocks();

    char** m_ppBlocks = nullptr;  // oldest first; the newest is the bump block
    size_t m_nBlocks = 0;
    size_t m_nBlockRoom = 0;
    SPool m_Shared;  // its free-slot count includes the large slots
    SPool m_aPools[kPools];
    uint32_t m_dwPoolsTaken = 0;  // bit i: pool i has an owner (under the lock)
    CLargeClass* m_pLarge = nullptr;  // open-addressed, m_nLargeRoom entries
    size_t m_nLargeRoom = 0;  // 0 or a power of two
    size_t m_nLargeUsed = 0;
    bool m_bShutDown = false;
    mutable std::atomic_flag m_Lock;
    static inline thread_local SPool* t_pPool = nullptr;
    static inline thread_local const CFixedStrMapAllocator* t_pPoolOwner = nullptr;
    static inline thread_local uint64_t t_nGiveBackAt = 0;  // 0: at the scope's end only
};

// The one arena of the process; usable from any static initialiser.
extern constinit CFixedStrMapAllocator g_FixedStrMapAllocator;
