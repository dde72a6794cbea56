/*
 * Finds the handler that can read an archive and connects a CCFFile to one of its members.
 * Handlers are tried in installation order, and the first that matches the extension and opens the
 * file is used. Failed opens are remembered with the file's size and time, so later calls pass
 * over that handler until the file changes.
 */
#include "loginput/CompressedFileManager.h"

#include <sys/stat.h>

#include <algorithm>

#include "app/EventLogManager.h"
#include "base/Globals.h"
#include "loginput/CFFile.h"
#include "loginput/GZipFile.h"
#include "loginput/KZip64File.h"
#include "loginput/TarFile.h"

namespace {
constexpr const char* kUnit = "CompressedFileManager";
}  // namespace

CCompressedFileManager::CCompressedFileManager() { mfn_v_InstallCompressFilesIO(); }

CCompressedFileManager::~CCompressedFileManager() { mfn_v_Release(); }

void CCompressedFileManager::mfn_v_InstallCompressFilesIO() {
    mfn_v_Release();
    // This order is the search order, and the positions also identify handlers in the failure
    // list.
    m_vHandlers.push_back(new CTarFile);
    m_vHandlers.push_back(new CKZip64File);
    m_vHandlers.push_back(new CGZipFile);
    for (CCompressedFile* p : m_vHandlers) p->mfn_b_Init();
}

void CCompressedFileManager::mfn_v_Release() {
    for (CCompressedFile* p : m_vHandlers) {
        p->mfn_v_CloseCompressedFile();
        delete p;
    }
    m_vHandlers.clear();
    // Entries refer to handlers by index, so they must go together with the handlers.
    m_vFailed.clear();
}

void CCompressedFileManager::mfn_v_CloseCompressFilesIO() {
    for (CCompressedFile* p : m_vHandlers) p->mfn_v_CloseCompressedFile();
}

CCompressedFile* CCompressedFileManager::mfn_p_GetCompressedFile(const std::string& sPath) {
    struct stat st {};
    const bool bStat = ::stat(sPath.c_str(), &st) == 0;
    const long long i64Size = bStat ? static_cast<long long>(st.st_size) : -1;
    // Whole nanoseconds in one number: 5 s and 20 ns become 5000000020. This tells apart two
    // writes within the same second.
    const long long i64ModNs =
        bStat ? static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec : -1;
    for (size_t i = 0; i < m_vHandlers.size(); ++i) {
        CCompressedFile* p = m_vHandlers[i];
        // Several handlers may match one path; when one fails to open it, the search goes on with
        // the next.
        if (!p->mfn_b_IsExtMatched(sPath)) continue;
        // The listing and each read open an archive anew: a file this
        // handler could not open fails the same way, without a second line.
        const auto failedBefore = [&](const SFailedOpen& f) {
            return f.iHandler == i && f.sPath == sPath && f.i64Size == i64Size && f.i64ModNs == i64ModNs;
        };
        if (bStat && std::any_of(m_vFailed.begin(), m_vFailed.end(), failedBefore)) continue;
        if (p->mfn_b_OpenCompressedFile(sPath)) return p;
        // Without a stat result there is no size or time to recognise the file by, so such a
        // failure is not stored and the open is tried again next time.
        if (bStat) m_vFailed.push_back(SFailedOpen{i, sPath, i64Size, i64ModNs});
    }
    return nullptr;
}

bool CCompressedFileManager::mfn_b_OpenCFFile(CCFFile& file, const char* pcszArchive, const std::string& sMember) {
    if (!pcszArchive) {
        if (file.mfn_b_Open(sMember)) return true;
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    CCompressedFile* p = mfn_p_GetCompressedFile(pcszArchive);
    if (!p) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    if (!file.mfn_b_Open(p, sMember)) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    return true;
}
