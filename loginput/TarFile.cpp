/*
 * Lists the members of a tar archive, plain or compressed, and reads them by handle. Opening walks
 * the headers once in archive order, fills m_vItems with names, sizes and data offsets, and then
 * builds m_vSortedIndex for name lookups. A handle is an index into m_vItems, so it holds only
 * until the archive is closed or its list is read again. The open members share one m_Stream, and
 * each keeps its own read offset. Folder walks go by archive order, not by the sorted index.
 */
#include "loginput/TarFile.h"

#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "app/EventLogManager.h"
#include "base/Globals.h"

namespace {
constexpr const char* kUnit = "TarFile";

constexpr int kBlock = 512;
// Longest GNU long-name or pax extended header accepted.
constexpr int64_t kMaxExtHeader = 1024 * 1024;
// Sizes above this are damage, not data (keeps offset sums far from overflow).
constexpr int64_t kMaxMemberSize = int64_t(1) << 56;

// Member data is padded to whole blocks: 0 stays 0, 1 becomes 512, and 513 becomes (513 + 511) /
// 512 * 512 = 1024.
int64_t RoundUp(int64_t n) { return (n + kBlock - 1) / kBlock * kBlock; }

// The stored checksum must equal the sum of the header bytes with the
// checksum field counted as spaces (unsigned bytes; some old writers summed
// signed bytes, which is accepted too).
bool ChecksumOk(const unsigned char* pHdr) {
    int64_t i64Stored = 0;
    if (!fn_b_ParseTarNumber(reinterpret_cast<const char*>(pHdr) + 148, 8, i64Stored)) return false;
    int64_t uSum = 0, sSum = 0;
    for (int i = 0; i < kBlock; ++i) {
        unsigned char c = (i >= 148 && i < 156) ? ' ' : pHdr[i];
        uSum += c;
        sSum += static_cast<signed char>(c);
    }
    // The two sums differ only when a byte is 0x80 or above: 0xC3 adds 195 to one and -61 to the
    // other.
    return i64Stored == uSum || i64Stored == sSum;
}

// Pax extended header records "<len> <key>=<value>\n"; takes "path" and
// "size". False for a malformed record.
bool ParsePax(const std::string& sData, std::string& sPath, bool& bPath, int64_t& i64Size) {
    size_t pos = 0;
    while (pos < sData.size()) {
        if (sData[pos] == '\0') break;  // zero padding after the records
        size_t len = 0, p = pos;
        while (p < sData.size() && sData[p] >= '0' && sData[p] <= '9') {
            // Checked before the multiplication, so a long run of digits is refused before len can
            // overflow.
            if (len > sData.size()) return false;
            len = len * 10 + static_cast<size_t>(sData[p] - '0');
            ++p;
        }
        if (p == pos || p >= sData.size() || sData[p] != ' ' || len == 0 || len > sData.size() - pos) return false;
        // The length counts the whole record, its own digits and the newline included: "12
        // path=a/b\n" is 12 bytes, so p is 2, end is 12 and sRecord becomes "path=a/b".
        size_t end = pos + len;  // one past the record's '\n'
        if (sData[end - 1] != '\n' || p + 1 >= end) return false;
        std::string sRecord = sData.substr(p + 1, end - 1 - (p + 1));
        size_t eq = sRecord.find('=');
        if (eq == std::string::npos) return false;
        std::string sKey = sRecord.substr(0, eq), sValue = sRecord.substr(eq + 1);
        if (sKey == "path") {
            sPath = sValue;
            bPath = true;
        } else if (sKey == "size") {
            int64_t v = 0;
            if (sValue.empty()) return false;
            for (char c : sValue) {
                // The limit leaves room for the multiplication by ten plus a digit of up to 9, so
                // v can't overflow.
                if (c < '0' || c > '9' || v > (INT64_MAX - 9) / 10) return false;
                v = v * 10 + (c - '0');
            }
            i64Size = v;
        }
        pos = end;
    }
    return true;
}

}  // namespace

