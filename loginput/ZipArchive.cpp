/*
 * Lists the entries of a zip archive and decodes one entry at a time, checking size and CRC-32
 * itself. Open reads the whole central directory through minizip into m_vHeaders and builds a name
 * index over it. Opening an entry jumps to its recorded position, has minizip deliver the raw
 * bytes and sets up ISA-L, zlib or libbz2; stored entries need no decoder. ReadFile then pulls
 * data through mfn_u_ReadDecoded and mfn_u_Decode, and m_uOut, m_uCrc and m_bStreamEnd carry the
 * progress between calls. If ISA-L fails on an entry, ReadFile decodes it again with zlib.
 */
#include "loginput/ZipArchive.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <minizip/unzip.h>
#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "app/EventLogManager.h"

namespace {

constexpr unsigned int kInBufSize = 65536;
// Method numbers of the zip format; mfn_b_OpenEntry refuses the others.
constexpr unsigned int kMethodStored = 0, kMethodDeflate = 8, kMethodBzip2 = 12;

unzFile Uf(void* p) { return static_cast<unzFile>(p); }

// Shared by all archives in the process and read when an entry is opened, so a change leaves an
// entry already open on its decoder.
std::atomic<bool> g_bIsal{true};

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // The year is taken to start in March, so January and February belong to the year before and a
    // leap day comes last.
    y -= m <= 2;
    // Rounds down for negative years too, which keeps yoe within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // A 400-year era has 146097 days, and 719468 is the day number of 1970-01-01 in this count.
    // For that date y is 1969, era 4, yoe 369, doy 306 and doe 135080; 584388 + 135080 - 719468
    // gives 0.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

}  // namespace

bool CZipFileHeader::IsDirectory() const {
    // A trailing separator of either kind marks a directory, even when the attribute bit is not
    // set.
    if (!m_sFileName.empty() && (m_sFileName.back() == '/' || m_sFileName.back() == '\\')) return true;
    return (m_uExternalAttr & 0x10) != 0;  // MS-DOS directory attribute
}

// Takes the stored fields as they are, with no time zone applied. Month and day are clamped
// because a zip date may hold zeros: month 0, day 0 counts as 1 January.
CKTime CZipFileHeader::GetTime() const {
    unsigned m = std::clamp(m_uMonth, 1u, 12u), d = std::clamp(m_uDay, 1u, 31u);
    int64_t t = DaysFromCivil(m_uYear, m, d) * 86400 + m_uHour * 3600 + m_uMinute * 60 + m_uSecond;
    return CKTime(static_cast<long>(t));
}

CZipArchive::CZipArchive() = default;

CZipArchive::~CZipArchive() { Close(); }

