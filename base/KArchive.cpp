#include "base/KArchive.h"

#include <sys/stat.h>

#include <cstring>

#include "app/EventLogManager.h"
#include "base/Globals.h"
#include "base/KException.h"

namespace {
constexpr const char* kUnit = "KArchive";
}  // namespace

// The byte layout of every data file rests on these widths and on the
// little-endian order of the x86-64 target.
static_assert(sizeof(short) == 2 && sizeof(int) == 4 && sizeof(long) == 8, "archive scalar widths");
static_assert(sizeof(float) == 4 && sizeof(double) == 8, "archive float widths");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "archive byte order");

bool CKArchive::NoFile(int iLine) const {
    if (m_pFile) return false;
    fn_v_DebugErrorHere(kUnit, iLine);
    return true;
}

void CKArchive::Write(const void* pBuf, unsigned int n) {
    if (!m_pFile || n == 0) return;
    if (m_pFile->Write(pBuf, n) != n) m_pFile->mfn_v_ThrowWriteError(kUnit, __LINE__);
}

unsigned int CKArchive::Read(void* pBuf, unsigned int n) {
    if (!m_pFile) return 0;
    if (n == 0) return 0;
    if (m_pFile->Read(pBuf, n) != n) KVSA_THROW_ERROR("end of file");
    return n;
}

void CKArchive::WriteString(const std::string& s) {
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
    if (n < 0 || n > kMaxStringWord) {
        KVSA_THROW_ERROR(fn_s_Format("invalid string length %d in %s", n, m_pFile->mfn_s_GetFileName().c_str()));
    }
    return n;
}

long long CKArchive::mfn_i64_GetBytesLeft() const {
    FILE* f = m_pFile ? static_cast<FILE*>(*m_pFile) : nullptr;
    if (!f) return -1;
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    long pos = ftell(f);
    if (pos < 0) return -1;
    return st.st_size > pos ? static_cast<long long>(st.st_size - pos) : 0;
}

int CKArchive::mfn_i_ReadCount(unsigned int nMinBytes) {
    if (!m_pFile) return 0;
    int n = 0;
    Read(&n, 4);
    bool bad = n < 0;
    if (!bad && n > kCheckedCount) {
        long long left = mfn_i64_GetBytesLeft();
        bad = left >= 0 && static_cast<long long>(n) * nMinBytes > left;
    }
    if (bad) {
        KVSA_THROW_ERROR(fn_s_Format("invalid count %d in %s", n, m_pFile->mfn_s_GetFileName().c_str()));
    }
    return n;
}

bool CKArchive::ReadString(std::string& s) {
    if (NoFile(__LINE__)) return false;
    int n = ReadStringWord();
    if (n == 0) {
        s.clear();
        return true;
    }
    char buf[4104];
    Read(buf, static_cast<unsigned int>(n));
    s.assign(buf, strnlen(buf, static_cast<size_t>(n)));
    return true;
}

char* CKArchive::ReadString(char* pBuf, unsigned int nSize) {
    if (NoFile(__LINE__)) return nullptr;
    int n = ReadStringWord();
    unsigned int take = static_cast<unsigned int>(n) < nSize ? static_cast<unsigned int>(n) : nSize;
    Read(pBuf, take);
    pBuf[take] = '\0';
    return pBuf;
}
