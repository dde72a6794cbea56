/*
 * Turns a source's settings into log file items and opens those items for reading. Paths are
 * collected first, by pattern search or by a downloader, then each path is expanded into items,
 * and the whole list is sorted last. An item with a member name is later opened through the
 * archive manager, one without directly. The head functions open a stream of their own, so they do
 * not move the position of a reader on the same item.
 */
#include "loginput/LogFileDiscovery.h"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "app/EventLogManager.h"
#include "app/ProgressCallbackData.h"
#include "base/FileUtil.h"
#include "base/Globals.h"
#include "base/KException.h"
#include "base/MD5Util.h"
#include "base/PathUtil.h"
#include "loginput/CFFile.h"
#include "loginput/CompressedFile.h"
#include "loginput/CompressedFileManager.h"
#include "loginput/FTPManager.h"
#include "loginput/LogFileReadState.h"
#include "loginput/URLFetcher.h"

namespace {

constexpr const char* kUnit = "LogFileReader";

// Shared by the whole process and read without a lock, so a replacement has to be installed before
// listing starts.
PFN_LogFileDownload gs_pfnFTPDownload = &fn_i_DownloadFTPLogFiles;
PFN_LogFileDownload gs_pfnHTTPDownload = &fn_i_DownloadHTTPLogFiles;

void DebugMessage(const std::string& sMsg) { fn_v_DebugLine("%s", sMsg.c_str()); }

// A listing failure ends the whole analysis: the line is written in every
// mode, then the exception carries the same text.
}  // namespace

void fn_v_SetLogFileDownloader(int iType, PFN_LogFileDownload pfn) {
    if (iType == emSLTFTP) gs_pfnFTPDownload = pfn;
    if (iType == emSLTHTTP) gs_pfnHTTPDownload = pfn;
}

bool fn_b_CollectLogFilePaths(const CServerLogCfgData& src, kvector<std::string>& out, CProgressCallbackData& progress,
                              std::vector<SLogFileOutcome>* paUnfetched, kvector<std::string>* pasShown) {
    out.clear();
    if (pasShown) pasShown->clear();
    switch (src.m_iType) {
        case emSLTLocal: {
            std::vector<std::string> asFound;
            for (const std::string& sPattern : src.m_vecFiles) {
                if (!fn_b_FindFiles(sPattern, asFound))
                    KVSA_THROW_ERROR(fn_s_Format("failed in opening file %s", sPattern.c_str()));
                // If the first pattern finds a1 and a2 and the second finds b1, the result is b1,
                // a1, a2.
                out.insert(out.begin(), asFound.begin(), asFound.end());
            }
            return true;
        }
        case emSLTFTP:
        case emSLTHTTP: {
            PFN_LogFileDownload pfn = src.m_iType == emSLTFTP ? gs_pfnFTPDownload : gs_pfnHTTPDownload;
            // A removed downloader counts as -1 and so takes the same path as a failed download.
            const int r = pfn ? pfn(src, out, progress, paUnfetched, pasShown) : -1;
            if (r != 0) {
                KVSA_DEBUG_ERROR_HERE();
                return false;
            }
            return true;
        }
        default: return true;  // ODBC and unknown kinds list no files
    }
}