// Returns false when an archive is already open and throws when the file cannot be listed. Members
// are set after the complete listing succeeded, so a failed call leaves the object closed.
bool CZipArchive::Open(const std::string& sPath) {
    if (m_uf) return false;
    unzFile uf = unzOpen64(sPath.c_str());
    if (!uf) throw CZipException("not a zip archive, or its end record or central directory is damaged");
    std::vector<CZipFileHeader> vHeaders;
    unz_global_info64 gi;
    int rc = unzGetGlobalInfo64(uf, &gi);
    // An archive without entries skips the listing and opens with a count of 0.
    if (rc == UNZ_OK && gi.number_entry > 0) {
        rc = unzGoToFirstFile(uf);
        // A zip name length is a 16-bit field, so the longest name, 65535 bytes, fits with its
        // terminator.
        std::vector<char> vName(65536 + 1);
        while (rc == UNZ_OK) {
            unz_file_info64 fi;
            rc = unzGetCurrentFileInfo64(uf, &fi, vName.data(), static_cast<uLong>(vName.size()), nullptr, 0, nullptr,
                                         0);
            if (rc != UNZ_OK) break;
            CZipFileHeader h;
            size_t uLen = std::min<size_t>(fi.size_filename, vName.size() - 1);
            // Cuts the name at an embedded NUL, so the string agrees with the c_str() comparisons
            // used for sorting and lookup.
            h.m_sFileName.assign(vName.data(), strnlen(vName.data(), uLen));
            h.m_uUncomprSize = fi.uncompressed_size;
            h.m_uComprSize = fi.compressed_size;
            h.m_uMethod = static_cast<unsigned int>(fi.compression_method);
            h.m_uFlag = static_cast<unsigned int>(fi.flag);
            h.m_uCrc32 = static_cast<unsigned int>(fi.crc);
            h.m_uExternalAttr = static_cast<unsigned int>(fi.external_fa);
            h.m_uYear = fi.tmu_date.tm_year;
            // minizip counts months from 0 but gives the full year, so only the month is adjusted.
            h.m_uMonth = fi.tmu_date.tm_mon + 1;
            h.m_uDay = fi.tmu_date.tm_mday;
            h.m_uHour = fi.tmu_date.tm_hour;
            h.m_uMinute = fi.tmu_date.tm_min;
            h.m_uSecond = fi.tmu_date.tm_sec;
            // Remembers where the directory record lies, so opening an entry later needs no walk
            // through the list.
            unz64_file_pos pos;
            rc = unzGetFilePos64(uf, &pos);
            if (rc != UNZ_OK) break;
            h.m_uDirPos = pos.pos_in_zip_directory;
            h.m_uDirIndex = pos.num_of_file;
            vHeaders.push_back(std::move(h));
            rc = unzGoToNextFile(uf);
        }
        // Running off the last entry is the normal way out of the loop.
        if (rc == UNZ_END_OF_LIST_OF_FILE) rc = UNZ_OK;
    }
    // The handle is not in m_uf yet, so it is closed here. The number reported is the zero-based
    // index of the bad entry: after three good ones it is 3.
    if (rc != UNZ_OK) {
        unzClose(uf);
        throw CZipException(fn_s_Format("damaged central directory (entry %zu)", vHeaders.size()));
    }
    m_uf = uf;
    m_sPath = sPath;
    m_vHeaders = std::move(vHeaders);
    m_vSorted.resize(m_vHeaders.size());
    for (size_t i = 0; i < m_vSorted.size(); ++i) m_vSorted[i] = static_cast<int>(i);
    // The stable sort keeps archive order among names that differ in case alone or not at all, so
    // FindFile returns the first of them.
    std::stable_sort(m_vSorted.begin(), m_vSorted.end(), [this](int a, int b) {
        return strcasecmp(m_vHeaders[a].m_sFileName.c_str(), m_vHeaders[b].m_sFileName.c_str()) < 0;
    });
    return true;
}

// The entry is closed first, because that needs m_uf and m_pCur points into m_vHeaders. Pointers
// from GetFileInfo are invalid afterwards.
void CZipArchive::Close() {
    CloseFile();
    if (m_uf) unzClose(Uf(m_uf));
    m_uf = nullptr;
    m_sPath.clear();
    m_vHeaders.clear();
    m_vSorted.clear();
}

const CZipFileHeader* CZipArchive::GetFileInfo(int iIndex) const {
    if (iIndex < 0 || iIndex >= GetCount()) return nullptr;
    return &m_vHeaders[iIndex];
}

// Searches with the comparison m_vSorted was built with; the two must stay alike. With "a.log" at
// index 4 and "A.LOG" at index 2, either spelling returns 2.
int CZipArchive::FindFile(const std::string& sName) const {
    auto it = std::lower_bound(m_vSorted.begin(), m_vSorted.end(), sName, [this](int a, const std::string& s) {
        return strcasecmp(m_vHeaders[a].m_sFileName.c_str(), s.c_str()) < 0;
    });
    if (it != m_vSorted.end() && strcasecmp(m_vHeaders[*it].m_sFileName.c_str(), sName.c_str()) == 0) return *it;
    return kNotFound;
}

void CZipArchive::mfn_v_UseIsal(bool bUse) { g_bIsal = bUse; }

bool CZipArchive::OpenFile(int iIndex) { return mfn_b_OpenEntry(iIndex, !g_bIsal); }

