// "main.dat", the info file of a profile's data folder (little-endian,
// archive forms of CKArchive):
//   version word 0x10000, first record time, last record time (8 bytes each),
//   the day-file map (count, then path and day index per entry), the read
//   state count and the read states, the report-set count and per entry the
//   period index and folder, the day of the unique-address set in memory and
//   the day of the set stored in "ip.dat".
#include <dirent.h>
#include <sys/stat.h>

#include <cstring>

#include "base/FileUtil.h"
#include "base/Globals.h"
#include "base/KArchive.h"
#include "base/KFile.h"
#include "base/KException.h"
#include "store/DayFileName.h"
#include "store/StatDataManager.h"

namespace {
// Whether the folder holds a day file (a regular file "YYYYMMDD.dat").
bool HoldsDayFile(const std::string& sFolder) {
    DIR* pDir = opendir(sFolder.c_str());
    if (!pDir) return false;
    bool bFound = false;
    while (const dirent* pEntry = readdir(pDir)) {
        const char* p = pEntry->d_name;
        if (!fn_b_IsDayFileName(p)) continue;
        struct stat st;
        bFound = stat((sFolder + "/" + p).c_str(), &st) == 0 && S_ISREG(st.st_mode);
        if (bFound) break;
    }
    closedir(pDir);
    return bFound;
}

// Without a readable "main.dat" the day files of the folder are no longer
// known, and a run would read the whole log again on top of them: the run
// stops before anything is written.
// The run's error line comes from whoever catches the exception.
[[noreturn]] void RefuseWithoutInfoFile(const std::string& sPath) {
    const std::string sMsg = fn_s_Format(
        "the database file %s is missing or damaged but its folder holds day files: restore the file, or analyse "
        "into a new database folder",
        sPath.c_str());
    throw CKException(sMsg);
}
}  // namespace

// mfn_b_SaveInfoData is part of the save point (SavePoint.cpp).

bool CStatDataManager::mfn_b_LoadInfoData() {
    mfn_v_Reset();
    // Every file below is read only once the checksum list says it is the
    // one the last save point wrote.
    LoadAndCheckFileSums();
    const std::string sPath = FolderFile("main.dat");
    if (!fn_b_IsFileExist(sPath.c_str())) {
        if (HoldsDayFile(m_strDataFolder)) RefuseWithoutInfoFile(sPath);
        LoadUnreportedDays();
        return true;
    }
    try {
        if (std::string sWhy; m_pFileSums && !m_pFileSums->mfn_b_Matches(sPath, "main.dat", sWhy))
            throw CKException(CStoredFileSums::fn_s_DamageText(sPath, sWhy));
        CKFile file;
        if (!file.mfn_b_Open(sPath, "rb")) fn_v_ThrowStatDataFileError("failed in opening", sPath, __LINE__);
        CKArchive ar(&file, CKArchive::load);
        ar >> g_dwReadProfileInfoDatFileVer;
        // A zero-filled or foreign file reads as an empty database otherwise.
        if (g_dwReadProfileInfoDatFileVer != g_dwProfileInfoDatFileVer)
            throw CKException(fn_s_Format("unknown version of %s", sPath.c_str()));
        ar >> m_tmFirstRecord >> m_tmLastRecord >> m_mapDayFile >> m_vecLogFileReadState >> m_mapReportSetFolder;
        // The two unique-address days are the file's own optional tail:
        // whether they are there is told by the bytes left, not by the
        // version of the program data file read at start-up.
        const long long nLeft = ar.mfn_i64_GetBytesLeft();
        if (nLeft > 0 && nLeft < 8) fn_v_ThrowStatDataFileError("damaged end of", sPath, __LINE__);
        if (nLeft >= 8) {
            ar >> m_iUniqueIPDayIdx >> m_iStoredUniqueIPDayIdx;
        } else {
            m_iUniqueIPDayIdx = 0;
            m_iStoredUniqueIPDayIdx = 0;
        }
    } catch (const CKException&) {
        mfn_v_Reset();
        if (HoldsDayFile(m_strDataFolder)) RefuseWithoutInfoFile(sPath);
        throw;
    }
    RebaseDayFiles();
    LoadUnreportedDays();
    return true;
}

void CStatDataManager::RebaseDayFiles() {
    // The entries name their files by full path: after the folder was moved
    // they name the old folder. Each is re-based on the folder it was read
    // from (its file name kept), so the entries neither pile up as stale ones
    // nor miss their files; the next save writes them so.
    const std::string sPrefix = m_strDataFolder + "/";
    bool bMoved = false;
    for (const auto& [sPath, iDay] : m_mapDayFile) {
        (void)iDay;
        if (sPath.compare(0, sPrefix.size(), sPrefix) != 0 || sPath.find('/', sPrefix.size()) != std::string::npos) {
            bMoved = true;
            break;
        }
    }
    if (!bMoved) return;
    kstringhash_map<int> rebased;
    for (const auto& [sPath, iDay] : m_mapDayFile) {
        const size_t nSlash = sPath.rfind('/');
        rebased[sPrefix + (nSlash == std::string::npos ? sPath : sPath.substr(nSlash + 1))] = iDay;
    }
    m_mapDayFile.swap(rebased);
}
