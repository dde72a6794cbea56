// CFlatPtrMap<VALUE>: a small open-addressing map from an address (or a
// small integer cast to one) to a value, for the run-time sets the record
// loop asks once or more per record: the items a visitor met in its open
// visit, the referrer pairs of a stolen object. One probe usually touches one
// cache line, where a chained map touches a bucket and a node apart.
//
// Slots: key, value and the generation that made them live. Emptying the
// map (a new visit) only advances the generation, so it costs nothing
// however many entries were in it; the slot table stays for the next use
// unless it grew past kKeepSlots, in which case it goes back to the arena.
// The table comes from g_FixedStrMapAllocator and is freed by mfn_v_Release
// or the destructor. The map has no order: its one walk (mfn_v_ForEachKey)
// serves callers that put what they find in an order of their own before
// any of it is written. Not thread-safe (one map belongs to one
// thread's record loop); a copy starts empty.
//
// Capacity is a power of two, at least kInitialSlots; the table grows
// (doubling) before it is three quarters full. A pointer to a value stays
// valid only until the next insert.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>

#include "base/FixedStrMapAllocator.h"

template <class VALUE>
class CFlatPtrMap {
public:
    static constexpr unsigned int kInitialSlots = 16;
    // Tables larger than this are not kept when the map is emptied.
    static constexpr unsigned int kKeepSlots = 1024;

    CFlatPtrMap() = default;
    CFlatPtrMap(const CFlatPtrMap&) {}
    CFlatPtrMap& operator=(const CFlatPtrMap& o) {
        if (this != &o) RemoveAll();
        return *this;
    }
    ~CFlatPtrMap() { mfn_v_Release(); }

    // The value of pKey, inserted value-initialised when it is new (bInserted
    // tells which). Throws std::bad_alloc when the arena cannot grow the
    // table (the map is unchanged then).
    // The common cases (found, or inserted without growing) are inline at
    // the caller: the record loop asks two or more times per record.
    VALUE& mfn_r_FindOrInsert(const void* pKey, bool& bInserted) {
        if (m_pSlots) [[likely]] {
            CSlot* p = Probe(pKey);
            if (p->m_nGen == m_nGen) {
                bInserted = false;
                return p->m_value;
            }
            if ((m_nCount + 1) * 4 <= m_nCapacity * 3) [[likely]]
                return Fill(p, pKey, bInserted);
        }
        return InsertGrowing(pKey, bInserted);
    }
    VALUE& operator[](const void* pKey) {
        bool bInserted = false;
        return mfn_r_FindOrInsert(pKey, bInserted);
    }
    // Whether pKey was new; inserts it.
    bool mfn_b_Insert(const void* pKey) {
        bool bInserted = false;
        mfn_r_FindOrInsert(pKey, bInserted);
        return bInserted;
    }
    // The value of pKey or null; allocates nothing.
    VALUE* mfn_p_Lookup(const void* pKey) {
        if (!m_pSlots) return nullptr;
        CSlot* p = Probe(pKey);
        return p->m_nGen == m_nGen ? &p->m_value : nullptr;
    }

    // Hints to the processor that pKey is looked up soon; changes nothing.
    void mfn_v_Prefetch(const void* pKey) const {
        if (m_pSlots) __builtin_prefetch(&m_pSlots[Home(pKey)]);
    }

    unsigned int GetCount() const { return m_nCount; }
    // Calls f(key, value) for every live entry, in slot order (no order a
    // caller may keep).
    template <class F>
    void mfn_v_ForEachKey(F&& f) const {
        if (!m_pSlots || m_nCount == 0) return;
        for (unsigned int i = 0; i < m_nCapacity; ++i)
            if (m_pSlots[i].m_nGen == m_nGen) f(m_pSlots[i].m_pKey, m_pSlots[i].m_value);
    }
    bool IsEmpty() const { return m_nCount == 0; }
    // Slots of the table (of the next one when none is held).
    unsigned int GetHashTableSize() const { return m_nCapacity; }