// Returns false for a bad index or a closed archive and throws for an entry that cannot be
// decoded. Whatever entry was open is closed first, even if this one then fails.
bool CZipArchive::mfn_b_OpenEntry(int iIndex, bool bZlib) {
    CloseFile();
    const CZipFileHeader* h = GetFileInfo(iIndex);
    if (!h || !m_uf) return false;
    // Bit 0 of the flags marks an encrypted entry.
    if (h->m_uFlag & 1)
        throw CZipException(
            fn_s_Format("entry %s is encrypted; encrypted entries are not supported", h->m_sFileName.c_str()));
    if (h->m_uMethod != kMethodStored && h->m_uMethod != kMethodDeflate && h->m_uMethod != kMethodBzip2)
        throw CZipException(fn_s_Format("entry %s uses compression method %u, which is not supported",
                                        h->m_sFileName.c_str(), h->m_uMethod));
    unz64_file_pos pos{h->m_uDirPos, h->m_uDirIndex};
    int iMethod = 0, iLevel = 0;
    // The last argument 1 asks for raw data: minizip passes the compressed bytes through, and
    // decoding and the CRC check are done here.
    if (unzGoToFilePos64(Uf(m_uf), &pos) != UNZ_OK || unzOpenCurrentFile2(Uf(m_uf), &iMethod, &iLevel, 1) != UNZ_OK)
        throw CZipException(fn_s_Format("damaged local header of entry %s", h->m_sFileName.c_str()));
    // Set once minizip has the entry open, since CloseFile takes a non-null m_pCur as the sign
    // that there is something to close.
    m_pCur = h;
    m_iCur = iIndex;
    m_uOut = 0;
    m_uCrc = crc32(0L, Z_NULL, 0);
    m_uInLen = m_uInPos = 0;
    m_bInEnd = false;
    // With both sizes zero there is nothing to decode: no decoder is started and reads return 0 at
    // once.
    m_bStreamEnd = h->m_uComprSize == 0 && h->m_uUncomprSize == 0;
    if (h->m_uMethod == kMethodDeflate && !m_bStreamEnd && !bZlib) {
        if (!m_pIsal) m_pIsal = std::make_unique<inflate_state>();
        isal_inflate_init(m_pIsal.get());  // raw deflate: the entry's CRC-32 is checked here
        // m_bInflate stands for deflate in general and m_bIsal for the ISA-L variant, so
        // mfn_v_EndDecoder can tell which state needs ending.
        m_bInflate = m_bIsal = true;
    } else if (h->m_uMethod == kMethodDeflate && !m_bStreamEnd) {
        m_z = z_stream{};
        // Negative window bits select raw deflate, as zip entries carry no zlib header.
        if (inflateInit2(&m_z, -MAX_WBITS) != Z_OK) {
            // m_bInflate is still false, so this closes the entry without ending a decoder that
            // did not start.
            CloseFile();
            throw CZipException("inflate cannot start");
        }
        m_bInflate = true;
    } else if (h->m_uMethod == kMethodBzip2 && !m_bStreamEnd) {
        m_bz = bz_stream{};
        if (BZ2_bzDecompressInit(&m_bz, 0, 0) != BZ_OK) {
            CloseFile();
            throw CZipException("bzip2 decoder cannot start");
        }
        m_bBzip2 = true;
    }
    // Stored entries are read straight into the caller's buffer and need no input buffer.
    if (m_bInflate || m_bBzip2) m_vIn.resize(kInBufSize);
    return true;
}

void CZipArchive::mfn_v_EndDecoder() {
    // The ISA-L state holds no resources to release and is kept for the next entry.
    if (m_bInflate && !m_bIsal) inflateEnd(&m_z);
    if (m_bBzip2) BZ2_bzDecompressEnd(&m_bz);
    m_bInflate = m_bBzip2 = m_bIsal = false;
}

// Can be called repeatedly; without an open entry it does nothing.
void CZipArchive::CloseFile() {
    if (!m_pCur) return;
    mfn_v_EndDecoder();
    unzCloseCurrentFile(Uf(m_uf));
    m_pCur = nullptr;
}

