// CKFile: one stdio stream with the name it was opened under, a read cache and
// an error-reporting switch. Typed binary reads and writes are raw
// little-endian (the form of the IP-location database); text files are
// written through the FILE* it hands out.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/Buffer.h"
#include "base/KTime.h"

// Bytes on their way into a file that another object holds back in its own
// buffer (an archive's). The file has them handed over before it writes,
// flushes, commits or closes, so that they land in order and none is lost.
// Handing over never throws: a short write leaves the stream's error flag
// set, which the commit reports.
class CKFilePendingOutput {
public:
    virtual void mfn_v_HandOver() noexcept = 0;
    // The file is being destroyed: its pointer must not be used again.
    virtual void mfn_v_ForgetFile() noexcept = 0;

protected:
    ~CKFilePendingOutput() = default;
};

class CKFile {
public:
    // Size of the read cache used by the string read and the line reader.
    static constexpr int kReadCacheSize = 1024 * 1024 + 16 * 1024 + 1;

    CKFile() = default;
    // Closes the stream; an unfinished safe write is abandoned (the temporary
    // file is removed, the target keeps its old contents).
    virtual ~CKFile();
    CKFile(const CKFile&) = delete;
    CKFile& operator=(const CKFile&) = delete;

    // Closes an open stream, then opens sPath with a stdio mode ("rb", "wb",
    // "rt", "wt", "at+", "r", "w"). On failure returns false, logs in debug
    // mode, and keeps the previous name.
    bool mfn_b_Open(const std::string& sPath, const std::string& sMode);
    // Opens sPath for reading and writing from its start ("r+b"), creating
    // it when missing; a symbolic link in its place is replaced by a new
    // file rather than followed (fn_i_OpenReplacingLink). False as
    // mfn_b_Open.
    bool mfn_b_OpenRewriteNoFollow(const std::string& sPath);

    // Safe replacement of a data file: the stream ("wb") writes to a new
    // temporary file beside sPath (same folder, so the rename stays on one
    // file system), created with the permissions of the file it replaces, or
    // 0666 less the umask; a mode of 0 or more (such as 0600 for files that
    // hold credentials) is used instead, exactly as given. mfn_b_CommitSafeWrite
    // flushes, fsyncs and closes it and only then renames it over sPath. Closing, reopening or
    // destroying without a commit abandons the write: the temporary file is
    // removed and sPath keeps its old contents. mfn_s_GetFileName is sPath.
    // Returns false (logged in debug mode) when the temporary file cannot be
    // created.
    bool mfn_b_OpenSafeWrite(const std::string& sPath, int iMode = -1);
    // As mfn_b_OpenSafeWrite, but the stream writes the new file at sPath
    // itself (a file or link there is removed first): for files that count
    // only once a later, durable step names them, and that nothing reads
    // before the commit (the pending files of a save point: a start that
    // finds no journal naming them removes them, whole or not). The commit
    // does all but the rename; a failed or abandoned write removes the file.
    bool mfn_b_OpenNewInPlace(const std::string& sPath, int iMode = -1);
    // True when sPath now holds the written data. When a step fails (flush,
    // fsync, close, rename) the temporary file is removed, sPath is left as
    // it was and, with error logging on, "failed in writing <sPath>: <cause>" is
    // logged and thrown as CKException; with logging off the result is false.
    // False without an open safe write. The file is closed afterwards.
    bool mfn_b_CommitSafeWrite();

    // While one lives on a thread, the safe writes that thread commits to a
    // name ending in pcszSuffix skip their fsync and add that name to
    // vecNames: for files that only a later, durable step makes count (the
    // pending files of a save point, which its journal names), so that the
    // step can sync them all at once with fn_b_SyncFiles before it is made.
    // Scopes do not nest (an inner one does nothing).
    class CUnsyncedCommits {
    public:
        CUnsyncedCommits(std::vector<std::string>& vecNames, const char* pcszSuffix);
        ~CUnsyncedCommits();
        CUnsyncedCommits(const CUnsyncedCommits&) = delete;
        CUnsyncedCommits& operator=(const CUnsyncedCommits&) = delete;

    private:
        bool m_bOwner = false;
    };

    // A stream over memory instead of a file, for data handed from one object
    // to another in the form it would have on disk. Writes collect in a
    // buffer that mfn_s_CloseMemoryWrite returns; reads come from sBytes,
    // which must stay unchanged while the stream is open. sName stands for
    // the stream in messages. False (logged in debug mode) when the stream
    // cannot be made.
    bool mfn_b_OpenMemoryWrite(const std::string& sName);
    bool mfn_b_OpenMemoryRead(const std::string& sBytes, const std::string& sName);
    // The bytes of a memory write and the stream's position in them (its
    // stream is a cookie stream over them, see KFile.cpp).
    struct SMemoryOut {
        std::string sBytes;
        size_t nPos = 0;
    };
    // Closes a memory write and returns the bytes written; empty without one.
    // Throws CKException "failed in writing <name>: Cannot allocate memory"
    // when the memory ran out.
    std::string mfn_s_CloseMemoryWrite();
    // The byte count of an open memory read (what a file's size is to its
    // reader); -1 for any other stream.
    long long mfn_i64_GetMemoryReadSize() const { return m_i64MemoryRead; }

