#include "base/FixedStrMapAllocator.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <utility>

#include "app/EventLogManager.h"
#include "base/Globals.h"
#include "base/HugePages.h"

#if defined(__SANITIZE_ADDRESS__)
#define KVSA_ARENA_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KVSA_ARENA_POISON 1
#endif
#endif
#ifdef KVSA_ARENA_POISON
#include <sanitizer/asan_interface.h>
#endif

namespace {
constexpr const char* kUnit = "FixedStrMapAllocator";
constexpr size_t kInitialLargeRoom = 64;

uintptr_t AlignUp(uintptr_t a, uintptr_t nAlign) { return (a + nAlign - 1) & ~(nAlign - 1); }

unsigned int Capacity(unsigned int n) { return (n + 3) & ~3u; }

void WriteSizeWord(char* pItem, int nWord) { std::memcpy(pItem - 4, &nWord, 4); }

// A freed slot's bytes are off limits until the slot is handed out again.
// Only whole 8-byte granules inside the slot are marked, so the size words
// around it stay readable.
void Poison([[maybe_unused]] char* p, [[maybe_unused]] unsigned int nCapacity) {
#ifdef KVSA_ARENA_POISON
    const uintptr_t b = AlignUp(reinterpret_cast<uintptr_t>(p), 8);
    const uintptr_t e = (reinterpret_cast<uintptr_t>(p) + nCapacity) & ~uintptr_t{7};
    if (e > b) ASAN_POISON_MEMORY_REGION(reinterpret_cast<void*>(b), e - b);
#endif
}

void Unpoison([[maybe_unused]] char* p, [[maybe_unused]] unsigned int nCapacity) {
#ifdef KVSA_ARENA_POISON
    const uintptr_t b = AlignUp(reinterpret_cast<uintptr_t>(p), 8);
    const uintptr_t e = (reinterpret_cast<uintptr_t>(p) + nCapacity) & ~uintptr_t{7};
    if (e > b) ASAN_UNPOISON_MEMORY_REGION(reinterpret_cast<void*>(b), e - b);
#endif
}

size_t LargeSlot(uint32_t nKey, size_t nMask) {
    uint32_t h = nKey * 0x9E3779B1u;
    return (h ^ (h >> 15)) & nMask;
}
}  // namespace

constinit CFixedStrMapAllocator g_FixedStrMapAllocator;

CFixedStrMapAllocator::~CFixedStrMapAllocator() {
    ReturnBlocks();
    std::free(m_ppBlocks);
    m_ppBlocks = nullptr;
    m_nBlockRoom = 0;
    std::free(m_pLarge);
    m_pLarge = nullptr;
    m_nLargeRoom = 0;
    auto freeTiny = [](SPool& pool) {
        std::free(pool.ppTinyFree);
        pool.ppTinyFree = nullptr;
        pool.nTinyRoom = 0;
    };
    freeTiny(m_Shared);
    for (SPool& pool : m_aPools) freeTiny(pool);
    m_bShutDown = true;
}

char* CFixedStrMapAllocator::NewBlock(size_t nBytes) {
    // Shared blocks sit on a huge-page boundary and ask the kernel for huge
    // pages: the tables are walked at random, so fewer TLB misses.
    if (nBytes == kBlockSize) return static_cast<char*>(fn_p_AllocHugePages(nBytes));
    void* p = std::malloc(nBytes);
    if (!p) throw std::bad_alloc();
    return static_cast<char*>(p);
}

void CFixedStrMapAllocator::AppendBlock(char* pBlock) {
    if (m_nBlocks == m_nBlockRoom) {
        size_t nRoom = m_nBlockRoom ? m_nBlockRoom * 2 : kInitialBlockRoom;
        void* p = std::realloc(m_ppBlocks, nRoom * sizeof(char*));
        if (!p) {
            std::free(pBlock);
            throw std::bad_alloc();
        }
        m_ppBlocks = static_cast<char**>(p);
        m_nBlockRoom = nRoom;
    }
    m_ppBlocks[m_nBlocks++] = pBlock;
}

uint64_t CFixedStrMapAllocator::Sum(CCount SPool::* pField) const {
    CLockScope lock(m_Lock);
    uint64_t n = (m_Shared.*pField).Get();
    for (unsigned int i = 0; i < kPools; ++i)
        if (m_dwPoolsTaken & (1u << i)) n += (m_aPools[i].*pField).Get();
    return n;
}