bool CZipArchive::mfn_b_Refill() {
    // Unread input is not overwritten, and after the end minizip is not asked again.
    if (m_uInPos < m_uInLen || m_bInEnd) return false;
    int got = unzReadCurrentFile(Uf(m_uf), m_vIn.data(), kInBufSize);
    if (got < 0) throw CZipException(fn_s_Format("read error in entry %s", m_pCur->m_sFileName.c_str()));
    m_uInPos = 0;
    m_uInLen = static_cast<unsigned int>(got);
    if (got == 0) m_bInEnd = true;
    return got > 0;
}

// Makes one decoding step of at most n bytes. A result of 0 need not be the end, as the decoder
// may have just taken in input; m_bStreamEnd decides.
unsigned int CZipArchive::mfn_u_Decode(unsigned char* pOut, unsigned int n) {
    const std::string& sName = m_pCur->m_sFileName;
    if (m_pCur->m_uMethod == kMethodStored) {
        // Cannot wrap below zero, because each stored read is limited to the bytes still due.
        uint64_t uLeft = m_pCur->m_uUncomprSize - m_uOut;
        unsigned int uWant = static_cast<unsigned int>(std::min<uint64_t>(n, uLeft));
        if (uWant == 0) {
            m_bStreamEnd = true;
            return 0;
        }
        int got = unzReadCurrentFile(Uf(m_uf), pOut, uWant);
        if (got < 0) throw CZipException(fn_s_Format("read error in entry %s", sName.c_str()));
        if (got == 0) throw CZipException(fn_s_Format("entry %s is truncated", sName.c_str()));
        return static_cast<unsigned int>(got);
    }
    // When the input is used up for good, the decoder still runs with no input, to give out what
    // it holds back.
    if (m_uInPos == m_uInLen) mfn_b_Refill();
    unsigned int uAvail = m_uInLen - m_uInPos;
    unsigned int uProduced = 0;
    int rc;
    if (m_bIsal) {
        inflate_state& st = *m_pIsal;
        st.next_in = m_vIn.data() + m_uInPos;
        st.avail_in = uAvail;
        st.next_out = pOut;
        st.avail_out = n;
        rc = isal_inflate(&st);
        // With 5000 bytes offered and 1200 left over, the position advances by 3800.
        m_uInPos += uAvail - st.avail_in;
        uProduced = n - st.avail_out;
        // Input on offer but neither consumed nor turned into output counts as damage; otherwise
        // the read loop would spin on it.
        if (rc < 0 || (uProduced == 0 && st.avail_in == uAvail && uAvail > 0))
            throw CZipException(fn_s_Format("damaged deflate data in entry %s", sName.c_str()));
        // ISA-L reports the end of the data through its block state, not through the return code.
        if (st.block_state == ISAL_BLOCK_FINISH) m_bStreamEnd = true;
    } else if (m_bInflate) {
        m_z.next_in = m_vIn.data() + m_uInPos;
        m_z.avail_in = uAvail;
        m_z.next_out = pOut;
        m_z.avail_out = n;
        rc = inflate(&m_z, Z_NO_FLUSH);
        m_uInPos += uAvail - m_z.avail_in;
        uProduced = n - m_z.avail_out;
        // Z_BUF_ERROR means no progress was possible in this call, as with empty input; the
        // truncation test below decides whether that is fatal.
        if (rc == Z_STREAM_END)
            m_bStreamEnd = true;
        else if (rc != Z_OK && rc != Z_BUF_ERROR)
            throw CZipException(fn_s_Format("damaged deflate data in entry %s", sName.c_str()));
    } else {
        m_bz.next_in = reinterpret_cast<char*>(m_vIn.data() + m_uInPos);
        m_bz.avail_in = uAvail;
        m_bz.next_out = reinterpret_cast<char*>(pOut);
        m_bz.avail_out = n;
        rc = BZ2_bzDecompress(&m_bz);
        m_uInPos += uAvail - m_bz.avail_in;
        uProduced = n - m_bz.avail_out;
        if (rc == BZ_STREAM_END)
            m_bStreamEnd = true;
        else if (rc != BZ_OK)
            throw CZipException(fn_s_Format("damaged bzip2 data in entry %s", sName.c_str()));
    }
    // No output, no input left and no end mark: the entry breaks off here. Without this test
    // mfn_u_ReadDecoded would loop forever.
    if (!m_bStreamEnd && uProduced == 0 && m_uInPos == m_uInLen && m_bInEnd)
        throw CZipException(fn_s_Format("entry %s is truncated", sName.c_str()));
    return uProduced;
}

