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
// journal; pending and half-written files without a journal are removed. A
// save or analysis that fails before the journal is complete removes them
// itself (mfn_v_DropUnsavedFiles). No file keeps anything of its own layout
// changed.
//
// "journal.dat": version word 0x10001, entry count, per entry the target's
// name and its pending name (empty: the target is removed), then the 64-bit
// FNV-1a checksum of every byte before it. A journal of version 0x10000 (as
// runs before the checksum wrote it) has no checksum and is read as well;
// either form must end with its last entry (or checksum). Only the names a
// save point writes are accepted (kSavePointFiles, day files), each pending
// name being its target's plus ".pending".
// "sums.dat" (store/FileSums.h): the size and hash of every file the save
// points wrote; each save point that changes a file writes it anew, as one
// more file of its journal, so the list and the files never part.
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
#include <system_error>
#include <thread>
#include <unordered_set>
#include <vector>

#include "app/EventLogManager.h"
#include "base/FileStepHook.h"
#include "base/FileUtil.h"
#include "base/ForkJoin.h"
#include "base/Fnv1a.h"
#include "base/Globals.h"
#include "base/KArchive.h"
#include "base/KException.h"
#include "base/KFile.h"
#include "store/DayFileName.h"
#include "store/StatDataManager.h"

namespace {
const char* const kUnit = "StatDataManager";
const char* const kJournal = "journal.dat";
const char* const kUnreported = "unreported.dat";
const char* const kPendingSuffix = ".pending";
constexpr unsigned int kJournalUncheckedVer = 0x10000;
constexpr unsigned int kJournalVer = 0x10001;

// The files of the folder a save point writes besides the day files.
constexpr const char* kSavePointFiles[] = {"main.dat",    "ip.dat",         "live.dat",
                                           "openday.dat", "unreported.dat", "sums.dat"};

bool IsSavePointName(const std::string& s) {
    for (const char* p : kSavePointFiles)
        if (s == p) return true;
    return fn_b_IsDayFileName(s.c_str());
}

uint32_t Le32At(const std::string& s, size_t pos) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[pos + i]);
    return v;
}

uint64_t Le64At(const std::string& s, size_t pos) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[pos + i]);
    return v;
}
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

// Makes the renames of the folder durable across a power loss too. Throws
// "failed in writing <folder>: <cause>" when the fsync fails: the renames
// may then be lost, so the save is no success.
void SyncFolder(const std::string& sFolder) {
    const int fd = open(sFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    int iErr = fn_i_InjectedFileFault(EFileOp::Fsync, sFolder.c_str());
    if (iErr == 0) iErr = fsync(fd) == 0 ? 0 : errno;
    close(fd);
    // A file system that cannot sync a folder at all keeps its renames as
    // well as it can: nothing more to do there.
    if (iErr == 0 || iErr == EINVAL) return;
    const std::string sMsg = fn_s_Format("failed in writing %s: %s", sFolder.c_str(), std::strerror(iErr));
    fn_v_LogError(kUnit, __LINE__, sMsg);
    throw CKLoggedException(sMsg);
}

// One rename or removal of a save point. Renames whose pending file is gone
// were done before (a journal finished again after a kill).
void ApplyEntry(const std::string& sTarget, const std::string& sPending) {
    if (sPending.empty()) {
        if (!fn_b_IsFileExist(sTarget.c_str())) return;
        fn_v_FileStepReached();
        if (std::remove(sTarget.c_str()) != 0 && errno != ENOENT)
            fn_v_ThrowStatDataFileError("failed in removing", sTarget, __LINE__, errno);
        return;
    }
    if (!fn_b_IsFileExist(sPending.c_str())) return;
    fn_v_FileStepReached();
    int iErr = fn_i_InjectedFileFault(EFileOp::Rename, sPending.c_str());
    if (iErr == 0 && std::rename(sPending.c_str(), sTarget.c_str()) != 0) iErr = errno;
    if (iErr != 0) fn_v_ThrowStatDataFileError("failed in renaming", sPending, __LINE__, iErr);
}
}  // namespace

std::string CStatDataManager::WritePath(const std::string& sTarget) {
    // A file of the next save point is written once the last one is made.
    mfn_v_FinishSavePoint();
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
    mfn_v_FinishSavePoint();
    if (!m_bLiveStatus) {
        std::remove(sTarget.c_str());
        return;
    }
    const std::string sPending = sTarget + kPendingSuffix;
    std::remove(sPending.c_str());
    m_mapPending[sTarget].clear();
}

