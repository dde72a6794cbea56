/*
 * Reads zip members through one shared stdio stream and writes new archives through minizip.
 * Opening an archive finds the end record near the file's tail, walks the central directory it
 * points to, checks each member's local header, and then sorts the list so that lookups can use
 * binary search. A handle is an index into that list, so it holds only until the archive is closed
 * or another one is opened. A member must be opened before it is read, and each keeps its own
 * inflate state and position. Packing is separate from the reader class and shares only small
 * helpers with it.
 */
#include "base/ZFile.h"

#include <minizip/zip.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "app/EventLogManager.h"
#include "base/FileUtil.h"
#include "base/Globals.h"
#include "base/KFile.h"

namespace {
constexpr const char* kUnit = "ZFile";

constexpr uint32_t kSigEnd = 0x06054B50, kSigCentral = 0x02014B50, kSigLocal = 0x04034B50;
// Serves both as the compressed-input buffer of each open member and as the copy buffer when
// packing.
constexpr int kInBufSize = 1024 * 1024;
constexpr int kFlagFolder = 1;

uint16_t Le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
// Each byte is widened before the shift, because a top byte of 0x80 or more shifted by 24 would
// not fit a signed int. The bytes 50 4B 05 06 give 0x06054B50, which is kSigEnd.
uint32_t Le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// The cast to unsigned char is needed because tolower is undefined for negative char values, which
// bytes above 0x7F can be.
std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

CZipFileItem::~CZipFileItem() { mfn_v_EndInflate(); }

// Can be called in any state: the stream pointer is tested and then cleared, so a second call does
// not end the stream twice. The destructor, a reopen, a close and a failed open all come through
// here.
void CZipFileItem::mfn_v_EndInflate() {
    if (m_pInflate) {
        inflateEnd(m_pInflate);
        delete m_pInflate;
        m_pInflate = nullptr;
    }
    m_InBuf.mfn_v_ReleaseBuffer();
}

CZFile::~CZFile() { mfn_v_CloseZipFile(); }

// Returns false in every case, so a caller can record the code, log and leave in a single return
// statement.
bool CZFile::mfn_b_Fail(unsigned int dwCode, int iLine, const char* pcszMsg) {
    m_dwError = dwCode;
    if (pcszMsg)
        fn_v_DebugErrorMessage(kUnit, iLine, pcszMsg);
    else
        fn_v_DebugErrorHere(kUnit, iLine);
    return false;
}

std::string CZFile::mfn_s_GetErrString() const {
    // Indexed by EZFileError, so the order must follow that enum. Codes above 7 fall back to the
    // last text.
    static const char* const kTexts[] = {
        "none error",          "bad zip file", "error func call", "unsupported compression method",
        "invalid file handle", "end of file",  "file io error",   "unknown error"};
    return kTexts[m_dwError > 7 ? 7 : m_dwError];
}

bool CZFile::mfn_b_OpenZFile(const std::string& sPath) {
    // The previous archive is given up before the new one is tried, so a failed open leaves the
    // reader with no archive at all.
    mfn_v_CloseZipFile();
    m_pFile = fopen(sPath.c_str(), "rb");
    if (!m_pFile) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    struct stat st;
    if (fstat(fileno(m_pFile), &st) != 0 || st.st_size > 0xFFFFFFFFLL) {
        // Archives of 4 GiB or more need zip64 records, which this reader lacks.
        fclose(m_pFile);
        // Cleared at once, so that mfn_b_IsValid reports false and a later close does not call
        // fclose on it again.
        m_pFile = nullptr;
        return mfn_b_Fail(emZFEBadZipFile, __LINE__);
    }
    m_dwLength = static_cast<uint32_t>(st.st_size);
    m_sPath = sPath;
    return true;
}

bool CZFile::mfn_b_InitZipFile(const std::string& sPath) {
    if (!mfn_b_OpenZFile(sPath)) return false;
    if (!mfn_b_LoadZipFileInfo()) {
        // Closing drops the members gathered before the failure but does not touch m_dwError, so
        // the reason can still be queried.
        mfn_v_CloseZipFile();
        return false;
    }
    m_bLoaded = true;
    m_sPath = sPath;
    return true;
}

void CZFile::mfn_v_CloseZipFile() {
    if (m_pFile) fclose(m_pFile);
    m_pFile = nullptr;
    // Destroys the items, which also ends any inflate stream still open. Pointers handed out by
    // mfn_p_GetZipFileItemPointer dangle from here on.
    m_vItems.clear();
    m_bLoaded = false;
}

// Reads exactly n bytes or fails. The range test subtracts instead of adding, so large values
// cannot wrap: with length 100, position 90 and n 20, 20 exceeds the 10 bytes left and is refused.
// Each call seeks first, which lets several open members take turns on the one stream.
bool CZFile::mfn_b_ReadAt(uint64_t uPos, void* pBuf, size_t n) {
    if (!m_pFile || uPos > m_dwLength || n > m_dwLength - uPos) return false;
    if (fseeko(m_pFile, static_cast<off_t>(uPos), SEEK_SET) != 0) return false;
    return fread(pBuf, 1, n, m_pFile) == n;
}

// Searches backwards from the end of the file for the end record's signature, so the match nearest
// the end wins. A result of 0 means either not found or found at the very start, as in an archive
// holding nothing but its end record; the caller tells them apart by checking the signature again.
int64_t CZFile::mfn_i_SearchCentralDirPos() {
    if (m_dwLength <= 4) return 0;
    uint32_t uMaxBack = std::min<uint32_t>(65535, m_dwLength);
    unsigned char buf[1028];
    uint32_t uBack = 4;
    while (uBack < uMaxBack) {
        // Each window is 1028 bytes but moves back by only 1024, so neighbours share 4 bytes and a
        // signature lying across a boundary is still seen whole. The first covers the last 1028
        // bytes, the second starts 2052 bytes from the end.
        uBack = std::min(uBack + 1024, uMaxBack);
        uint32_t uReadPos = m_dwLength - uBack;
        uint32_t uReadSize = std::min<uint32_t>(1028, m_dwLength - uReadPos);
        if (!mfn_b_ReadAt(uReadPos, buf, uReadSize)) return 0;
        for (int i = static_cast<int>(uReadSize) - 4; i >= 0; --i) {
            if (Le32(buf + i) == kSigEnd) return static_cast<int64_t>(uReadPos) + i;
        }
    }
    return 0;
}

bool CZFile::mfn_b_LoadZipFileInfo() {
    m_dwError = emZFENone;
    if (!m_pFile) return mfn_b_Fail(emZFEErrorFuncCall, __LINE__);
    m_vItems.clear();
    int64_t iPos = mfn_i_SearchCentralDirPos();
    unsigned char e[22];
    // The comparison is signed because a file shorter than 22 bytes makes the right side negative,
    // which then rejects position 0 too.
    if (iPos < 0 || iPos > static_cast<int64_t>(m_dwLength) - 22 || !mfn_b_ReadAt(iPos, e, 22))
        return mfn_b_Fail(emZFEBadZipFile, __LINE__);
    m_End.signature = Le32(e);
    m_End.disk = Le16(e + 4);
    m_End.centralDirDisk = Le16(e + 6);
    m_End.entriesOnDisk = Le16(e + 8);
    m_End.entriesTotal = Le16(e + 10);
    m_End.centralDirSize = Le32(e + 12);
    m_End.centralDirOffset = Le32(e + 16);
    m_End.commentLength = Le16(e + 20);
    // The central directory has to fit in front of the end record. This also guarantees that the
    // prefix length computed below is not negative.
    if (m_End.signature != kSigEnd || static_cast<int64_t>(m_End.centralDirOffset) + m_End.centralDirSize > iPos)
        return mfn_b_Fail(emZFEBadZipFile, __LINE__);
    m_iEndPos = iPos;
    // Counts the bytes placed in front of the archive without its offsets being adjusted. If the
    // end record is at 1500 and gives offset 300 and size 200, the prefix is 1000 and the
    // directory is read from 1300. It is 0 when the offsets already match the file.
    m_iPrefixLength = iPos - (static_cast<int64_t>(m_End.centralDirOffset) + m_End.centralDirSize);

    uint64_t uCentral = static_cast<uint64_t>(m_iPrefixLength) + m_End.centralDirOffset;
    char szName[kMaxNameLen + 1];
    for (int i = 0; i < m_End.entriesTotal; ++i) {
        auto item = std::make_unique<CZipFileItem>();
        unsigned char c[46];
        if (!mfn_b_ReadAt(uCentral, c, 46) || Le32(c) != kSigCentral) return mfn_b_Fail(emZFEBadZipFile, __LINE__);
        sZipCentralHeader& h = item->m_Central;
        h.signature = Le32(c);
        h.versionMadeBy = Le16(c + 4);
        h.version = Le16(c + 6);
        h.flags = Le16(c + 8);
        h.method = Le16(c + 10);
        h.time = Le16(c + 12);
        h.date = Le16(c + 14);
        h.crc32 = Le32(c + 16);
        h.compressedSize = Le32(c + 20);
        h.uncompressedSize = Le32(c + 24);
        h.nameLength = Le16(c + 28);
        h.extraLength = Le16(c + 30);
        h.commentLength = Le16(c + 32);
        h.diskStart = Le16(c + 34);
        h.internalAttr = Le16(c + 36);
        h.externalAttr = Le32(c + 38);
        h.localHeaderOffset = Le32(c + 42);
        // The length is checked before the read because szName has room for kMaxNameLen bytes and
        // one more.
        if (h.nameLength > kMaxNameLen || !mfn_b_ReadAt(uCentral + 46, szName, h.nameLength))
            return mfn_b_Fail(emZFEBadZipFile, __LINE__);
        // Names are stored in lower case, and lookups lower their argument too, which makes them
        // case-insensitive for ASCII. A NUL inside the name ends it.
        item->m_sName = Lower(std::string(szName, strnlen(szName, h.nameLength)));
        if (!item->m_sName.empty() && item->m_sName.back() == '/') item->m_dwFlags |= kFlagFolder;

        unsigned char l[30];
        uint64_t uLocal = h.localHeaderOffset;
        // The offset is tried as written first, then with the prefix added, so archives behind a
        // prefix load whether or not their local offsets already count it. The signature decides
        // which reading holds.
        if (!mfn_b_ReadAt(uLocal, l, 30) || Le32(l) != kSigLocal) {
            uLocal += static_cast<uint64_t>(m_iPrefixLength);
            if (!mfn_b_ReadAt(uLocal, l, 30) || Le32(l) != kSigLocal) return mfn_b_Fail(emZFEBadZipFile, __LINE__);
        }
        sZipLocalHeader& lh = item->m_Local;
        lh.signature = Le32(l);
        lh.version = Le16(l + 4);
        lh.flags = Le16(l + 6);
        lh.method = Le16(l + 8);
        lh.time = Le16(l + 10);
        lh.date = Le16(l + 12);
        lh.crc32 = Le32(l + 14);
        lh.compressedSize = Le32(l + 18);
        lh.uncompressedSize = Le32(l + 22);
        lh.nameLength = Le16(l + 26);
        lh.extraLength = Le16(l + 28);
        if (lh.flags & 8) {
            // Sizes follow the data in a descriptor; the central header has them.
            lh.crc32 = h.crc32;
            lh.compressedSize = h.compressedSize;
            lh.uncompressedSize = h.uncompressedSize;
        }
        if (lh.method != 0 && lh.method != 8)
            return mfn_b_Fail(emZFEUnsupportedMethod, __LINE__, "unsupported compression method ");
        if (!(item->m_dwFlags & kFlagFolder)) {
            // The data start uses the lengths from the local header, since the extra field there
            // may differ in size from the central one.
            uint64_t uData = uLocal + 30 + lh.nameLength + lh.extraLength;
            if (uData > m_dwLength) return mfn_b_Fail(emZFEBadZipFile, __LINE__);
            // The narrowing loses nothing, as uData was just checked against the 32-bit file
            // length.
            item->m_dwDataOffset = static_cast<uint32_t>(uData);
        }
        m_vItems.push_back(std::move(item));
        // Steps over the 46 fixed bytes and the three variable fields to the next central record.
        uCentral += 46 + static_cast<uint64_t>(h.nameLength) + h.extraLength + h.commentLength;
    }
    // The sort has to come first, because mfn_b_CheckDirectory looks up parent folders by binary
    // search.
    mfn_v_SortFileItem();
    mfn_b_CheckDirectory();
    return true;
}

void CZFile::mfn_v_SortFileItem() {
    // Being stable, the sort keeps members of equal name in their archive order.
    std::stable_sort(m_vItems.begin(), m_vItems.end(),
                     [](const auto& a, const auto& b) { return fn_i_CompareZFileItem(*a, *b) < 0; });
}

// Adds an entry for each parent folder that members imply but the archive does not list. For
// "a/b/c.txt" the walk tests "a/b/", then "a/", and stops at the empty string.
bool CZFile::mfn_b_CheckDirectory() {
    std::vector<std::string> vMissing;
    for (const auto& item : m_vItems) {
        std::string sDir;
        fn_v_GetZDirFromZFileName(item->m_sName, sDir);
        while (!sDir.empty()) {
            // Missing names are gathered apart from m_vItems, because appending during the loop
            // would invalidate its iterators and break the order the lookup relies on. The helper
            // also drops duplicates, so many files in one folder yield one entry.
            if (mfn_i_GetFileItemIndexByFileName(sDir) < 0) fn_v_CheckSubStrInStrArray(vMissing, sDir);
            std::string sUp;
            fn_v_GetZDirFromZFileName(sDir, sUp);
            sDir = sUp;
        }
    }
    for (const std::string& s : vMissing) {
        auto item = std::make_unique<CZipFileItem>();
        item->m_sName = s;
        item->m_dwFlags = kFlagFolder;
        m_vItems.push_back(std::move(item));
    }
    if (!vMissing.empty()) mfn_v_SortFileItem();
    return true;
}

// Folders are stored with a trailing slash, so "a" does not find the folder "a/"; the caller must
// add it. If several members share a name, whichever the search meets first is returned.
int CZFile::mfn_i_GetFileItemIndexByFileName(const std::string& sName) const {
    std::string s = Lower(sName);
    int lo = 0, hi = static_cast<int>(m_vItems.size()) - 1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        int c = m_vItems[mid]->m_sName.compare(s);
        if (c == 0) return mid;
        if (c > 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

bool CZFile::mfn_b_OpenByHandle(int hFile) {
    m_dwError = emZFENone;
    if (!mfn_b_Valid(hFile)) return mfn_b_Fail(emZFEInvalidHandle, __LINE__);
    CZipFileItem& item = *m_vItems[hFile];
    // Reopening an open member drops its old stream and starts again from the first byte.
    item.mfn_v_EndInflate();
    item.m_pInflate = new z_stream{};
    // Negative window bits select raw deflate data, because zip members carry no zlib header or
    // checksum. The stream is set up for stored members as well, since a non-null m_pInflate is
    // what marks a member as open.
    if (inflateInit2(item.m_pInflate, -MAX_WBITS) != Z_OK) {
        delete item.m_pInflate;
        item.m_pInflate = nullptr;
        return mfn_b_Fail(emZFEUnknown, __LINE__);
    }
    try {
        item.m_InBuf.mfn_v_SetBufferSize(kInBufSize);
    } catch (...) {
        // The allocation may throw. Ending the stream here keeps the member closed, not half open.
        item.mfn_v_EndInflate();
        return mfn_b_Fail(emZFEUnknown, __LINE__);
    }
    item.m_dwConsumed = 0;
    item.m_dwPos = 0;
    item.m_pInflate->next_in = item.m_InBuf.pch();
    item.m_pInflate->avail_in = 0;
    return true;
}

int CZFile::mfn_b_Open(const std::string& sName) {
    int h = mfn_i_GetFileItemIndexByFileName(sName);
    return h >= 0 && mfn_b_OpenByHandle(h) ? h : -1;
}

// Delivers up to iSize bytes and may deliver fewer, so callers must go by iRead. Reaching the end
// is reported as false with emZFEEndOfFile, which sets it apart from damaged data.
bool CZFile::mfn_b_Read(int hFile, void* pBuf, int iSize, int& iRead) {
    iRead = 0;
    m_dwError = emZFENone;
    if (!mfn_b_Valid(hFile) || !m_vItems[hFile]->m_pInflate)
        return mfn_b_Fail(emZFEInvalidHandle, __LINE__, "the file have not been opened");
    CZipFileItem& item = *m_vItems[hFile];
    const uint32_t uSize = item.m_Local.uncompressedSize;
    if (item.m_dwPos >= uSize) return mfn_b_Fail(emZFEEndOfFile, __LINE__);
    if (iSize <= 0) return true;
    // The request is capped at what the header size leaves: with 100 bytes in the member and 90
    // delivered, a request for 64 becomes 10.
    uint32_t uWant = std::min<uint32_t>(static_cast<uint32_t>(iSize), uSize - item.m_dwPos);

    if (item.m_Local.method == 0) {
        uint64_t uAt = static_cast<uint64_t>(item.m_dwDataOffset) + item.m_dwConsumed;
        // If the archive is cut short, the bytes that remain are delivered first, and the next
        // call, finding none, fails.
        uint32_t uAvail = uAt < m_dwLength ? static_cast<uint32_t>(std::min<uint64_t>(uWant, m_dwLength - uAt)) : 0;
        if (uAvail == 0 || !mfn_b_ReadAt(uAt, pBuf, uAvail)) return mfn_b_Fail(emZFEBadZipFile, __LINE__);
        item.m_dwConsumed += uAvail;
        item.m_dwPos += uAvail;
        iRead = static_cast<int>(uAvail);
        return true;
    }

    z_stream& z = *item.m_pInflate;
    unsigned char* pIn = item.m_InBuf.pch();
    const uint32_t uInSize = static_cast<uint32_t>(item.m_InBuf.mfn_i_GetBufferSize());
    z.next_out = static_cast<Bytef*>(pBuf);
    z.avail_out = uWant;
    while (z.avail_out > 0) {
        // Move unused input to the front and top the buffer up.
        if (z.avail_in > 0 && z.next_in != pIn) memmove(pIn, z.next_in, z.avail_in);
        z.next_in = pIn;
        // Input is limited to the member's own compressed size, so inflate is not fed the headers
        // that follow it.
        uint32_t uLeftCompressed =
            item.m_Local.compressedSize > item.m_dwConsumed ? item.m_Local.compressedSize - item.m_dwConsumed : 0;
        uint64_t uAt = static_cast<uint64_t>(item.m_dwDataOffset) + item.m_dwConsumed;
        uint32_t uTop = std::min(uInSize - z.avail_in, uLeftCompressed);
        if (uAt < m_dwLength)
            uTop = static_cast<uint32_t>(std::min<uint64_t>(uTop, m_dwLength - uAt));
        else
            uTop = 0;
        if (uTop > 0) {
            if (!mfn_b_ReadAt(uAt, pIn + z.avail_in, uTop)) return mfn_b_Fail(emZFEBadZipFile, __LINE__);
            item.m_dwConsumed += uTop;
            z.avail_in += uTop;
        }
        uInt uOutBefore = z.avail_out;
        uInt uInBefore = z.avail_in;
        int rc = inflate(&z, Z_SYNC_FLUSH);
        if (rc == Z_STREAM_END) {
            // The data ends before the size the headers give: bad, not an end.
            if (z.avail_out == uWant) return mfn_b_Fail(emZFEBadZipFile, __LINE__);
            break;
        }
        // Z_BUF_ERROR is let through because it only says that no progress was possible this time;
        // the test below decides whether that is final.
        if (rc == Z_NEED_DICT || (rc != Z_OK && rc != Z_BUF_ERROR)) return mfn_b_Fail(emZFEBadZipFile, __LINE__);
        if (z.avail_out == uOutBefore && z.avail_in == uInBefore) {
            // No input left and no progress: the compressed data is cut short.
            return mfn_b_Fail(emZFEBadZipFile, __LINE__);
        }
    }
    uint32_t uProduced = uWant - z.avail_out;
    item.m_dwPos += uProduced;
    iRead = static_cast<int>(uProduced);
    return true;
}

void CZFile::mfn_v_Close(int hFile) {
    if (mfn_b_Valid(hFile)) m_vItems[hFile]->mfn_v_EndInflate();
}

bool CZFile::mfn_b_Eof(int hFile) {
    return mfn_b_Valid(hFile) && m_vItems[hFile]->m_dwPos >= m_vItems[hFile]->m_Local.uncompressedSize;
}

int64_t CZFile::mfn_i64_Tell(int hFile) { return mfn_b_Valid(hFile) ? m_vItems[hFile]->m_dwPos : 0; }

int64_t CZFile::mfn_i64_GetUnCompressedLength(int hFile) {
    return mfn_b_Valid(hFile) ? m_vItems[hFile]->m_Local.uncompressedSize : 0;
}

int CZFile::mfn_i_GetFileSize(int hFile) {
    return mfn_b_Valid(hFile) ? static_cast<int>(m_vItems[hFile]->m_Local.uncompressedSize) : -1;
}

int CZFile::mfn_i_IsCompressed(int hFile) {
    if (!mfn_b_Valid(hFile)) return 2;
    return m_vItems[hFile]->m_Local.method == 0 ? 1 : 0;
}

bool CZFile::mfn_b_IsOpened(int hFile) { return mfn_b_Valid(hFile) && m_vItems[hFile]->m_pInflate; }

int CZFile::mfn_h_IsOpened(const std::string& sName) {
    int h = mfn_i_GetFileItemIndexByFileName(sName);
    return mfn_b_IsOpened(h) ? h : -1;
}

bool CZFile::mfn_b_GetFileAtrri(int hFile, unsigned int& dwAttr) {
    if (!mfn_b_Valid(hFile)) return mfn_b_Fail(emZFEInvalidHandle, __LINE__);
    dwAttr = m_vItems[hFile]->m_dwFlags;
    return true;
}

// The trailing slash of a folder is removed from the result, so it has to be put back before the
// name is used for a lookup.
bool CZFile::mfn_b_GetFileName(int hFile, std::string& sName) {
    if (!mfn_b_Valid(hFile)) return mfn_b_Fail(emZFEInvalidHandle, __LINE__);
    sName = m_vItems[hFile]->m_sName;
    if ((m_vItems[hFile]->m_dwFlags & kFlagFolder) && !sName.empty() && sName.back() == '/') sName.pop_back();
    return true;
}

CZipFileItem* CZFile::mfn_p_GetZipFileItemPointer(int hFile) {
    return mfn_b_Valid(hFile) ? m_vItems[hFile].get() : nullptr;
}

int CZFile::mfn_h_FirstFile() { return mfn_h_NextFile(-1); }

// Pass -1 to start, then the previous result. Folder entries are skipped, and -1 marks the end.
int CZFile::mfn_h_NextFile(int hFile) {
    if (hFile < -1) return -1;
    for (int i = hFile + 1; i < mfn_n_GetCount(); ++i) {
        if (!(m_vItems[i]->m_dwFlags & kFlagFolder)) return i;
    }
    return -1;
}

// Returns the handle of the folder's own entry, not of its first child; it is the starting point
// for mfn_h_NextFindDirFile.
int CZFile::mfn_h_FirstFindDirFile(const std::string& sFolder, bool) {
    if (sFolder.empty()) return -1;
    std::string s = sFolder;
    fn_v_CheckDirName(s);
    return mfn_i_GetFileItemIndexByFileName(s);
}

// With "a/", "a/b/", "a/b/c.txt" and "a/d.txt" as handles 0 to 3, starting from 0 in folder "a"
// gives 1 and then 3. With bAll set, 2 is returned as well.
int CZFile::mfn_h_NextFindDirFile(int hFile, const std::string& sFolder, bool bAll) {
    if (hFile < -1) return -1;
    std::string sPrefix = Lower(sFolder);
    if (!sPrefix.empty()) fn_v_CheckDirName(sPrefix);
    for (int i = hFile + 1; i < mfn_n_GetCount(); ++i) {
        const std::string& sName = m_vItems[i]->m_sName;
        // Names sharing a prefix are neighbours in the sorted list, so the first one outside the
        // folder ends the search.
        if (sName.size() <= sPrefix.size() || sName.compare(0, sPrefix.size(), sPrefix) != 0) return -1;
        if (bAll) return i;
        size_t iSlash = sName.find('/', sPrefix.size());
        // No further slash means a file directly in the folder, and a slash in last place means a
        // direct subfolder. Anything else lies deeper.
        if (iSlash == std::string::npos || iSlash == sName.size() - 1) return i;
    }
    return -1;
}

// Returns false without touching bHas when the list is empty or the folder is unknown; the answer
// itself is in bHas. An empty name or "/" stands for the top level.
bool CZFile::mfn_b_IsHaveSubFolder(const std::string& sFolder, bool& bHas) {
    if (m_vItems.empty()) return false;
    std::string sPrefix = Lower(sFolder);
    fn_v_CheckDirName(sPrefix);
    if (sPrefix == "/") {
        sPrefix.clear();
    } else if (mfn_i_GetFileItemIndexByFileName(sPrefix) < 0) {
        return false;
    }
    bHas = false;
    for (const auto& item : m_vItems) {
        if ((item->m_dwFlags & kFlagFolder) && item->m_sName.size() > sPrefix.size() &&
            item->m_sName.compare(0, sPrefix.size(), sPrefix) == 0) {
            bHas = true;
            break;
        }
    }
    return true;
}

// The result points into the argument and lives no longer than it does. A path ending in a
// separator gives an empty string.
const char* fn_p_PathFindFileName(const char* pcszPath) {
    const char* p = pcszPath;
    for (const char* q = pcszPath; *q; ++q) {
        if (*q == '/' || *q == ':') p = q + 1;
    }
    return p;
}

void fn_v_GetZDirFromZFileName(const std::string& sName, std::string& sDir) {
    std::string s = sName;
    // Without this, "a/" would be its own parent and the upward walk in mfn_b_CheckDirectory would
    // not end.
    if (!s.empty() && s.back() == '/') s.pop_back();
    size_t i = s.rfind('/');
    sDir = i == std::string::npos ? std::string() : s.substr(0, i + 1);
}

bool fn_b_CreateDirectoryByFileName(const std::string& sPath) {
    size_t i = sPath.rfind('/');
    // A file directly under the root needs no folder created either.
    if (i == std::string::npos || i == 0) return true;
    return fn_b_CheckDirectory(sPath.substr(0, i).c_str());
}

void fn_v_CheckDirName(std::string& sDir) {
    // An empty name becomes "/", so callers that mean the top level have to treat it separately.
    if (sDir.empty() || sDir.back() != '/') sDir += '/';
}

// The vector must already be in ascending order, as fn_v_CheckSubStrInStrArray keeps it.
int fn_i_FindStringInSortedStringaArray(const std::vector<std::string>& v, const std::string& s) {
    auto it = std::lower_bound(v.begin(), v.end(), s);
    return it != v.end() && *it == s ? static_cast<int>(it - v.begin()) : -1;
}

bool fn_b_CheckSubStrIsExistStrArray(const std::vector<std::string>& v, const std::string& s) {
    return fn_i_FindStringInSortedStringaArray(v, s) >= 0;
}

// Inserts at the lower bound and only if absent, so the vector stays sorted and free of
// duplicates.
void fn_v_CheckSubStrInStrArray(std::vector<std::string>& v, const std::string& s) {
    auto it = std::lower_bound(v.begin(), v.end(), s);
    if (it == v.end() || *it != s) v.insert(it, s);
}

// Must order names the same way as the comparison in mfn_i_GetFileItemIndexByFileName, or the
// binary search would miss members.
int fn_i_CompareZFileItem(const CZipFileItem& a, const CZipFileItem& b) { return a.m_sName.compare(b.m_sName); }

CKTime fn_x_DosTime2TimeT(uint16_t wTime, uint16_t wDate) {
    time_t now = time(nullptr);
    struct tm tmNow;
    localtime_r(&now, &tmNow);
    struct tm t {};
    // The date holds years since 1980 in 7 bits, the month in 4 and the day in 5: 0x586F gives 44,
    // 3 and 15, so 2024-03-15. The time holds hours, minutes and two-second units, so 0x6DAF is
    // 13:45:30.
    t.tm_year = 1980 + ((wDate >> 9) & 0x7f) - 1900;
    t.tm_mon = ((wDate >> 5) & 0x0f) - 1;
    t.tm_mday = wDate & 0x1f;
    t.tm_hour = (wTime >> 11) & 0x1f;
    t.tm_min = (wTime >> 5) & 0x3f;
    t.tm_sec = 2 * (wTime & 0x1f);
    t.tm_isdst = tmNow.tm_isdst;
    return CKTime(static_cast<long>(mktime(&t)));
}

uint32_t fn_ul_ConvertTimeToDosTime(const CKTime& tm) {
    time_t tt = static_cast<time_t>(tm.GetTime());
    struct tm t {};
    localtime_r(&tt, &t);
    int iYear = t.tm_year + 1900;
    // The DOS format cannot express earlier years, and a negative difference would spill into the
    // other bits.
    if (iYear < 1980) return (1u << 21) | (1u << 16);  // 1980-01-01 00:00:00
    uint32_t uDate = static_cast<uint32_t>(((iYear - 1980) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
    // Halving the seconds rounds odd ones down, so 31 is stored as 15 and reads back as 30.
    uint32_t uTime = static_cast<uint32_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
    return (uDate << 16) | uTime;
}

// An empty file list still produces an archive, one without members, and returns true.
bool fn_b_PackFilesIntoZipFile(const std::string& sZipPath, const std::vector<std::string>& vFiles) {
    zipFile zf = zipOpen64(sZipPath.c_str(), APPEND_STATUS_CREATE);
    if (!zf) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    CBuffer buf;
    bool bOk = true;
    try {
        buf.mfn_v_SetBufferSize(kInBufSize);
    } catch (...) {
        bOk = false;
    }
    for (size_t i = 0; bOk && i < vFiles.size(); ++i) {
        const std::string& sFile = vFiles[i];
        long lTime = fn_x_GetFileTime(sFile.c_str()).GetTime();
        CKFile file;
        if (lTime == 0 || !file.mfn_b_Open(sFile, "rb")) {
            KVSA_DEBUG_ERROR_HERE();
            bOk = false;
            break;
        }
        struct stat st;
        // Whether the entry uses zip64 has to be declared before its data is written, so the size
        // is taken from the open file in advance.
        bool bZip64 = fstat(fileno(static_cast<FILE*>(file)), &st) == 0 && st.st_size >= 0xFFFFFFFFLL;
        zip_fileinfo zi{};
        zi.dosDate = fn_ul_ConvertTimeToDosTime(CKTime(lTime));
        int err = zipOpenNewFileInZip64(zf, fn_p_PathFindFileName(sFile.c_str()), &zi, nullptr, 0, nullptr, 0, nullptr,
                                        Z_DEFLATED, 9, bZip64 ? 1 : 0);
        if (err != ZIP_OK) {
            KVSA_DEBUG_NOTICE(fn_s_Format("zip err: %d", err));
            bOk = false;
            break;
        }
        for (;;) {
            unsigned int n = file.Read(buf.pch(), static_cast<unsigned int>(buf.mfn_i_GetBufferSize()));
            if (n < 1) break;
            if (zipWriteInFileInZip(zf, buf.pch(), n) != ZIP_OK) {
                bOk = false;
                break;
            }
        }
        // A read of zero bytes ends the loop both at the end of the file and on an error; only
        // ferror tells them apart.
        if (ferror(static_cast<FILE*>(file))) bOk = false;
        if (zipCloseFileInZip(zf) != ZIP_OK) bOk = false;
        if (!bOk) KVSA_DEBUG_ERROR_HERE();
    }
    // Runs after failures too, because it releases the minizip handle and closes the archive
    // before the unlink below.
    if (zipClose(zf, nullptr) != ZIP_OK) bOk = false;
    if (!bOk) unlink(sZipPath.c_str());
    return bOk;
}
