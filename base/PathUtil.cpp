/*
 * Finds the folders the process works with, and cuts, joins and resolves paths. The program folder
 * is sought through the kernel's link to the running executable, then the stored start name, then
 * the search path; whatever is found goes through one helper that drops the file name and adds a
 * slash. Relative paths are made absolute by editing text against a working folder, without
 * checking that the result exists. The stored start name is shared state that the lookup may
 * rewrite.
 */
#include "base/PathUtil.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "app/EventLogManager.h"
#include "base/Globals.h"

namespace {
constexpr const char* kUnit = "Util";
}  // namespace

std::string g_sAppRunPath;
std::string g_sAppDir;

namespace {

constexpr size_t kPathBuf = 4096;

// An empty folder stays empty: adding '/' would turn "not found" into the root folder.
std::string WithTrailingSlash(const std::string& s) {
    if (s.empty() || s.back() == '/') return s;
    return s + '/';
}

// Program folder from the path of the executable ("" for the root folder).
std::string AppDirFromExe(const char* pcszExe) {
    std::string dir;
    fn_v_GetDirFromPath(pcszExe, dir);
    return WithTrailingSlash(dir);
}

// Target of a symbolic link, or "" when the path is not one.
std::string ReadLink(const char* pcszPath) {
    char buf[kPathBuf];
    ssize_t n = readlink(pcszPath, buf, sizeof(buf));
    // readlink cuts a long target silently, so a completely filled buffer counts as failure. It
    // also writes no NUL, hence the explicit length below.
    if (n < 0 || n >= static_cast<ssize_t>(sizeof(buf))) return std::string();
    return std::string(buf, static_cast<size_t>(n));
}

void StripOneSlash(std::string& s) {
    if (!s.empty() && s.back() == '/') s.pop_back();
}

}  // namespace

void fn_v_GetDirFromPath(const char* pcszPath, std::string& out) {
    out.clear();
    if (!pcszPath) return;
    const size_t n = strlen(pcszPath);
    for (size_t k = n; k-- > 0;) {
        // A slash at the very end is passed over: "/a/b/" gives "/a", and "/app" gives "" because
        // nothing stands before its slash.
        if (pcszPath[k] == '/' && k + 1 < n) {
            out.assign(pcszPath, k);
            return;
        }
    }
}

std::string fn_s_GetAppDir() {
    char buf[kPathBuf];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf));
    // The strict bound leaves room for the NUL written at buf[n].
    if (n >= 0 && n < static_cast<ssize_t>(sizeof(buf))) {
        buf[n] = '\0';
        return AppDirFromExe(buf);
    }
    if (g_sAppRunPath.find('/') != std::string::npos) {
        // Stored back so that, once absolute, the name still holds after the working folder
        // changes.
        g_sAppRunPath = fn_s_GetAbsPath(g_sAppRunPath.c_str());
        char resolved[PATH_MAX];
        if (!realpath(g_sAppRunPath.c_str(), resolved)) return std::string();
        std::string target = ReadLink(resolved);
        return AppDirFromExe(target.empty() ? resolved : target.c_str());
    }
    // Along the search path: the first entry holding the start name.
    const char* pcszPath = getenv("PATH");
    if (!pcszPath || g_sAppRunPath.empty()) return std::string();
    std::string sPath = pcszPath;
    size_t start = 0;
    // The last entry sets start to size + 1, which ends the loop. With "/bin:/usr/bin" (13
    // characters) start runs 0, 5, 14.
    while (start <= sPath.size()) {
        size_t end = sPath.find(':', start);
        if (end == std::string::npos) end = sPath.size();
        std::string entry = sPath.substr(start, end - start);
        if (!entry.empty()) {
            std::string cand = WithTrailingSlash(entry) + g_sAppRunPath;
            struct stat st;
            if (stat(cand.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
                char resolved[PATH_MAX];
                // Links are resolved first, so the folder is that of the real file and not of a
                // link in the search path.
                if (realpath(cand.c_str(), resolved)) return AppDirFromExe(resolved);
            }
        }
        start = end + 1;
    }
    return std::string();
}

std::string fn_s_GetDataDir(const std::string& sFolder) { return WithTrailingSlash(sFolder) + "data/"; }

std::string fn_s_GetTmpDir() {
    // Downloaded logs land here: owner-only access.
    mkdir("./tmp", 0700);
    return "./tmp";
}

std::string fn_s_GetDownloadDir(int iCacheType, const std::string& sLocation) {
    if (iCacheType == 0) return fn_s_GetTmpDir();
    return sLocation;
}