namespace {
// Writes sBytes to a new temporary file beside sPath, without its fsync;
// returns its name, or "" (and leaves nothing, with the errno in iErr) when
// that failed.
std::string WriteTempBeside(const std::string& sPath, const std::string& sBytes, int& iErr) {
    std::string sTmp = sPath + ".tmp-XXXXXX";
    const int fd = mkstemp(sTmp.data());
    iErr = fd < 0 ? errno : 0;
    if (fd < 0) return std::string();
    fchmod(fd, kStatFileMode);
    fn_v_FileStepReached();
    size_t nDone = 0;
    iErr = fn_i_InjectedFileFault(EFileOp::Write, sPath.c_str());
    while (iErr == 0 && nDone < sBytes.size()) {
        const ssize_t n = write(fd, sBytes.data() + nDone, sBytes.size() - nDone);
        if (n <= 0) {
            iErr = n < 0 ? errno : ENOSPC;  // no byte taken: the disk is full
            break;
        }
        nDone += static_cast<size_t>(n);
    }
    const bool bClosed = close(fd) == 0;
    if (iErr == 0 && !bClosed) iErr = errno;
    if (iErr == 0) iErr = fn_i_InjectedFileFault(EFileOp::Close, sPath.c_str());
    if (iErr != 0) {
        unlink(sTmp.c_str());
        return std::string();
    }
    return sTmp;
}

// The bytes an archive writer leaves in memory; throws "failed in writing
// <sName>" when the memory ran out.
template <class F>
std::string ArchiveBytes(const std::string& sName, F write) {
    CKFile file;
    if (!file.mfn_b_OpenMemoryWrite(sName)) fn_v_ThrowStatDataFileError("failed in creating", sName, __LINE__);
    CKArchive ar(&file, CKArchive::store);
    write(ar);
    ar.Close();
    return file.mfn_s_CloseMemoryWrite();
}
}  // namespace

std::string CStatDataManager::MainFileBytes() {
    return ArchiveBytes(FolderFile("main.dat"), [this](CKArchive& ar) {
        ar << g_dwProfileInfoDatFileVer << m_tmFirstRecord << m_tmLastRecord << m_mapDayFile << m_vecLogFileReadState
           << m_mapReportSetFolder << m_iUniqueIPDayIdx << m_iStoredUniqueIPDayIdx;
    });
}

bool CStatDataManager::MainFileUnchanged(const std::string& sPath, const std::string& sBytes) const {
    if (!m_MainFile.bKnown || m_MainFile.sBytes != sBytes) return false;
    struct stat st;
    if (stat(sPath.c_str(), &st) != 0) return false;
    return static_cast<uint64_t>(st.st_dev) == m_MainFile.nDev && static_cast<uint64_t>(st.st_ino) == m_MainFile.nIno &&
           static_cast<int64_t>(st.st_size) == m_MainFile.i64Size &&
           static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec == m_MainFile.i64MTimeNs;
}

