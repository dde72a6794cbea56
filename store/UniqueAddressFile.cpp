// "ip.dat", the unique client addresses of one day (little-endian, archive
// string form): version word 0x10000, the day index, the address count and
// the addresses.
#include <memory>

#include "app/EventLogManager.h"
#include "base/FileUtil.h"
#include "base/Globals.h"
#include "base/KArchive.h"
#include "base/KException.h"
#include "base/KFile.h"
#include "store/StatDataManager.h"

namespace {
constexpr const char* kUnit = "StatDataManager";
}  // namespace

namespace {
// Throws (with an error line) when the file cannot be written.
void WriteUniqueIPFile(const std::string& sPath, int iDay, const kfixed_stringmap<int>& set) {
    CKFile file;
    if (!file.mfn_b_OpenSafeWrite(sPath, kStatFileMode))
        fn_v_ThrowStatDataFileError("failed in creating", sPath, __LINE__, file.mfn_i_GetLastError());
    CKArchive ar(&file, CKArchive::store);
    ar << g_dwProfileUniqueIPDatFileVer << iDay;
    ar << static_cast<int>(set.GetCount());
    for (auto* p = set.mfn_p_GetFirstAssoc(); p; p = set.mfn_p_GetNextAssoc(p)) ar.WriteString(p->key.c_str());
    ar.Close();
    if (!file.mfn_b_CommitSafeWrite())
        fn_v_ThrowStatDataFileError("failed in writing", sPath, __LINE__, file.mfn_i_GetLastError());
}
}  // namespace

bool CStatDataManager::mfn_b_SaveUniqueIPData() {
    // While an analysis runs, a set handed over is replaced by this one in
    // the same pending file: it is not written first.
    if (m_bLiveStatus) m_pHandedAddressSet.reset();
    mfn_v_FinishDayClose();
    WriteUniqueIPFile(WritePath(FolderFile("ip.dat")), m_iUniqueIPDayIdx, m_mapUniqueIP);
    m_iStoredUniqueIPDayIdx = m_iUniqueIPDayIdx;
    return true;
}

void CStatDataManager::mfn_v_HandOverUniqueIPData(const kfixed_stringmap<int>& next, int iNextDay) {
    // While an analysis runs, the set handed over before goes to the same
    // pending file as this one, and nothing read it since (a read writes it
    // first): only the last set of a save point is written, once. Outside,
    // each goes to "ip.dat" at once.
    if (m_bLiveStatus)
        m_pHandedAddressSet.reset();
    else
        mfn_v_WriteHandedUniqueIPData();
    auto pWrite = std::make_unique<SAddressSetWrite>();
    pWrite->sPath = WritePath(FolderFile("ip.dat"));
    pWrite->iDay = m_iUniqueIPDayIdx;
    // The set leaves without a copy; what stays is an empty map, as after
    // the assignment below would anyway.
    pWrite->set.mfn_v_Swap(m_mapUniqueIP);
    // As a successful write does; a failed one fails the run at the next
    // check, before "ip.dat" is read or the save point is reached.
    m_iStoredUniqueIPDayIdx = m_iUniqueIPDayIdx;
    m_mapUniqueIP = next;
    m_iUniqueIPDayIdx = iNextDay;
    m_pHandedAddressSet = std::move(pWrite);
}

bool CStatDataManager::WriteAddressSet(const SAddressSetWrite& w) {
    try {
        WriteUniqueIPFile(w.sPath, w.iDay, w.set);
        return true;
    } catch (const CKException&) {
        // Logged by the writer.
    } catch (...) {
        KVSA_DEBUG_ERROR_MSG("exception catched");
    }
    return false;
}

void CStatDataManager::mfn_v_WriteHandedUniqueIPData() {
    if (!m_pHandedAddressSet) return;
    const std::unique_ptr<SAddressSetWrite> pWrite = std::move(m_pHandedAddressSet);
    if (!WriteAddressSet(*pWrite)) m_bWriteFailed = true;
}

bool CStatDataManager::mfn_b_LoadUniqueIPData() {
    mfn_v_FinishDayClose();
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
