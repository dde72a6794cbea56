// Save points of an analysis: the files of one save (the day files written
// since the last one, "live.dat", "ip.dat", "main.dat" and "unreported.dat")
// become visible together, so a run killed at any moment leaves the folder
// at one complete save point and the next run neither loses nor counts a
// second time the records of the save it did not finish.
//
// While an analysis runs, every file of the folder is written under its
// pending name ("<file>.pending") and read back from there. mfn_b_SaveInfoData
// writes "main.dat" and "unreported.dat" the same way, then the journal
// "journal.dat" (through the safe write: it exists complete or not at all)
// naming every rename and removal of the save point, then does them and
// removes the journal. A start that finds the journal does the renames it
// names whose pending file is still there and the removals, then removes the
// journal; pending and half-written files without a journal are removed. No
// file keeps anything of its own layout changed.
//
// "journal.dat": version word 0x10000, entry count, per entry the target's
// name and its pending name (empty: the target is removed).
// "unreported.dat": version word 0x10000, day count, the day indexes
// (YYYYMMDD, int32) touched by analyses whose report sets are not written.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "app/EventLogManager.h"
#include "base/FileStepHook.h"
#include "base/FileUtil.h"
#include "base/Globals.h"
#include "base/KArchive.h"
#include "base/KException.h"
#include "base/KFile.h"
#include "store/StatDataManager.h"

