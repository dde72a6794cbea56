/*
 * Moves values between a file and one heap buffer. The inline methods of the header copy while the
 * value fits between m_pCur and the end pointer of their direction; otherwise WriteSlow or
 * ReadSlow empties or refills the buffer. The end pointer of the other direction stays at the
 * buffer start, so a call against the mode also takes the slow path. A storing archive registers
 * with its file, which can then collect the pending bytes, and a loading one tracks the file
 * offset so that it can seek back.
 */
#include "base/KArchive.h"

#include <sys/stat.h>

#include <cstring>

#include "app/EventLogManager.h"
#include "base/Globals.h"
#include "base/KException.h"

namespace {
constexpr const char* kUnit = "KArchive";
// Behind the buffer: room for one whole string form and its NUL, used when a
// text must be copied out (a stored text without its NUL, a string read by a
// storing archive).
constexpr unsigned int kScratchSize = CKArchive::kMaxStringWord + 8;
// Reads and writes at least this large go straight between the caller and
// the file.
constexpr unsigned int kDirectSize = CKArchive::kBufferSize / 2;
// The string reader asks Contiguous for at most 4096 + 64 = 4160 bytes, which must fit the buffer.
static_assert(CKArchive::kMaxStringWord + 64 < kDirectSize, "a string and what follows it fit the buffer");
}  // namespace

// The byte layout of every data file rests on these widths and on the
// little-endian order of the x86-64 target.
static_assert(sizeof(short) == 2 && sizeof(int) == 4 && sizeof(long) == 8, "archive scalar widths");
static_assert(sizeof(float) == 4 && sizeof(double) == 8, "archive float widths");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "archive byte order");
static_assert(CKArchive::kBufferSize > static_cast<unsigned int>(CKArchive::kMaxStringWord) * 2,
              "a whole string form fits the buffer");

CKArchive::CKArchive(CKFile* pFile, unsigned int nMode) : m_nMode(nMode), m_pFile(pFile) {
    // Without a file the pointers stay null, so room and available bytes are 0 and calls reach the
    // slow paths, which return at once.
    if (!pFile) return;
    m_pBuf.reset(new char[kBufferSize + kScratchSize]);
    char* pBuf = m_pBuf.get();
    m_pCur = pBuf;
    if (IsLoading()) {
        m_pReadEnd = pBuf;
        m_pWriteEnd = pBuf;
        FILE* f = *pFile;
        // A negative offset marks a stream that cannot tell its position; the later position
        // updates and SeekBack are then skipped.
        m_i64FilePos = f ? ftell(f) : -1;
    } else {
        m_pReadEnd = pBuf;
        m_pWriteEnd = pBuf + kBufferSize;
        // The first storing archive keeps the registration; a second one on the same file does not
        // displace it.
        if (!pFile->mfn_p_GetPendingOutput()) pFile->mfn_v_SetPendingOutput(this);
    }
}

CKArchive::~CKArchive() {
    if (m_pFile) {
        if (IsLoading())
            SeekBack();
        else
            mfn_v_HandOver();
        Unregister();
    }
    m_pFile = nullptr;
}

void CKArchive::Close() {
    if (m_pFile) {
        if (IsLoading())
            SeekBack();
        else
            FlushBuffer();
        // Not reached when FlushBuffer throws; m_pFile is then still set, so the destructor ends
        // the registration.
        Unregister();
    }
    mfn_v_ForgetFile();
}

void CKArchive::Unregister() {
    if (m_pFile->mfn_p_GetPendingOutput() == this) m_pFile->mfn_v_SetPendingOutput(nullptr);
}

void CKArchive::mfn_v_HandOver() noexcept {
    if (!m_pFile || IsLoading()) return;
    char* pBuf = m_pBuf.get();
    const auto n = static_cast<unsigned int>(m_pCur - pBuf);
    if (n == 0) return;
    // Emptied before the write: the file's own Write asks the registered archive for its bytes,
    // and that nested call must find none.
    m_pCur = pBuf;
    m_pFile->Write(pBuf, n);  // a short write sets the stream's error flag
}

void CKArchive::mfn_v_ForgetFile() noexcept {
    m_pFile = nullptr;
    // With the three pointers equal, later inline reads and writes fall through to the slow paths,
    // which check for the missing file.
    m_pCur = m_pReadEnd = m_pWriteEnd = m_pBuf.get();
}

void CKArchive::mfn_v_Flush() {
    if (m_pFile && !IsLoading()) FlushBuffer();
}

bool CKArchive::NoFile(int iLine) const {
    if (m_pFile) return false;
    fn_v_DebugErrorHere(kUnit, iLine);
    return true;
}

