// The checksum list of a data folder ("sums.dat"); see FileSums.h.
#include "store/FileSums.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "base/StripeHash64.h"

namespace {
constexpr uint32_t kSumsVer = 0x10000;
// A list names the few files of one folder: anything larger is damage.
constexpr int64_t kMaxSumsBytes = 16 << 20;
constexpr size_t kMaxName = 255;

// Low byte first, whatever the byte order of the machine: 0x10000 goes out as 00 00 01 00.
void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i, v >>= 8) s.push_back(static_cast<char>(v & 0xff));
}
void Put64(std::string& s, uint64_t v) {
    for (int i = 0; i < 8; ++i, v >>= 8) s.push_back(static_cast<char>(v & 0xff));
}

// Reads little-endian words from a byte string; every read checks that the
// bytes are there.
class CReader {
public:
    explicit CReader(const std::string& s) : m_s(s) {}
    bool Get32(uint32_t& v) {
        uint64_t w = 0;
        if (!Get(4, w)) return false;
        v = static_cast<uint32_t>(w);
        return true;
    }
    bool Get64(uint64_t& v) { return Get(8, v); }
    bool GetBytes(size_t n, std::string& out) {
        // m_nPos never passes the end, so the subtraction cannot wrap; m_nPos + n could, for a
        // huge n. A failed read moves nothing.
        if (m_s.size() - m_nPos < n) return false;
        out.assign(m_s, m_nPos, n);
        m_nPos += n;
        return true;
    }
    bool AtEnd() const { return m_nPos == m_s.size(); }

private:
    bool Get(int n, uint64_t& v) {
        if (m_s.size() - m_nPos < static_cast<size_t>(n)) return false;
        v = 0;
        // Goes from the last byte down, so the first byte ends up lowest: 00 00 01 00 gives
        // 0x10000. Without the unsigned cast a byte of 0x80 or more could be sign-extended and set
        // all the bits above it.
        for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(m_s[m_nPos + i]);
        m_nPos += n;
        return true;
    }
    // Held by reference: the string must outlive the reader and stay unchanged while it is read.
    const std::string& m_s;
    size_t m_nPos = 0;
};

// A plain file name of the folder: no separator, not "." or "..".
bool IsFolderFileName(const std::string& s) {
    // A std::string may hold a zero byte, but a path passed on through c_str() would end there and
    // name another file.
    return !s.empty() && s.size() <= kMaxName && s.find('/') == std::string::npos &&
           s.find('\0') == std::string::npos && s != "." && s != "..";
}

// Reads the whole file at sPath into s; false when it cannot be opened or
// read, or is larger than nMax.
bool ReadAll(const std::string& sPath, std::string& s, int64_t nMax, bool& bMissing) {
    bMissing = false;
    const int fd = open(sPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Only ENOENT counts as missing, so that mfn_b_Load can take an absent list as empty and
        // still fail on one it has no right to open.
        bMissing = errno == ENOENT;
        return false;
    }
    s.clear();
    char buf[64 * 1024];
    bool bOk = true;
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            bOk = false;
            break;
        }
        if (n == 0) break;
        s.append(buf, static_cast<size_t>(n));
        // Checked after each piece, so s outgrows nMax by at most one buffer before the read
        // stops; a file of exactly nMax bytes passes. After a failure s may hold part of the file.
        if (static_cast<int64_t>(s.size()) > nMax) {
            bOk = false;
            break;
        }
    }
    close(fd);
    return bOk;
}
}  // namespace