void* CFixedStrMapAllocator::Take(SPool& pool, unsigned int n, unsigned int nAlign) {
    if (n > static_cast<unsigned int>(INT_MAX)) throw std::bad_alloc();
    char* p = nullptr;
    if (pool.nFreeSlots.Get()) p = PopFree(pool, Capacity(n), nAlign);
    if (p) {
        pool.nItemsReused.Add(1);
    } else {
        p = Carve(pool, n, nAlign);
        pool.nBytesTaken.Add(n);
    }
    WriteSizeWord(p, static_cast<int>(n));
    pool.nItemsTaken.Add(1);
    pool.nBytesLive.Add(n);
    return p;
}

void* CFixedStrMapAllocator::PoolTake(SPool& pool, unsigned int n, unsigned int nAlign) {
    // Large slots and own blocks are the shared ones.
    if (n > kSmallSlotMax || n > static_cast<unsigned int>(INT_MAX)) {
        CLockScope lock(m_Lock);
        return Take(m_Shared, n, nAlign);
    }
    return Take(pool, n, nAlign);
}

char* CFixedStrMapAllocator::Carve(SPool& pool, unsigned int n, unsigned int nAlign) {
    if (n > kOwnBlockMin) return CarveOwnBlock(n, nAlign);
    // Room for the worst alignment step, the size word and the whole slot.
    const size_t nNeed = static_cast<size_t>(Capacity(n)) + (nAlign - 1) + 4;
    if (!pool.pCursor || static_cast<size_t>(pool.pBlockEnd - pool.pCursor) < nNeed) {
        KeepBlockTail(pool);
        char* pBlock = NewBlock(kBlockSize);
        if (&pool == &m_Shared) {
            AppendBlock(pBlock);
        } else {
            CLockScope lock(m_Lock);
            AppendBlock(pBlock);
        }
        pool.pCursor = pBlock;
        pool.pBlockEnd = pBlock + kBlockSize;
    }
    // The item's data, not its size word, sits on the alignment boundary.
    char* p = reinterpret_cast<char*>(AlignUp(reinterpret_cast<uintptr_t>(pool.pCursor) + 4, nAlign));
    pool.pCursor = p + Capacity(n);
    return p;
}

char* CFixedStrMapAllocator::CarveOwnBlock(unsigned int n, unsigned int nAlign) {
    const size_t nNeed = static_cast<size_t>(Capacity(n)) + (nAlign - 1) + 4;
    // Kept before the bump block so that small items continue where they
    // were.
    char* pBig = NewBlock(nNeed);
    if (m_nBlocks == 0) {
        AppendBlock(pBig);
    } else {
        AppendBlock(m_ppBlocks[m_nBlocks - 1]);
        m_ppBlocks[m_nBlocks - 2] = pBig;
    }
    if (!m_Shared.pCursor) {
        // No bump block yet: leave the big block full.
        m_Shared.pCursor = m_Shared.pBlockEnd = pBig + nNeed;
    }
    return reinterpret_cast<char*>(AlignUp(reinterpret_cast<uintptr_t>(pBig) + 4, nAlign));
}

void CFixedStrMapAllocator::KeepBlockTail(SPool& pool) {
    // The unused end of the bump block becomes a freed slot, so that an item
    // of its rounded size can still go there.
    if (!pool.pCursor || pool.pBlockEnd - pool.pCursor < 12) return;
    char* p = pool.pCursor + 4;
    const auto nCapacity = static_cast<unsigned int>(pool.pBlockEnd - p) & ~3u;
    if (nCapacity > kSmallSlotMax) return;
    WriteSizeWord(p, -static_cast<int>(nCapacity));
    PushFree(pool, p, nCapacity);
    pool.pCursor = pool.pBlockEnd;
}

