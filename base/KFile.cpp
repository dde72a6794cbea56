#include "base/KFile.h"

#include "base/FileUtil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "app/EventLogManager.h"
#include "base/ErrnoText.h"
#include "base/FilesInWriting.h"
#include "base/FileStepHook.h"
#include "base/ForkJoin.h"
#include "base/Globals.h"
#include "base/KException.h"

namespace {
constexpr const char* kUnit = "KFile";
}  // namespace

CKFile::~CKFile() {
    mfn_v_Close();
    if (m_pPending) m_pPending->mfn_v_ForgetFile();
}

bool CKFile::mfn_b_Open(const std::string& sPath, const std::string& sMode) {
    mfn_v_Close();
    FILE* f = fopen(sPath.c_str(), sMode.c_str());
    if (!f) {
        m_iErr = errno;
        if (m_bLogErr) KVSA_DEBUG_ERROR_MSG(fn_s_Format("failed in open file %s %s", sPath.c_str(), sMode.c_str()));
        return false;
    }
    m_pFile = f;
    m_sName = sPath;
    m_iErr = 0;
    return true;
}

bool CKFile::mfn_b_OpenRewriteNoFollow(const std::string& sPath) {
    mfn_v_Close();
    int fd = fn_i_OpenReplacingLink(sPath, O_RDWR | O_CREAT, 0666);
    const char* pcszMode = "r+b";
    if (fd < 0 && errno == EACCES) {
        // A file that can be written but not read is written as "wb" would.
        fd = fn_i_OpenReplacingLink(sPath, O_WRONLY | O_CREAT | O_TRUNC, 0666);
        pcszMode = "wb";
    }
    FILE* f = fd < 0 ? nullptr : fdopen(fd, pcszMode);
    if (!f) {
        m_iErr = errno;
        if (fd >= 0) close(fd);
        if (m_bLogErr) KVSA_DEBUG_ERROR_MSG(fn_s_Format("failed in open file %s r+b", sPath.c_str()));
        return false;
    }
    m_pFile = f;
    m_sName = sPath;
    m_iErr = 0;
    return true;
}