    // Closes the stream; an uncommitted safe write is abandoned.
    void mfn_v_Close();
    // The file's path was marked as being written (fn_i_MarkFileInWriting,
    // base/FilesInWriting.h) with this slot: the mark is given back when the
    // stream is closed, after its last bytes are out.
    void mfn_v_SetInWritingSlot(int iSlot) { m_iInWritingSlot = iSlot; }
    void mfn_v_Flush();
    bool mfn_b_IsValid() const { return m_pFile != nullptr; }
    operator FILE*() const { return m_pFile; }
    std::string mfn_s_GetFileName() const { return m_sName; }
    void mfn_v_EnableLogErr(bool bEnable) { m_bLogErr = bEnable; }
    // The one object whose held-back bytes this file hands over first (see
    // CKFilePendingOutput); null for none. Not owned.
    void mfn_v_SetPendingOutput(CKFilePendingOutput* p) { m_pPending = p; }
    CKFilePendingOutput* mfn_p_GetPendingOutput() const { return m_pPending; }
    bool mfn_b_IsLogErrEnabled() const { return m_bLogErr; }

    // Raw transfers: the number of bytes moved; never log or throw.
    unsigned int Read(void* pBuf, unsigned int n);
    unsigned int Write(const void* pBuf, unsigned int n);

    // Typed reads: 1 when the value was read, 0 otherwise.
    int mfn_i_Read(long& v);
    int mfn_i_Read(bool& v);
    int mfn_i_Read(unsigned int& v);
    int mfn_i_Read(int& v);
    int mfn_i_Read(CKTimeSpan& v);
    int mfn_i_Read(CKTime& v);
    // A 32-bit length and that many bytes; returns the length, or -1 when the
    // length or the bytes could not be read (logged in debug mode). The read
    // cache is sized here on first use. A length that is not below the cache
    // size is damage: nothing is read and CKException
    // "invalid string length <n> in <name>" is thrown.
    int mfn_i_Read(std::string& s);

    // Typed writes: the width written (8, 1, 4, 4, 8, 8). A short write throws
    // CKException "failed in writing <name>: <cause>" unless error logging is off, in
    // which case the full width is returned as if it had succeeded.
    int mfn_i_Write(long v);
    int mfn_i_Write(bool v);
    int mfn_i_Write(unsigned int v);
    int mfn_i_Write(int v);
    int mfn_i_Write(const CKTimeSpan& v);
    int mfn_i_Write(const CKTime& v);
    // Length (unsigned 32-bit) then the bytes, no NUL; returns the length.
    int mfn_i_Write(const std::string& s);
    int mfn_i_Write(const char* psz);

    void mfn_v_PrepareReadCacheBuf();
    // Copies the next non-empty line (without CR/LF) into pBuf, at most
    // iSize - 1 characters plus a NUL; 0 at the end of the data.
    int mfn_i_GetLine(char* pBuf, int iSize);

    // The errno of this file's last failed open, write, flush or commit step
    // (the first failed step of a commit), 0 when none failed since it was
    // opened or the cause is not known.
    int mfn_i_GetLastError() const { return m_iErr; }
    // For a step taken on the stream from outside (the FILE* it hands out).
    void mfn_v_SetLastError(int iErr) { m_iErr = iErr; }

    // Logs ("<unit>(<line>) : ERROR! %s" in debug mode, else "ERROR! %s") and
    // throws CKException "failed in writing <name>", followed by ": " and
    // the system's text for mfn_i_GetLastError when that is known ("failed
    // in writing <name>: No space left on device"). Ignores the error switch:
    // callers test it when it applies.
    [[noreturn]] void mfn_v_ThrowWriteError(const char* pcszUnit, int iLine) const;
    [[noreturn]] void mfn_v_ThrowWriteError(int iLine) const { mfn_v_ThrowWriteError("KFile", iLine); }

private:
    int WriteRaw(const void* p, unsigned int n, int iWidth);
    void HandOverPending() {
        if (!m_pPending) return;
        CKFilePendingOutput* p = m_pPending;
        m_pPending = nullptr;  // its own writes come back through Write
        p->mfn_v_HandOver();
        m_pPending = p;
    }
    void AbandonSafeWrite();
    // Takes fd, just created for writing at sTmpName (fd < 0: errno says
    // why it could not be), as the stream of a safe write of sPath with the
    // given mode; on failure closes and removes it, logs and returns false.
    bool mfn_b_AdoptNewFile(int fd, const std::string& sPath, const std::string& sTmpName, mode_t mode);

    FILE* m_pFile = nullptr;
    std::string m_sName;
    CBuffer m_ReadCache;
    char* m_pCursor = nullptr;
    int m_iCacheCount = 0;
    bool m_bLogErr = true;
    int m_iInWritingSlot = -1;
    int m_iErr = 0;  // see mfn_i_GetLastError
    CKFilePendingOutput* m_pPending = nullptr;
    std::string m_sTmpName;  // non-empty while a safe write is open
    SMemoryOut m_MemoryOut;  // the bytes of an open memory write
    bool m_bMemoryWrite = false;
    long long m_i64MemoryRead = -1;
};

// Returns an empty text; kept for callers of the platform error text.
const char* fn_s_GetLastErrorText(char* pBuf, int iSize);

// fsyncs the named files side by side (nThreads threads, the caller's among
// them, taking them in turn; 0 counts as 1), so their writes reach the disk
// together rather than one flush after another. A file that no longer
// exists is skipped. False, with *psFailed set to its name and *piErr to the
// errno, when a file cannot be opened or synced.
bool fn_b_SyncFiles(const std::vector<std::string>& vecNames, size_t nThreads, std::string* psFailed,
                    int* piErr = nullptr);