char* CFixedStrMapAllocator::PopFree(SPool& pool, unsigned int nCapacity, unsigned int nAlign) {
    if (nCapacity < 8) {
        if (nCapacity == 0 || nAlign != 4 || !pool.nTinyFree) return nullptr;
        pool.nFreeSlots.Add(~uint64_t{0});
        char* p = pool.ppTinyFree[--pool.nTinyFree];
        // The next tiny take writes that item's size word.
        if (pool.nTinyFree) __builtin_prefetch(pool.ppTinyFree[pool.nTinyFree - 1], 1);
        return p;
    }
    char** ppHead = nullptr;
    if (nCapacity <= kSmallSlotMax) {
        const unsigned int i = nCapacity / 4 - 2;
        if (nAlign == 4 && pool.apSmallFree[0][i]) {
            ppHead = &pool.apSmallFree[0][i];
        } else if (pool.apSmallFree[1][i]) {
            ppHead = &pool.apSmallFree[1][i];
        } else {
            return nullptr;
        }
    } else {
        if (nAlign == 4) ppHead = LargeHead(nCapacity + 1, false);
        if (!ppHead || !*ppHead) ppHead = LargeHead(nCapacity, false);
        if (!ppHead || !*ppHead) return nullptr;
    }
    char* p = *ppHead;
    Unpoison(p, nCapacity);
    std::memcpy(ppHead, p, sizeof(char*));
    // The next take of this class reads the new head's link: ask for its
    // line now, so that the take finds it cached (a hint only; a null head
    // is fine).
    __builtin_prefetch(*ppHead);
    pool.nFreeSlots.Add(~uint64_t{0});
    return p;
}

void CFixedStrMapAllocator::PushFree(SPool& pool, char* p, unsigned int nCapacity) {
    const bool bAligned = (reinterpret_cast<uintptr_t>(p) & 7) == 0;
    char** ppHead = nullptr;
    if (nCapacity <= kSmallSlotMax) {
        const unsigned int a = bAligned ? 1 : 0, i = nCapacity / 4 - 2;
        ppHead = &pool.apSmallFree[a][i];
        if (!*ppHead && &pool != &m_Shared) {
            pool.apSmallTail[a][i] = p;
            pool.aSmallMarked[a][i / 64] |= uint64_t{1} << (i % 64);
        }
    } else {
        ppHead = LargeHead(nCapacity + (bAligned ? 0 : 1), true);
        // No room for a new capacity: the slot stays unused until the full
        // release rather than failing a free.
        if (!ppHead) return;
    }
    std::memcpy(p, ppHead, sizeof(char*));
    *ppHead = p;
    Poison(p, nCapacity);
    pool.nFreeSlots.Add(1);
}

void CFixedStrMapAllocator::PushTiny(SPool& pool, char* p) {
    if (pool.nTinyFree == pool.nTinyRoom) {
        const size_t nRoom = pool.nTinyRoom ? pool.nTinyRoom * 2 : kInitialLargeRoom;
        void* pNew = std::realloc(pool.ppTinyFree, nRoom * sizeof(char*));
        // No room: the slot stays unused until the full release.
        if (!pNew) return;
        pool.ppTinyFree = static_cast<char**>(pNew);
        pool.nTinyRoom = nRoom;
    }
    pool.ppTinyFree[pool.nTinyFree++] = p;
    pool.nFreeSlots.Add(1);
}

char** CFixedStrMapAllocator::LargeHead(uint32_t nKey, bool bCreate) {
    if (m_nLargeRoom) {
        const size_t nMask = m_nLargeRoom - 1;
        for (size_t i = LargeSlot(nKey, nMask);; i = (i + 1) & nMask) {
            if (m_pLarge[i].nKey == nKey) return &m_pLarge[i].pHead;
            if (m_pLarge[i].nKey == 0) break;
        }
    }
    if (!bCreate) return nullptr;
    if ((m_nLargeUsed + 1) * 2 > m_nLargeRoom) {
        GrowLargeClasses();
        if ((m_nLargeUsed + 1) * 2 > m_nLargeRoom) return nullptr;
    }
    const size_t nMask = m_nLargeRoom - 1;
    size_t i = LargeSlot(nKey, nMask);
    while (m_pLarge[i].nKey != 0) i = (i + 1) & nMask;
    m_pLarge[i].nKey = nKey;
    m_pLarge[i].pHead = nullptr;
    ++m_nLargeUsed;
    return &m_pLarge[i].pHead;
}

