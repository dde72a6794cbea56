// "ip.dat", the unique client addresses of one day (little-endian, archive
// string form): version word 0x10000, the day index, the address count and
// the addresses.
#include "app/EventLogManager.h"
#include "base/FileUtil.h"
#include "base/Globals.h"
#include "base/KArchive.h"
#include "base/KFile.h"
#include "store/StatDataManager.h"

namespace {
constexpr const char* kUnit = "StatDataManager";
}  // namespace

bool CStatDataManager::mfn_b_SaveUniqueIPData() {
    const std::string sPath = WritePath(FolderFile("ip.dat"));
    CKFile file;
    if (!file.mfn_b_OpenSafeWrite(sPath, kStatFileMode))
        fn_v_ThrowStatDataFileError("failed in creating", sPath, __LINE__);
    CKArchive ar(&file, CKArchive::store);
    ar << g_dwProfileUniqueIPDatFileVer << m_iUniqueIPDayIdx;
    ar << static_cast<int>(m_mapUniqueIP.GetCount());
    for (auto* p = m_mapUniqueIP.mfn_p_GetFirstAssoc(); p; p = m_mapUniqueIP.mfn_p_GetNextAssoc(p))
        ar.WriteString(p->key.c_str());
    ar.Close();
    if (!file.mfn_b_CommitSafeWrite()) fn_v_ThrowStatDataFileError("failed in writing", sPath, __LINE__);
    m_iStoredUniqueIPDayIdx = m_iUniqueIPDayIdx;
    return true;
}

bool CStatDataManager::mfn_b_LoadUniqueIPData() {
    mfn_v_ResetUniqueIPData();
    const std::string sPath = ReadPath(FolderFile("ip.dat"));
    if (!fn_b_IsFileExist(sPath.c_str())) return true;
    CKFile file;
    if (!file.mfn_b_Open(sPath, "rb")) fn_v_ThrowStatDataFileError("failed in opening", sPath, __LINE__);
    CKArchive ar(&file, CKArchive::load);
    ar >> g_dwReadProfileUniqueIPDatFileVer >> m_iUniqueIPDayIdx;
    if (m_iUniqueIPDayIdx != m_iStoredUniqueIPDayIdx) {
        KVSA_DEBUG_ERROR_MSG("wrong unique ip day idx");
        m_iStoredUniqueIPDayIdx = m_iUniqueIPDayIdx;
    }
    // Each address is at least its 4-byte length word.
    const int n = ar.mfn_i_ReadCount(4);
    std::string sAddr;
    for (int i = 0; i < n; ++i) {
        ar.ReadString(sAddr);
        m_mapUniqueIP[sAddr.c_str()] = 1;
    }
    return true;
}

void CStatDataManager::mfn_v_ResetUniqueIPData() {
    m_mapUniqueIP.RemoveAll();
    m_iUniqueIPDayIdx = 0;
}

bool CStatDataManager::mfn_b_IsNeedStoreUniqueIPData(const CKTime& tLast) const {
    const long lHours = (CKTime::GetCurTime().GetTime() - tLast.GetTime()) / 3600;
    return lHours <= 47 && m_iUniqueIPDayIdx >= m_iStoredUniqueIPDayIdx;
}