bool CStoredFileSums::mfn_b_Load(const std::string& sPath, std::string& sWhy) {
    // Emptied before anything can fail, so the early returns below leave no entries of a former
    // load.
    m_mapSum.clear();
    std::string s;
    bool bMissing = false;
    if (!ReadAll(sPath, s, kMaxSumsBytes, bMissing)) {
        if (bMissing) return true;
        sWhy = "it cannot be read";
        return false;
    }
    // The smallest list is 16 bytes: version, count 0 and the hash. The length test must come
    // first, or size() - 8 would wrap on a shorter file.
    if (s.size() < 16 || fn_u64_StripeHash64(s.data(), s.size() - 8) != [&] {
            uint64_t v = 0;
            for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[s.size() - 8 + i]);
            return v;
        }()) {
        sWhy = "its checksum does not match";
        return false;
    }
    // With the hash cut off, AtEnd below means the end of the last entry.
    s.resize(s.size() - 8);
    CReader r(s);
    uint32_t dwVer = 0, n = 0;
    // These two reads need no check: at least 8 bytes are left after the length test above.
    r.Get32(dwVer);
    r.Get32(n);
    if (dwVer != kSumsVer) {
        sWhy = "unknown version";
        return false;
    }
    std::string sName;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t nLen = 0;
        SFileSum sum;
        uint64_t u64Size = 0;
        // The length is held to kMaxName before any bytes are taken. The count n reserves no
        // memory, so one that is too large just runs into a failing read here.
        if (!r.Get32(nLen) || nLen > kMaxName || !r.GetBytes(nLen, sName) || !r.Get64(u64Size) ||
            !r.Get64(sum.u64Hash)) {
            sWhy = "it ends early";
            m_mapSum.clear();
            return false;
        }
        // A stored size with its top bit set turns negative here and is refused by the next test.
        sum.i64Size = static_cast<int64_t>(u64Size);
        // Written in name order: a name out of order (or twice) is damage.
        if (!IsFolderFileName(sName) || sum.i64Size < 0 || (!m_mapSum.empty() && m_mapSum.rbegin()->first >= sName)) {
            sWhy = "it names a file out of order or a name that is no file of the folder";
            m_mapSum.clear();
            return false;
        }
        // The name was just found greater than the last key, so the end is the right hint and no
        // search is needed.
        m_mapSum.emplace_hint(m_mapSum.end(), sName, sum);
    }
    if (!r.AtEnd()) {
        sWhy = "bytes past its end";
        m_mapSum.clear();
        return false;
    }
    return true;
}

std::string CStoredFileSums::mfn_s_Bytes() const {
    std::string s;
    Put32(s, kSumsVer);
    Put32(s, static_cast<uint32_t>(m_mapSum.size()));
    // The map runs in name order, the strictly rising order mfn_b_Load insists on.
    for (const auto& [sName, sum] : m_mapSum) {
        Put32(s, static_cast<uint32_t>(sName.size()));
        s += sName;
        Put64(s, static_cast<uint64_t>(sum.i64Size));
        Put64(s, sum.u64Hash);
    }
    // The hash is worked out before Put64 appends to s, so it covers all but its own 8 bytes.
    Put64(s, fn_u64_StripeHash64(s.data(), s.size()));
    return s;
}

// The pointer leads into the map: it holds until that entry is erased or the list is loaded again,
// and mfn_v_Set on the same name changes what it shows.
const SFileSum* CStoredFileSums::mfn_p_Find(const std::string& sName) const {
    const auto it = m_mapSum.find(sName);
    return it == m_mapSum.end() ? nullptr : &it->second;
}

// Hashes piece by piece, so memory use does not grow with the file. The size is the count of bytes
// read, and sum is left alone on failure.
bool CStoredFileSums::fn_b_SumFile(const std::string& sPath, SFileSum& sum) {
    const int fd = open(sPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    constexpr size_t kPiece = 1 << 20;
    const std::unique_ptr<char[]> pBuf(new char[kPiece]);
    CStripeHash64 h;
    int64_t i64Size = 0;
    bool bOk = true;
    for (;;) {
        const ssize_t n = read(fd, pBuf.get(), kPiece);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            bOk = false;
            break;
        }
        if (n == 0) break;
        h.mfn_v_Add(pBuf.get(), static_cast<size_t>(n));
        i64Size += n;
    }
    close(fd);
    if (!bOk) return false;
    sum.i64Size = i64Size;
    sum.u64Hash = h.mfn_u64_Value();
    return true;
}

