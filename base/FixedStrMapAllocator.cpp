#include "base/FixedStrMapAllocator.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "app/EventLogManager.h"
#include "base/Globals.h"

namespace {
constexpr const char* kUnit = "FixedStrMapAllocator";
}  // namespace

constinit CFixedStrMapAllocator g_FixedStrMapAllocator;

CFixedStrMapAllocator::~CFixedStrMapAllocator() {
    ReturnBlocks();
    std::free(m_ppBlocks);
    m_ppBlocks = nullptr;
    m_nBlockRoom = 0;
    m_bShutDown = true;
}

char* CFixedStrMapAllocator::NewBlock(size_t nBytes) { return new char[nBytes]; }

void CFixedStrMapAllocator::AppendBlock(char* pBlock) {
    if (m_nBlocks == m_nBlockRoom) {
        size_t nRoom = m_nBlockRoom ? m_nBlockRoom * 2 : kInitialBlockRoom;
        void* p = std::realloc(m_ppBlocks, nRoom * sizeof(char*));
        if (!p) {
            delete[] pBlock;
            throw std::bad_alloc();
        }
        m_ppBlocks = static_cast<char**>(p);
        m_nBlockRoom = nRoom;
    }
    m_ppBlocks[m_nBlocks++] = pBlock;
}

void* CFixedStrMapAllocator::Take(unsigned int n, unsigned int nAlign) {
    if (n > static_cast<unsigned int>(INT_MAX)) throw std::bad_alloc();
    // Room for the worst alignment step and the size word.
    const size_t nNeed = static_cast<size_t>(n) + (nAlign - 1) + 4;
    if (nNeed > kBlockSize) {
        // Too large for any block: a block of its own, kept before the bump
        // block so that small items continue where they were.
        char* pBig = NewBlock(nNeed);
        if (m_nBlocks == 0) {
            AppendBlock(pBig);
        } else {
            AppendBlock(m_ppBlocks[m_nBlocks - 1]);
            m_ppBlocks[m_nBlocks - 2] = pBig;
        }
        char* p = pBig + 4;
        while (reinterpret_cast<uintptr_t>(p) % nAlign) ++p;
        int nWord = static_cast<int>(n);
        std::memcpy(p - 4, &nWord, 4);
        ++m_nItemsTaken;
        m_nBytesTaken += n;
        if (!m_pCursor) {
            // No bump block yet: leave the big block full.
            m_pCursor = m_pBlockEnd = pBig + nNeed;
        }
        return p;
    }
    if (!m_pCursor || static_cast<size_t>(m_pBlockEnd - m_pCursor) < nNeed) {
        char* pBlock = NewBlock(kBlockSize);
        AppendBlock(pBlock);
        m_pCursor = pBlock;
        m_pBlockEnd = pBlock + kBlockSize;
    }
    // The item's data, not its size word, sits on the alignment boundary.
    uintptr_t a = reinterpret_cast<uintptr_t>(m_pCursor) + 4;
    a = (a + nAlign - 1) & ~static_cast<uintptr_t>(nAlign - 1);
    char* p = reinterpret_cast<char*>(a);
    int nWord = static_cast<int>(n);
    std::memcpy(p - 4, &nWord, 4);
    ++m_nItemsTaken;
    m_nBytesTaken += n;
    m_pCursor = p + n;
    return p;
}

void CFixedStrMapAllocator::free(void* p) {
    if (!p || m_bShutDown) return;
    char* pItem = static_cast<char*>(p);
    int s = 0;
    std::memcpy(&s, pItem - 4, 4);
    if (s < 0) {
        KVSA_DEBUG_ERROR_MSG("memmory was released");
        return;
    }
    ++m_nItemsFreed;
    int nNeg = -s;
    std::memcpy(pItem - 4, &nNeg, 4);
    m_nBytesFreed += static_cast<unsigned int>(s);
    if (m_nItemsFreed == m_nItemsTaken && m_nBytesFreed == m_nBytesTaken) ReturnBlocks();
}

void CFixedStrMapAllocator::mfn_v_ReleaseAll() { ReturnBlocks(); }

void CFixedStrMapAllocator::ReturnBlocks() {
    for (size_t i = 0; i < m_nBlocks; ++i) delete[] m_ppBlocks[i];
    m_nBlocks = 0;
    m_nItemsTaken = m_nBytesTaken = m_nItemsFreed = m_nBytesFreed = 0;
    m_pCursor = m_pBlockEnd = nullptr;
}