void CStatDataManager::NoteMainFile(const std::string& sPath, std::string sBytes) {
    struct stat st;
    m_MainFile.bKnown = stat(sPath.c_str(), &st) == 0 && static_cast<size_t>(st.st_size) == sBytes.size();
    if (!m_MainFile.bKnown) return;
    m_MainFile.sBytes = std::move(sBytes);
    m_MainFile.nDev = static_cast<uint64_t>(st.st_dev);
    m_MainFile.nIno = static_cast<uint64_t>(st.st_ino);
    m_MainFile.i64Size = static_cast<int64_t>(st.st_size);
    m_MainFile.i64MTimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

bool CStatDataManager::mfn_b_SaveInfoData(bool bSyncBeside) {
    try {
        // A save point still syncing is made before the next one starts.
        FinishSavePointOrThrow();
        return SaveInfoDataOrThrow(bSyncBeside && m_bSyncBesideReport);
    } catch (...) {
        // Until its journal is complete the save point is not made: what it
        // wrote goes, and the folder stays at the save point before.
        mfn_v_DropUnsavedFiles();
        throw;
    }
}

bool CStatDataManager::SaveInfoDataOrThrow(bool bSyncBeside) {
    // The pending files written on this thread since the last save point,
    // and those written here, skip their own fsync: they are synced together
    // below, before the journal that makes them count gets its name. Until
    // then no journal names them (the last one is gone from the disk), so a
    // power loss leaves at worst pending files that the next start drops.
    std::optional<CKFile::CUnsyncedCommits> unsynced;
    unsynced.emplace(m_vecUnsyncedPending, kPendingSuffix);
    // The save point holds the day being closed, if any, and the visits
    // carried into the live day.
    mfn_b_DecideHeldDay(CKTime(0), true);
    mfn_v_FinishDayClose();
    WriteHeldCarriedVisits();
    // "main.dat" and "unreported.dat" always go through the save point, also
    // outside an analysis, so that both change together with the rest.
    // "main.dat" is left as it is when it would get the bytes it holds.
    const std::string sMain = FolderFile("main.dat");
    std::string sMainBytes = MainFileBytes();
    const bool bMainUnchanged = MainFileUnchanged(sMain, sMainBytes);
    m_MainFile.bKnown = false;  // until this save point is made
    if (!bMainUnchanged) {
        const std::string sMainPending = sMain + kPendingSuffix;
        CKFile file;
        if (!file.mfn_b_OpenSafeWrite(sMainPending, kStatFileMode))
            fn_v_ThrowStatDataFileError("failed in creating", sMain, __LINE__, file.mfn_i_GetLastError());
        const auto n = static_cast<unsigned int>(sMainBytes.size());
        if (file.Write(sMainBytes.data(), n) != n || !file.mfn_b_CommitSafeWrite())
            fn_v_ThrowStatDataFileError("failed in writing", sMain, __LINE__, file.mfn_i_GetLastError());
        m_mapPending[sMain] = sMainPending;
    }

    const std::string sUnreported = FolderFile(kUnreported);
    if (m_mapTouchedDay.empty()) {
        std::remove((sUnreported + kPendingSuffix).c_str());
        m_mapPending[sUnreported].clear();
    } else {
        const std::string sPending = sUnreported + kPendingSuffix;
        CKFile file;
        if (!file.mfn_b_OpenSafeWrite(sPending, kStatFileMode))
            fn_v_ThrowStatDataFileError("failed in creating", sUnreported, __LINE__, file.mfn_i_GetLastError());
        CKArchive ar(&file, CKArchive::store);
        ar << kUnreportedVer << static_cast<int>(m_mapTouchedDay.size());
        for (const auto& [iDay, u] : m_mapTouchedDay) {
            (void)u;
            ar << iDay;
        }
        ar.Close();
        if (!file.mfn_b_CommitSafeWrite())
            fn_v_ThrowStatDataFileError("failed in writing", sUnreported, __LINE__, file.mfn_i_GetLastError());
        m_mapPending[sUnreported] = sPending;
    }
    WriteFileSums();
    unsynced.reset();
    // A pending file written again since the last save point (the address
    // set of each day closed, say) is named once per write: it is synced
    // once.
    {
        std::unordered_set<std::string> seen;
        std::erase_if(m_vecUnsyncedPending, [&seen](const std::string& s) { return !seen.insert(s).second; });
    }
    // The removal of a file that is not there changes nothing.
    for (auto it = m_mapPending.begin(); it != m_mapPending.end();) {
        if (it->second.empty() && !fn_b_IsFileExist(it->first.c_str()))
            it = m_mapPending.erase(it);
        else
            ++it;
    }
    auto syncOrThrow = [this](const std::vector<std::string>& vecNames, const std::string& sTmp,
                              const std::string& sTmpTarget) {
        std::string sFailed;
        int iErr = 0;
        if (fn_b_SyncFiles(vecNames, m_ThreadPlan.mfn_n_SyncThreads(), &sFailed, &iErr)) return;
        if (!sTmp.empty()) unlink(sTmp.c_str());
        // Named by its target, as a failed write of it would be.
        if (!sTmp.empty() && sFailed == sTmp) sFailed = sTmpTarget;
        if (EndsWith(sFailed, kPendingSuffix)) sFailed.resize(sFailed.size() - std::strlen(kPendingSuffix));
        fn_v_ThrowStatDataFileError("failed in writing", sFailed, __LINE__, iErr);
    };

    if (m_mapPending.size() <= 1) {
        // One rename or removal is made at once by the file system: it needs
        // no journal. The pending file reaches the disk before its rename,
        // and the folder after it.
        syncOrThrow(m_vecUnsyncedPending, std::string(), std::string());
        m_vecUnsyncedPending.clear();
        if (!m_mapPending.empty()) {
            const auto& [sTarget, sPending] = *m_mapPending.begin();
            ApplyEntry(sTarget, sPending);
            m_mapPending.clear();
            SyncFolder(m_strDataFolder);
        }
        if (m_pNextFileSums) m_pFileSums = std::move(m_pNextFileSums);
        NoteMainFile(sMain, std::move(sMainBytes));
        return true;
    }

    // The journal is written beside its name and synced with the pending
    // files; it counts only from its rename, after every one of them has
    // reached the disk.
    const std::string sJournal = FolderFile(kJournal);
    const std::string sJournalBody = ArchiveBytes(sJournal, [this](CKArchive& ar) {
        ar << kJournalVer << static_cast<int>(m_mapPending.size());
        for (const auto& [sTarget, sPending] : m_mapPending) {
            ar.WriteString(BaseName(sTarget));
            ar.WriteString(sPending.empty() ? std::string() : BaseName(sPending));
        }
    });
    std::string sJournalBytes = sJournalBody;
    for (uint64_t h = fn_u64_Fnv1a64(sJournalBody.data(), sJournalBody.size()), i = 0; i < 8; ++i, h >>= 8)
        sJournalBytes.push_back(static_cast<char>(h & 0xff));
    int iJournalErr = 0;
    const std::string sJournalTmp = WriteTempBeside(sJournal, sJournalBytes, iJournalErr);
    if (sJournalTmp.empty()) fn_v_ThrowStatDataFileError("failed in creating", sJournal, __LINE__, iJournalErr);
    std::vector<std::string> vecSync = m_vecUnsyncedPending;
    vecSync.push_back(sJournalTmp);
    m_vecUnsyncedPending.clear();
    auto pSave = std::make_unique<SSavePointInFlight>();
    pSave->sJournal = sJournal;
    pSave->sJournalTmp = sJournalTmp;
    pSave->sMain = sMain;
    pSave->sMainBytes = std::move(sMainBytes);
    if (bSyncBeside && vecSync.size() >= m_nSyncBesideMinFiles) {
        // The files reach the disk while the caller goes on (the report
        // reads them under their pending names); FinishSavePointOrThrow
        // waits for them and makes the save point.
        SSavePointInFlight& save = *pSave;
        save.vecSync = std::move(vecSync);
        const size_t nThreads = m_ThreadPlan.mfn_n_SyncThreads();
        try {
            save.thread = std::thread([this, &save, nThreads] {
                save.bSynced = fn_b_SyncFiles(save.vecSync, nThreads, &save.sFailed, &save.iErr);
                {
                    std::unique_lock<std::mutex> lock(save.mutex);
                    save.cv.wait(lock, [&save] { return save.bMayMake || save.bJoining; });
                    if (!save.bMayMake || !save.bSynced) return;
                }
                // The caller reads no file of the folder meanwhile
                // (mfn_v_MakeSavePointBeside); its lines are written at the
                // join.
                try {
                    CCapturedLogLines::CCapture capture(save.lines);
                    MakeSavePoint(save);
                    save.bMade = true;
                } catch (...) {
                    save.pMakeError = std::current_exception();
                }
            });
            m_pSaveInFlight = std::move(pSave);
            return true;
        } catch (const std::system_error&) {
            // No thread to be had: the files are synced here.
            vecSync = std::move(save.vecSync);
        }
    }
    syncOrThrow(vecSync, sJournalTmp, sJournal);
    MakeSavePoint(*pSave);
    return true;
}

void CStatDataManager::MakeSavePoint(SSavePointInFlight& save) {
    const std::string& sJournal = save.sJournal;
    const std::string& sJournalTmp = save.sJournalTmp;
    int iJournalErr = 0;
    fn_v_FileStepReached();
    iJournalErr = fn_i_InjectedFileFault(EFileOp::Rename, sJournal.c_str());
    if (iJournalErr == 0 && std::rename(sJournalTmp.c_str(), sJournal.c_str()) != 0) iJournalErr = errno;
    if (iJournalErr != 0) {
        unlink(sJournalTmp.c_str());
        fn_v_ThrowStatDataFileError("failed in writing", sJournal, __LINE__, iJournalErr);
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
    if (m_pNextFileSums) m_pFileSums = std::move(m_pNextFileSums);
    NoteMainFile(save.sMain, std::move(save.sMainBytes));
}

void CStatDataManager::FinishSavePointOrThrow() {
    if (!m_pSaveInFlight) return;
    // Taken first: whatever happens below, this save point is done with.
    const std::unique_ptr<SSavePointInFlight> pSave = std::move(m_pSaveInFlight);
    JoinSavePointThread(*pSave);
    if (pSave->bMade) return;
    if (pSave->pMakeError) std::rethrow_exception(pSave->pMakeError);
    if (!pSave->bSynced) {
        unlink(pSave->sJournalTmp.c_str());
        // Named as a failed sync on the caller's thread names it.
        std::string sFailed = pSave->sFailed == pSave->sJournalTmp ? pSave->sJournal : pSave->sFailed;
        if (EndsWith(sFailed, kPendingSuffix)) sFailed.resize(sFailed.size() - std::strlen(kPendingSuffix));
        fn_v_ThrowStatDataFileError("failed in writing", sFailed, __LINE__, pSave->iErr);
    }
    MakeSavePoint(*pSave);
}

void CStatDataManager::JoinSavePointThread(SSavePointInFlight& save) {
    {
        std::lock_guard<std::mutex> lock(save.mutex);
        save.bJoining = true;
    }
    save.cv.notify_all();
    save.thread.join();
    save.lines.mfn_v_Replay();
}

void CStatDataManager::mfn_v_MakeSavePointBeside() {
    if (!m_pSaveInFlight) return;
    {
        std::lock_guard<std::mutex> lock(m_pSaveInFlight->mutex);
        m_pSaveInFlight->bMayMake = true;
    }
    m_pSaveInFlight->cv.notify_all();
}

void CStatDataManager::mfn_v_FinishSavePoint() {
    if (!m_pSaveInFlight) return;
    try {
        FinishSavePointOrThrow();
    } catch (...) {
        mfn_v_DropUnsavedFiles();
        throw;
    }
}

bool CStatDataManager::mfn_b_SetTouchedDaysReported() {
    m_mapTouchedDay.clear();
    return mfn_b_SaveInfoData();
}

namespace {
// The entries of the journal at sPath as full paths, or nothing (with the
// reason in sWhy) when it is damaged: a checksum that does not match, bytes
// past its end, a name no save point writes, or a rename whose pending file
// and target are both gone (its day would be lost).
std::optional<std::vector<std::pair<std::string, std::string>>> ReadJournal(const std::string& sPath,
                                                                            std::string& sWhy) {
    const std::string sFolder = sPath.substr(0, sPath.rfind('/') + 1);
    // A save point's journal names a few hundred files at most.
    constexpr int64_t kMaxJournalBytes = 64 << 20;
    if (fn_i64_GetFileSize(sPath.c_str()) > kMaxJournalBytes) {
        sWhy = "it is too large";
        return std::nullopt;
    }
    std::string sBytes;
    {
        CKFile file;
        if (!file.mfn_b_Open(sPath, "rb")) {
            sWhy = "it cannot be opened";
            return std::nullopt;
        }
        char buf[4096];
        unsigned int n;
        while ((n = file.Read(buf, sizeof buf)) > 0) sBytes.append(buf, n);
    }
    const unsigned int dwVer = sBytes.size() >= 4 ? Le32At(sBytes, 0) : 0;
    if (dwVer == kJournalVer) {
        if (sBytes.size() < 12 ||
            fn_u64_Fnv1a64(sBytes.data(), sBytes.size() - 8) != Le64At(sBytes, sBytes.size() - 8)) {
            sWhy = "its checksum does not match";
            return std::nullopt;
        }
        sBytes.resize(sBytes.size() - 8);
    } else if (dwVer != kJournalUncheckedVer) {
        sWhy = "unknown version";
        return std::nullopt;
    }
    std::vector<std::pair<std::string, std::string>> entries;
    try {
        CKFile file;
        if (!file.mfn_b_OpenMemoryRead(sBytes, sPath)) throw CKException("out of memory");
        CKArchive ar(&file, CKArchive::load);
        unsigned int dwRead = 0;
        ar >> dwRead;
        // Each entry is at least its two 4-byte length words.
        const int n = ar.mfn_i_ReadCount(8);
        std::string sTarget, sPending;
        for (int i = 0; i < n; ++i) {
            ar.ReadString(sTarget);
            ar.ReadString(sPending);
            if (!IsSavePointName(sTarget) || (!sPending.empty() && sPending != sTarget + kPendingSuffix)) {
                sWhy = "it names a file no save point writes";
                return std::nullopt;
            }
            entries.emplace_back(sFolder + sTarget, sPending.empty() ? std::string() : sFolder + sPending);
        }
        if (ar.mfn_i64_GetBytesLeft() != 0) {
            sWhy = "bytes past its end";
            return std::nullopt;
        }
    } catch (const CKException& e) {
        sWhy = e.what();
        return std::nullopt;
    }
    for (const auto& [sTarget, sPending] : entries) {
        if (!sPending.empty() && !fn_b_IsFileExist(sPending.c_str()) && !fn_b_IsFileExist(sTarget.c_str())) {
            sWhy = "both " + sPending + " and " + sTarget + " are gone";
            return std::nullopt;
        }
    }
    return entries;
}
}  // namespace

void CStatDataManager::RecoverSavePoint() {
    m_mapPending.clear();
    DropHeldCarriedVisits();
    if (m_strDataFolder.empty()) return;
    const std::string sJournal = FolderFile(kJournal);
    if (fn_b_IsFileExist(sJournal.c_str())) {
        // A journal that cannot be trusted is not done in part: the run
        // stops with the folder as it found it.
        std::string sWhy;
        const auto entries = ReadJournal(sJournal, sWhy);
        if (!entries) {
            throw CKException(
                fn_s_Format("save point journal %s not used: %s; the data folder is left as it is "
                            "(restore it, or remove the journal to go on from the save point before)",
                            sJournal.c_str(), sWhy.c_str()));
        }
        for (const auto& [sTarget, sPending] : *entries) ApplyEntry(sTarget, sPending);
        KVSA_DEBUG_NOTICE("finished the save point of an interrupted run");
        fn_v_FileStepReached();
        std::remove(sJournal.c_str());
        // Gone for good before any pending file of this run is written
        // (see the end of mfn_b_SaveInfoData).
        SyncFolder(m_strDataFolder);
    }
    // Whatever is still pending belongs to a save point that was never made.
    RemoveUnsavedFiles();
}

void CStatDataManager::RemoveUnsavedFiles() {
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

void CStatDataManager::mfn_v_DropUnsavedFiles() noexcept {
    // A save point still syncing is not made: its files go with the rest.
    if (m_pSaveInFlight) {
        JoinSavePointThread(*m_pSaveInFlight);
        m_pSaveInFlight.reset();
    }
    if (m_strDataFolder.empty()) return;
    try {
        // From the journal's rename on, the save point is made.
        if (fn_b_IsFileExist(FolderFile(kJournal).c_str())) return;
        m_mapPending.clear();
        m_vecUnsyncedPending.clear();
        // The folder is locked by this run: every pending file in it is one
        // of this save point's.
        RemoveUnsavedFiles();
    } catch (...) {
        // Out of memory: the next start removes them.
    }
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
    // The lock is on the folder itself, so the folder holds no extra file;
    // the kernel drops it with the process, however the process ends.
    bool bNew = false;
    const int fd = fn_i_OpenFolderMade(sDir, &bNew);
    if (fd < 0)
        throw CKException(fn_s_Format("failed in opening the data folder %s: %s", sDir.c_str(), std::strerror(errno)));
    if (bNew) fchmod(fd, kStatFolderMode);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int iErr = errno;
        close(fd);
        if (iErr == EWOULDBLOCK)
            throw CKException(fn_s_Format("the data folder %s is in use by another run", sDir.c_str()));
        throw CKException(fn_s_Format("failed in locking the data folder %s: %s", sDir.c_str(), std::strerror(iErr)));
    }
    m_iFolderLockFd = fd;
    m_sLockedFolder = sDir;
}

void CStatDataManager::mfn_v_UnlockFolder() {
    if (m_iFolderLockFd < 0) return;
    close(m_iFolderLockFd);
    m_iFolderLockFd = -1;
    m_sLockedFolder.clear();
}

CStatDataManager::~CStatDataManager() { mfn_v_LetGo(); }

void CStatDataManager::mfn_v_LetGo() {
    // The day being closed is written before the folder is let go.
    mfn_v_FinishDayClose();
    // A save point still syncing is made as the caller would have made it;
    // one whose sync failed is dropped (its owner is going away after a
    // failure of its own, which is what the run reports).
    try {
        mfn_v_FinishSavePoint();
    } catch (...) {
        KVSA_DEBUG_ERROR_MSG("exception catched");
    }
    mfn_v_UnlockFolder();
}

void CStatDataManager::mfn_v_ReadAsPendingIn(const CStatDataManager& src) { m_mapPending = src.m_mapPending; }

void CStatDataManager::WriteFileSums() {
    m_pNextFileSums.reset();
    const std::string sSums = FolderFile(CStoredFileSums::kName);
    auto pNext = std::make_shared<CStoredFileSums>(m_pFileSums ? *m_pFileSums : CStoredFileSums());
    std::vector<std::pair<std::string, const std::string*>> vecToSum;  // name, pending path
    for (const auto& [sTarget, sPending] : m_mapPending) {
        if (sTarget == sSums) continue;
        // A removed file keeps its entry: its absence is for its reader to
        // judge, and a save point that only removes needs no new list.
        if (sPending.empty()) continue;
        vecToSum.emplace_back(BaseName(sTarget), &sPending);
    }
    // The files were just written and are read from the page cache: the
    // hashing is the processor's work, shared out to the sync threads (a
    // save point of many days reads back hundreds of files).
    enum class ESum : char { kSummed, kGone, kFailed };
    std::vector<SFileSum> vecSum(vecToSum.size());
    std::vector<ESum> vecResult(vecToSum.size(), ESum::kFailed);
    fn_v_ForEachIndex(vecToSum.size(), m_ThreadPlan.mfn_n_SyncThreads(), [&](size_t i) {
        const std::string& sPending = *vecToSum[i].second;
        if (CStoredFileSums::fn_b_SumFile(sPending, vecSum[i]))
            vecResult[i] = ESum::kSummed;
        else
            vecResult[i] = fn_b_IsFileExist(sPending.c_str()) ? ESum::kFailed : ESum::kGone;
    });
    for (size_t i = 0; i < vecToSum.size(); ++i) {
        if (vecResult[i] == ESum::kSummed) pNext->mfn_v_Set(vecToSum[i].first, vecSum[i]);
        if (vecResult[i] == ESum::kFailed)
            fn_v_ThrowStatDataFileError("failed in reading", *vecToSum[i].second, __LINE__);
        // A pending file that is not there leaves its target as it is.
    }
    if (m_pFileSums ? *pNext == *m_pFileSums : pNext->mfn_b_IsEmpty()) return;
    const std::string sPending = sSums + kPendingSuffix;
    const std::string sBytes = pNext->mfn_s_Bytes();
    CKFile file;
    if (!file.mfn_b_OpenSafeWrite(sPending, kStatFileMode))
        fn_v_ThrowStatDataFileError("failed in creating", sSums, __LINE__);
    const auto n = static_cast<unsigned int>(sBytes.size());
    if (file.Write(sBytes.data(), n) != n || !file.mfn_b_CommitSafeWrite())
        fn_v_ThrowStatDataFileError("failed in writing", sSums, __LINE__);
    m_mapPending[sSums] = sPending;
    m_pNextFileSums = std::move(pNext);
}

void CStatDataManager::LoadAndCheckFileSums() {
    m_pFileSums.reset();
    m_pNextFileSums.reset();
    if (m_strDataFolder.empty()) return;
    const std::string sSums = FolderFile(CStoredFileSums::kName);
    auto pSums = std::make_shared<CStoredFileSums>();
    std::string sWhy;
    if (!pSums->mfn_b_Load(sSums, sWhy)) {
        throw CKException(
            fn_s_Format("the checksum list %s is damaged (%s): restore it, or remove it to use the data "
                        "folder without checks",
                        sSums.c_str(), sWhy.c_str()));
    }
    if (pSums->mfn_b_IsEmpty()) return;
    // "main.dat" is checked as it is read (InfoFile.cpp), where a folder
    // with day files but without a good "main.dat" is refused as such.
    for (const char* pcszName : kSavePointFiles) {
        const std::string sPath = FolderFile(pcszName);
        if (sPath == sSums || std::strcmp(pcszName, "main.dat") == 0 || pSums->mfn_b_Matches(sPath, pcszName, sWhy))
            continue;
        throw CKException(CStoredFileSums::fn_s_DamageText(sPath, sWhy));
    }
    m_pFileSums = std::move(pSums);
}
