#include "loginput/GzReadAhead.h"

#include <algorithm>
#include <cstring>

#include "loginput/TarStream.h"

void CGzReadAhead::mfn_v_Start(gzFile gz, int64_t i64Pos, const std::string& sPath) {
    mfn_v_Stop();
    m_gz = gz;
    m_sPath = sPath;
    m_aBlocks.assign(kBlocks, SBlock());
    for (SBlock& b : m_aBlocks) b.aData.resize(kBlock);
    m_nFilled = m_iHead = m_nOffset = 0;
    m_bStop = m_bFailed = false;
    m_sFailErr.clear();
    m_i64Delivered = i64Pos;
    m_Thread = std::thread(&CGzReadAhead::mfn_v_Run, this);
}

void CGzReadAhead::mfn_v_Stop() {
    if (!m_Thread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_bStop = true;
    }
    m_cvFreed.notify_all();
    m_Thread.join();
    m_gz = nullptr;
}

void CGzReadAhead::mfn_v_Run() {
    size_t iFill = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            m_cvFreed.wait(lock, [this] { return m_bStop || m_nFilled < kBlocks; });
            if (m_bStop) return;
        }
        // The block at iFill is free: only this thread touches it now.
        SBlock& b = m_aBlocks[iFill];
        b.nLen = 0;
        b.eEnd = emEndNone;
        b.sErr.clear();
        while (b.nLen < kBlock) {
            int n = gzread(m_gz, b.aData.data() + b.nLen, kUnit);
            int err = Z_OK;
            std::string sErr = fn_s_GzError(m_gz, m_sPath, &err);
            if (n < 0 || (n == 0 && err != Z_OK)) {
                b.eEnd = n < 0 ? emEndDamaged : emEndTruncated;
                b.sErr = sErr;
                break;
            }
            if (n == 0) {
                b.eEnd = emEndClean;
                break;
            }
            b.nLen += static_cast<size_t>(n);
        }
        bool bEnd = b.eEnd != emEndNone;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            ++m_nFilled;
        }
        m_cvFilled.notify_one();
        if (bEnd) return;
        iFill = (iFill + 1) % kBlocks;
    }
}

int CGzReadAhead::mfn_i_Read(void* pBuf, unsigned uCount, std::string& sErr) {
    if (m_bFailed) {
        sErr = m_sFailErr;
        return -1;
    }
    char* pOut = static_cast<char*>(pBuf);
    size_t nGot = 0;
    while (nGot < uCount) {
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            m_cvFilled.wait(lock, [this] { return m_nFilled > 0 || !m_Thread.joinable(); });
            if (m_nFilled == 0) break;  // not started: nothing to hand out
        }
        SBlock& b = m_aBlocks[m_iHead];
        size_t nCopy = std::min(b.nLen - m_nOffset, static_cast<size_t>(uCount) - nGot);
        std::memcpy(pOut + nGot, b.aData.data() + m_nOffset, nCopy);
        nGot += nCopy;
        m_nOffset += nCopy;
        if (m_nOffset < b.nLen) break;  // the read is full
        if (b.eEnd == emEndNone) {
            m_iHead = (m_iHead + 1) % kBlocks;
            m_nOffset = 0;
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                --m_nFilled;
            }
            m_cvFreed.notify_one();
            continue;
        }
        // The stream ends behind this block's data.
        if (b.eEnd == emEndClean) break;
        if (b.eEnd == emEndTruncated && nGot > 0) break;  // this read gets its bytes; the next one fails
        // A truncated stream with nothing left, or damage within this read:
        // zlib's read of this range fails as a whole.
        m_bFailed = true;
        m_sFailErr = b.sErr;
        sErr = b.sErr;
        return -1;
    }
    m_i64Delivered += static_cast<int64_t>(nGot);
    return static_cast<int>(nGot);
}