// Reads either number form a header field may hold. The octal form skips leading spaces and ends
// at a NUL, a space or the field's end, so "0000644" gives 420 and a blank field gives 0 with
// true. False means a bad digit or a value too large for int64_t; i64Value is then left as it was.
bool fn_b_ParseTarNumber(const char* pField, int iLen, int64_t& i64Value) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(pField);
    if (iLen <= 0) return false;
    if (p[0] == 0x80 || p[0] == 0xff) {
        // Base-256: big-endian two's complement over the whole field.
        bool bNeg = p[0] == 0xff;
        uint64_t v = bNeg ? 0 : 0;
        for (int i = 1; i < iLen; ++i) {
            // Refuses a value whose next shift by 8 bits would pass INT64_MAX.
            if (v > (uint64_t(INT64_MAX) >> 8)) return false;
            unsigned char b = bNeg ? static_cast<unsigned char>(~p[i]) : p[i];
            v = (v << 8) | b;
        }
        // For a negative number the loop gathered the inverted bytes, so -v - 1 restores it: a
        // field of 0xff bytes ending in 0xfe gives v = 1 and the result -2.
        i64Value = bNeg ? -static_cast<int64_t>(v) - 1 : static_cast<int64_t>(v);
        return true;
    }
    int i = 0;
    while (i < iLen && p[i] == ' ') ++i;
    int64_t v = 0;
    for (; i < iLen && p[i] != 0 && p[i] != ' '; ++i) {
        // A v of at most INT64_MAX >> 3 can still take eight times itself plus 7 without overflow.
        if (p[i] < '0' || p[i] > '7' || v > (INT64_MAX >> 3)) return false;
        v = v * 8 + (p[i] - '0');
    }
    i64Value = v;
    return true;
}

CTarFile::~CTarFile() { mfn_v_CloseCompressedFile(); }

bool CTarFile::mfn_b_Init() {
    m_vDefExt = {"tgz", "tar", "tar.gz", "tbz2", "tbz", "tar.bz", "tar.bz2"};
    m_dwFlags = 1;
    m_iRecommendBlockSize = 65536;
    return true;
}

// Goes by the last extension of the base name, in any case: "logs/a.tar.BZ2" gives "bz2" and so
// emTTBzip2. Cutting the folders off first keeps a dot in a folder name from being taken for an
// extension.
CTarFile::ETarType CTarFile::mfn_e_CheckTARType(const std::string& sPath) {
    size_t iSlash = sPath.find_last_of("/:");
    std::string sBase = iSlash == std::string::npos ? sPath : sPath.substr(iSlash + 1);
    size_t iDot = sBase.rfind('.');
    if (iDot == std::string::npos) return emTTNone;
    std::string sExt = sBase.substr(iDot + 1);
    for (char& c : sExt) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return (sExt == "tbz2" || sExt == "tbz" || sExt == "bz" || sExt == "bz2") ? emTTBzip2 : emTTNone;
}

// When this archive is already open, its list and the members' read positions stay as they are.
// Otherwise the previous archive is closed first, which ends all its handles.
bool CTarFile::mfn_b_OpenCompressedFile(const std::string& sPath) {
    if (mfn_b_IsOpenedCompressedFile(sPath)) return true;
    mfn_v_CloseCompressedFile();
    // Set before the list is read, because the damage messages name this path.
    m_sCompressedFilePath = sPath;
    m_eType = mfn_e_CheckTARType(sPath);
    if (!m_Stream.mfn_b_Open(sPath, m_eType == emTTBzip2)) {
        KVSA_DEBUG_ERROR_HERE();
        m_sCompressedFilePath.clear();
        return false;
    }
    // True here can also mean a partial list: an archive damaged after its first listed members
    // opens with those.
    if (!mfn_b_ReadFileList()) {
        KVSA_DEBUG_ERROR_HERE();
        mfn_v_CloseCompressedFile();
        return false;
    }
    mfn_v_CreateSortedIndexArray();
    return true;
}

void CTarFile::mfn_v_CloseCompressedFile() {
    m_Stream.mfn_v_Close();
    m_sCompressedFilePath.clear();
    m_vItems.clear();
    m_vSortedIndex.clear();
}