std::string fn_s_GetAbsPathIn(const char* p, const std::string& sWorkDir) {
    if (!p) return std::string();
    if (p[0] == '/' || strchr(p, ':')) return p;
    if (p[0] == '~') {
        const char* home = getenv("HOME");
        std::string h = home ? home : "";
        StripOneSlash(h);
        // The slash after '~' is kept and one at the end of HOME was dropped, so "~/x" with
        // "/home/u/" gives "/home/u/x".
        return h + (p + 1);
    }
    std::string dir = sWorkDir;
    StripOneSlash(dir);
    for (const char* q = p; *q;) {
        // Reached only after a "../" step, as in "..//x"; a path that begins with '/' has already
        // been returned.
        if (*q == '/') {
            ++q;
        } else if (q[0] == '.' && q[1] == '/') {
            // The first "./" ends the walk; the rest is appended as it stands, bringing its own
            // slash.
            return dir + (q + 1);
        } else if (q[0] == '.' && q[1] == '.' && q[2] == '/') {
            const size_t pos = dir.rfind('/');
            // At the top dir becomes "" and further steps leave it so. "../../x" in "/a/b" goes
            // through "/a" and "" to "/x".
            dir = (pos != std::string::npos && pos != 0) ? dir.substr(0, pos) : std::string();
            q += 3;
        } else if (q[0] == '.') {
            return p;
        } else {
            return dir + '/' + q;
        }
    }
    return p;
}

std::string fn_s_GetAbsPath(const char* pcszPath) {
    if (!pcszPath) return std::string();
    // These forms do not depend on the working folder, so it is not read for them.
    if (pcszPath[0] == '/' || pcszPath[0] == '~' || strchr(pcszPath, ':'))
        return fn_s_GetAbsPathIn(pcszPath, std::string());
    char buf[kPathBuf];
    if (!getcwd(buf, sizeof(buf))) {
        KVSA_DEBUG_ERROR_MSG("failed in reading the working folder");
        // A failed getcwd leaves the buffer's contents undefined; this keeps it a valid string.
        buf[0] = '\0';
    }
    return fn_s_GetAbsPathIn(pcszPath, buf);
}

std::string fn_s_GetParentDir(const char* pcszPath) {
    if (!pcszPath) return std::string();
    const char* slash = strrchr(pcszPath, '/');
    // Unlike fn_v_GetDirFromPath, a slash at the end counts here: "/a/b/" gives "/a/b".
    if (!slash || slash == pcszPath) return std::string();
    return std::string(pcszPath, static_cast<size_t>(slash - pcszPath));
}

const char* fn_pch_cfPathFindFileName(const char* pcszPath, char cSep) {
    if (!pcszPath) return pcszPath;
    const char* last = pcszPath;
    for (const char* q = pcszPath; *q; ++q) {
        // A trailing separator starts no new component, so "/a/b/" gives "b/", with its slash.
        if ((*q == cSep || *q == ':') && q[1] != '\0' && q[1] != cSep) last = q + 1;
    }
    return last;
}

const char* fn_cp_cfPathFindFileName(const char* pcszPath) { return fn_pch_cfPathFindFileName(pcszPath, '/'); }

char* fn_p_cfPathFindFileName(char* pszPath) { return const_cast<char*>(fn_pch_cfPathFindFileName(pszPath, '/')); }

const char* fn_psz_GetExtFromFileName(const char* pcszPath) {
    if (!pcszPath) return nullptr;
    for (size_t k = strlen(pcszPath); k-- > 0;) {
        if (pcszPath[k] == '.') return pcszPath + k + 1;
        // Stopping here keeps a dot in a folder name from counting: "/a.d/b" has no extension,
        // while "b.tar.gz" gives "gz".
        if (pcszPath[k] == '/') return nullptr;
    }
    return nullptr;
}

void fn_v_SplitPath2DirFileName(const std::string& sPath, std::string& sDir, std::string& sName, char cSep) {
    const size_t n = sPath.size();
    for (size_t k = n; k-- > 0;) {
        const char c = sPath[k];
        if ((c == cSep || c == ':') && (k + 1 == n || sPath[k + 1] != cSep)) {
            // sDir is written before the name is cut from sPath, so the two must not be the same
            // string.
            sDir = sPath.substr(0, k + 1);
            sName = sPath.substr(k + 1);
            return;
        }
    }
    sDir.clear();
    sName = sPath;
}

std::string fn_s_CombineDirFile(const std::string& sDir, const std::string& sName, char cSep) {
    if (sDir.empty()) return sName;
    const bool bNameSep = !sName.empty() && sName[0] == cSep;
    if (sDir.back() == cSep) {
        if (sName.empty()) return sDir;
        // Just one separator is dropped from the name: "/a/" and "/b" give "/a/b".
        return bNameSep ? sDir + sName.substr(1) : sDir + sName;
    }
    if (sName.empty()) return sDir + cSep;
    return bNameSep ? sDir + sName : sDir + cSep + sName;
}

void fn_v_ChangeSlashToBackSlash(std::string&) {}

std::string fn_s_TranslateStrToJaveMenuStr(const std::string& s) {
    std::string r = s;
    for (char& c : r)
        if (c == '\\') c = '/';
    return r;
}
