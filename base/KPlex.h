// CKPlex: the header of one node block of an arena map. A map keeps the
// pointer to its newest block; each block links to the next older one. The
// nodes of a block start right after the 8-byte header, on an 8-byte
// boundary. Blocks come from g_FixedStrMapAllocator and go back to it with
// FreeDataChain().
#pragma once

struct CKPlex {
    CKPlex* pNext;

    // Nodes of this block.
    void* data() { return this + 1; }

    // Takes an arena item of nMax * cbElement + 8 bytes (32-bit arithmetic),
    // links the old head behind it and makes it the head. Throws
    // CKException("invalid parameter") when either argument is 0.
    static CKPlex* Create(CKPlex*& pHead, unsigned int nMax, unsigned int cbElement);

    // Frees this block and every older block of its chain. Callers holding a
    // null head simply skip the call.
    void FreeDataChain();
};

static_assert(sizeof(CKPlex) == 8, "node blocks start 8 bytes after their header");
