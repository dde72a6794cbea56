/*
 * Wraps stat, open, mkdir and directory reading into file and folder helpers that report failure
 * by their return value. Folder creation goes through one recursive walk, which climbs to the
 * nearest existing level and makes the missing ones on the way back. A copy checks source and
 * target, opens the target without following a link, moves the bytes in chunks and deletes a
 * failed result. Removing a store folder goes by a fixed set of names and leaves other entries
 * alone. Where callers read errno, it is saved around logging calls, which may change it.
 */
#include "base/FileUtil.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>

#include "app/EventLogManager.h"
#include "base/Buffer.h"
#include "base/FileNamePattern.h"
#include "base/FilesInWriting.h"
#include "base/Globals.h"
#include "base/KFile.h"
#include "base/PathUtil.h"
#include "base/TextUtil.h"

namespace {
constexpr const char* kUnit = "Util";

constexpr size_t kMaxCheckDirPath = 8191;
constexpr size_t kMaxCopyDstPath = 4103;
constexpr int kCopyBufSize = 1048576;

// Writes all n bytes; false on any failure.
bool WriteAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        // write may take fewer bytes than asked, so the loop goes on from where it stopped; a
        // signal before any byte was written just repeats the call.
        ssize_t w = write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write that takes nothing counts as a failure, or the loop could spin forever.
        if (w == 0) return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// The file names the store writes into a profile's folder: its fixed files
// and the day files "YYYYMMDD.dat" (eight digits, a day index of the years
// 1000-2999 with month 01-12 and day 01-31), each also with ".pending".
bool IsStoreFileName(const char* pcszName) {
    static const char* const kFixed[] = {"main.dat",    "live.dat", "tmp.dat",     "ip.dat",
                                         "openday.dat", "sums.dat", "journal.dat", "unreported.dat"};
    // A file written for the next save point (a run that stopped before it)
    // is the store's as well.
    std::string_view sName(pcszName);
    if (sName.ends_with(".pending")) sName.remove_suffix(8);
    for (const char* f : kFixed)
        if (sName == f) return true;
    // Twelve is eight digits plus ".dat". The tests below index pcszName, which may still end in
    // ".pending", but they read only its first eight characters: "20090315.dat" gives month 03 and
    // day 15.
    if (sName.size() != 12 || !sName.ends_with(".dat")) return false;
    for (int k = 0; k < 8; ++k)
        if (pcszName[k] < '0' || pcszName[k] > '9') return false;
    if (pcszName[0] != '1' && pcszName[0] != '2') return false;
    const int month = (pcszName[4] - '0') * 10 + (pcszName[5] - '0');
    const int day = (pcszName[6] - '0') * 10 + (pcszName[7] - '0');
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

}  // namespace

bool fn_b_IsFileExist(const char* pcszPath) {
    struct stat st;
    return pcszPath && stat(pcszPath, &st) == 0;
}

int64_t fn_i64_GetFileSize(const char* pcszPath) {
    struct stat st;
    if (!pcszPath || stat(pcszPath, &st) != 0) {
        KVSA_DEBUG_ERROR_MSG(fn_s_Format("failed in getting the size of %s", pcszPath ? pcszPath : ""));
        return -1;
    }
    return static_cast<int64_t>(st.st_size);
}

int64_t fn_i64_ProbeFileSize(const char* pcszPath) {
    struct stat st;
    if (!pcszPath || stat(pcszPath, &st) != 0) return -1;
    return static_cast<int64_t>(st.st_size);
}

CKTime fn_x_GetFileTime(const char* pcszPath) {
    struct stat st;
    if (!pcszPath || stat(pcszPath, &st) != 0) {
        KVSA_DEBUG_ERROR_MSG(fn_s_Format("failed in getting the time of %s", pcszPath ? pcszPath : ""));
        return CKTime(0L);
    }
    return CKTime(static_cast<long>(st.st_mtime));
}

int64_t fn_i64_GetFileLength(FILE* pFile) {
    if (!pFile || fseeko(pFile, 0, SEEK_END) != 0) return -1;
    return static_cast<int64_t>(ftello(pFile));
}

bool fn_b_IsDir(const std::string& sPath) {
    if (sPath.empty()) {
        KVSA_DEBUG_ERROR_MSG("empty dir name");
        return false;
    }
    std::string p = sPath;
    if (p.size() > 1 && p.back() == '/') p.pop_back();  // "/" stays the root
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool fn_b_IsValidDir(const std::string& sPath) { return fn_b_IsDir(sPath); }

namespace {

// Shared walk of both folder checks; created folders go to pCreated.
bool EnsureDir(const std::string& sPath, std::vector<std::string>* pCreated) {
    // Ends the recursion when no folder part is left above the path.
    if (sPath.empty()) return true;
    if (sPath.size() > kMaxCheckDirPath) {
        KVSA_DEBUG_ERROR_MSG("path too long");
        return false;
    }
    // Stops the climb at the first level that exists, so mkdir is tried only for the levels below
    // it.
    if (fn_b_IsDir(sPath)) return true;
    const char* pcsz = sPath.c_str();
    const std::string sParent(pcsz, static_cast<size_t>(fn_cp_cfPathFindFileName(pcsz) - pcsz));
    // The failures keep mkdir's errno for the caller's message.
    if (!EnsureDir(sParent, pCreated)) {
        const int iErr = errno;
        KVSA_DEBUG_ERROR_MSG(fn_s_Format("failed in creating %s", sParent.c_str()));
        errno = iErr;
        return false;
    }
    if (mkdir(pcsz, 0777) == 0) {
        // The parent was handled first, so the list runs from the outermost new folder to the
        // innermost.
        if (pCreated) pCreated->push_back(sPath);
        return true;
    }
    // An existing name is fine only when it is a folder (a plain file of
    // that name is a failure).
    const int iErr = errno;
    // EEXIST can also mean that another process or thread made the folder after the test above,
    // which is as good as making it here.
    if (iErr == EEXIST && fn_b_IsDir(sPath)) return true;
    KVSA_DEBUG_ERROR_MSG(fn_s_Format("failed in creating %s", pcsz));
    errno = iErr;
    return false;
}

}  // namespace

bool fn_b_CheckDirectory(const char* pcszPath) {
    if (!pcszPath || !*pcszPath) {
        KVSA_DEBUG_ERROR_MSG("empty dir name");
        return true;
    }
    return EnsureDir(pcszPath, nullptr);
}

int fn_i_OpenFolderMade(const std::string& sDir, bool* pbCreated) {
    // Must be read before the folder is made, since afterwards it exists either way.
    const bool bNew = !fn_b_IsFileExist(sDir.c_str());
    const int iMakeErr = fn_b_CheckDirectory(sDir.c_str()) ? 0 : errno;
    const int fd = open(sDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Only ENOENT gives way to mkdir's error; another errno from open already tells what is wrong
    // with the folder itself.
    if (fd < 0 && errno == ENOENT && iMakeErr != 0) errno = iMakeErr;
    if (pbCreated) *pbCreated = bNew && fd >= 0;
    return fd;
}

// After -1 the vector still holds the levels made before the one that failed.
int CheckDirectory(const char* pcszPath, std::vector<std::string>& vecCreated) {
    if (!pcszPath || !*pcszPath) return 0;
    return EnsureDir(pcszPath, &vecCreated) ? 0 : -1;
}

bool fn_b_FindFiles(const std::string& sPattern, std::vector<std::string>& out) {
    out.clear();
    std::string sDir, sName;
    fn_v_SplitPath2DirFileName(sPattern, sDir, sName, '/');
    if (sDir.empty() || sDir[0] != '/') sDir = g_sAppDir + sDir;

    // Patterns of the last component, cut as the search-text parser does.
    std::string sText = sName, sIgnored;
    fn_v_NormalizeFileNameSearchText(sText);
    fn_v_CutFileNameSearchDir(sText, sIgnored);
    std::vector<std::string> vecPatterns;
    fn_v_SplitFileNamePatterns(sText, vecPatterns);

    DIR* d = opendir(sDir.empty() ? "." : sDir.c_str());
    if (!d) {
        KVSA_DEBUG_ERROR_MSG(fn_s_Format("Failed in opening directory %s", sDir.c_str()));
        return false;
    }
    while (const dirent* e = readdir(d)) {
        // This passes over "." and ".." as well as hidden names.
        if (e->d_name[0] == '.') continue;
        for (const std::string& p : vecPatterns) {
            if (fn_b_MatchFileNamePattern(p.data(), p.size(), e->d_name, true, false)) {
                out.push_back(sDir + e->d_name);
                // One match is enough: with the patterns "*.log a*" the name "a.log" is listed
                // once, not twice.
                break;
            }
        }
    }
    closedir(d);
    return true;
}

bool fn_b_CopyFile(const std::string& sSrc, const std::string& sDst, bool bFailIfExists) {
    if (sDst.size() > kMaxCopyDstPath) {
        KVSA_DEBUG_ERROR_MSG("path too long");
        return false;
    }
    const std::string sDstDir = fn_s_GetParentDir(sDst.c_str());
    // The result is not needed here: if the folder is missing, opening the destination fails below
    // and is reported there.
    if (!sDstDir.empty()) fn_b_CheckDirectory(sDstDir.c_str());

    if (bFailIfExists && fn_b_IsFileExist(sDst.c_str())) {
        KVSA_DEBUG_NOTICE(sDst);
        KVSA_DEBUG_NOTICE("is already exist");
        return false;
    }

    CKFile src;
    src.mfn_v_EnableLogErr(false);
    if (!src.mfn_b_Open(sSrc, "rb")) {
        KVSA_DEBUG_ERROR_MSG(fn_s_Format("Failed in opening %s", sSrc.c_str()));
        return false;
    }
    struct stat stSrc, stDst;
    // Device and inode together identify a file, so the same file is recognized through another
    // path, a hard link or a symbolic link. This has to come before the open, whose O_TRUNC
    // empties the target.
    if (stat(sDst.c_str(), &stDst) == 0 && fstat(fileno(src), &stSrc) == 0 && stSrc.st_dev == stDst.st_dev &&
        stSrc.st_ino == stDst.st_ino) {
        KVSA_DEBUG_ERROR_MSG(fn_s_Format("Failed in opening %s", sDst.c_str()));
        return false;  // truncating the target would destroy the source
    }
    // O_EXCL also refuses a name that appears after the existence test above, and a dangling link,
    // which stat reports as absent.
    const int flags = O_WRONLY | O_CREAT | O_TRUNC | (bFailIfExists ? O_EXCL : 0);
    // Marked before it is opened, as a page is: a run ended by a signal
    // halfway through the copy removes the destination rather than leave it
    // empty or cut short (the report's style sheet and scripts are copies).
    const int iSlot = fn_i_MarkFileInWriting(sDst.c_str());
    // A link in the destination's place is replaced, never written through.
    const int fd = fn_i_OpenReplacingLink(sDst, flags, 0666);
    if (fd < 0) {
        fn_v_UnmarkFileInWriting(iSlot);
        KVSA_DEBUG_ERROR_MSG(fn_s_Format("Failed in opening %s", sDst.c_str()));
        return false;
    }
    fn_v_FileInWritingOpened(iSlot);

    CBuffer buf;
    buf.mfn_v_SetBufferSize(kCopyBufSize);
    bool ok = true;
    for (;;) {
        const unsigned int n = src.Read(buf.pch(), kCopyBufSize);
        if (n == 0) {
            // A count of zero means either the end of the file or a read error; ferror tells them
            // apart.
            ok = !ferror(static_cast<FILE*>(src));
            break;
        }
        if (!WriteAll(fd, static_cast<char*>(buf), n)) {
            ok = false;
            break;
        }
    }
    struct stat stOut;
    // Asked while the descriptor is open, so the answer concerns the file written to. A device
    // given as destination is thus not unlinked after a failure.
    const bool bPlain = fstat(fd, &stOut) == 0 && S_ISREG(stOut.st_mode);
    // Closing can be the first call to report a failed write, so its result counts before the copy
    // is kept.
    if (close(fd) != 0) ok = false;
    src.mfn_v_Close();
    if (!ok) {
        KVSA_DEBUG_ERROR_MSG(fn_s_Format("failed in copying %s to %s", sSrc.c_str(), sDst.c_str()));
        if (bPlain) unlink(sDst.c_str());
    }
    // Unmarked last, so the destination stays marked until it is either complete or removed.
    fn_v_UnmarkFileInWriting(iSlot);
    return ok;
}

namespace {
// Whether the plain file sDst, another file than sSrc, holds sSrc's bytes.
bool SameBytes(const std::string& sSrc, const std::string& sDst) {
    struct stat stSrc, stDst;
    if (stat(sSrc.c_str(), &stSrc) != 0 || stat(sDst.c_str(), &stDst) != 0) return false;
    // Comparing sizes first spares reading files that cannot be equal, and lets the loop below
    // count down one length for both.
    if (!S_ISREG(stSrc.st_mode) || !S_ISREG(stDst.st_mode) || stSrc.st_size != stDst.st_size) return false;
    if (stSrc.st_dev == stDst.st_dev && stSrc.st_ino == stDst.st_ino) return false;  // fn_b_CopyFile refuses
    const int fdSrc = open(sSrc.c_str(), O_RDONLY | O_CLOEXEC);
    const int fdDst = fdSrc < 0 ? -1 : open(sDst.c_str(), O_RDONLY | O_CLOEXEC);
    bool bSame = fdSrc >= 0 && fdDst >= 0;
    constexpr size_t kChunk = 65536;
    std::unique_ptr<char[]> a(new char[kChunk]), b(new char[kChunk]);
    // 150000 bytes are compared as 65536, 65536 and 18928. Two empty files skip the loop and count
    // as the same.
    for (off_t nLeft = stSrc.st_size; bSame && nLeft > 0;) {
        const size_t n = static_cast<size_t>(std::min<off_t>(nLeft, kChunk));
        // A short or failed read counts as a difference, so doubt leads to a fresh copy and not to
        // a stale file being kept.
        bSame = read(fdSrc, a.get(), n) == static_cast<ssize_t>(n) &&
                read(fdDst, b.get(), n) == static_cast<ssize_t>(n) && std::memcmp(a.get(), b.get(), n) == 0;
        nLeft -= static_cast<off_t>(n);
    }
    if (fdSrc >= 0) close(fdSrc);
    if (fdDst >= 0) close(fdDst);
    return bSame;
}
}  // namespace

bool fn_b_CopyFileUnlessSame(const std::string& sSrc, const std::string& sDst) {
    // SameBytes gives false when it cannot read either file, so such errors surface in the copy,
    // which reports them.
    return SameBytes(sSrc, sDst) || fn_b_CopyFile(sSrc, sDst, false);
}

bool fn_b_RemoveDir(const std::string& sFolder) {
    if (sFolder.empty()) {
        KVSA_DEBUG_ERROR_MSG("empty dir name");
        return false;
    }
    // Trailing slashes have to go because O_NOFOLLOW guards only the last component: with "link/"
    // the link would be followed to its folder.
    std::string sDir = sFolder;
    while (sDir.size() > 1 && sDir.back() == '/') sDir.pop_back();

    const int dfd = open(sDir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dfd < 0) {
        KVSA_DEBUG_ERROR_MSG(fn_s_Format("Failed in opening directory %s", sDir.c_str()));
        return false;
    }
    // On success the stream owns dfd and closedir closes it; only when fdopendir fails must it be
    // closed by hand.
    DIR* d = fdopendir(dfd);
    if (!d) {
        close(dfd);
        KVSA_DEBUG_ERROR_MSG(fn_s_Format("Failed in opening directory %s", sDir.c_str()));
        return false;
    }
    while (const dirent* e = readdir(d)) {
        if (!IsStoreFileName(e->d_name)) continue;
        struct stat st;
        // Looked up relative to dfd, so the entry is taken from the folder that was opened even if
        // its path is renamed meanwhile. A link is examined itself and, not being a plain file,
        // skipped.
        if (fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        // A file that cannot be deleted is logged and the loop goes on; the folder then stays, as
        // rmdir removes only empty ones.
        if (unlinkat(dfd, e->d_name, 0) != 0)
            KVSA_DEBUG_ERROR_MSG(fn_s_Format("failed in deleting %s/%s", sDir.c_str(), e->d_name));
    }
    closedir(d);
    rmdir(sDir.c_str());  // stays when other files are left
    return true;
}

std::string fn_s_NewSubDirName(const std::string& sParent, const std::string& sName) {
    std::string sBase;
    if (!sParent.empty()) {
        fn_b_CheckDirectory(sParent.c_str());
        sBase = sParent.back() == '/' ? sParent : sParent + '/';
    }
    sBase += fn_s_TranslateStrToFileName(sName, "");
    std::string sCand = sBase;
    for (int k = 1;; ++k) {
        struct stat st;
        // Any existing name is taken, not only folders: a plain file or a
        // link of that name must not be handed out as the new folder.
        if (lstat(sCand.c_str(), &st) != 0) {
            // mkdir both tests and claims the name in one step. EEXIST means it was taken since
            // the lstat, so the next number is tried.
            if (mkdir(sCand.c_str(), 0777) == 0 || errno != EEXIST) break;
        }
        // Leaves before ++k could overflow the int.
        if (k == INT32_MAX) break;
        // The number is put after sBase, not after the last candidate: "logs", "logs1", "logs2".
        sCand = fn_s_Format("%s%d", sBase.c_str(), k);
    }
    return sCand;
}

FILE* fn_p_OpenFileNoFollow(const std::string& sPath, const char* pcszMode) {
    if (!pcszMode) return nullptr;
    int flags;
    if (strcmp(pcszMode, "rb") == 0)
        flags = O_RDONLY;
    else if (strcmp(pcszMode, "wb") == 0)
        flags = O_WRONLY | O_CREAT | O_TRUNC;
    else if (strcmp(pcszMode, "ab") == 0)
        flags = O_WRONLY | O_CREAT | O_APPEND;
    else
        return nullptr;
    // The mode 0600 applies only when the file is created; an existing one keeps its permissions.
    const int fd = open(sPath.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        KVSA_DEBUG_ERROR_MSG(fn_s_Format("Failed in opening %s", sPath.c_str()));
        return nullptr;
    }
    FILE* f = fdopen(fd, pcszMode);
    // Once fdopen succeeds, fclose on the stream also closes the descriptor; until then it belongs
    // to this function.
    if (!f) close(fd);
    return f;
}

int fn_i_OpenReplacingLink(const std::string& sPath, int iFlags, int iMode) {
    const int fd = open(sPath.c_str(), iFlags | O_NOFOLLOW | O_CLOEXEC, iMode);
    // O_NOFOLLOW makes a link in the last place fail with ELOOP. If iFlags holds O_EXCL, the link
    // gives EEXIST instead, so it is left in place and the call fails.
    if (fd >= 0 || errno != ELOOP) return fd;
    // The link goes; a link planted again in between makes the exclusive
    // create fail instead of being followed.
    if (unlink(sPath.c_str()) != 0 && errno != ENOENT) return -1;
    return open(sPath.c_str(), iFlags | O_EXCL | O_NOFOLLOW | O_CLOEXEC, iMode);
}

bool fn_b_MakeFileWriteable(const std::string&) { return true; }

bool fn_b_OpenURL(const std::string&) { return true; }