SFileSum CStoredFileSums::fn_x_SumBytes(const std::string& sBytes) {
    CStripeHash64 h;
    h.mfn_v_Add(sBytes.data(), sBytes.size());
    return SFileSum{static_cast<int64_t>(sBytes.size()), h.mfn_u64_Value()};
}

int CStoredFileSums::fn_i_ReadWhole(const std::string& sPath, std::string& sBytes, int64_t nMax) {
    const int fd = open(sPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Saved at once, since later calls may change errno.
        const int iOpenErr = errno;
        sBytes.clear();
        return iOpenErr;
    }
    struct stat st;
    int iErr = fstat(fd, &st) == 0 ? 0 : errno;
    // Tested before the resize, so an oversized file costs no memory.
    if (iErr == 0 && st.st_size > nMax) iErr = EFBIG;
    if (iErr == 0) {
        // Read straight into the string, one byte past the size the file
        // had: a file that grew meanwhile is read to its end all the same.
        // The string is not emptied first: a buffer reused for file after
        // file only clears the bytes it grows by.
        sBytes.resize(static_cast<size_t>(st.st_size) + 1);
        // For a file of 100 bytes the string gets 101: the first read can bring 100, the next
        // returns 0 in the spare byte's room, and the string is cut to 100.
        size_t nGot = 0;
        for (;;) {
            // A full string must grow before the next read: a read of 0 bytes returns 0 and would
            // pass for the end of the file. The size is at least 1, so doubling does enlarge it.
            if (nGot == sBytes.size()) {
                if (static_cast<int64_t>(nGot) > nMax) {
                    iErr = EFBIG;
                    break;
                }
                sBytes.resize(nGot * 2);
            }
            const ssize_t n = read(fd, sBytes.data() + nGot, sBytes.size() - nGot);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                iErr = errno;
                break;
            }
            if (n == 0) break;
            nGot += static_cast<size_t>(n);
        }
        sBytes.resize(iErr == 0 ? nGot : 0);
    } else {
        sBytes.clear();
    }
    close(fd);
    return iErr;
}

namespace {
// Whether got is the sum want names; sWhy says how it differs otherwise.
bool SumsAgree(const SFileSum& got, const SFileSum& want, std::string& sWhy) {
    if (got.i64Size != want.i64Size) {
        sWhy = "its size is not the one stored";
        return false;
    }
    if (got.u64Hash != want.u64Hash) {
        sWhy = "its checksum does not match";
        return false;
    }
    return true;
}
}  // namespace

bool CStoredFileSums::mfn_b_BytesMatch(const std::string& sName, const std::string& sBytes, std::string& sWhy) const {
    const SFileSum* pWant = mfn_p_Find(sName);
    // Settled before hashing, so an unlisted file costs only the lookup.
    if (!pWant) return true;
    const SFileSum got = fn_x_SumBytes(sBytes);
    return SumsAgree(got, *pWant, sWhy);
}

bool CStoredFileSums::mfn_b_Matches(const std::string& sPath, const std::string& sName, std::string& sWhy) const {
    const SFileSum* pWant = mfn_p_Find(sName);
    if (!pWant) return true;
    SFileSum got;
    if (!fn_b_SumFile(sPath, got)) {
        // When the open fails, fn_b_SumFile returns at once and errno still holds the reason. Keep
        // other calls from coming between.
        if (errno == ENOENT) return true;
        sWhy = "it cannot be read";
        return false;
    }
    return SumsAgree(got, *pWant, sWhy);
}

// sWhy is set in brackets within the sentence, so reasons are short clauses without capital or
// full stop, such as "its checksum does not match".
std::string CStoredFileSums::fn_s_DamageText(const std::string& sPath, const std::string& sWhy) {
    return "the database file " + sPath + " is damaged (" + sWhy +
           "): restore the data folder from a copy, or analyse into a new database folder";
}