void CFixedStrMapAllocator::GrowLargeClasses() {
    const size_t nRoom = m_nLargeRoom ? m_nLargeRoom * 2 : kInitialLargeRoom;
    auto* pNew = static_cast<CLargeClass*>(std::calloc(nRoom, sizeof(CLargeClass)));
    if (!pNew) return;
    // Capacities whose list is empty are dropped on the way.
    size_t nUsed = 0;
    for (size_t j = 0; j < m_nLargeRoom; ++j) {
        if (m_pLarge[j].nKey == 0 || !m_pLarge[j].pHead) continue;
        size_t i = LargeSlot(m_pLarge[j].nKey, nRoom - 1);
        while (pNew[i].nKey != 0) i = (i + 1) & (nRoom - 1);
        pNew[i] = m_pLarge[j];
        ++nUsed;
    }
    std::free(m_pLarge);
    m_pLarge = pNew;
    m_nLargeRoom = nRoom;
    m_nLargeUsed = nUsed;
}

void CFixedStrMapAllocator::free(void* p) {
    if (!p) return;
    char* pItem = static_cast<char*>(p);
    if (SPool* pPool = OwnPool()) {
        int s = 0;
        std::memcpy(&s, pItem - 4, 4);
        // A pool keeps the small slots (not the empty items, which own no
        // space and are counted on the shared path).
        if (s > 0 && static_cast<unsigned int>(s) <= kSmallSlotMax) {
            SPool& pool = *pPool;
            pool.nItemsFreed.Add(1);
            WriteSizeWord(pItem, -s);
            pool.nBytesFreed.Add(static_cast<unsigned int>(s));
            pool.nBytesLive.Add(0 - static_cast<uint64_t>(static_cast<unsigned int>(s)));
            const unsigned int nCapacity = Capacity(static_cast<unsigned int>(s));
            if (nCapacity >= 8) {
                PushFree(pool, pItem, nCapacity);
            } else {
                PushTiny(pool, pItem);
            }
            if (t_nGiveBackAt != 0 && pool.nFreeSlots.Get() >= t_nGiveBackAt) {
                CLockScope lock(m_Lock);
                GiveBackPool(pool);
            }
            return;
        }
    }
    CLockScope lock(m_Lock);
    FreeShared(pItem);
}

void CFixedStrMapAllocator::FreeShared(char* pItem) {
    if (m_bShutDown) return;
    int s = 0;
    std::memcpy(&s, pItem - 4, 4);
    if (s < 0) {
        KVSA_DEBUG_ERROR_MSG("memmory was released");
        return;
    }
    SPool& pool = m_Shared;
    pool.nItemsFreed.Add(1);
    WriteSizeWord(pItem, -s);
    pool.nBytesFreed.Add(static_cast<unsigned int>(s));
    pool.nBytesLive.Add(0 - static_cast<uint64_t>(static_cast<unsigned int>(s)));
    // While a pool is in use its figures are apart, and its items live in
    // the blocks.
    if (m_dwPoolsTaken == 0 && pool.nItemsFreed.Get() == pool.nItemsTaken.Get() && pool.nBytesLive.Get() == 0) {
        ReturnBlocks();
        return;
    }
    const unsigned int nCapacity = Capacity(static_cast<unsigned int>(s));
    if (nCapacity >= 8) {
        PushFree(pool, pItem, nCapacity);
    } else if (nCapacity == 4) {
        PushTiny(pool, pItem);
    }
}

CFixedStrMapAllocator::CPoolScope::CPoolScope(unsigned int nGiveBackEvery) {
    CFixedStrMapAllocator& a = g_FixedStrMapAllocator;
    CLockScope lock(a.m_Lock);
    if (t_pPool || a.m_bShutDown) return;
    for (unsigned int i = 0; i < kPools; ++i) {
        if (a.m_dwPoolsTaken & (1u << i)) continue;
        a.m_dwPoolsTaken |= 1u << i;
        t_pPool = &a.m_aPools[i];
        t_pPoolOwner = &a;
        t_nGiveBackAt = nGiveBackEvery;
        m_bOwn = true;
        return;
    }
}