bool CTarFile::mfn_b_ReadFileList() {
    if (!m_Stream.mfn_b_IsOpen()) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    m_vItems.clear();
    // Logs the damage and gives the result for the whole read: true when at least one member was
    // listed before it, so those stay usable.
    auto damaged = [this](int iLine, const std::string& sWhat, int64_t i64Off) {
        fn_v_LogErrorMessage(kUnit, iLine,
                             fn_s_Format("%s in tar archive %s at offset %lld", sWhat.c_str(),
                                         m_sCompressedFilePath.c_str(), static_cast<long long>(i64Off)));
        return !m_vItems.empty();
    };

    std::string sLongName, sPaxPath;
    bool bLongName = false, bPaxPath = false;
    int64_t i64PaxSize = -1;
    unsigned char hdr[kBlock];
    for (;;) {
        int64_t i64Off = m_Stream.mfn_i64_Tell();
        int64_t got = m_Stream.mfn_i64_Read(hdr, kBlock);
        // An archive that stops without a zero block ends up here too: it is logged as damage, but
        // the members found so far are kept.
        if (got != kBlock) {
            std::string sErr = m_Stream.mfn_s_GetError();
            return damaged(__LINE__, sErr.empty() ? "unexpected end" : sErr, i64Off);
        }
        // A zero first byte is taken as the end-of-archive block; nothing after it is read.
        if (hdr[0] == 0) return true;
        int64_t i64Size = 0, i64Time = 0;
        if (!ChecksumOk(hdr)) return damaged(__LINE__, "bad header checksum", i64Off);
        // The base-256 form can hold a negative number. A negative size is refused, while a
        // negative time is let through.
        if (!fn_b_ParseTarNumber(reinterpret_cast<char*>(hdr) + 124, 12, i64Size) || i64Size < 0 ||
            !fn_b_ParseTarNumber(reinterpret_cast<char*>(hdr) + 136, 12, i64Time))
            return damaged(__LINE__, "bad header field", i64Off);
        const char cType = static_cast<char>(hdr[156]);
        int64_t i64DataOff = i64Off + kBlock;

        if (cType == 'L' || cType == 'x') {
            // GNU long name or pax extended header: describes the next member.
            if (i64Size > kMaxExtHeader) return damaged(__LINE__, "oversized extended header", i64Off);
            std::string sData(static_cast<size_t>(i64Size), '\0');
            if (i64Size > 0 && m_Stream.mfn_i64_Read(sData.data(), static_cast<unsigned int>(i64Size)) != i64Size)
                return damaged(__LINE__, "unexpected end", i64DataOff);
            if (cType == 'L') {
                // Assigning from c_str() ends the name at its first NUL, so the terminator stored
                // with it doesn't become part of it.
                sLongName.assign(sData.c_str());
                bLongName = true;
            } else if (!ParsePax(sData, sPaxPath, bPaxPath, i64PaxSize)) {
                return damaged(__LINE__, "bad pax header", i64Off);
            }
            // Skips the padding as well, so that the next read starts on a header: 700 bytes of
            // data take 1024.
            if (!m_Stream.mfn_b_Seek(i64DataOff + RoundUp(i64Size)))
                return damaged(__LINE__, "unexpected end", i64DataOff);
            continue;
        }

        // A pax size replaces the header's. -1 stands for none, since 0 is a valid size.
        if (i64PaxSize >= 0) i64Size = i64PaxSize;
        // Tested after the pax size was taken over, so the limit holds for both sources before
        // RoundUp and the offset sum use the value.
        if (i64Size > kMaxMemberSize) return damaged(__LINE__, "bad member size", i64Off);
        std::string sName;
        // A pax path wins over a GNU long name, and either wins over the header's own name field.
        if (bPaxPath) {
            sName = sPaxPath;
        } else if (bLongName) {
            sName = sLongName;
        } else {
            // A name that fills all 100 bytes has no terminator, hence strnlen.
            sName.assign(reinterpret_cast<char*>(hdr), strnlen(reinterpret_cast<char*>(hdr), 100));
            // Only the magic with a NUL after "ustar" has the prefix field at 345. Prefix
            // "logs/old" and name "a.log" give "logs/old/a.log".
            if (memcmp(hdr + 257, "ustar\0", 6) == 0 && hdr[345] != 0) {
                sName =
                    std::string(reinterpret_cast<char*>(hdr) + 345, strnlen(reinterpret_cast<char*>(hdr) + 345, 155)) +
                    "/" + sName;
            }
        }
        // Extended headers describe one member only; left set, they would rename or resize the
        // next one too.
        sLongName.clear();
        sPaxPath.clear();
        bLongName = bPaxPath = false;
        i64PaxSize = -1;

        bool bRegular = cType == '0' || cType == '\0' || cType == '7';
        // A regular entry whose name ends in a slash counts as a directory too.
        bool bDir = cType == '5' || (bRegular && !sName.empty() && sName.back() == '/');
        if ((bRegular || bDir) && !sName.empty()) {
            sTARFileItem item;
            item.m_sName = sName;
            item.m_i64Size = bDir ? 0 : i64Size;
            item.m_tmModify = CKTime(static_cast<long>(i64Time));
            item.m_dwAttr = bDir ? kCompressedFileAttrDirectory : 0;
            // Offset in the stream as m_Stream counts it, the base for every later read of this
            // member.
            item.m_i64DataOffset = i64DataOff;
            m_vItems.push_back(item);
        }
        // Links, devices and fifos carry no data whatever their size field says.
        bool bNoData = cType >= '1' && cType <= '6';
        // The loop depends on landing on the next header: with the header at 0 and 700 bytes of
        // data, the data starts at 512 and the next header is at 1536.
        if (!m_Stream.mfn_b_Seek(i64DataOff + (bNoData ? 0 : RoundUp(i64Size))))
            return damaged(__LINE__, "unexpected end", i64DataOff);
    }
}