// Fills the buffer up to n bytes; a smaller count means the end of the entry. Throws when no entry
// is open or the data is unsound.
unsigned int CZipArchive::ReadFile(void* pBuf, unsigned int n) {
    if (!m_pCur) throw CZipException("no entry is open");
    unsigned char* pOut = static_cast<unsigned char*>(pBuf);
    if (!m_bIsal) return mfn_u_ReadDecoded(pOut, n);
    // Taken before the read, because a failing read may already have advanced m_uOut by bytes the
    // caller did not get.
    const uint64_t uBefore = m_uOut;
    try {
        return mfn_u_ReadDecoded(pOut, n);
    } catch (const CZipException&) {
    }
    // ISA-L found the entry unsound: zlib decodes it again from its start and
    // passes over what was handed out before this read, then makes the read.
    if (!mfn_b_OpenEntry(m_iCur, true)) throw CZipException("entry cannot be opened again");
    // Passes over the bytes handed out earlier in pieces: for 100000 it reads 65536, then 34464.
    // The size is zero only when the loop has nothing to skip.
    std::vector<unsigned char> vSkip(std::min<uint64_t>(uBefore, kInBufSize));
    while (m_uOut < uBefore) {
        unsigned int uWant = static_cast<unsigned int>(std::min<uint64_t>(vSkip.size(), uBefore - m_uOut));
        if (mfn_u_ReadDecoded(vSkip.data(), uWant) == 0) break;
    }
    // zlib's data ended before the bytes already handed out, so the two decodings do not agree.
    if (m_uOut != uBefore)
        throw CZipException(fn_s_Format("size or CRC-32 mismatch in entry %s", m_pCur->m_sFileName.c_str()));
    // Overwrites what the failed attempt left in the buffer. The entry stays with zlib until it is
    // opened anew.
    return mfn_u_ReadDecoded(pOut, n);
}

// Repeats decoding steps until the buffer is full or the entry ends, keeping count and CRC over
// all output, skipped bytes included.
unsigned int CZipArchive::mfn_u_ReadDecoded(unsigned char* pOut, unsigned int n) {
    unsigned int uDone = 0;
    while (uDone < n && !m_bStreamEnd) {
        unsigned int got = mfn_u_Decode(pOut + uDone, n - uDone);
        if (got > 0) {
            // ISA-L's CRC-32 is zlib's, several times faster.
            m_uCrc = crc32_gzip_refl(static_cast<uint32_t>(m_uCrc), pOut + uDone, got);
            m_uOut += got;
            uDone += got;
            // Tested after each step, so an entry that expands beyond its listed size is stopped
            // early.
            if (m_uOut > m_pCur->m_uUncomprSize)
                throw CZipException(fn_s_Format("entry %s holds more data than its size", m_pCur->m_sFileName.c_str()));
        }
        // Stored data has no end mark of its own; reaching the listed size ends it.
        if (m_pCur->m_uMethod == kMethodStored && m_uOut == m_pCur->m_uUncomprSize) m_bStreamEnd = true;
        if (m_bStreamEnd) {
            // Runs when the end is seen, which may take one more call after the last byte. A
            // caller relying on the check must read on until a short count.
            if (m_uOut != m_pCur->m_uUncomprSize || m_uCrc != m_pCur->m_uCrc32)
                throw CZipException(fn_s_Format("size or CRC-32 mismatch in entry %s", m_pCur->m_sFileName.c_str()));
        }
    }
    return uDone;
}
