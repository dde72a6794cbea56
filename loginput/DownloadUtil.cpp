/*
 * Supports downloading of log files: hides accounts in texts, builds local folder and file names,
 * and writes each copy so that it appears only when complete. A source gets a private folder, and
 * CDownloadNamer turns remote paths into names for local use. CDownloadTarget writes to a
 * temporary file, and its commit sets the remote time and renames it. fn_b_IsCurrentCopy later
 * compares that time and the size to tell whether a copy still matches.
 */
#include "loginput/DownloadUtil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "app/EventLogManager.h"
#include "base/FileUtil.h"
#include "base/Globals.h"
#include "base/KException.h"
#include "base/MD5Util.h"
#include "base/PathUtil.h"
#include "base/TextUtil.h"

SNetTimeouts g_NetTimeouts;

namespace {

constexpr size_t kMaxComponent = 255;
// Longest local name kept as it is; longer ones keep their tail and a digest.
constexpr size_t kMaxLocalName = 200;
// Characters kept in local names besides letters and digits.
const char* const kNameChars = "-._~";

std::string Digest8(const std::string& s) { return fn_s_MD5Buf(s.data(), static_cast<int>(s.size())).substr(0, 8); }

std::string Absolute(const std::string& sPath) {
    if (!sPath.empty() && sPath[0] == '/') return sPath;
    char buf[PATH_MAX];
    if (!getcwd(buf, sizeof buf)) return sPath;
    std::string s = buf;
    // An empty path or "." means the working directory itself; otherwise leading "./" parts are
    // dropped before joining, so "./logs" is joined as "logs".
    if (sPath.empty() || sPath == ".") return s;
    std::string rest = sPath;
    while (rest.size() >= 2 && rest.compare(0, 2, "./") == 0) rest.erase(0, 2);
    return fn_s_CombineDirFile(s, rest, '/');
}

std::string ReplaceAll(std::string s, const std::string& what) {
    if (what.empty()) return s;
    // The search resumes after the three inserted stars; otherwise a search text of "*" would
    // match its own replacement without end.
    for (size_t pos = s.find(what); pos != std::string::npos; pos = s.find(what, pos + 3))
        s.replace(pos, what.size(), "***");
    return s;
}

}  // namespace

bool fn_b_IsSafePathComponent(const std::string& sName) {
    if (sName.empty() || sName.size() > kMaxComponent || sName == "." || sName == "..") return false;
    for (const char ch : sName) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) return false;
    }
    return true;
}

std::string fn_s_HideAccount(const std::string& sAddress) {
    size_t start = sAddress.find("://");
    start = (start == std::string::npos) ? 0 : start + 3;
    const size_t end = sAddress.find_first_of("/?#", start);
    const size_t at = sAddress.rfind('@', end == std::string::npos ? std::string::npos : end);
    if (at == std::string::npos || at < start) return sAddress;
    return sAddress.substr(0, start) + sAddress.substr(at + 1);
}

std::string fn_s_MaskAccount(const std::string& sText, const std::string& sUser, const std::string& sPassword) {
    // The longer one first, so a user name inside the password cannot leave
    // part of the password behind.
    if (sPassword.size() >= sUser.size()) return ReplaceAll(ReplaceAll(sText, sPassword), sUser);
    return ReplaceAll(ReplaceAll(sText, sUser), sPassword);
}

std::string fn_s_SourceFolderName(const std::string& sScheme, const std::string& sHost, int iPort,
                                  const std::string& sUser) {
    std::string s =
        fn_s_TranslateStrToFileName(sScheme + "_" + fn_s_HideAccount(sHost) + "_" + std::to_string(iPort), kNameChars);
    // The user enters only as a digest, so accounts on one host get separate folders without the
    // name being readable there.
    if (!sUser.empty()) s += "_" + Digest8(sUser);
    return s;
}