bool fn_b_AddLogFile(const std::string& sGiven, CCompressedFileManager& archives, kvector<CLogFileItem>& aItems) {
    if (sGiven.empty()) {
        DebugMessage("log file name is empty");
        return false;
    }
    // The two parts are joined without a separator, so g_sAppDir has to end with a slash.
    const std::string sPath = sGiven[0] == '/' ? sGiven : g_sAppDir + sGiven;
    struct stat st;
    // A folder that a wildcard matched is not a log file: left out.
    if (::stat(sPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
    // Archive handlers are tried before the path is treated as a plain file; null means that none
    // took it. An archive without members adds nothing and still succeeds.
    if (CCompressedFile* pArchive = archives.mfn_p_GetCompressedFile(sPath)) {
        for (int h = pArchive->mfn_h_GetFirstFileHandle(); h != -1; h = pArchive->mfn_h_GetNextFile(h)) {
            sCompressedFileInfo info;
            // A member whose facts cannot be read is left out, and the listing goes on with the
            // next handle.
            if (!pArchive->mfn_b_GetFileInfo(h, info)) continue;
            CLogFileItem item;
            item.m_sPath = sPath;
            item.m_sMember = info.m_sFileName;
            item.m_i64Size = info.m_i64UnCompressedSize;
            item.m_ModTime = info.m_tmLastModified;
            aItems.push_back(std::move(item));
        }
        pArchive->mfn_v_CloseCompressedFile();
        return true;
    }
    // The first stat only looked for folders and let a failure pass. Here a failure counts, and
    // fn_i_BuildLogFileList turns the false into an exception.
    if (::stat(sPath.c_str(), &st) != 0) return false;
    CLogFileItem item;
    item.m_sPath = sPath;
    item.m_i64Size = static_cast<int64_t>(st.st_size);
    item.m_ModTime = CKTime(static_cast<long>(st.st_mtime));
    aItems.push_back(std::move(item));
    return true;
}

int fn_i_BuildLogFileList(const CServerLogCfgData& src, CCompressedFileManager& archives, kvector<CLogFileItem>& aItems,
                          CProgressCallbackData& progress, std::vector<SLogFileOutcome>* paUnfetched) {
    aItems.clear();
    kvector<std::string> asPaths, asShown;
    if (!fn_b_CollectLogFilePaths(src, asPaths, progress, paUnfetched, &asShown)) {
        KVSA_DEBUG_ERROR_HERE();
        return -1;
    }
    // Leaves room for archives with many members: 3 paths reserve 300 entries. It is no limit.
    aItems.reserve(asPaths.size() * 100);
    for (size_t i = 0; i < asPaths.size(); ++i) {
        const size_t nBefore = aItems.size();
        if (!fn_b_AddLogFile(asPaths[i], archives, aItems))
            KVSA_THROW_ERROR(fn_s_Format("failed in loading %s", asPaths[i].c_str()));
        // One path can add no item, one or many, and those from nBefore on share its shown name.
        // This has to happen before sorting, which breaks the link between path index and items.
        // For a local source asShown is empty and the names stay blank.
        if (i < asShown.size())
            for (size_t j = nBefore; j < aItems.size(); ++j) aItems[j].m_sShownName = asShown[i];
    }
    fn_v_SortLogFileItems(aItems);
    return 0;
}

bool fn_b_OpenLogFileItem(CCFFile& file, CCompressedFileManager& archives, const CLogFileItem& item) {
    if (!item.m_sMember.empty()) {
        if (archives.mfn_b_OpenCFFile(file, item.m_sPath.c_str(), item.m_sMember)) return true;
        fn_v_DebugLine("failed in opening %s -> %s", item.m_sPath.c_str(), item.m_sMember.c_str());
        return false;
    }
    if (file.mfn_b_Open(item.m_sPath)) return true;
    fn_v_DebugLine("failed in opening %s", item.m_sPath.c_str());
    return false;
}

bool fn_b_ReadLogFileHead(CCompressedFileManager& archives, const CLogFileItem& item, std::string& sHead) {
    sHead.clear();
    CCFFile file;
    if (!fn_b_OpenLogFileItem(file, archives, item)) return false;
    sHead.resize(kLogFileHeadDigestBytes);
    size_t nLen = 0;
    // A read may deliver fewer bytes than asked for, so reading goes on until the buffer is full
    // or the stream ends.
    while (nLen < sHead.size()) {
        const unsigned int n = file.mfn_n_Read(sHead.data() + nLen, static_cast<unsigned int>(sHead.size() - nLen));
        // Zero is the end and the unsigned -1 an error. Both keep the bytes read so far, and the
        // function still returns true.
        if (n == 0 || n == static_cast<unsigned int>(-1)) break;
        nLen += n;
    }
    file.mfn_v_Close();
    // Cuts off the unused zero bytes, so that a 10-byte file is hashed over 10 bytes and not over
    // 4096.
    sHead.resize(nLen);
    return true;
}

std::string fn_s_MD5HeadOfLogFile(CCompressedFileManager& archives, const CLogFileItem& item) {
    std::string sHead;
    if (!fn_b_ReadLogFileHead(archives, item, sHead)) return "";
    return fn_s_MD5Buf(sHead.data(), static_cast<int>(sHead.size()));
}
