/*
 * Presents one gzip stream as an archive whose single member has handle 0. Opening sets up the
 * zlib stream; the first read hands it to a read-ahead thread, which then supplies the data and
 * the caller's position. Since that thread uses the same stream, it must be stopped before the
 * stream is rewound or closed. Closing the member only rewinds it, while closing the archive
 * releases the stream.
 */
#include "loginput/GZipFile.h"

#include <strings.h>

#include <climits>

#include "app/EventLogManager.h"
#include "base/Globals.h"
#include "loginput/TarStream.h"

namespace {
constexpr const char* kUnit = "GZipFile";
}  // namespace

CGZipFile::~CGZipFile() { mfn_v_CloseCompressedFile(); }

bool CGZipFile::mfn_b_Init() {
    m_vDefExt = {"gz"};
    m_dwFlags = 1;
    m_iRecommendBlockSize = 65536;
    return true;
}

std::string CGZipFile::mfn_v_GetGZippedFileName(const std::string& sPath) {
    size_t iSlash = sPath.find_last_of("/:");
    std::string sBase = iSlash == std::string::npos ? sPath : sPath.substr(iSlash + 1);
    // The length test keeps a bare ".gz" from becoming an empty name: "/logs/app.log.GZ" gives
    // "app.log", but "/logs/.gz" stays ".gz".
    if (sBase.size() >= 4 && strcasecmp(sBase.c_str() + sBase.size() - 3, ".gz") == 0) sBase.resize(sBase.size() - 3);
    return sBase;
}

bool CGZipFile::mfn_b_OpenCompressedFile(const std::string& sPath) {
    if (mfn_b_IsOpenedCompressedFile(sPath)) return true;
    mfn_v_CloseCompressedFile();
    // Stored before the query below, which takes no path argument; each failure exit clears it
    // again.
    m_sCompressedFilePath = sPath;
    if (!mfn_b_GetLastModTimeandSize()) {
        m_sCompressedFilePath.clear();
        return false;
    }
    m_gz = gzopen(sPath.c_str(), "rb");
    if (!m_gz) {
        KVSA_DEBUG_ERROR_HERE();
        m_sCompressedFilePath.clear();
        return false;
    }
    gzbuffer(m_gz, 65536);
    m_sMemberName = mfn_v_GetGZippedFileName(sPath);
    return true;
}

void CGZipFile::mfn_v_CloseCompressedFile() {
    // Joins the inflating thread first; gzclose would otherwise free the stream while that thread
    // may still be reading it.
    m_ReadAhead.mfn_v_Stop();
    if (m_gz) gzclose(m_gz);
    m_gz = nullptr;
    m_sCompressedFilePath.clear();
}

bool CGZipFile::mfn_b_Member(int hFile, int iLine) {
    if (m_gz && hFile == 0) return true;
    fn_v_DebugErrorHere(kUnit, iLine);
    return false;
}

int CGZipFile::mfn_h_GetHandleByPathName(const std::string& sName) {
    if (m_gz && strcasecmp(sName.c_str(), m_sMemberName.c_str()) == 0) return 0;
    KVSA_DEBUG_ERROR_HERE();
    return -1;
}

bool CGZipFile::mfn_b_IsOpened(int hFile) { return mfn_b_Member(hFile, __LINE__); }

int CGZipFile::mfn_h_IsOpened(const std::string& sName) {
    return m_gz && strcasecmp(sName.c_str(), m_sMemberName.c_str()) == 0 ? 0 : -1;
}

bool CGZipFile::mfn_b_Close(int) {
    if (!m_gz) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    // Ends the read-ahead and drops its buffered blocks, so the next read starts a new one from
    // the rewound position.
    m_ReadAhead.mfn_v_Stop();
    if (gzseek(m_gz, 0, SEEK_SET) != 0) {
        // zlib does not rewind a stream that met damaged data: start afresh.
        gzclose(m_gz);
        m_gz = gzopen(m_sCompressedFilePath.c_str(), "rb");
        if (!m_gz) {
            KVSA_DEBUG_ERROR_HERE();
            m_sCompressedFilePath.clear();
            return false;
        }
        gzbuffer(m_gz, 65536);
    }
    return true;
}

int CGZipFile::mfn_i_Read(int hFile, void* pBuf, unsigned int uCount) {
    if (!mfn_b_Member(hFile, __LINE__)) return -1;
    // The byte count is returned as an int, so a larger request is cut to what that can hold.
    if (uCount > INT_MAX) uCount = INT_MAX;
    // Started at the stream's current offset, so that positions count on from there; later reads
    // find it running and continue from its blocks.
    if (!m_ReadAhead.mfn_b_IsRunning()) m_ReadAhead.mfn_v_Start(m_gz, gztell(m_gz), m_sCompressedFilePath);
    std::string sErr;
    int n = m_ReadAhead.mfn_i_Read(pBuf, uCount, sErr);
    if (n < 0) {
        // A truncated stream shows as an end with Z_BUF_ERROR; a damaged
        // one as Z_DATA_ERROR. Neither is a clean end of the log.
        KVSA_LOG_ERROR_MSG(fn_s_Format("%s in gzip file %s after %lld bytes",
                                       sErr.empty() ? "read error" : sErr.c_str(), m_sCompressedFilePath.c_str(),
                                       static_cast<long long>(m_ReadAhead.mfn_i64_Tell())));
        return -1;
    }
    return n;
}

int64_t CGZipFile::mfn_i64_Tell(int hFile) {
    if (!mfn_b_Member(hFile, __LINE__)) return -1;
    // While the thread runs, gztell would show how far it has inflated, not what the caller has
    // received, so the count of delivered bytes is used.
    return m_ReadAhead.mfn_b_IsRunning() ? m_ReadAhead.mfn_i64_Tell() : gztell(m_gz);
}

bool CGZipFile::mfn_b_GetFileAtrri(int hFile, unsigned int& dwAttr) {
    if (!mfn_b_Member(hFile, __LINE__)) return false;
    dwAttr = 0;
    return true;
}

bool CGZipFile::mfn_b_GetFileInfo(int hFile, sCompressedFileInfo& info) {
    if (!mfn_b_Member(hFile, __LINE__)) return false;
    info.m_sFileName = m_sMemberName;
    info.m_i64UnCompressedSize = -1;
    info.m_tmLastModified = m_tmLastModified;
    return true;
}

bool CGZipFile::mfn_b_GetFileName(int hFile, std::string& sName) {
    if (!mfn_b_Member(hFile, __LINE__)) return false;
    sName = m_sMemberName;
    return true;
}
