// CNodePoolAllocator<T>: a standard allocator for the nodes of node-based
// containers that hold very many small entries and are emptied as a whole
// (the day maps of a report period: a few hundred thousand nodes over a long
// period, all freed when the next period is summed).
//
// Single objects up to kMaxPooledBytes are carved, one after the other, from
// 64 KiB slabs; anything else (bucket tables, arrays) goes to the general
// heap. Each thread carves from a slab of its own, without locking. A slab
// counts its live blocks; once every block carved from it is freed (on any
// thread) and no thread carves from it any more, the whole slab is free and
// is carved again from its start. Blocks are never reused one by one: after
// a period is emptied, the next one is laid out in memory in the order it is
// filled again, as on first use, rather than over blocks scattered by the
// order of freeing (which made each later walk wait for memory). The cost is
// that a slab stays taken while any block in it lives: the allocator suits
// containers whose nodes die together, not long-lived entries mixed with
// short-lived ones. Empty slabs are kept for reuse for the life of the
// process (they are cut from anonymous mappings, never unmapped).
//
// The allocator is stateless: every instance of every type is equal, and a
// block may be freed by any instance on any thread. Exhausted memory throws
// std::bad_alloc.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include <sys/mman.h>

namespace kvsa_detail {

constexpr size_t kNodeSlabBytes = size_t{1} << 16;
constexpr size_t kNodeSlabHeaderBytes = 64;
constexpr size_t kMaxPooledBytes = 256;

// The head of a slab. The count starts at kCarving while a thread carves
// from the slab; frees take one off each; the carving thread, when it
// leaves the slab, adds the blocks it carved and takes kCarving back off.
// Whoever brings the count to zero hands the slab back.
struct SNodeSlab {
    static constexpr int64_t kCarving = int64_t{1} << 48;
    std::atomic<int64_t> nLive;
};

// Empty slabs, shared by every size class and thread.
class CNodeSlabDepot {
public:
    static CNodeSlabDepot& X() {
        // Never destroyed: blocks may be freed by objects destroyed at exit.
        static CNodeSlabDepot* s_p = new CNodeSlabDepot;
        return *s_p;
    }
    // An empty slab, its count set for carving.
    SNodeSlab* mfn_p_Take() {
        void* p = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (!m_vecEmpty.empty()) {
                p = m_vecEmpty.back();
                m_vecEmpty.pop_back();
            } else {
                // Room for the slab's entry when it comes back, so that
                // taking it back cannot fail.
                m_vecEmpty.reserve(m_nSlabs + 1);
                p = CarveSlab();
                ++m_nSlabs;
            }
        }
        SNodeSlab* pSlab = ::new (p) SNodeSlab;
        pSlab->nLive.store(SNodeSlab::kCarving, std::memory_order_relaxed);
        return pSlab;
    }
    void mfn_v_Give(SNodeSlab* pSlab) noexcept {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_vecEmpty.push_back(pSlab);  // within the capacity reserved
    }
    // Slabs made so far, and those of them empty now.
    size_t mfn_n_SlabsMade() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_nSlabs;
    }
    size_t mfn_n_SlabsEmpty() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_vecEmpty.size();
    }

private:
    // Slabs are cut from mappings of kMappingBytes: aligned blocks of the
    // general heap would leave a gap of up to a slab beside each, and pages
    // of a mapping that no slab has reached yet take no memory.
    static constexpr size_t kMappingBytes = size_t{2} << 20;
    void* CarveSlab() {
        if (m_pCarve == m_pCarveEnd) {
            void* p = mmap(nullptr, kMappingBytes + kNodeSlabBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                           -1, 0);
            if (p == MAP_FAILED) throw std::bad_alloc();
            const uintptr_t u = (reinterpret_cast<uintptr_t>(p) + kNodeSlabBytes - 1) & ~(kNodeSlabBytes - 1);
            m_pCarve = reinterpret_cast<char*>(u);
            m_pCarveEnd = m_pCarve + kMappingBytes;
        }
        void* p = m_pCarve;
        m_pCarve += kNodeSlabBytes;
        return p;
    }

    std::mutex m_Mutex;
    std::vector<void*> m_vecEmpty;
    size_t m_nSlabs = 0;  // slabs ever made (all kept)
    char* m_pCarve = nullptr;  // the rest of the newest mapping
    char* m_pCarveEnd = nullptr;
};

