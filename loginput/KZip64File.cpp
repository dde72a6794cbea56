/*
 * Adapts CZipArchive to the compressed-file interface, using an entry's index as its handle. A
 * caller opens the archive, finds a member by walking the entries or by name, opens it and reads
 * it forward. m_pCurEntry, m_hCurFile and m_i64ReadBytes describe the open member and are reset
 * together, with a null m_pCurEntry meaning that none is open. Exceptions thrown while opening or
 * reading end here as log lines and failure values.
 */
#include "loginput/KZip64File.h"

#include <climits>

#include "app/EventLogManager.h"
#include "base/Globals.h"

namespace {
constexpr const char* kUnit = "KZip64File";

const char* const kNotSupported = "this function is not supported in zip64 lib";

}  // namespace

CKZip64File::~CKZip64File() { m_Archive.Close(); }

bool CKZip64File::mfn_b_Init() {
    m_vDefExt = {"zip"};
    m_dwFlags = 1;
    m_iRecommendBlockSize = 65536;
    m_pCurEntry = nullptr;
    m_hCurFile = -1;
    return true;
}

bool CKZip64File::mfn_b_OpenCompressedFile(const std::string& sPath) {
    try {
        m_Archive.Open(sPath);
    } catch (const std::exception& e) {
        KVSA_LOG_ERROR_MSG(fn_s_Format("Failed in openning zip file %s, %s", sPath.c_str(), e.what()));
        return false;
    }
    return true;
}

void CKZip64File::mfn_v_CloseCompressedFile() {
    m_pCurEntry = nullptr;
    m_hCurFile = -1;
    m_i64ReadBytes = 0;
    m_Archive.Close();
}

// Returns the first entry at or after iFrom that is no directory, or -1 when there is none. With a
// directory at 0 and files at 1 and 2, starting from 0 gives 1, and the next call, from 2, gives
// 2.
int CKZip64File::mfn_h_NextNonDir(int iFrom) {
    for (int i = iFrom < 0 ? 0 : iFrom; i < m_Archive.GetCount(); ++i) {
        const CZipFileHeader* h = m_Archive.GetFileInfo(i);
        if (!h) {
            KVSA_DEBUG_ERROR_HERE();
            return -1;
        }
        if (!h->IsDirectory()) return i;
    }
    return -1;
}

int CKZip64File::mfn_h_GetHandleByPathName(const std::string& sName) {
    int i = m_Archive.FindFile(sName);
    // Translates the archive's own not-found value into the -1 that handles use here.
    return i == CZipArchive::kNotFound ? -1 : i;
}

int CKZip64File::mfn_h_IsOpened(const std::string& sName) {
    if (!m_pCurEntry) return -1;
    int h = mfn_h_GetHandleByPathName(sName);
    // A name that exists but belongs to another entry than the open one also gives -1.
    return h != -1 && h == m_hCurFile ? h : -1;
}

int CKZip64File::mfn_h_Open(const std::string& sName) {
    int h = mfn_h_GetHandleByPathName(sName);
    if (h != -1 && !mfn_b_OpenByHandle(h)) return -1;
    return h;
}

bool CKZip64File::mfn_b_OpenByHandle(int hFile) {
    if (m_pCurEntry) KVSA_DEBUG_ERROR_MSG("zip file has not been closed");
    // Cleared before the attempt, so that after a failed open mfn_i_Read refuses instead of using
    // the previous member's handle.
    m_pCurEntry = nullptr;
    m_hCurFile = -1;
    m_i64ReadBytes = 0;
    try {
        if (!m_Archive.OpenFile(hFile)) {
            KVSA_DEBUG_ERROR_HERE();
            return false;
        }
    } catch (const std::exception& e) {
        KVSA_LOG_ERROR_MSG(fn_s_Format("zip exception %s", e.what()));
        return false;
    }
    // Set only once the archive has opened the entry. The pointer is borrowed from the archive, so
    // mfn_v_CloseCompressedFile nulls it before closing.
    m_pCurEntry = m_Archive.GetFileInfo(hFile);
    m_hCurFile = hFile;
    return true;
}

// The handle is ignored, since at most one member is open.
bool CKZip64File::mfn_b_Close(int) {
    m_pCurEntry = nullptr;
    m_hCurFile = -1;
    m_i64ReadBytes = 0;
    m_Archive.CloseFile();
    return true;
}

// A missing or different open member gives 0, the same value as a read that yields no bytes; only
// an exception from the archive gives -1.
int CKZip64File::mfn_i_Read(int hFile, void* pBuf, unsigned int uCount) {
    if (!m_pCurEntry) {
        KVSA_DEBUG_ERROR_MSG("zip file has not been opened.");
        return 0;
    }
    if (hFile != m_hCurFile) {
        KVSA_DEBUG_ERROR_MSG("read zip file is not current opened one");
        return 0;
    }
    // The count is returned as an int, so a larger request is cut to keep the result from turning
    // negative.
    if (uCount > INT_MAX) uCount = INT_MAX;
    try {
        unsigned int n = m_Archive.ReadFile(pBuf, uCount);
        m_i64ReadBytes += n;
        return static_cast<int>(n);
    } catch (const std::exception& e) {
        KVSA_LOG_ERROR_MSG(fn_s_Format("zip exception %s", e.what()));
        return -1;
    }
}

int64_t CKZip64File::mfn_i64_GetUnCompressedLength(int) {
    if (!m_pCurEntry) {
        KVSA_DEBUG_ERROR_MSG("zip file has not been opened.");
        return 0;
    }
    return static_cast<int64_t>(m_pCurEntry->m_uUncomprSize);
}

// Needs only a valid index, not an open member; info is left untouched on failure.
bool CKZip64File::mfn_b_GetFileInfo(int hFile, sCompressedFileInfo& info) {
    const CZipFileHeader* h = m_Archive.GetFileInfo(hFile);
    if (!h) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    info.m_i64UnCompressedSize = static_cast<int64_t>(h->m_uUncomprSize);
    info.m_tmLastModified = h->GetTime();
    info.m_sFileName = h->GetFileName();
    return true;
}

bool CKZip64File::mfn_b_GetFileName(int hFile, std::string& sName) {
    const CZipFileHeader* h = m_Archive.GetFileInfo(hFile);
    if (!h) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    sName = h->GetFileName();
    return true;
}

int CKZip64File::mfn_h_FirstFindDirFile(const std::string&, bool) {
    KVSA_DEBUG_ERROR_MSG(kNotSupported);
    return -1;
}

int CKZip64File::mfn_h_NextFindDirFile(int, const std::string&, bool) {
    KVSA_DEBUG_ERROR_MSG(kNotSupported);
    return -1;
}

bool CKZip64File::mfn_b_IsHaveSubFolder(const std::string&, bool&) {
    KVSA_DEBUG_ERROR_MSG(kNotSupported);
    return true;
}

bool CKZip64File::mfn_b_GetFileAtrri(int, unsigned int&) {
    KVSA_DEBUG_ERROR_MSG(kNotSupported);
    return true;
}
