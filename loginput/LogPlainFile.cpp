/*
 * Wraps one stdio stream whose handle doubles as the open flag: reading, seeking and position
 * queries test it first, and failures come back as return values, with a line logged in debug
 * mode.
 */
#include "loginput/LogPlainFile.h"

#include "app/EventLogManager.h"
#include "base/Globals.h"

namespace {
void DebugError(int iLine) {
    if (g_bDebugMode) LOGDEBUG("%s(%d) : ERROR! ", "CFFile", iLine);
}
}  // namespace

CLogPlainFile::~CLogPlainFile() { mfn_v_Close(); }

bool CLogPlainFile::mfn_b_Open(const std::string& sPath) {
    mfn_v_Close();
    m_pFile = std::fopen(sPath.c_str(), "rb");
    if (!m_pFile) {
        DebugError(__LINE__);
        return false;
    }
    // Set only on success, so after a failed open the name is still that of the last file opened.
    m_sName = sPath;
    return true;
}

uint32_t CLogPlainFile::mfn_n_Read(void* pBuf, uint32_t n) {
    if (!m_pFile) {
        DebugError(__LINE__);
        return 0xFFFFFFFFu;
    }
    size_t nRead = std::fread(pBuf, 1, n, m_pFile);
    // A short count alone may just be the end of the data; on a real error the bytes already read
    // are not reported.
    if (nRead < n && std::ferror(m_pFile)) {
        DebugError(__LINE__);
        return 0xFFFFFFFFu;
    }
    return static_cast<uint32_t>(nRead);
}

void CLogPlainFile::mfn_v_Close() {
    if (m_pFile) std::fclose(m_pFile);
    // Nulling the handle lets the destructor or a reopen close again harmlessly.
    m_pFile = nullptr;
}

int64_t CLogPlainFile::mfn_i64_GetPosition() {
    if (!m_pFile) {
        DebugError(__LINE__);
        return 0;
    }
    off_t pos = ftello(m_pFile);
    // A failed ftello also yields 0, but without a debug line.
    return pos < 0 ? 0 : static_cast<int64_t>(pos);
}

bool CLogPlainFile::mfn_b_Seek(int64_t iOffset, int iOrigin) {
    if (!m_pFile || fseeko(m_pFile, static_cast<off_t>(iOffset), iOrigin) != 0) {
        DebugError(__LINE__);
        return false;
    }
    return true;
}
