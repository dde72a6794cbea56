/*
 * Fetches the log files of an FTP source into a local folder and returns their local paths. One
 * control connection serves the whole run: the patterns are first expanded into a single remote
 * list, then each file is queried for time and size, reused from the cache or streamed block by
 * block into a temporary copy. A copy gets its final name only after the transfer proves complete.
 * A transfer that falls short is noted and the run goes on, while a failed query, a failed open or
 * a local write error throws and ends it.
 */
#include "loginput/FTPManager.h"

#include <algorithm>
#include <cstdint>

#include "app/EventLogManager.h"
#include "app/ProgressCallbackData.h"
#include "base/FileUtil.h"
#include "base/Globals.h"
#include "base/PathUtil.h"
#include "config/ServerLogCfgData.h"
#include "loginput/DownloadUtil.h"
#include "loginput/FTPClient.h"

namespace {

const char* const kUnit = "FTPManager";
constexpr unsigned kBlockSize = 4096;

}  // namespace

// Returns 0 also for no match or a cancel, and -1 for a source of another type or a folder that
// cannot be prepared. Paths already listed stay in vecPaths when a later file throws.
int CFTPManager::mfn_i_Download(const CServerLogCfgData& cfg, kvector<std::string>& vecPaths,
                                CProgressCallbackData& progress, std::vector<SLogFileOutcome>* paUnfetched,
                                kvector<std::string>* pasShown) {
    vecPaths.clear();
    if (pasShown) pasShown->clear();
    if (cfg.m_iType != emSLTFTP) {
        KVSA_DEBUG_ERROR_HERE();
        return -1;
    }
    const CFTPServerInfo& info = cfg.m_FTPServerInfo;
    const CDownloadCacheInfo& cache = cfg.m_DownloadCacheInfo;
    const std::string sHost = fn_s_HideAccount(info.m_strServer);
    const int iPort = info.m_iPort;
    auto shown = [&sHost, iPort](const std::string& sRemote) {
        return fn_s_Format(sRemote.starts_with("/") ? "ftp://%s:%d%s" : "ftp://%s:%d/%s", sHost.c_str(), iPort,
                           sRemote.c_str());
    };
    // Every result goes through here, so entry i of pasShown names the same file as entry i of
    // vecPaths.
    auto listed = [&vecPaths, pasShown, &shown](const std::string& sLocal, const std::string& sRemote) {
        vecPaths.push_back(sLocal);
        if (pasShown) pasShown->push_back(shown(sRemote));
    };

    progress.mfn_v_SetRange64(0, static_cast<long long>(cfg.m_vecFiles.size()) + 1);
    progress.mfn_v_SetPos(0);
    progress.mfn_v_SetStatusText(fn_s_Format("connecting ftp://%s:%d", sHost.c_str(), iPort));

    // Connection failures arrive as exceptions, so the result is not tested. On any later throw
    // the destructor closes the open transfer and the connection.
    CFTP ftp;
    ftp.mfn_b_Connect(info);

    // Listing: every pattern, one combined list without repeats.
    kvector<std::string> vecRemote;
    long long llPattern = 0;
    for (const std::string& sPattern : cfg.m_vecFiles) {
        if (progress.mfn_b_IsCanceled()) break;
        progress.mfn_v_SetPos(++llPattern);
        progress.mfn_v_SetStatusText(fn_s_Format("searching ftp://%s:%d%s", sHost.c_str(), iPort, sPattern.c_str()));
        kvector<std::string> vecFound;
        ftp.mfn_i_WildcardDir(sPattern, vecFound);
        for (std::string& s : vecFound)
            if (std::find(vecRemote.begin(), vecRemote.end(), s) == vecRemote.end()) vecRemote.push_back(std::move(s));
    }
    // Patterns are noted only when the combined list is empty; one without a match beside others
    // that matched gets no note. After a cancel nothing is noted, since some patterns may not have
    // been searched.
    if (vecRemote.empty()) {
        ftp.mfn_v_Release();
        // As for a local source that finds no file: each pattern is named.
        if (!progress.mfn_b_IsCanceled())
            for (const std::string& sPattern : cfg.m_vecFiles)
                fn_v_NoteUnread(paUnfetched, shown(sPattern), "no file matches the pattern");
        return 0;
    }

    std::string sFolder;
    CDownloadNamer namer;
    char buf[kBlockSize];
    for (const std::string& sRemote : vecRemote) {
        if (progress.mfn_b_IsCanceled()) break;
        // An empty sFolder means not prepared yet, so the folder is made once, and not at all when
        // no file matched.
        if (sFolder.empty()) {
            std::string sFailed;
            sFolder = fn_s_PrepareSourceFolder(cache.m_iType, cache.m_strLocation,
                                               fn_s_SourceFolderName("ftp", info.m_strServer, iPort, info.m_strUser),
                                               sFailed);
            if (sFolder.empty()) {
                KVSA_DEBUG_ERROR_MSG(fn_s_Format("Failed in creating folder %s", sFailed.c_str()));
                ftp.mfn_v_Release();
                return -1;
            }
        }
        const std::string sLocal = fn_s_CombineDirFile(sFolder, namer.mfn_s_LocalName(sRemote), '/');

        CKTime tRemote;
        if (ftp.mfn_i_GetFileLastModTime(sRemote, tRemote) != 0)
            KVSA_THROW_ERROR(fn_s_Format("Failed in getting last modified time of %s", sRemote.c_str()));
        int iSize = 0;
        if (ftp.mfn_i_GetFileSize(sRemote, iSize) != 0)
            KVSA_THROW_ERROR(fn_s_Format("Failed in getting size of %s", sRemote.c_str()));

        // Only cache type 1 reuses a copy. The test works because the commit below stamps each
        // copy with the server's time, so an unchanged file compares equal on the next run.
        if (cache.m_iType == 1) {
            if (fn_b_IsCurrentCopy(sLocal, tRemote, static_cast<long long>(iSize))) {
                listed(sLocal, sRemote);
                continue;
            }
            if (g_bDebugMode) {
                const CKTime tLocal = fn_x_GetFileTime(sLocal.c_str());
                if (!tLocal.IsValid())
                    KVSA_DEBUG_NOTICE(fn_s_Format("ftp download: %s is not exist", sLocal.c_str()));
                else if (tLocal != tRemote)
                    KVSA_DEBUG_NOTICE(fn_s_Format("ftp download: last modify time of  %s and %s are different.%ld %ld",
                                                  sRemote.c_str(), sLocal.c_str(), tRemote.GetTime(),
                                                  tLocal.GetTime()));
                else
                    KVSA_DEBUG_NOTICE(fn_s_Format("ftp download: size of  %s and %s are different.%d %lld",
                                                  sRemote.c_str(), sLocal.c_str(), iSize,
                                                  static_cast<long long>(fn_i64_GetFileSize(sLocal.c_str()))));
            }
        }

        // Declared inside the loop, so each file has its own temporary copy, which is removed when
        // a throw below leaves the scope.
        CDownloadTarget target;
        if (!target.mfn_b_Open(sLocal)) KVSA_THROW_ERROR(fn_s_Format("Failed in creating file %s", sLocal.c_str()));
        NetBuf* h = ftp.mfn_h_OpenFile(sRemote, kFTPFileRead, 'I');
        if (!h) KVSA_THROW_ERROR(fn_s_Format("Failed in opening ftp file %s", sRemote.c_str()));

        progress.mfn_v_SetRange64(0, iSize);
        progress.mfn_v_SetPos(0);
        progress.mfn_v_SetStatusText("downloading " + shown(sRemote));
        uint64_t u64Got = 0;
        bool bCanceled = false;
        for (;;) {
            if (progress.mfn_b_IsCanceled()) {
                bCanceled = true;
                break;
            }
            const int n = ftp.mfn_i_Read(h, buf, kBlockSize);
            // Zero can mean the end of the data, an error or an idle time-out; the checks after
            // the loop tell them apart.
            if (n < 1) break;
            u64Got += static_cast<unsigned>(n);
            progress.mfn_v_SetPos(static_cast<long long>(u64Got));
            if (!target.mfn_b_Write(buf, static_cast<size_t>(n)))
                KVSA_THROW_ERROR(fn_s_Format("Failed in creating file %s", sLocal.c_str()));
        }
        const bool bTimedOut = ftp.mfn_b_TimedOut();
        // Closed after a cancel or time-out too, because the control connection is needed for the
        // next file. Its result counts: all bytes may have come without the server confirming the
        // end.
        const int iClose = ftp.mfn_i_CloseFile(h);
        // SIZE gives 32 bits, so the count is compared in 32 bits.
        const bool bComplete =
            !bCanceled && !bTimedOut && iClose == 0 && static_cast<uint32_t>(u64Got) == static_cast<uint32_t>(iSize);
        if (!bComplete) {
            target.mfn_v_Abandon();
            if (bCanceled) break;
            // When only the closing reply failed, the two counts are equal, as in "500 of 500
            // bytes received".
            const std::string sWhy =
                bTimedOut ? fn_s_Format("no data for %d s", g_NetTimeouts.iIdleSec)
                          : fn_s_Format("%llu of %u bytes received", static_cast<unsigned long long>(u64Got),
                                        static_cast<unsigned>(iSize));
            KVSA_DEBUG_ERROR_MSG(sWhy);
            KVSA_LOG_ERROR(fn_s_Format("Failed in downloading %s", sRemote.c_str()));
            fn_v_NoteUnread(paUnfetched, shown(sRemote), sWhy);
            continue;
        }
        if (!target.mfn_b_Commit(tRemote)) KVSA_THROW_ERROR(fn_s_Format("Failed in creating file %s", sLocal.c_str()));
        listed(sLocal, sRemote);
    }
    ftp.mfn_v_Release();
    return 0;
}

int fn_i_DownloadFTPLogFiles(const CServerLogCfgData& cfg, kvector<std::string>& vecPaths,
                             CProgressCallbackData& progress, std::vector<SLogFileOutcome>* paUnfetched,
                             kvector<std::string>* pasShown) {
    return CFTPManager().mfn_i_Download(cfg, vecPaths, progress, paUnfetched, pasShown);
}
