#include "base/FixedStrMapAllocator.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include <sys/mman.h>

#include "app/EventLogManager.h"
#include "base/Globals.h"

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
constexpr size_t kHugePage = 2 * 1024 * 1024;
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
    std::free(m_ppTinyFree);
    m_ppTinyFree = nullptr;
    m_nTinyRoom = 0;
    m_bShutDown = true;
}

char* CFixedStrMapAllocator::NewBlock(size_t nBytes) {
    // Shared blocks sit on a huge-page boundary and ask the kernel for huge
    // pages: the tables are walked at random, so fewer TLB misses.
    void* p = nullptr;
    if (nBytes == kBlockSize) {
        p = std::aligned_alloc(kHugePage, nBytes);
#ifdef MADV_HUGEPAGE
        if (p) madvise(p, nBytes, MADV_HUGEPAGE);
#endif
    } else {
        p = std::malloc(nBytes);
    }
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

void* CFixedStrMapAllocator::Take(unsigned int n, unsigned int nAlign) {
    if (n > static_cast<unsigned int>(INT_MAX)) throw std::bad_alloc();
    char* p = nullptr;
    if (m_nFreeSlots) p = PopFree(Capacity(n), nAlign);
    if (p) {
        ++m_nItemsReused;
    } else {
        p = Carve(n, nAlign);
        m_nBytesTaken += n;
    }
    WriteSizeWord(p, static_cast<int>(n));
    ++m_nItemsTaken;
    m_nBytesLive += n;
    return p;
}

char* CFixedStrMapAllocator::Carve(unsigned int n, unsigned int nAlign) {
    if (n > kOwnBlockMin) return CarveOwnBlock(n, nAlign);
    // Room for the worst alignment step, the size word and the whole slot.
    const size_t nNeed = static_cast<size_t>(Capacity(n)) + (nAlign - 1) + 4;
    if (!m_pCursor || static_cast<size_t>(m_pBlockEnd - m_pCursor) < nNeed) {
        KeepBlockTail();
        char* pBlock = NewBlock(kBlockSize);
        AppendBlock(pBlock);
        m_pCursor = pBlock;
        m_pBlockEnd = pBlock + kBlockSize;
    }
    // The item's data, not its size word, sits on the alignment boundary.
    char* p = reinterpret_cast<char*>(AlignUp(reinterpret_cast<uintptr_t>(m_pCursor) + 4, nAlign));
    m_pCursor = p + Capacity(n);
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
    if (!m_pCursor) {
        // No bump block yet: leave the big block full.
        m_pCursor = m_pBlockEnd = pBig + nNeed;
    }
    return reinterpret_cast<char*>(AlignUp(reinterpret_cast<uintptr_t>(pBig) + 4, nAlign));
}

void CFixedStrMapAllocator::KeepBlockTail() {
    // The unused end of the bump block becomes a freed slot, so that an item
    // of its rounded size can still go there.
    if (!m_pCursor || m_pBlockEnd - m_pCursor < 12) return;
    char* p = m_pCursor + 4;
    const auto nCapacity = static_cast<unsigned int>(m_pBlockEnd - p) & ~3u;
    if (nCapacity > kSmallSlotMax) return;
    WriteSizeWord(p, -static_cast<int>(nCapacity));
    PushFree(p, nCapacity);
    m_pCursor = m_pBlockEnd;
}

char* CFixedStrMapAllocator::PopFree(unsigned int nCapacity, unsigned int nAlign) {
    if (nCapacity < 8) {
        if (nCapacity == 0 || nAlign != 4 || !m_nTinyFree) return nullptr;
        --m_nFreeSlots;
        char* p = m_ppTinyFree[--m_nTinyFree];
        // The next tiny take writes that item's size word.
        if (m_nTinyFree) __builtin_prefetch(m_ppTinyFree[m_nTinyFree - 1], 1);
        return p;
    }
    char** ppHead = nullptr;
    if (nCapacity <= kSmallSlotMax) {
        const unsigned int i = nCapacity / 4 - 2;
        if (nAlign == 4 && m_apSmallFree[0][i]) {
            ppHead = &m_apSmallFree[0][i];
        } else if (m_apSmallFree[1][i]) {
            ppHead = &m_apSmallFree[1][i];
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
    --m_nFreeSlots;
    return p;
}

void CFixedStrMapAllocator::PushFree(char* p, unsigned int nCapacity) {
    const bool bAligned = (reinterpret_cast<uintptr_t>(p) & 7) == 0;
    char** ppHead = nullptr;
    if (nCapacity <= kSmallSlotMax) {
        ppHead = &m_apSmallFree[bAligned ? 1 : 0][nCapacity / 4 - 2];
    } else {
        ppHead = LargeHead(nCapacity + (bAligned ? 0 : 1), true);
        // No room for a new capacity: the slot stays unused until the full
        // release rather than failing a free.
        if (!ppHead) return;
    }
    std::memcpy(p, ppHead, sizeof(char*));
    *ppHead = p;
    Poison(p, nCapacity);
    ++m_nFreeSlots;
}

void CFixedStrMapAllocator::PushTiny(char* p) {
    if (m_nTinyFree == m_nTinyRoom) {
        const size_t nRoom = m_nTinyRoom ? m_nTinyRoom * 2 : kInitialLargeRoom;
        void* pNew = std::realloc(m_ppTinyFree, nRoom * sizeof(char*));
        // No room: the slot stays unused until the full release.
        if (!pNew) return;
        m_ppTinyFree = static_cast<char**>(pNew);
        m_nTinyRoom = nRoom;
    }
    m_ppTinyFree[m_nTinyFree++] = p;
    ++m_nFreeSlots;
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
    CLockScope lock(m_Lock);
    if (m_bShutDown) return;
    char* pItem = static_cast<char*>(p);
    int s = 0;
    std::memcpy(&s, pItem - 4, 4);
    if (s < 0) {
        KVSA_DEBUG_ERROR_MSG("memmory was released");
        return;
    }
    ++m_nItemsFreed;
    WriteSizeWord(pItem, -s);
    m_nBytesFreed += static_cast<unsigned int>(s);
    m_nBytesLive -= static_cast<unsigned int>(s);
    if (m_nItemsFreed == m_nItemsTaken && m_nBytesLive == 0) {
        ReturnBlocks();
        return;
    }
    const unsigned int nCapacity = Capacity(static_cast<unsigned int>(s));
    if (nCapacity >= 8) {
        PushFree(pItem, nCapacity);
    } else if (nCapacity == 4) {
        PushTiny(pItem);
    }
}

void CFixedStrMapAllocator::mfn_v_ReleaseAll() {
    CLockScope lock(m_Lock);
    ReturnBlocks();
}

void CFixedStrMapAllocator::ReturnBlocks() {
    for (size_t i = 0; i < m_nBlocks; ++i) std::free(m_ppBlocks[i]);
    m_nBlocks = 0;
    m_nItemsTaken = m_nBytesTaken = m_nItemsFreed = m_nBytesFreed = 0;
    m_nBytesLive = m_nItemsReused = 0;
    m_pCursor = m_pBlockEnd = nullptr;
    if (m_nFreeSlots) {
        std::memset(m_apSmallFree, 0, sizeof(m_apSmallFree));
        m_nFreeSlots = 0;
        m_nTinyFree = 0;
    }
    if (m_nLargeUsed) {
        std::memset(static_cast<void*>(m_pLarge), 0, m_nLargeRoom * sizeof(CLargeClass));
        m_nLargeUsed = 0;
    }
}
