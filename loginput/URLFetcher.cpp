/*
 * Downloads the configured files of an HTTP log source one after another and lists the local
 * copies. For each path the loop builds the URL, picks a local name and hands a fresh sink to the
 * shared stream. The sink decides at the headers whether the body is wanted, then writes it to a
 * download target. The loop acts on the stream's result: it commits or abandons the target, lists
 * the copy or notes the file as unread. Trouble with one file's transfer lets the loop go on,
 * while a failure to create the folder or a local file ends the call with -1.
 */
#include "loginput/URLFetcher.h"

#include <exception>
#include <set>

#include "app/EventLogManager.h"
#include "app/ProgressCallbackData.h"
#include "base/Globals.h"
#include "base/KException.h"
#include "base/PathUtil.h"
#include "config/ServerLogCfgData.h"
#include "loginput/DownloadUtil.h"
#include "loginput/HTTPURLStream.h"

namespace {

const char* const kUnit = "URLFetcher";

// Takes one body into a local copy, unless a cached copy is still current.
class CCopySink : public CHTTPBodySink {
public:
    CCopySink(const std::string& sLocal, bool bUseCache, const std::string& sShownURL, CProgressCallbackData& progress)
        : m_sLocal(sLocal), m_bUseCache(bUseCache), m_sShownURL(sShownURL), m_Progress(progress) {}

    // Returning false declines the body. That happens for two opposite reasons, a current copy or
    // a file that cannot be created, so m_bCreateFailed tells the caller which it was.
    bool mfn_b_OnHeaders(const CHTTPHeaderInfo& h) override {
        // The cache test comes before the target is opened, so a current copy is not touched.
        if (m_bUseCache && fn_b_IsCurrentCopy(m_sLocal, h.m_tLastModified, h.m_iContentLength)) {
            m_bCurrent = true;
            return false;
        }
        if (!m_Target.mfn_b_Open(m_sLocal)) {
            m_bCreateFailed = true;
            return false;
        }
        m_Progress.mfn_v_SetRange64(0, h.m_iContentLength);
        m_Progress.mfn_v_SetPos(0);
        m_Progress.mfn_v_SetStatusText(fn_s_Format("downloading %s", m_sShownURL.c_str()));
        return true;
    }

    bool mfn_b_OnData(const char* p, size_t n) override {
        if (!m_Target.mfn_b_Write(p, n)) return false;
        // The position is the total written so far, not the size of this piece.
        m_Progress.mfn_v_SetPos(static_cast<long long>(m_Target.mfn_u64_Written()));
        return true;
    }

    // The sink does not know how the transfer ended, so the caller commits or abandons the target
    // after the request returns.
    CDownloadTarget& mfn_x_Target() { return m_Target; }
    bool mfn_b_Current() const { return m_bCurrent; }
    bool mfn_b_CreateFailed() const { return m_bCreateFailed; }

private:
    std::string m_sLocal;
    bool m_bUseCache;
    std::string m_sShownURL;
    // Held by reference, so the progress object must outlive the sink.
    CProgressCallbackData& m_Progress;
    CDownloadTarget m_Target;
    bool m_bCurrent = false;
    bool m_bCreateFailed = false;
};

}  // namespace