void CKArchive::FlushBuffer() {
    char* pBuf = m_pBuf.get();
    const auto n = static_cast<unsigned int>(m_pCur - pBuf);
    if (n == 0) return;
    m_pCur = pBuf;  // taken either way: a failed block is not offered twice
    if (m_pFile->Write(pBuf, n) != n) m_pFile->mfn_v_ThrowWriteError(kUnit, __LINE__);
}

void CKArchive::WriteSlow(const void* pBuf, unsigned int n) {
    if (!m_pFile || n == 0) return;
    if (!IsLoading()) {
        // Older bytes go first to keep the order. With 60000 bytes buffered, a write of 10000
        // exceeds the 5536 free, so the buffer is flushed and the new bytes start it again.
        FlushBuffer();
        if (n < kDirectSize) {
            std::memcpy(m_pCur, pBuf, n);
            m_pCur += n;
            return;
        }
    }
    if (m_pFile->Write(pBuf, n) != n) m_pFile->mfn_v_ThrowWriteError(kUnit, __LINE__);
}

unsigned int CKArchive::ReadSlow(void* pBuf, unsigned int n) {
    if (!m_pFile) return 0;
    if (n == 0) return 0;
    if (!IsLoading()) {
        if (m_pFile->Read(pBuf, n) != n) KVSA_THROW_ERROR("end of file");
        return n;
    }
    auto* pDst = static_cast<char*>(pBuf);
    unsigned int nLeft = n;
    // The inline callers come here only when fewer than n bytes are available, so copying all of
    // them cannot overrun pBuf.
    const ptrdiff_t nAvail = ReadAvail();
    if (nAvail > 0) {
        std::memcpy(pDst, m_pCur, static_cast<size_t>(nAvail));
        m_pCur += nAvail;
        pDst += nAvail;
        nLeft -= static_cast<unsigned int>(nAvail);
    }
    // The buffer is used up here, so a large remainder can bypass it and m_i64FilePos still
    // matches m_pReadEnd.
    if (nLeft >= kDirectSize) {
        const unsigned int nGot = m_pFile->Read(pDst, nLeft);
        if (m_i64FilePos >= 0) m_i64FilePos += nGot;
        if (nGot != nLeft) KVSA_THROW_ERROR("end of file");
        return n;
    }
    const char* p = Contiguous(nLeft);
    std::memcpy(pDst, p, nLeft);
    m_pCur += nLeft;
    return n;
}

const char* CKArchive::Contiguous(unsigned int n) {
    const ptrdiff_t nAvail = ReadAvail();
    if (nAvail >= static_cast<ptrdiff_t>(n)) return m_pCur;
    char* pBuf = m_pBuf.get();
    // The ranges may overlap, hence memmove. With 30 unread bytes and n = 100, the 30 move to the
    // front and up to 65506 are read behind them. Pointers handed out earlier become invalid.
    if (nAvail > 0) std::memmove(pBuf, m_pCur, static_cast<size_t>(nAvail));
    m_pCur = pBuf;
    m_pReadEnd = pBuf + nAvail;
    const unsigned int nGot = m_pFile->Read(m_pReadEnd, kBufferSize - static_cast<unsigned int>(nAvail));
    m_pReadEnd += nGot;
    if (m_i64FilePos >= 0) m_i64FilePos += nGot;
    if (ReadAvail() < static_cast<ptrdiff_t>(n)) {
        m_pCur = m_pReadEnd;  // what was there is taken, as a short read takes it
        KVSA_THROW_ERROR("end of file");
    }
    return m_pCur;
}

void CKArchive::SeekBack() {
    const ptrdiff_t nAvail = ReadAvail();
    if (nAvail <= 0 || m_i64FilePos < 0) return;
    FILE* f = *m_pFile;
    // After 65536 bytes read ahead and 100 taken, 65436 are unread and the file goes back to
    // offset 100. The unread bytes are dropped only on success, so they are not read twice.
    if (f && fseek(f, static_cast<long>(m_i64FilePos - nAvail), SEEK_SET) == 0) {
        m_i64FilePos -= nAvail;
        m_pReadEnd = m_pCur;
    }
}

void CKArchive::WriteString(const std::string& s) {
    // "abc" is stored as the word 4, three characters and a NUL; a text of 5000 characters gets
    // the word 4096 and keeps 4095.
    int n = s.size() < static_cast<size_t>(kMaxStringWord) ? static_cast<int>(s.size()) + 1 : kMaxStringWord;
    Write(&n, 4);
    Write(s.data(), static_cast<unsigned int>(n - 1));
    const char nul = '\0';
    Write(&nul, 1);
}