CFixedStrMapAllocator::CPoolScope::~CPoolScope() {
    if (!m_bOwn) return;
    CFixedStrMapAllocator& a = g_FixedStrMapAllocator;
    SPool* pPool = t_pPool;
    if (!pPool) return;
    t_pPool = nullptr;
    t_pPoolOwner = nullptr;
    t_nGiveBackAt = 0;
    CLockScope lock(a.m_Lock);
    a.GiveBackPool(*pPool);
    a.m_dwPoolsTaken &= ~(1u << static_cast<unsigned int>(pPool - a.m_aPools));
}

void CFixedStrMapAllocator::GiveBackPool(SPool& pool) {
    // The pool's bump block stays its own for its next owner; its slots go
    // in front of the shared lists of their classes.
    // Only the lists marked can hold slots (a marked one may be empty again).
    for (int a = 0; a < 2; ++a) {
        for (unsigned int w = 0; w < std::size(pool.aSmallMarked[a]); ++w) {
            for (uint64_t bits = std::exchange(pool.aSmallMarked[a][w], 0); bits; bits &= bits - 1) {
                const unsigned int i = w * 64 + static_cast<unsigned int>(__builtin_ctzll(bits));
                char* pHead = pool.apSmallFree[a][i];
                if (!pHead) continue;
                const unsigned int nCapacity = (i + 2) * 4;
                char* pTail = pool.apSmallTail[a][i];
                Unpoison(pTail, nCapacity);
                std::memcpy(pTail, &m_Shared.apSmallFree[a][i], sizeof(char*));
                Poison(pTail, nCapacity);
                m_Shared.apSmallFree[a][i] = pHead;
                pool.apSmallFree[a][i] = nullptr;
            }
        }
    }
    uint64_t nFree = pool.nFreeSlots.Get() - pool.nTinyFree;
    for (size_t i = 0; i < pool.nTinyFree; ++i) PushTiny(m_Shared, pool.ppTinyFree[i]);
    pool.nTinyFree = 0;
    m_Shared.nFreeSlots.Add(nFree);
    auto fold = [&](CCount SPool::* pField) {
        (m_Shared.*pField).Add((pool.*pField).Get());
        (pool.*pField).Set(0);
    };
    for (CCount SPool::* pField : {&SPool::nItemsTaken, &SPool::nBytesTaken, &SPool::nItemsFreed, &SPool::nBytesFreed,
                                   &SPool::nBytesLive, &SPool::nItemsReused})
        fold(pField);
    pool.nFreeSlots.Set(0);
}

void CFixedStrMapAllocator::mfn_v_ReleaseAll() {
    CLockScope lock(m_Lock);
    ReturnBlocks();
}

void CFixedStrMapAllocator::ReturnBlocks() {
    for (size_t i = 0; i < m_nBlocks; ++i) std::free(m_ppBlocks[i]);
    m_nBlocks = 0;
    SPool& pool = m_Shared;
    for (CCount SPool::* pField : {&SPool::nItemsTaken, &SPool::nBytesTaken, &SPool::nItemsFreed, &SPool::nBytesFreed,
                                   &SPool::nBytesLive, &SPool::nItemsReused})
        (pool.*pField).Set(0);
    pool.pCursor = pool.pBlockEnd = nullptr;
    if (pool.nFreeSlots.Get()) {
        std::memset(pool.apSmallFree, 0, sizeof(pool.apSmallFree));
        pool.nFreeSlots.Set(0);
        pool.nTinyFree = 0;
    }
    // The pools' bump blocks were among the blocks. A pool in use cannot
    // be here but through mfn_v_ReleaseAll, which drops its items as well.
    for (SPool& p : m_aPools) {
        p.pCursor = p.pBlockEnd = nullptr;
        if (p.nFreeSlots.Get()) {
            std::memset(p.apSmallFree, 0, sizeof(p.apSmallFree));
            std::memset(p.aSmallMarked, 0, sizeof(p.aSmallMarked));
            p.nTinyFree = 0;
        }
        for (CCount SPool::* pField : {&SPool::nItemsTaken, &SPool::nBytesTaken, &SPool::nItemsFreed,
                                       &SPool::nBytesFreed, &SPool::nBytesLive, &SPool::nItemsReused, &SPool::nFreeSlots})
            (p.*pField).Set(0);
    }
    if (m_nLargeUsed) {
        std::memset(static_cast<void*>(m_pLarge), 0, m_nLargeRoom * sizeof(CLargeClass));
        m_nLargeUsed = 0;
    }
}
