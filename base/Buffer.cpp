/*
 * Keeps one heap block per object and replaces it by freeing the old block before allocating the
 * new one, so pointers taken earlier are dead once the block is replaced.
 */
#include "base/Buffer.h"

#include <new>

#include "app/EventLogManager.h"
#include "base/Globals.h"

CBuffer::~CBuffer() { mfn_v_ReleaseBuffer(); }

void CBuffer::mfn_v_SetBufferSize(int n) {
    mfn_v_ReleaseBuffer();
    if (n > 0) {
        m_pData = new unsigned char[n];
        // Set after new has returned, so a throw leaves null and 0 in step.
        m_iSize = n;
    } else
        fn_v_DebugErrorHere("Buffer2", __LINE__);
}

void CBuffer::mfn_v_SetGrowSize(int n) {
    // With 100 bytes held, n = 80 stops here and n = 200 reallocates.
    if (m_pData && n <= m_iSize) return;
    mfn_v_SetBufferSize(n);
}

void CBuffer::mfn_v_ReleaseBuffer() {
    delete[] m_pData;
    m_pData = nullptr;
    m_iSize = 0;
}

CMemBuffer::~CMemBuffer() { mfn_v_Release(); }

char* CMemBuffer::GetBufferSetLength(int n) {
    mfn_v_Release();
    if (n <= 0) {
        fn_v_DebugErrorMessage("MemBuffer", __LINE__, "Error parameter");
        return nullptr;
    }
    try {
        m_pData = new char[n];
    } catch (...) {
        m_pData = nullptr;
        fn_v_DebugErrorMessage("MemBuffer", __LINE__, fn_s_Format("failed in allocating memory : %d", n));
    }
    return m_pData;
}

void CMemBuffer::mfn_v_Release() {
    delete[] m_pData;
    m_pData = nullptr;
}