void CKArchive::WriteString(const char* psz) {
    if (!psz) {
        int n = 0;
        Write(&n, 4);
        return;
    }
    WriteString(std::string(psz));
}

int CKArchive::ReadStringWord() {
    int n = 0;
    Read(&n, 4);
    // Without a file Read leaves n at 0, so the message never uses a null m_pFile.
    if (n < 0 || n > kMaxStringWord) {
        KVSA_THROW_ERROR(fn_s_Format("invalid string length %d in %s", n, m_pFile->mfn_s_GetFileName().c_str()));
    }
    return n;
}

long long CKArchive::mfn_i64_GetBytesLeft() const {
    FILE* f = m_pFile ? static_cast<FILE*>(*m_pFile) : nullptr;
    if (!f) return -1;
    if (IsLoading()) {
        if (m_i64FileSize == -2) {
            struct stat st;
            m_i64FileSize = m_pFile->mfn_i64_GetMemoryReadSize();
            if (m_i64FileSize < 0)
                m_i64FileSize =
                    fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<long long>(st.st_size) : -1;
        }
        const long long pos = mfn_i64_GetPosition();
        if (m_i64FileSize < 0 || pos < 0) return -1;
        return m_i64FileSize > pos ? m_i64FileSize - pos : 0;
    }
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    const long long pos = mfn_i64_GetPosition();
    if (pos < 0) return -1;
    // Bytes still in the buffer count towards the size, as mfn_i64_GetPosition counts them too.
    const long long size = static_cast<long long>(st.st_size) + (m_pCur - m_pBuf.get());
    return size > pos ? size - pos : 0;
}

long long CKArchive::mfn_i64_GetPosition() const {
    FILE* f = m_pFile ? static_cast<FILE*>(*m_pFile) : nullptr;
    if (!f) return -1;
    if (IsLoading()) return m_i64FilePos < 0 ? -1 : m_i64FilePos - ReadAvail();
    const long pos = ftell(f);
    return pos < 0 ? -1 : static_cast<long long>(pos) + (m_pCur - m_pBuf.get());
}

int CKArchive::mfn_i_ReadCount(unsigned int nMinBytes) {
    if (!m_pFile) return 0;
    int n = 0;
    Read(&n, 4);
    bool bad = n < 0;
    if (!bad && n > kCheckedCount) {
        long long left = mfn_i64_GetBytesLeft();
        // Multiplied in 64 bits to avoid overflow: 1000000 elements of 4 bytes need 4000000 bytes
        // left. An unknown remainder (-1) lets the count pass.
        bad = left >= 0 && static_cast<long long>(n) * nMinBytes > left;
    }
    if (bad) {
        KVSA_THROW_ERROR(fn_s_Format("invalid count %d in %s", n, m_pFile->mfn_s_GetFileName().c_str()));
    }
    return n;
}

bool CKArchive::ReadString(std::string& s) {
    const char* p = nullptr;
    const int n = mfn_i_ReadStringInPlace(p);
    if (n < 0) return false;
    s.assign(p, static_cast<size_t>(n));
    return true;
}

int CKArchive::mfn_i_ReadStringInPlace(const char*& pText, unsigned int nThen) {
    pText = "";
    if (NoFile(__LINE__)) return -1;
    const int n = ReadStringWord();
    if (n == 0) return 0;
    const auto nBytes = static_cast<unsigned int>(n);
    char* pScratch = m_pBuf.get() + kBufferSize;
    const char* p = nullptr;
    if (IsLoading()) {
        p = Contiguous(nBytes + (nThen < 64 ? nThen : 64));
        m_pCur += nBytes;
        // A NUL written behind the text in place would overwrite the next unread byte, so the text
        // is copied to the scratch area first.
        if (p[nBytes - 1] != '\0') {
            std::memcpy(pScratch, p, nBytes);
            pScratch[nBytes] = '\0';
            p = pScratch;
        }
    } else {
        Read(pScratch, nBytes);
        pScratch[nBytes] = '\0';
        p = pScratch;
    }
    pText = p;
    return static_cast<int>(std::strlen(p));
}

char* CKArchive::ReadString(char* pBuf, unsigned int nSize) {
    if (NoFile(__LINE__)) return nullptr;
    int n = ReadStringWord();
    // The word counts the stored NUL, so a word of 4 with nSize 10 reads 4 bytes and sets another
    // NUL behind them.
    unsigned int take = static_cast<unsigned int>(n) < nSize ? static_cast<unsigned int>(n) : nSize;
    Read(pBuf, take);
    pBuf[take] = '\0';
    return pBuf;
}
