#include "loginput/CompressedFileManager.h"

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
}

void CCompressedFileManager::mfn_v_CloseCompressFilesIO() {
    for (CCompressedFile* p : m_vHandlers) p->mfn_v_CloseCompressedFile();
}

CCompressedFile* CCompressedFileManager::mfn_p_GetCompressedFile(const std::string& sPath) {
    for (CCompressedFile* p : m_vHandlers) {
        if (p->mfn_b_IsExtMatched(sPath) && p->mfn_b_OpenCompressedFile(sPath)) return p;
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
