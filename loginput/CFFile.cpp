/*
 * Gives its callers one byte stream over two sources: a stdio stream in mode 0, or a member handle
 * of an archive handler in mode 1. Opening first closes the previous source and stores the new
 * mode only on success; later calls branch on that mode. Reads, positions and lengths pass to
 * stdio or to the handler, while a seek inside a member is made by reading forward. Closing leaves
 * the mode as it was, so the pointers, not the mode, tell whether a source is open.
 */
#include "loginput/CFFile.h"

#include <sys/types.h>

#include "app/EventLogManager.h"
#include "base/Buffer.h"
#include "base/Globals.h"
#include "loginput/CompressedFile.h"

namespace {
constexpr const char* kUnit = "CFFile";
}  // namespace

CCFFile::~CCFFile() { mfn_v_Close(); }

bool CCFFile::mfn_b_Open(const std::string& sPath) {
    mfn_v_Close();
    m_pFile = fopen(sPath.c_str(), "rb");
    if (!m_pFile) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    m_dwMode = 0;
    m_sName = sPath;
    return true;
}

bool CCFFile::mfn_b_Open(CCompressedFile* pHandler, const std::string& sMember) {
    mfn_v_Close();
    if (!pHandler) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    int hFile = pHandler->mfn_h_Open(sMember);
    // The handler is stored only once the member is open, so after a failure mfn_v_Close has
    // nothing to hand back to it.
    if (hFile == -1) {
        m_hFile = -1;
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    m_pHandler = pHandler;
    m_hFile = hFile;
    m_dwMode = 1;
    m_sName = sMember;
    return true;
}

unsigned int CCFFile::mfn_n_Read(void* pBuf, unsigned int uCount) {
    if (m_dwMode == 0) {
        if (!m_pFile) {
            KVSA_DEBUG_ERROR_HERE();
            return static_cast<unsigned int>(-1);
        }
        size_t n = fread(pBuf, 1, uCount, m_pFile);
        // A short count without ferror is simply the end of the file. On an error the bytes
        // already read are still returned: 100 bytes before the error give 100, and -1 is left for
        // a call that got none.
        if (n < uCount && ferror(m_pFile)) {
            KVSA_DEBUG_ERROR_HERE();
            if (n == 0) return static_cast<unsigned int>(-1);
        }
        return static_cast<unsigned int>(n);
    }
    if (m_dwMode == 1) {
        if (!m_pHandler) {
            KVSA_DEBUG_ERROR_HERE();
            return static_cast<unsigned int>(-1);
        }
        int n = m_pHandler->mfn_i_Read(m_hFile, pBuf, uCount);
        if (n == -1) KVSA_DEBUG_ERROR_HERE();
        return static_cast<unsigned int>(n);
    }
    return static_cast<unsigned int>(-1);
}

void CCFFile::mfn_v_Close() {
    // The handler closes the member but is not deleted, since it belongs to the caller. Clearing
    // the pointers makes a second call, such as the destructor's after an explicit close, do
    // nothing.
    if (m_pHandler && m_hFile != -1) {
        m_pHandler->mfn_b_Close(m_hFile);
        m_hFile = -1;
        m_pHandler = nullptr;
    }
    if (m_pFile) {
        fclose(m_pFile);
        m_pFile = nullptr;
    }
}

int64_t CCFFile::mfn_i64_GetPosition() {
    if (m_dwMode == 0 && m_pFile) {
        off_t pos = ftello(m_pFile);
        if (pos >= 0) return static_cast<int64_t>(pos);
    } else if (m_dwMode == 1 && m_pHandler) {
        int64_t pos = m_pHandler->mfn_i64_Tell(m_hFile);
        if (pos != -1) return pos;
    }
    KVSA_DEBUG_ERROR_HERE();
    return 0;
}

int64_t CCFFile::mfn_i64_GetLength() {
    if (m_dwMode == 0 && m_pFile) {
        off_t cur = ftello(m_pFile);
        // The size is found by moving to the end and back. It is returned only if the move back
        // succeeded, so a caller in the middle of the file goes on at the same byte.
        if (cur >= 0 && fseeko(m_pFile, 0, SEEK_END) == 0) {
            off_t end = ftello(m_pFile);
            if (fseeko(m_pFile, cur, SEEK_SET) == 0 && end >= 0) return static_cast<int64_t>(end);
        }
    } else if (m_dwMode == 1 && m_pHandler) {
        return m_pHandler->mfn_i64_GetUnCompressedLength(m_hFile);
    }
    KVSA_DEBUG_ERROR_HERE();
    return 0;
}

bool CCFFile::mfn_b_Seek(int64_t i64Offset, int iOrigin) {
    if (m_dwMode == 0) {
        if (!m_pFile || fseeko(m_pFile, static_cast<off_t>(i64Offset), iOrigin) != 0) {
            KVSA_DEBUG_ERROR_HERE();
            return false;
        }
        return true;
    }
    if (!m_pHandler) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    int64_t i64Cur = m_pHandler->mfn_i64_Tell(m_hFile);
    if (i64Cur < 0) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    int64_t i64Target = i64Offset;
    // At position 100 an offset of 50 gives 150 from the current place; with a length of 1000, an
    // offset of -200 from the end gives 800. Other origins count from the start.
    if (iOrigin == 1)
        i64Target = i64Cur + i64Offset;
    else if (iOrigin == 2)
        i64Target = m_pHandler->mfn_i64_GetUnCompressedLength(m_hFile) + i64Offset;
    if (i64Target < i64Cur) {
        // A member is read forward only; it cannot be rewound.
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    if (i64Target == i64Cur) return true;

    int64_t i64Left = i64Target - i64Cur;
    try {
        CMemBuffer scratch;
        char* pBuf = scratch.GetBufferSetLength(static_cast<int>(kSeekChunk));
        if (!pBuf) {
            KVSA_DEBUG_ERROR_HERE();
            return false;
        }
        while (i64Left > 0) {
            // With 10 MiB to skip, the rounds read 4, 4 and 2 MiB.
            unsigned int uChunk = i64Left < kSeekChunk ? static_cast<unsigned int>(i64Left) : kSeekChunk;
            unsigned int n = mfn_n_Read(pBuf, uChunk);
            // Tested before the subtraction, because -1 is held here as 4294967295 and would be
            // taken off as a byte count.
            if (n == static_cast<unsigned int>(-1)) break;
            i64Left -= n;
            // Less than a full chunk ends the loop, whether it was the smaller last chunk or the
            // member ran out; what remains in i64Left then decides the result.
            if (n != kSeekChunk) break;
        }
    } catch (...) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    if (i64Left != 0) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    return true;
}

bool CCFFile::mfn_b_IsValid() {
    if (m_dwMode == 0) return m_pFile != nullptr;
    if (m_dwMode == 1) return m_pHandler && m_pHandler->mfn_b_IsOpened(m_hFile);
    return false;
}