namespace {

// Permissions a plain fopen(path, "wb") would leave: those of the file being
// replaced, else 0666 less the umask.
mode_t SafeWriteMode(const std::string& sPath) {
    struct stat st;
    if (stat(sPath.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

struct SUnsyncedCommits {
    std::vector<std::string>* pNames;
    std::string sSuffix;
};
thread_local SUnsyncedCommits* t_pUnsynced = nullptr;

bool EndsWith(const std::string& s, const std::string& sEnd) {
    return s.size() >= sEnd.size() && s.compare(s.size() - sEnd.size(), sEnd.size(), sEnd) == 0;
}

// 0, or the errno of the failed open or fsync; a missing file is 0.
int SyncOne(const std::string& sName) {
    const int fd = open(sName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? 0 : errno;
    int e = fn_i_InjectedFileFault(EFileOp::Fsync, sName.c_str());
    if (e == 0) e = fsync(fd) == 0 ? 0 : errno;
    close(fd);
    return e;
}

// Starts the writeback of the file's bytes without waiting for it; a file
// that cannot be opened is left to SyncOne, which reports it.
void StartWriteback(const std::string& sName) {
    const int fd = open(sName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    (void)sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    close(fd);
}

}  // namespace

CKFile::CUnsyncedCommits::CUnsyncedCommits(std::vector<std::string>& vecNames, const char* pcszSuffix) {
    if (t_pUnsynced) return;
    t_pUnsynced = new SUnsyncedCommits{&vecNames, pcszSuffix ? pcszSuffix : ""};
    m_bOwner = true;
}

CKFile::CUnsyncedCommits::~CUnsyncedCommits() {
    if (!m_bOwner) return;
    delete t_pUnsynced;
    t_pUnsynced = nullptr;
}

bool fn_b_SyncFiles(const std::vector<std::string>& vecNames, size_t nThreads, std::string* psFailed, int* piErr) {
    std::vector<int> vecErr(vecNames.size(), 0);
    // A few threads take the files one after another: a save point of many
    // days syncs its hundreds of files with nThreads threads in all.
    // The writeback of every file is started first, so the disk gets the
    // data of all of them at once; each fsync then waits mostly for its
    // inode (on ext4 without a journal a third of the time of fsyncs
    // alone for a save point of 500 day files).
    std::atomic<size_t> nNextStart{0}, nNext{0};
    auto syncRest = [&vecNames, &vecErr, &nNextStart, &nNext] {
        for (size_t i; (i = nNextStart.fetch_add(1, std::memory_order_relaxed)) < vecNames.size();)
            StartWriteback(vecNames[i]);
        for (size_t i; (i = nNext.fetch_add(1, std::memory_order_relaxed)) < vecNames.size();)
            vecErr[i] = SyncOne(vecNames[i]);
    };
    fn_n_ForkJoin(std::min(vecNames.size(), nThreads), [&syncRest](size_t) { syncRest(); });
    for (size_t i = 0; i < vecNames.size(); ++i) {
        if (vecErr[i] == 0) continue;
        if (psFailed) *psFailed = vecNames[i];
        if (piErr) *piErr = vecErr[i];
        return false;
    }
    return true;
}

bool CKFile::mfn_b_AdoptNewFile(int fd, const std::string& sPath, const std::string& sTmpName, mode_t mode) {
    FILE* f = nullptr;
    int iErr = fd < 0 ? errno : 0;
    if (fd >= 0) {
        fchmod(fd, mode);
        f = fdopen(fd, "wb");
        if (!f) {
            iErr = errno;
            close(fd);
            unlink(sTmpName.c_str());
        }
    }
    if (!f) {
        m_iErr = iErr;
        if (m_bLogErr) KVSA_DEBUG_ERROR_MSG(fn_s_Format("failed in open file %s %s", sPath.c_str(), "wb"));
        return false;
    }
    m_pFile = f;
    m_sName = sPath;
    m_iErr = 0;
    m_sTmpName = sTmpName;
    fn_v_FileStepReached();
    return true;
}

bool CKFile::mfn_b_OpenSafeWrite(const std::string& sPath, int iMode) {
    mfn_v_Close();
    std::string tmpl = sPath + ".tmp-XXXXXX";
    const int fd = mkstemp(tmpl.data());
    return mfn_b_AdoptNewFile(fd, sPath, tmpl, iMode >= 0 ? static_cast<mode_t>(iMode & 07777) : SafeWriteMode(sPath));
}

bool CKFile::mfn_b_OpenNewInPlace(const std::string& sPath, int iMode) {
    mfn_v_Close();
    // The mode of what stands there now, before it is removed.
    const mode_t mode = iMode >= 0 ? static_cast<mode_t>(iMode & 07777) : SafeWriteMode(sPath);
    // O_EXCL: a symbolic link in its place is not followed but removed, as
    // any file there is.
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
    int fd = open(sPath.c_str(), kFlags, 0600);
    if (fd < 0 && errno == EEXIST && unlink(sPath.c_str()) == 0) fd = open(sPath.c_str(), kFlags, 0600);
    // The file is its own temporary one: nothing to rename at the commit.
    return mfn_b_AdoptNewFile(fd, sPath, sPath, mode);
}

bool CKFile::mfn_b_CommitSafeWrite() {
    if (!m_pFile || m_sTmpName.empty()) return false;
    HandOverPending();
    // A stdio write error may show only here: buffered bytes reach the disk
    // at the flush, and some file systems report at close.
    // The first step that fails gives the cause (m_iErr); a write that
    // failed before keeps its own.
    auto step = [this](EFileOp op, auto doIt) {
        int iErr = fn_i_InjectedFileFault(op, m_sName.c_str());
        if (iErr == 0 && doIt()) return true;
        if (iErr == 0) iErr = errno;
        if (m_iErr == 0) m_iErr = iErr;
        return false;
    };
    // A write through the stream that failed before leaves its error flag
    // (its cause, when it went through Write, in m_iErr).
    bool ok = step(EFileOp::Write, [this] { return fflush(m_pFile) == 0; }) && !ferror(m_pFile);
    // A file another step makes count is synced by that step (see
    // CUnsyncedCommits).
    const bool bDeferSync = t_pUnsynced && EndsWith(m_sName, t_pUnsynced->sSuffix);
    ok = ok && (bDeferSync || step(EFileOp::Fsync, [this] { return fsync(fileno(m_pFile)) == 0; }));
    // The stream is closed either way, also when a close failure is made up.
    const bool bClosed = fclose(m_pFile) == 0;
    ok = step(EFileOp::Close, [bClosed] { return bClosed; }) && ok;
    m_pFile = nullptr;
    m_pCursor = nullptr;
    m_iCacheCount = 0;
    std::string tmp;
    tmp.swap(m_sTmpName);
    if (ok) {
        fn_v_FileStepReached();
        if (tmp != m_sName) ok = step(EFileOp::Rename, [&] { return rename(tmp.c_str(), m_sName.c_str()) == 0; });
    }
    if (ok && bDeferSync) t_pUnsynced->pNames->push_back(m_sName);
    if (ok) return true;
    unlink(tmp.c_str());
    if (m_bLogErr) mfn_v_ThrowWriteError(__LINE__);
    return false;
}

void CKFile::AbandonSafeWrite() {
    if (m_sTmpName.empty()) return;
    unlink(m_sTmpName.c_str());
    m_sTmpName.clear();
}

namespace {
// The stream of a memory write: it writes straight into a std::string that
// grows as a string does, where open_memstream zero-fills and copies its
// buffer at every growth and the bytes are copied once more at the close.
// It keeps a memory stream's behaviour: writes land at the position, which a
// seek may move back into the bytes or past their end (the gap reads as
// zero bytes); a failed growth fails the write with ENOMEM.
ssize_t MemoryOutWrite(void* pCookie, const char* pBuf, size_t n) {
    auto& out = *static_cast<CKFile::SMemoryOut*>(pCookie);
    try {
        std::string& s = out.sBytes;
        // Room for this write and as much again: the writers hand over
        // whole archive buffers, and a file a little over one buffer would
        // otherwise be copied once more as the string doubles.
        const size_t nEnd = std::max(out.nPos, s.size()) + n;
        if (nEnd > s.capacity()) s.reserve(2 * nEnd);
        if (out.nPos == s.size()) {
            s.append(pBuf, n);
        } else {
            if (out.nPos > s.size()) s.resize(out.nPos);
            const size_t nOver = std::min(n, s.size() - out.nPos);
            s.replace(out.nPos, nOver, pBuf, nOver);
            s.append(pBuf + nOver, n - nOver);
        }
    } catch (const std::exception&) {
        errno = ENOMEM;
        return 0;
    }
    out.nPos += n;
    return static_cast<ssize_t>(n);
}

int MemoryOutSeek(void* pCookie, off64_t* pOffset, int iWhence) {
    auto& out = *static_cast<CKFile::SMemoryOut*>(pCookie);
    long long base = 0;
    if (iWhence == SEEK_CUR)
        base = static_cast<long long>(out.nPos);
    else if (iWhence == SEEK_END)
        base = static_cast<long long>(out.sBytes.size());
    else if (iWhence != SEEK_SET) {
        errno = EINVAL;
        return -1;
    }
    const long long pos = base + *pOffset;
    if (pos < 0) {
        errno = EINVAL;
        return -1;
    }
    out.nPos = static_cast<size_t>(pos);
    *pOffset = pos;
    return 0;
}
}  // namespace

bool CKFile::mfn_b_OpenMemoryWrite(const std::string& sName) {
    mfn_v_Close();
    m_MemoryOut = SMemoryOut();
    cookie_io_functions_t io{};
    io.write = MemoryOutWrite;
    io.seek = MemoryOutSeek;
    FILE* f = fopencookie(&m_MemoryOut, "wb", io);
    // Unbuffered: the stream's writers (archives) hand over whole buffers,
    // which would only be copied once more through a stdio buffer.
    if (f) setvbuf(f, nullptr, _IONBF, 0);
    if (!f) {
        if (m_bLogErr) KVSA_DEBUG_ERROR_MSG(fn_s_Format("failed in open memory stream %s", sName.c_str()));
        return false;
    }
    m_pFile = f;
    m_sName = sName;
    m_iErr = 0;
    m_bMemoryWrite = true;
    return true;
}

bool CKFile::mfn_b_OpenMemoryRead(const std::string& sBytes, const std::string& sName) {
    mfn_v_Close();
    // fmemopen refuses an empty buffer; an empty stream reads at its end.
    static char s_cEmpty = '\0';
    FILE* f = sBytes.empty() ? fmemopen(&s_cEmpty, 1, "rb") : fmemopen(const_cast<char*>(sBytes.data()), sBytes.size(), "rb");
    if (f && sBytes.empty()) fseek(f, 0, SEEK_END);
    if (!f) {
        if (m_bLogErr) KVSA_DEBUG_ERROR_MSG(fn_s_Format("failed in open memory stream %s", sName.c_str()));
        return false;
    }
    m_pFile = f;
    m_sName = sName;
    m_iErr = 0;
    m_i64MemoryRead = static_cast<long long>(sBytes.size());
    return true;
}

std::string CKFile::mfn_s_CloseMemoryWrite() {
    if (!m_pFile || !m_bMemoryWrite) return std::string();
    HandOverPending();
    const bool ok = fflush(m_pFile) == 0 && !ferror(m_pFile);
    std::string s;
    if (ok) s = std::move(m_MemoryOut.sBytes);
    mfn_v_Close();
    if (!ok) {
        m_iErr = ENOMEM;  // a memory stream fails for want of memory only
        mfn_v_ThrowWriteError(__LINE__);
    }
    return s;
}

void CKFile::mfn_v_Close() {
    HandOverPending();
    if (m_pFile) {
        fclose(m_pFile);
        m_pFile = nullptr;
    }
    fn_v_UnmarkFileInWriting(m_iInWritingSlot);
    m_iInWritingSlot = -1;
    m_MemoryOut = SMemoryOut();
    m_bMemoryWrite = false;
    m_i64MemoryRead = -1;
    AbandonSafeWrite();
    m_pCursor = nullptr;
    m_iCacheCount = 0;
}

void CKFile::mfn_v_Flush() {
    HandOverPending();
    if (m_pFile && fflush(m_pFile) != 0) m_iErr = errno;
}

unsigned int CKFile::Read(void* pBuf, unsigned int n) {
    if (!m_pFile || n == 0) return 0;
    return static_cast<unsigned int>(fread(pBuf, 1, n, m_pFile));
}

unsigned int CKFile::Write(const void* pBuf, unsigned int n) {
    HandOverPending();
    if (!m_pFile || n == 0) return 0;
    const size_t nDone = fwrite(pBuf, 1, n, m_pFile);
    if (nDone != n) m_iErr = errno;
    return static_cast<unsigned int>(nDone);
}

void CKFile::mfn_v_ThrowWriteError(const char* pcszUnit, int iLine) const {
    fn_v_LogErrorAndThrow(pcszUnit, iLine, fn_s_WithErrnoText("failed in writing " + m_sName, m_iErr));
}

int CKFile::WriteRaw(const void* p, unsigned int n, int iWidth) {
    if (Write(p, n) != n && m_bLogErr) mfn_v_ThrowWriteError(__LINE__);
    return iWidth;
}

template <typename T>
static int ReadValue(CKFile& f, T& v) {
    return f.Read(&v, sizeof(T)) == sizeof(T) ? 1 : 0;
}

int CKFile::mfn_i_Read(long& v) { return ReadValue(*this, v); }
int CKFile::mfn_i_Read(bool& v) {
    unsigned char c = 0;
    if (Read(&c, 1) != 1) return 0;
    v = c != 0;
    return 1;
}
int CKFile::mfn_i_Read(unsigned int& v) { return ReadValue(*this, v); }
int CKFile::mfn_i_Read(int& v) { return ReadValue(*this, v); }
int CKFile::mfn_i_Read(CKTimeSpan& v) {
    long l = 0;
    if (!ReadValue(*this, l)) return 0;
    v = CKTimeSpan(l);
    return 1;
}
int CKFile::mfn_i_Read(CKTime& v) {
    long l = 0;
    if (!ReadValue(*this, l)) return 0;
    v = CKTime(l);
    return 1;
}

int CKFile::mfn_i_Read(std::string& s) {
    unsigned int n = 0;
    if (Read(&n, 4) != 4) {
        if (m_bLogErr)
            KVSA_DEBUG_ERROR_MSG(fn_s_Format("failed in reading string length data from %s", m_sName.c_str()));
        return -1;
    }
    if (m_ReadCache.mfn_i_GetBufferSize() == 0) mfn_v_PrepareReadCacheBuf();
    // The text plus its NUL must fit the cache; a larger length is damage.
    if (n >= static_cast<unsigned int>(m_ReadCache.mfn_i_GetBufferSize())) {
        std::string msg = fn_s_Format("invalid string length %u in %s", n, m_sName.c_str());
        if (m_bLogErr) {
            KVSA_LOG_ERROR(msg);
        }
        throw CKException(msg);
    }
    char* p = m_ReadCache;
    if (Read(p, n) != n) {
        if (m_bLogErr) KVSA_DEBUG_ERROR_MSG(fn_s_Format("failed in reading string data from %s", m_sName.c_str()));
        return -1;
    }
    p[n] = '\0';
    s.assign(p);
    return static_cast<int>(n);
}

int CKFile::mfn_i_Write(long v) { return WriteRaw(&v, 8, 8); }
int CKFile::mfn_i_Write(bool v) {
    unsigned char c = v ? 1 : 0;
    return WriteRaw(&c, 1, 1);
}
int CKFile::mfn_i_Write(unsigned int v) { return WriteRaw(&v, 4, 4); }
int CKFile::mfn_i_Write(int v) {
    unsigned int u = static_cast<unsigned int>(v);
    return WriteRaw(&u, 4, 4);
}
int CKFile::mfn_i_Write(const CKTimeSpan& v) {
    long l = v.GetTimeSpan();
    return WriteRaw(&l, 8, 8);
}
int CKFile::mfn_i_Write(const CKTime& v) {
    long l = v.GetTime();
    return WriteRaw(&l, 8, 8);
}
int CKFile::mfn_i_Write(const std::string& s) {
    unsigned int n = static_cast<unsigned int>(s.size());
    WriteRaw(&n, 4, 4);
    WriteRaw(s.data(), n, 0);
    return static_cast<int>(n);
}
int CKFile::mfn_i_Write(const char* psz) { return mfn_i_Write(std::string(psz ? psz : "")); }

void CKFile::mfn_v_PrepareReadCacheBuf() { m_ReadCache.mfn_v_SetBufferSize(kReadCacheSize); }

int CKFile::mfn_i_GetLine(char* pBuf, int iSize) {
    if (!pBuf || iSize <= 0) return 0;
    if (m_ReadCache.mfn_i_GetBufferSize() == 0) mfn_v_PrepareReadCacheBuf();
    char* cache = m_ReadCache;
    const int cap = m_ReadCache.mfn_i_GetBufferSize() - 1;
    if (!m_pCursor) {
        m_iCacheCount = static_cast<int>(Read(cache, static_cast<unsigned int>(cap)));
        cache[m_iCacheCount] = '\0';
        m_pCursor = cache;
    } else if (m_pCursor - cache > 1024 * 1024) {
        int consumed = static_cast<int>(m_pCursor - cache);
        int rest = m_iCacheCount - consumed;
        memmove(cache, m_pCursor, static_cast<size_t>(rest));
        rest += static_cast<int>(Read(cache + rest, static_cast<unsigned int>(cap - rest)));
        m_iCacheCount = rest;
        cache[m_iCacheCount] = '\0';
        m_pCursor = cache;
    }
    char* end = m_pCursor;
    char* limit = cache + m_iCacheCount;
    while (end < limit && *end != '\0' && *end != '\n' && *end != '\r') ++end;
    int len = static_cast<int>(end - m_pCursor);
    int copied = len < iSize ? len : iSize - 1;
    memcpy(pBuf, m_pCursor, static_cast<size_t>(copied));
    pBuf[copied] = '\0';
    m_pCursor += copied;
    while (m_pCursor < limit && (*m_pCursor == '\n' || *m_pCursor == '\r')) ++m_pCursor;
    return copied;
}

const char* fn_s_GetLastErrorText(char* /*pBuf*/, int /*iSize*/) { return ""; }