    // Empties the map; a table up to kKeepSlots slots stays for reuse.
    void RemoveAll() {
        m_nCount = 0;
        if (!m_pSlots) return;
        if (m_nCapacity > kKeepSlots) {
            mfn_v_Release();
            return;
        }
        if (++m_nGen == 0) {
            // The generation wrapped: no slot may look live.
            std::memset(static_cast<void*>(m_pSlots), 0, sizeof(CSlot) * m_nCapacity);
            m_nGen = 1;
        }
    }
    // Empties the map and returns its table to the arena; the capacity
    // stays as the size of the next table, up to kKeepSlots.
    void mfn_v_Release() {
        m_nCount = 0;
        if (m_nCapacity > kKeepSlots) m_nCapacity = kInitialSlots;
        if (!m_pSlots) return;
        g_FixedStrMapAllocator.free(m_pSlots);
        m_pSlots = nullptr;
    }

private:
    struct CSlot {
        const void* m_pKey;
        VALUE m_value;
        unsigned int m_nGen;  // live when equal to the map's generation
    };

    // Fibonacci hashing: the multiply spreads aligned addresses and small
    // integers alike over the top bits.
    unsigned int Home(const void* pKey) const {
        const uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pKey)) * 0x9E3779B97F4A7C15ull;
        return static_cast<unsigned int>(h >> 32) & (m_nCapacity - 1);
    }
    // The slot of pKey, or the free slot where it would go.
    CSlot* Probe(const void* pKey) const {
        const unsigned int nMask = m_nCapacity - 1;
        for (unsigned int i = Home(pKey);; i = (i + 1) & nMask) {
            CSlot* p = &m_pSlots[i];
            if (p->m_nGen != m_nGen || p->m_pKey == pKey) return p;
        }
    }

    VALUE& Fill(CSlot* p, const void* pKey, bool& bInserted) {
        p->m_pKey = pKey;
        p->m_value = VALUE();
        p->m_nGen = m_nGen;
        ++m_nCount;
        bInserted = true;
        return p->m_value;
    }
    // An insert that first needs a table, or a larger one.
    [[gnu::noinline]] VALUE& InsertGrowing(const void* pKey, bool& bInserted) {
        if (!m_pSlots) Allocate(m_nCapacity);
        CSlot* p = Probe(pKey);
        if (p->m_nGen == m_nGen) {
            bInserted = false;
            return p->m_value;
        }
        if ((m_nCount + 1) * 4 > m_nCapacity * 3) {
            Grow();
            p = Probe(pKey);
        }
        return Fill(p, pKey, bInserted);
    }

    void Allocate(unsigned int nCapacity) {
        const size_t nBytes = sizeof(CSlot) * nCapacity;
        if (nBytes > 0x7FFFFFF0u) throw std::bad_alloc();
        auto* p = static_cast<CSlot*>(g_FixedStrMapAllocator.mfn_p_MallocAligned(static_cast<unsigned int>(nBytes)));
        std::memset(static_cast<void*>(p), 0, nBytes);
        m_pSlots = p;
        m_nCapacity = nCapacity;
        m_nGen = 1;
    }

    void Grow() {
        CSlot* pOld = m_pSlots;
        const unsigned int nOld = m_nCapacity;
        const unsigned int nOldGen = m_nGen;
        m_pSlots = nullptr;
        try {
            Allocate(nOld * 2);
        } catch (...) {
            m_pSlots = pOld;
            m_nCapacity = nOld;
            m_nGen = nOldGen;
            throw;
        }
        for (unsigned int i = 0; i < nOld; ++i) {
            if (pOld[i].m_nGen != nOldGen) continue;
            CSlot* p = Probe(pOld[i].m_pKey);
            *p = pOld[i];
            p->m_nGen = m_nGen;
        }
        g_FixedStrMapAllocator.free(pOld);
    }

    CSlot* m_pSlots = nullptr;
    unsigned int m_nCapacity = kInitialSlots;
    unsigned int m_nCount = 0;
    unsigned int m_nGen = 1;
};