int CURLFetcher::mfn_i_Download(const CServerLogCfgData& cfg, kvector<std::string>& vecPaths,
                                CProgressCallbackData& progress, std::vector<SLogFileOutcome>* paUnfetched,
                                kvector<std::string>* pasShown) {
    // One stream serves all requests of the call, so the account is set on it once, before the
    // loop.
    CHTTPURLStream stream;
    // Both lists grow together, which keeps each shown address at the index of its local path.
    auto listed = [&vecPaths, pasShown](const std::string& sLocal, const std::string& sShown) {
        vecPaths.push_back(sLocal);
        if (pasShown) pasShown->push_back(sShown);
    };
    try {
        if (cfg.m_iType != emSLTHTTP) {
            KVSA_DEBUG_ERROR_MSG("Invalid parameter");
            return -6;
        }
        const CHttpServerInfo& info = cfg.m_HttpServerInfo;
        const CDownloadCacheInfo& cache = cfg.m_DownloadCacheInfo;
        if (!info.m_strUser.empty()) stream.mfn_v_SetAuthentication(info.m_strUser, info.m_strPassword);
        const std::string sBase = info.m_strServerURL.find("://") != std::string::npos
                                      ? fn_s_Format("%s:%d", info.m_strServerURL.c_str(), info.m_iPort)
                                      : fn_s_Format("http://%s:%d", info.m_strServerURL.c_str(), info.m_iPort);

        // Empty also means not prepared yet: the folder is made at the first path, and a source
        // without paths creates none.
        std::string sFolder;
        CDownloadNamer namer;
        std::set<std::string> setRequested;
        for (const std::string& sPath : cfg.m_vecFiles) {
            const std::string sURL = fn_s_CombineDirFile(sBase, sPath, '/');
            if (!setRequested.insert(sURL).second) continue;  // one file, fetched and listed once
            // Messages and outcomes use this form; sURL itself is passed to the request alone.
            const std::string sShown = fn_s_HideAccount(sURL);
            if (sFolder.empty()) {
                std::string sFailed;
                sFolder = fn_s_PrepareSourceFolder(
                    cache.m_iType, cache.m_strLocation,
                    fn_s_SourceFolderName("http", info.m_strServerURL, info.m_iPort, info.m_strUser), sFailed);
                if (sFolder.empty()) {
                    KVSA_DEBUG_ERROR_MSG(fn_s_Format("Failed in creating folder %s", sFailed.c_str()));
                    return -1;
                }
            }
            const std::string sLocal = fn_s_CombineDirFile(sFolder, namer.mfn_s_LocalName(sPath), '/');

            // A new sink per path starts with clear flags and an unopened target. Copies are
            // reused with cache type 1 alone.
            CCopySink sink(sLocal, cache.m_iType == 1, sShown, progress);
            switch (stream.mfn_e_Get(sURL, sink)) {
                case emHGRDeclined:
                    // The throw is caught below and turns into -1; paths listed before it stay in
                    // vecPaths.
                    if (sink.mfn_b_CreateFailed())
                        KVSA_THROW_ERROR(fn_s_Format("Failed in creating file %s", sLocal.c_str()));
                    listed(sLocal, sShown);  // the cached copy is current
                    break;
                case emHGRFailed:
                    KVSA_DEBUG_ERROR_MSG(
                        fn_s_Format("Failed in requesting %s: %s", sShown.c_str(), stream.mfn_s_GetError().c_str()));
                    fn_v_NoteUnread(paUnfetched, sShown, stream.mfn_s_GetError());
                    break;
                case emHGRBroken:
                    // Drops the partial body, so it does not replace an earlier copy.
                    sink.mfn_x_Target().mfn_v_Abandon();
                    KVSA_DEBUG_ERROR_MSG(stream.mfn_s_GetError());
                    KVSA_LOG_ERROR(fn_s_Format("Failed in downloading %s", sShown.c_str()));
                    fn_v_NoteUnread(paUnfetched, sShown, stream.mfn_s_GetError());
                    break;
                case emHGRDone:
                    // The server's time goes onto the copy because the next run's cache test
                    // compares it with "Last-Modified".
                    if (!sink.mfn_x_Target().mfn_b_Commit(stream.mfn_x_GetHeaderInfo().m_tLastModified))
                        KVSA_THROW_ERROR(fn_s_Format("Failed in creating file %s", sLocal.c_str()));
                    listed(sLocal, sShown);
                    break;
            }
        }
        // Also returned when some or all files were skipped, so callers must look at paUnfetched
        // to learn of them.
        return 0;
    } catch (const std::exception& e) {
        KVSA_DEBUG_ERROR_MSG(e.what());
        return -1;
    } catch (...) {
        KVSA_DEBUG_ERROR_HERE();
        return -1;
    }
}

int fn_i_DownloadHTTPLogFiles(const CServerLogCfgData& cfg, kvector<std::string>& vecPaths,
                              CProgressCallbackData& progress, std::vector<SLogFileOutcome>* paUnfetched,
                              kvector<std::string>* pasShown) {
    // mfn_i_Download appends, so both lists are emptied here to keep entries of an earlier call
    // out.
    vecPaths.clear();
    if (pasShown) pasShown->clear();
    return CURLFetcher().mfn_i_Download(cfg, vecPaths, progress, paUnfetched, pasShown);
}
