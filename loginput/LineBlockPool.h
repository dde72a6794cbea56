// CLineBlockPool: the line buffers of one log reader, given out again once
// whoever held them (read-ahead batches) let go of them, oldest first.
//
// Why oldest first: a block let go of was last read by the cores that
// analysed its records, and the reader's next read() into it must take every
// one of its cache lines back from them. The block let go of last is the one
// those cores still hold most of: in a read-ahead run a fresh heap block (the
// heap hands the chunk freed last out first) cost the kernel's copy into it
// about three times what it costs on one core. The oldest one has had the
// most time to leave their caches. Waiting blocks are memory at the peak, so
// any waiting block is handed out: holding 16 or more back would make the
// copy about as cheap as on one core, for as many MiB more.
//
// Ownership and threads: the pool lives as long as its owner's handle or any
// block taken from it. Blocks may be let go of on any thread (the last
// shared_ptr's release gives the block back under the pool's lock); mfn_p_Take
// is called from one thread at a time. At most kMaxFree blocks wait; one
// given back beyond that is freed.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>

class CBuffer;

class CLineBlockPool {
public:
    static constexpr size_t kMaxFree = 8;

    CLineBlockPool() = default;
    CLineBlockPool(const CLineBlockPool&) = delete;
    CLineBlockPool& operator=(const CLineBlockPool&) = delete;

    // A block of nSize bytes (nSize > 0), uncleared: the oldest waiting one,
    // resized when it has another size, or a new one. The block goes back
    // to pPool when its last shared_ptr is released. Throws std::bad_alloc.
    static std::shared_ptr<CBuffer> mfn_p_Take(const std::shared_ptr<CLineBlockPool>& pPool, int nSize);

    // Blocks waiting to be taken again (for tests).
    size_t mfn_n_GetFreeCount() const;

private:
    void GiveBack(CBuffer* p);

    mutable std::mutex m_Mutex;
    std::deque<std::unique_ptr<CBuffer>> m_aFree;  // oldest first
};
