// "main.dat", the info file of a profile's data folder (little-endian,
// archive forms of CKArchive):
//   version word 0x10000, first record time, last record time (8 bytes each),
//   the day-file map (count, then path and day index per entry), the read
//   state count and the read states, the report-set count and per entry the
//   period index and folder, the day of the unique-address set in memory and
//   the day of the set stored in "ip.dat".
#include "base/FileUtil.h"
#include "base/Globals.h"
#include "base/KArchive.h"
#include "base/KFile.h"
#include "store/StatDataManager.h"

// mfn_b_SaveInfoData is part of the save point (SavePoint.cpp).

bool CStatDataManager::mfn_b_LoadInfoData() {
    mfn_v_Reset();
    const std::string sPath = FolderFile("main.dat");
    if (!fn_b_IsFileExist(sPath.c_str())) {
        LoadUnreportedDays();
        return true;
    }
    CKFile file;
    if (!file.mfn_b_Open(sPath, "rb")) fn_v_ThrowStatDataFileError("failed in opening", sPath, __LINE__);
    CKArchive ar(&file, CKArchive::load);
    ar >> g_dwReadProfileInfoDatFileVer >> m_tmFirstRecord >> m_tmLastRecord >> m_mapDayFile >> m_vecLogFileReadState >>
        m_mapReportSetFolder;
    // The two unique-address days are the file's own optional tail: whether
    // they are there is told by the bytes left, not by the version of the
    // program data file read at start-up.
    const long long nLeft = ar.mfn_i64_GetBytesLeft();
    if (nLeft > 0 && nLeft < 8) fn_v_ThrowStatDataFileError("damaged end of", sPath, __LINE__);
    if (nLeft >= 8) {
        ar >> m_iUniqueIPDayIdx >> m_iStoredUniqueIPDayIdx;
    } else {
        m_iUniqueIPDayIdx = 0;
        m_iStoredUniqueIPDayIdx = 0;
    }
    LoadUnreportedDays();
    return true;
}