// Sorts indexes instead of the items, because handles and the folder walks need m_vItems in
// archive order. Must run after each change of the list.
void CTarFile::mfn_v_CreateSortedIndexArray() {
    m_vSortedIndex.resize(m_vItems.size());
    for (size_t i = 0; i < m_vItems.size(); ++i) m_vSortedIndex[i] = static_cast<unsigned int>(i);
    std::sort(m_vSortedIndex.begin(), m_vSortedIndex.end(), [this](unsigned int a, unsigned int b) {
        return strcasecmp(m_vItems[a].m_sName.c_str(), m_vItems[b].m_sName.c_str()) < 0;
    });
}

// Returns a position in m_vSortedIndex, not a handle; callers map it through that array. The
// comparison ignores case exactly as the sort does, which the binary search needs. Among names
// that compare equal, whichever the search meets first is returned.
int CTarFile::mfn_i_GetFileSortedItemIndexByFileName(const std::string& sName) {
    if (m_vSortedIndex.size() != m_vItems.size()) {
        KVSA_DEBUG_ERROR_HERE();
        return -1;
    }
    // Signed, so that an empty list gives hi = -1 and the loop is not entered.
    int lo = 0, hi = static_cast<int>(m_vSortedIndex.size()) - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int c = strcasecmp(m_vItems[m_vSortedIndex[mid]].m_sName.c_str(), sName.c_str());
        if (c == 0) return mid;
        if (c > 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

int CTarFile::mfn_h_GetFirstFileHandle() { return mfn_h_GetNextFile(-1); }

// Gives the next member after hFile that isn't a directory, in archive order; -1 starts at the
// first item and also marks the end.
int CTarFile::mfn_h_GetNextFile(int hFile) {
    if (hFile < -1) return -1;
    for (size_t i = static_cast<size_t>(hFile + 1); i < m_vItems.size(); ++i) {
        if (!(m_vItems[i].m_dwAttr & kCompressedFileAttrDirectory)) return static_cast<int>(i);
    }
    return -1;
}

int CTarFile::mfn_h_GetHandleByPathName(const std::string& sName) {
    int iPos = mfn_i_GetFileSortedItemIndexByFileName(sName);
    if (iPos < 0) {
        KVSA_DEBUG_ERROR_HERE();
        return -1;
    }
    return static_cast<int>(m_vSortedIndex[iPos]);
}

// A read state of 0 or more marks an open member, -1 a closed one.
bool CTarFile::mfn_b_IsOpened(int hFile) { return mfn_b_ValidHandle(hFile) && m_vItems[hFile].m_i64ReadState >= 0; }

int CTarFile::mfn_h_IsOpened(const std::string& sName) {
    int iPos = mfn_i_GetFileSortedItemIndexByFileName(sName);
    if (iPos < 0) return -1;
    int hFile = static_cast<int>(m_vSortedIndex[iPos]);
    return mfn_b_IsOpened(hFile) ? hFile : -1;
}

int CTarFile::mfn_h_Open(const std::string& sName) {
    int hFile = mfn_h_GetHandleByPathName(sName);
    if (hFile == -1 || !mfn_b_OpenByHandle(hFile)) return -1;
    return hFile;
}

// Touches only the item's own state, not the stream, so several members can be open at once.
// Directories and members already open are refused.
bool CTarFile::mfn_b_OpenByHandle(int hFile) {
    if (!mfn_b_ValidHandle(hFile) || (m_vItems[hFile].m_dwAttr & kCompressedFileAttrDirectory)) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    sTARFileItem& item = m_vItems[hFile];
    if (item.m_i64ReadState >= 0) {
        KVSA_DEBUG_ERROR_MSG("the file already opened");
        return false;
    }
    item.m_i64ReadState = 0;
    item.m_i64Pos = 0;
    return true;
}

// The item stays listed and can be opened again, which starts it from 0. Closing twice does no
// harm; m_i64Pos keeps its last value until the reopening.
bool CTarFile::mfn_b_Close(int hFile) {
    if (!mfn_b_ValidHandle(hFile)) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    m_vItems[hFile].m_i64ReadState = -1;
    return true;
}

int CTarFile::mfn_i_Read(int hFile, void* pBuf, unsigned int uCount) {
    if (!mfn_b_ValidHandle(hFile)) {
        KVSA_DEBUG_ERROR_HERE();
        return 0;
    }
    if (!mfn_b_IsValid()) return -1;
    sTARFileItem& item = m_vItems[hFile];
    if (item.m_i64ReadState < 0) {
        KVSA_DEBUG_ERROR_MSG("File has not been opened");
        return -1;
    }
    int64_t i64Left = item.m_i64Size - item.m_i64Pos;
    // INT_MAX bounds the count because the result is returned as an int.
    int64_t i64Count = std::min<int64_t>({static_cast<int64_t>(uCount), i64Left, INT_MAX});
    // Reached at the member's end, where 0 tells the caller there is no more data.
    if (i64Count <= 0) return 0;
    int64_t got = -1;
    // Seeks before each read, since a read of another open member may have moved the shared
    // stream. With data at 512 and 100 bytes already read, it goes to 612.
    if (m_Stream.mfn_b_Seek(item.m_i64DataOffset + item.m_i64ReadState))
        got = m_Stream.mfn_i64_Read(pBuf, static_cast<unsigned int>(i64Count));
    // The size promised more data than the stream gave, so this is -1 and can't be mistaken for
    // the normal end.
    if (got <= 0) {
        std::string sErr = m_Stream.mfn_s_GetError();
        KVSA_LOG_ERROR_MSG(fn_s_Format("%s in member %s of tar archive %s after %lld bytes",
                                       sErr.empty() ? "unexpected end" : sErr.c_str(), item.m_sName.c_str(),
                                       m_sCompressedFilePath.c_str(), static_cast<long long>(item.m_i64Pos)));
        return -1;
    }
    // A short read is noted but not refused: the position moves by what arrived, and the next call
    // goes on from there.
    if (got != i64Count) KVSA_DEBUG_ERROR_HERE();
    item.m_i64ReadState += got;
    item.m_i64Pos += got;
    return static_cast<int>(got);
}

int64_t CTarFile::mfn_i64_Tell(int hFile) { return mfn_b_ValidHandle(hFile) ? m_vItems[hFile].m_i64Pos : 0; }

int64_t CTarFile::mfn_i64_GetUnCompressedLength(int hFile) {
    return mfn_b_ValidHandle(hFile) ? m_vItems[hFile].m_i64Size : 0;
}

bool CTarFile::mfn_b_GetFileAtrri(int hFile, unsigned int& dwAttr) {
    if (!mfn_b_ValidHandle(hFile)) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    dwAttr = m_vItems[hFile].m_dwAttr;
    return true;
}

bool CTarFile::mfn_b_GetFileInfo(int hFile, sCompressedFileInfo& info) {
    if (!mfn_b_ValidHandle(hFile)) return false;
    const sTARFileItem& item = m_vItems[hFile];
    info.m_sFileName = item.m_sName;
    info.m_i64UnCompressedSize = item.m_i64Size;
    info.m_tmLastModified = item.m_tmModify;
    return true;
}

// Drops a directory's trailing slash, so "logs/" is given as "logs"; mfn_b_GetFileInfo hands out
// the name as stored.
bool CTarFile::mfn_b_GetFileName(int hFile, std::string& sName) {
    if (!mfn_b_ValidHandle(hFile) || m_vItems[hFile].m_sName.empty()) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    sName = m_vItems[hFile].m_sName;
    if ((m_vItems[hFile].m_dwAttr & kCompressedFileAttrDirectory) && !sName.empty() && sName.back() == '/')
        sName.pop_back();
    return true;
}

// The slash test keeps "logs2/a" out of folder "logs". The folder's own entry "logs/" counts as
// inside. Case matters here, unlike in the name search, so sFolder has to be spelled as in the
// archive.
bool CTarFile::mfn_b_Inside(const std::string& sName, const std::string& sFolder) const {
    if (sFolder.empty()) return true;
    return sName.size() > sFolder.size() && sName.compare(0, sFolder.size(), sFolder) == 0 &&
           sName[sFolder.size()] == '/';
}

// Returns the folder's own entry, stored with a trailing slash; passing that handle to
// mfn_h_NextFindDirFile gives the contents. A folder without an entry of its own gives -1.
int CTarFile::mfn_h_FirstFindDirFile(const std::string& sFolder, bool /*bAll*/) {
    if (sFolder.empty()) return -1;
    int iPos = mfn_i_GetFileSortedItemIndexByFileName(sFolder + "/");
    if (iPos < 0) return -1;
    return static_cast<int>(m_vSortedIndex[iPos]);
}

// Walks on from hFile and ends at the first item outside the folder, so it relies on the folder's
// contents following its entry without a gap. An empty sFolder with hFile -1 walks the top level.
int CTarFile::mfn_h_NextFindDirFile(int hFile, const std::string& sFolder, bool bAll) {
    if (hFile < -1) return -1;
    for (size_t i = static_cast<size_t>(hFile + 1); i < m_vItems.size(); ++i) {
        const std::string& sName = m_vItems[i].m_sName;
        if (!mfn_b_Inside(sName, sFolder)) return -1;
        if (bAll) return static_cast<int>(i);
        size_t iStart = sFolder.empty() ? 0 : sFolder.size() + 1;
        // Without bAll only direct children count. For "logs", "logs/a.txt" has no further slash
        // and "logs/sub/" has it at the very end, so both are returned; "logs/sub/b.txt" is passed
        // over.
        size_t iSlash = sName.find('/', iStart);
        if (iSlash == std::string::npos || iSlash == sName.size() - 1) return static_cast<int>(i);
    }
    return -1;
}

// The result tells whether the question could be answered, bHas holds the answer. False comes back
// for an empty list or a folder without a directory entry.
bool CTarFile::mfn_b_IsHaveSubFolder(const std::string& sFolder, bool& bHas) {
    if (m_vItems.empty()) return false;
    bHas = false;
    size_t iFrom = 0;
    if (!sFolder.empty()) {
        int iPos = mfn_i_GetFileSortedItemIndexByFileName(sFolder + "/");
        if (iPos < 0) return false;
        unsigned int hDir = m_vSortedIndex[iPos];
        if (!(m_vItems[hDir].m_dwAttr & kCompressedFileAttrDirectory)) return false;
        // Starts after the folder's own entry, which mfn_b_Inside would accept and which would
        // then count as its own subfolder.
        iFrom = hDir + 1;
    }
    for (size_t i = iFrom; i < m_vItems.size() && mfn_b_Inside(m_vItems[i].m_sName, sFolder); ++i) {
        if (m_vItems[i].m_dwAttr & kCompressedFileAttrDirectory) {
            bHas = true;
            break;
        }
    }
    return true;
}
