#include "loginput/LineBlockPool.h"

#include <utility>

#include "base/Buffer.h"

std::shared_ptr<CBuffer> CLineBlockPool::mfn_p_Take(const std::shared_ptr<CLineBlockPool>& pPool, int nSize) {
    std::unique_ptr<CBuffer> pBlock;
    {
        std::lock_guard<std::mutex> lock(pPool->m_Mutex);
        if (!pPool->m_aFree.empty()) {
            pBlock = std::move(pPool->m_aFree.front());
            pPool->m_aFree.pop_front();
        }
    }
    if (!pBlock) pBlock = std::make_unique<CBuffer>();
    if (pBlock->mfn_i_GetBufferSize() != nSize) pBlock->mfn_v_SetBufferSize(nSize);
    // The shared_ptr gives the block back itself if its own allocation fails.
    return std::shared_ptr<CBuffer>(pBlock.release(), [pPool](CBuffer* p) { pPool->GiveBack(p); });
}

size_t CLineBlockPool::mfn_n_GetFreeCount() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_aFree.size();
}

void CLineBlockPool::GiveBack(CBuffer* p) {
    std::unique_ptr<CBuffer> pBlock(p);
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_aFree.size() >= kMaxFree) return;
    try {
        m_aFree.push_back(std::move(pBlock));
    } catch (...) {
        // No room for the entry: the block is freed instead.
    }
}