std::string fn_s_PrepareSourceFolder(int iCacheType, const std::string& sLocation, const std::string& sFolderName,
                                     std::string& sFailed) {
    std::string sRoot = fn_s_GetDownloadDir(iCacheType, sLocation);
    if (iCacheType != 0 && !fn_b_CheckDirectory(sRoot.c_str())) {
        sFailed = sRoot;
        return std::string();
    }
    sRoot = Absolute(sRoot);
    const std::string sDir = fn_s_CombineDirFile(sRoot, sFolderName, '/');
    // Set ahead of the steps below, so each early return reports this folder; it is cleared on
    // success.
    sFailed = sDir;
    if (mkdir(sDir.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
    struct stat st;
    // lstat does not follow links, so a symbolic link found under this name is refused, as is a
    // plain file.
    if (lstat(sDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::string();
    // An existing folder may carry wider rights, and the umask can narrow those mkdir asked for,
    // so the mode is set to exactly 0700.
    if ((st.st_mode & 07777) != 0700 && chmod(sDir.c_str(), 0700) != 0) return std::string();
    sFailed.clear();
    return sDir;
}

std::string CDownloadNamer::mfn_s_LocalName(const std::string& sRemotePath) {
    size_t from = 0;
    while (from < sRemotePath.size() && sRemotePath[from] == '/') ++from;
    std::string s = fn_s_TranslateStrToFileName(sRemotePath.substr(from), kNameChars);
    // 200 characters, an underscore and 8 digest characters make 209, within the 255 of a path
    // component. Keeping the tail preserves the file extension.
    if (s.size() > kMaxLocalName) s = s.substr(s.size() - kMaxLocalName) + "_" + Digest8(sRemotePath);
    const bool bNewRemote = m_setRemote.insert(sRemotePath).second;
    // Different remote paths can give one local name, as "/a" and "//a" do once leading slashes
    // are gone. The second then gets a digest of its own full path.
    if (bNewRemote && !m_setUsed.insert(s).second) {
        s += "_" + Digest8(sRemotePath);
        m_setUsed.insert(s);
    }
    return s;
}

bool CDownloadTarget::mfn_b_Open(const std::string& sFinalPath) {
    mfn_v_Abandon();
    m_sFinal = sFinalPath;
    // '#' never appears in a local name, so the temporary name is nobody's copy.
    m_sTemp = sFinalPath + "#part";
    // Removes a part file left by an interrupted run, so writing starts on a new file.
    unlink(m_sTemp.c_str());
    m_pFile = fn_p_OpenFileNoFollow(m_sTemp, "wb");
    m_u64Written = 0;
    m_bWriteFailed = false;
    return m_pFile != nullptr;
}

bool CDownloadTarget::mfn_b_Write(const void* p, size_t n) {
    // A failed write is final: later writes are refused and the commit fails too, so a copy with a
    // gap is never put in place.
    if (!m_pFile || m_bWriteFailed) return false;
    if (n > 0 && fwrite(p, 1, n, m_pFile) != n) {
        m_bWriteFailed = true;
        return false;
    }
    m_u64Written += n;
    return true;
}

bool CDownloadTarget::mfn_b_Commit(const CKTime& tTime) {
    if (!m_pFile) return false;
    // Flushed before the time is set, because buffered data written afterwards would change the
    // modification time again.
    bool bOk = !m_bWriteFailed && fflush(m_pFile) == 0 && !ferror(m_pFile);
    if (bOk) {
        struct timespec ts[2];
        ts[0].tv_sec = ts[1].tv_sec = static_cast<time_t>(tTime.GetTime());
        ts[0].tv_nsec = ts[1].tv_nsec = 0;
        bOk = futimens(fileno(m_pFile), ts) == 0;
    }
    const bool bClosed = fclose(m_pFile) == 0;
    m_pFile = nullptr;
    // The rename comes last and only if all before it succeeded. It replaces an older copy in one
    // step, so the final name shows either the old file or the complete new one.
    bOk = bOk && bClosed && rename(m_sTemp.c_str(), m_sFinal.c_str()) == 0;
    if (!bOk) unlink(m_sTemp.c_str());
    m_sTemp.clear();
    return bOk;
}

// Can be called in any state; after a commit the stream and the temporary name are already
// cleared, so nothing is deleted.
void CDownloadTarget::mfn_v_Abandon() {
    if (m_pFile) {
        fclose(m_pFile);
        m_pFile = nullptr;
    }
    if (!m_sTemp.empty()) {
        unlink(m_sTemp.c_str());
        m_sTemp.clear();
    }
}

bool fn_b_IsCurrentCopy(const std::string& sPath, const CKTime& tTime, long long llSize) {
    struct stat st;
    if (lstat(sPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // Compared in whole seconds, which fits the commit, where the nanoseconds are set to 0.
    return static_cast<long>(st.st_mtime) == tTime.GetTime() && static_cast<long long>(st.st_size) == llSize;
}
