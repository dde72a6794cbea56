/*
 * Hands out and returns a map's linked node blocks through one shared allocator, keeping the
 * newest block at the head.
 */
#include "base/KPlex.h"

#include "app/EventLogManager.h"
#include "base/FixedStrMapAllocator.h"
#include "base/Globals.h"
#include "base/KException.h"

namespace {
constexpr const char* kUnit = "KPlex";
}  // namespace

CKPlex* CKPlex::Create(CKPlex*& pHead, unsigned int nMax, unsigned int cbElement) {
    if (nMax == 0 || cbElement == 0) {
        KVSA_LOG_ERROR("invalid parameter");
        throw CKException("invalid parameter");
    }
    CKPlex* p = static_cast<CKPlex*>(g_FixedStrMapAllocator.mfn_p_MallocAligned(nMax * cbElement + sizeof(CKPlex)));
    p->pNext = pHead;
    pHead = p;
    return p;
}

void CKPlex::FreeDataChain() {
    CKPlex* p = this;
    while (p) {
        // The link must be read before free, because it lives inside the block being released.
        CKPlex* pNext = p->pNext;
        g_FixedStrMapAllocator.free(p);
        p = pNext;
    }
}