inline void NodeSlabRelease(SNodeSlab* pSlab, int64_t nDelta) noexcept {
    if (pSlab->nLive.fetch_add(nDelta, std::memory_order_acq_rel) + nDelta == 0)
        CNodeSlabDepot::X().mfn_v_Give(pSlab);
}

// Blocks of kBlockBytes bytes.
template <size_t kBlockBytes>
class CNodePool {
public:
    static void* fn_p_Allocate() {
        SCarve& c = t_Carve;
        if (static_cast<size_t>(c.pEnd - c.pNext) < kBlockBytes) NewSlab(c);
        void* p = c.pNext;
        c.pNext += kBlockBytes;
        ++c.nCarved;
        if (c.bGone) Leave(c);  // the thread is ending: nothing may stay open
        return p;
    }
    static void fn_v_Free(void* p) noexcept {
        auto* pSlab = reinterpret_cast<SNodeSlab*>(reinterpret_cast<uintptr_t>(p) & ~(kNodeSlabBytes - 1));
        NodeSlabRelease(pSlab, -1);
    }

private:
    static_assert(kBlockBytes % 16 == 0 && kBlockBytes <= kMaxPooledBytes);
    struct SCarve {
        SNodeSlab* pSlab;
        char* pNext;
        char* pEnd;
        int64_t nCarved;
        bool bGone;
    };
    // Leaves the thread's slab when the thread ends.
    struct CLeaveAtExit {
        bool bArmed = false;
        ~CLeaveAtExit() {
            SCarve& c = t_Carve;
            Leave(c);
            c.bGone = true;
        }
    };

    static void Leave(SCarve& c) noexcept {
        if (!c.pSlab) return;
        SNodeSlab* pSlab = c.pSlab;
        const int64_t n = c.nCarved;
        c.pSlab = nullptr;
        c.pNext = c.pEnd = nullptr;
        c.nCarved = 0;
        NodeSlabRelease(pSlab, n - SNodeSlab::kCarving);
    }
    static void NewSlab(SCarve& c) {
        if (!c.bGone) t_LeaveAtExit.bArmed = true;  // registers the leaving
        SNodeSlab* pSlab = CNodeSlabDepot::X().mfn_p_Take();
        Leave(c);
        c.pSlab = pSlab;
        c.pNext = reinterpret_cast<char*>(pSlab) + kNodeSlabHeaderBytes;
        c.pEnd = reinterpret_cast<char*>(pSlab) + kNodeSlabBytes;
    }

    static inline thread_local SCarve t_Carve{};
    static inline thread_local CLeaveAtExit t_LeaveAtExit;
};

constexpr size_t PooledBlockBytes(size_t n) { return (n + 15) / 16 * 16; }

}  // namespace kvsa_detail

template <class T>
class CNodePoolAllocator {
public:
    using value_type = T;

    CNodePoolAllocator() noexcept = default;
    template <class U>
    CNodePoolAllocator(const CNodePoolAllocator<U>&) noexcept {}

    T* allocate(size_t n) {
        if constexpr (kPooled) {
            if (n == 1) return static_cast<T*>(Pool::fn_p_Allocate());
        }
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, size_t n) noexcept {
        if constexpr (kPooled) {
            if (n == 1) {
                Pool::fn_v_Free(p);
                return;
            }
        }
        std::allocator<T>().deallocate(p, n);
    }

    template <class U>
    bool operator==(const CNodePoolAllocator<U>&) const noexcept {
        return true;
    }
    template <class U>
    bool operator!=(const CNodePoolAllocator<U>&) const noexcept {
        return false;
    }

private:
    static constexpr bool kPooled = sizeof(T) <= kvsa_detail::kMaxPooledBytes && alignof(T) <= 16;
    using Pool = kvsa_detail::CNodePool<kvsa_detail::PooledBlockBytes(sizeof(T))>;
};