namespace {
const char* const kUnit = "StatDataManager";
const char* const kJournal = "journal.dat";
const char* const kUnreported = "unreported.dat";
const char* const kPendingSuffix = ".pending";
constexpr unsigned int kJournalVer = 0x10000;
constexpr unsigned int kUnreportedVer = 0x10000;

std::string BaseName(const std::string& sPath) {
    const size_t n = sPath.rfind('/');
    return n == std::string::npos ? sPath : sPath.substr(n + 1);
}

bool EndsWith(const std::string& s, const char* pcszEnd) {
    const size_t n = std::strlen(pcszEnd);
    return s.size() >= n && s.compare(s.size() - n, n, pcszEnd) == 0;
}

// "<file>.tmp-XXXXXX", the temporary name of a safe write a kill cut short.
bool IsSafeWriteLeftover(const std::string& s) {
    const size_t n = s.rfind(".tmp-");
    return n != std::string::npos && n + 11 == s.size();
}

// Makes the renames of the folder durable across a power loss too.
void SyncFolder(const std::string& sFolder) {
    const int fd = open(sFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// One rename or removal of a save point. Renames whose pending file is gone
// were done before (a journal finished again after a kill).
void ApplyEntry(const std::string& sTarget, const std::string& sPending) {
    if (sPending.empty()) {
        if (!fn_b_IsFileExist(sTarget.c_str())) return;
        fn_v_FileStepReached();
        if (std::remove(sTarget.c_str()) != 0 && errno != ENOENT)
            fn_v_ThrowStatDataFileError("failed in removing", sTarget, __LINE__);
        return;
    }
    if (!fn_b_IsFileExist(sPending.c_str())) return;
    fn_v_FileStepReached();
    if (std::rename(sPending.c_str(), sTarget.c_str()) != 0)
        fn_v_ThrowStatDataFileError("failed in renaming", sPending, __LINE__);
}
}  // namespace

std::string CStatDataManager::WritePath(const std::string& sTarget) {
    if (!m_bLiveStatus) return sTarget;
    std::string sPending = sTarget + kPendingSuffix;
    m_mapPending[sTarget] = sPending;
    return sPending;
}

std::string CStatDataManager::ReadPath(const std::string& sTarget) const {
    const auto it = m_mapPending.find(sTarget);
    if (it == m_mapPending.end()) return sTarget;
    return it->second.empty() ? sTarget + kPendingSuffix : it->second;
}

void CStatDataManager::RemoveAtSavePoint(const std::string& sTarget) {
    if (!m_bLiveStatus) {
        std::remove(sTarget.c_str());
        return;
    }
    const std::string sPending = sTarget + kPendingSuffix;
    std::remove(sPending.c_str());
    m_mapPending[sTarget].clear();
}

bool CStatDataManager::mfn_b_SaveInfoData() {
    // The pending files written on this thread since the last save point,
    // and those written here, skip their own fsync: they are synced together
    // below, before the journal that makes them count is written. Until
    // then no journal names them (the last one is gone from the disk), so a
    // power loss leaves at worst pending files that the next start drops.
    std::optional<CKFile::CUnsyncedCommits> unsynced;
    unsynced.emplace(m_vecUnsyncedPending, kPendingSuffix);
    // The save point holds the day being closed, if any, and the visits
    // carried into the live day.
    mfn_v_FinishDayClose();
    WriteHeldCarriedVisits();
    // "main.dat" and "unreported.dat" always go through the journal, also
    // outside an analysis, so that both change together with the rest.
    const std::string sMain = FolderFile("main.dat");
    const std::string sMainPending = sMain + kPendingSuffix;
    {
        CKFile file;
        if (!file.mfn_b_OpenSafeWrite(sMainPending, kStatFileMode))
            fn_v_ThrowStatDataFileError("failed in creating", sMain, __LINE__);
        CKArchive ar(&file, CKArchive::store);
        ar << g_dwProfileInfoDatFileVer << m_tmFirstRecord << m_tmLastRecord << m_mapDayFile << m_vecLogFileReadState
           << m_mapReportSetFolder << m_iUniqueIPDayIdx << m_iStoredUniqueIPDayIdx;
        ar.Close();
        if (!file.mfn_b_CommitSafeWrite()) fn_v_ThrowStatDataFileError("failed in writing", sMain, __LINE__);
    }
    m_mapPending[sMain] = sMainPending;

    const std::string sUnreported = FolderFile(kUnreported);
    if (m_mapTouchedDay.empty()) {
        std::remove((sUnreported + kPendingSuffix).c_str());
        m_mapPending[sUnreported].clear();
    } else {
        const std::string sPending = sUnreported + kPendingSuffix;
        CKFile file;
        if (!file.mfn_b_OpenSafeWrite(sPending, kStatFileMode))
            fn_v_ThrowStatDataFileError("failed in creating", sUnreported, __LINE__);
        CKArchive ar(&file, CKArchive::store);
        ar << kUnreportedVer << static_cast<int>(m_mapTouchedDay.size());
        for (const auto& [iDay, u] : m_mapTouchedDay) {
            (void)u;
            ar << iDay;
        }
        ar.Close();
        if (!file.mfn_b_CommitSafeWrite()) fn_v_ThrowStatDataFileError("failed in writing", sUnreported, __LINE__);
        m_mapPending[sUnreported] = sPending;
    }
    unsynced.reset();
    {
        std::string sFailed;
        if (!fn_b_SyncFiles(m_vecUnsyncedPending, &sFailed)) {
            // Named by its target, as a failed write of it would be.
            if (EndsWith(sFailed, kPendingSuffix)) sFailed.resize(sFailed.size() - std::strlen(kPendingSuffix));
            fn_v_ThrowStatDataFileError("failed in writing", sFailed, __LINE__);
        }
        m_vecUnsyncedPending.clear();
    }

    const std::string sJournal = FolderFile(kJournal);
    {
        CKFile file;
        if (!file.mfn_b_OpenSafeWrite(sJournal, kStatFileMode))
            fn_v_ThrowStatDataFileError("failed in creating", sJournal, __LINE__);
        CKArchive ar(&file, CKArchive::store);
        ar << kJournalVer << static_cast<int>(m_mapPending.size());
        for (const auto& [sTarget, sPending] : m_mapPending) {
            ar.WriteString(BaseName(sTarget));
            ar.WriteString(sPending.empty() ? std::string() : BaseName(sPending));
        }
        ar.Close();
        if (!file.mfn_b_CommitSafeWrite()) fn_v_ThrowStatDataFileError("failed in writing", sJournal, __LINE__);
    }
    // From here the save point is made: a failure below is finished by the
    // next start from the journal.
    SyncFolder(m_strDataFolder);
    for (const auto& [sTarget, sPending] : m_mapPending) ApplyEntry(sTarget, sPending);
    m_mapPending.clear();
    SyncFolder(m_strDataFolder);
    fn_v_FileStepReached();
    std::remove(sJournal.c_str());
    // The pending files of the next save point are written without their
    // fsync until it syncs them (m_vecUnsyncedPending): after a power loss
    // none of them may meet this journal again.
    SyncFolder(m_strDataFolder);
    return true;
}

bool CStatDataManager::mfn_b_SetTouchedDaysReported() {
    m_mapTouchedDay.clear();
    return mfn_b_SaveInfoData();
}

void CStatDataManager::RecoverSavePoint() {
    m_mapPending.clear();
    DropHeldCarriedVisits();
    if (m_strDataFolder.empty()) return;
    const std::string sJournal = FolderFile(kJournal);
    if (fn_b_IsFileExist(sJournal.c_str())) {
        std::vector<std::pair<std::string, std::string>> entries;
        bool bRead = false;
        try {
            CKFile file;
            if (!file.mfn_b_Open(sJournal, "rb")) fn_v_ThrowStatDataFileError("failed in opening", sJournal, __LINE__);
            CKArchive ar(&file, CKArchive::load);
            unsigned int dwVer = 0;
            ar >> dwVer;
            // Each entry is at least its two 4-byte length words.
            const int n = ar.mfn_i_ReadCount(8);
            std::string sTarget, sPending;
            for (int i = 0; i < n; ++i) {
                ar.ReadString(sTarget);
                ar.ReadString(sPending);
                // Only plain names of this folder.
                if (sTarget.empty() || sTarget.find('/') != std::string::npos ||
                    sPending.find('/') != std::string::npos)
                    fn_v_ThrowStatDataFileError("damaged", sJournal, __LINE__);
                entries.emplace_back(FolderFile(sTarget.c_str()),
                                     sPending.empty() ? std::string() : FolderFile(sPending.c_str()));
            }
            bRead = true;
        } catch (const CKException& e) {
            fn_v_LogError(kUnit, __LINE__,
                          fn_s_Format("save point journal %s not used: %s", sJournal.c_str(), e.what()));
        }
        if (bRead) {
            for (const auto& [sTarget, sPending] : entries) ApplyEntry(sTarget, sPending);
            KVSA_DEBUG_NOTICE("finished the save point of an interrupted run");
        }
        fn_v_FileStepReached();
        std::remove(sJournal.c_str());
        // Gone for good before any pending file of this run is written
        // (see the end of mfn_b_SaveInfoData).
        SyncFolder(m_strDataFolder);
    }
    // Whatever is still pending belongs to a save point that was never made.
    DIR* pDir = opendir(m_strDataFolder.c_str());
    if (!pDir) return;
    std::vector<std::string> vecStale;
    while (const dirent* pEntry = readdir(pDir)) {
        const std::string sName = pEntry->d_name;
        if (EndsWith(sName, kPendingSuffix) || IsSafeWriteLeftover(sName)) vecStale.push_back(sName);
    }
    closedir(pDir);
    for (const std::string& sName : vecStale) std::remove(FolderFile(sName.c_str()).c_str());
}

void CStatDataManager::LoadUnreportedDays() {
    const std::string sPath = FolderFile(kUnreported);
    if (!fn_b_IsFileExist(sPath.c_str())) return;
    CKFile file;
    if (!file.mfn_b_Open(sPath, "rb")) fn_v_ThrowStatDataFileError("failed in opening", sPath, __LINE__);
    CKArchive ar(&file, CKArchive::load);
    unsigned int dwVer = 0;
    ar >> dwVer;
    const int n = ar.mfn_i_ReadCount(4);
    for (int i = 0; i < n; ++i) {
        int iDay = 0;
        ar >> iDay;
        m_mapTouchedDay[iDay] = 1;
    }
}

void CStatDataManager::mfn_v_LockFolder(const std::string& sFolder) {
    mfn_v_UnlockFolder();
    std::string sDir = sFolder;
    while (sDir.size() > 1 && sDir.back() == '/') sDir.pop_back();
    if (sDir.empty()) return;
    const bool bNew = !fn_b_IsFileExist(sDir.c_str());
    fn_b_CheckDirectory(sDir.c_str());
    if (bNew) chmod(sDir.c_str(), kStatFolderMode);
    // The lock is on the folder itself, so the folder holds no extra file;
    // the kernel drops it with the process, however the process ends.
    const int fd = open(sDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw CKException(fn_s_Format("failed in opening the data folder %s", sDir.c_str()));
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int iErr = errno;
        close(fd);
        if (iErr == EWOULDBLOCK)
            throw CKException(fn_s_Format("the data folder %s is in use by another run", sDir.c_str()));
        throw CKException(fn_s_Format("failed in locking the data folder %s: %s", sDir.c_str(), std::strerror(iErr)));
    }
    m_iFolderLockFd = fd;
}

void CStatDataManager::mfn_v_UnlockFolder() {
    if (m_iFolderLockFd < 0) return;
    close(m_iFolderLockFd);
    m_iFolderLockFd = -1;
}

CStatDataManager::~CStatDataManager() { mfn_v_LetGo(); }

void CStatDataManager::mfn_v_LetGo() {
    // The day being closed is written before the folder is let go.
    mfn_v_FinishDayClose();
    mfn_v_UnlockFolder();
}
