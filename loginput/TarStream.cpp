/*
 * Feeds a tar reader uncompressed bytes from one file, through either zlib's gzip reader or
 * libbz2. Which of the two handles is set, m_gz or m_pFile, decides the branch taken by the read,
 * seek and tell methods. zlib keeps its own offset, while the bzip2 side counts delivered bytes in
 * m_i64Pos and refills m_vIn from the file. Failures are kept as text in m_sError, which later
 * bzip2 reads honour until a reopen or a backward seek clears it.
 */
#include "loginput/TarStream.h"

#include <algorithm>

// mfn_b_Seek casts 64-bit offsets to z_off_t; a 32-bit type would cut targets beyond 2 GB.
static_assert(sizeof(z_off_t) == 8, "64-bit gzip offsets expected");

namespace {
constexpr unsigned int kInBufSize = 65536;
}

CTarStream::~CTarStream() { mfn_v_Close(); }

// Closes whatever was open, so one object can serve several files in turn. gzopen does not judge
// the content, so damaged gzip data shows up at a read, not here.
bool CTarStream::mfn_b_Open(const std::string& sPath, bool bBzip2) {
    mfn_v_Close();
    m_sPath = sPath;
    m_sError.clear();
    m_i64Pos = 0;
    if (!bBzip2) {
        m_gz = gzopen(sPath.c_str(), "rb");
        if (!m_gz) return false;
        // zlib accepts a buffer size only before the first read, so this follows gzopen directly,
        // here and in mfn_b_Seek.
        gzbuffer(m_gz, kInBufSize);
        return true;
    }
    return mfn_b_BzOpen();
}

// Starts decoding at offset 0 of m_sPath. mfn_b_Seek also uses it to rewind, after mfn_v_BzEnd has
// released the old file and decoder.
bool CTarStream::mfn_b_BzOpen() {
    m_pFile = fopen(m_sPath.c_str(), "rb");
    if (!m_pFile) return false;
    m_vIn.resize(kInBufSize);
    m_bz = bz_stream{};
    if (BZ2_bzDecompressInit(&m_bz, 0, 0) != BZ_OK) {
        fclose(m_pFile);
        m_pFile = nullptr;
        return false;
    }
    m_bBzInit = true;
    m_bBzEnd = false;
    m_i64Pos = 0;
    return true;
}

void CTarStream::mfn_v_BzEnd() {
    // The decoder is already ended when a stream has just finished, so the flag prevents ending it
    // twice.
    if (m_bBzInit) BZ2_bzDecompressEnd(&m_bz);
    m_bBzInit = false;
    if (m_pFile) fclose(m_pFile);
    m_pFile = nullptr;
}

void CTarStream::mfn_v_Close() {
    if (m_gz) gzclose(m_gz);
    m_gz = nullptr;
    mfn_v_BzEnd();
    m_i64Pos = 0;
}

// With path "a.tgz", zlib's "a.tgz: incorrect data check" becomes "incorrect data check".
std::string fn_s_GzError(gzFile gz, const std::string& sPath, int* pErr) {
    int err = Z_OK;
    const char* pcszMsg = gzerror(gz, &err);
    if (pErr) *pErr = err;
    if (err == Z_OK) return std::string();
    std::string s = pcszMsg && *pcszMsg ? pcszMsg : "gzip read error";
    // zlib puts the path in front; the callers name the file themselves.
    if (s.compare(0, sPath.size() + 2, sPath + ": ") == 0) s.erase(0, sPath.size() + 2);
    return s;
}

int64_t CTarStream::mfn_i64_Read(void* pBuf, unsigned int n) {
    if (m_gz) {
        int got = gzread(m_gz, pBuf, n);
        // A short count can be the plain end or a truncated file, and zlib's error state tells
        // which. Bytes read before the damage are still returned.
        if (got < 0 || static_cast<unsigned int>(got) < n) {
            std::string s = fn_s_GzError(m_gz, m_sPath, nullptr);
            if (!s.empty() || got < 0) m_sError = s.empty() ? "gzip read error" : s;
        }
        return got < 0 ? -1 : got;
    }
    if (!m_pFile) return -1;
    return mfn_i64_BzRead(static_cast<char*>(pBuf), n);
}

int64_t CTarStream::mfn_i64_BzRead(char* pBuf, unsigned int n) {
    // An error sticks: the call that met it returns the bytes decoded so far, and the next call
    // gets -1.
    if (!m_sError.empty()) return -1;
    unsigned int done = 0;
    while (done < n && !m_bBzEnd) {
        if (!m_bBzInit) {
            // The previous stream ended: another may follow (concatenated
            // bzip2 streams, as parallel compressors write them).
            if (m_bz.avail_in == 0) {
                size_t got = fread(m_vIn.data(), 1, m_vIn.size(), m_pFile);
                if (got == 0) {
                    m_bBzEnd = true;
                    break;
                }
                m_bz.next_in = m_vIn.data();
                m_bz.avail_in = static_cast<unsigned int>(got);
            }
            // The unread input is noted first, because clearing m_bz for the new decoder wipes
            // these fields.
            char* pNext = m_bz.next_in;
            unsigned int uAvail = m_bz.avail_in;
            if (uAvail < 3 || pNext[0] != 'B' || pNext[1] != 'Z' || pNext[2] != 'h') {
                m_bBzEnd = true;  // trailing bytes that start no stream are ignored
                break;
            }
            m_bz = bz_stream{};
            if (BZ2_bzDecompressInit(&m_bz, 0, 0) != BZ_OK) {
                m_sError = "bzip2 decoder cannot start";
                break;
            }
            m_bz.next_in = pNext;
            m_bz.avail_in = uAvail;
            m_bBzInit = true;
        }
        if (m_bz.avail_in == 0) {
            size_t got = fread(m_vIn.data(), 1, m_vIn.size(), m_pFile);
            if (got == 0) {
                // The decoder is still inside a stream here, so running out of file means
                // truncation.
                m_sError = ferror(m_pFile) ? "read error" : "unexpected end of bzip2 data";
                break;
            }
            m_bz.next_in = m_vIn.data();
            m_bz.avail_in = static_cast<unsigned int>(got);
        }
        m_bz.next_out = pBuf + done;
        m_bz.avail_out = n - done;
        int rc = BZ2_bzDecompress(&m_bz);
        // With n 1000, 600 bytes done and 100 left free by the decoder, done becomes 900.
        done = n - m_bz.avail_out;
        if (rc == BZ_STREAM_END) {
            // Input behind the finished stream may begin the next one, so its position survives
            // the reset.
            char* pNext = m_bz.next_in;
            unsigned int uAvail = m_bz.avail_in;
            BZ2_bzDecompressEnd(&m_bz);
            m_bBzInit = false;
            m_bz = bz_stream{};
            m_bz.next_in = pNext;
            m_bz.avail_in = uAvail;
        } else if (rc != BZ_OK) {
            m_sError = rc == BZ_DATA_ERROR_MAGIC ? "not bzip2-compressed data" : "damaged bzip2 data";
            break;
        }
    }
    // Counts bytes delivered before an error too, so the offset stays in step with what the caller
    // got.
    m_i64Pos += done;
    if (done == 0 && !m_sError.empty()) return -1;
    return done;
}

bool CTarStream::mfn_b_Seek(int64_t i64Offset) {
    if (i64Offset < 0) return false;
    if (m_gz) {
        if (gztell(m_gz) == i64Offset) return true;
        if (gzseek(m_gz, static_cast<z_off_t>(i64Offset), SEEK_SET) == i64Offset) return true;
        // zlib refuses to move a stream that met damaged data; data before the
        // damage is still readable from a fresh start.
        gzclose(m_gz);
        m_gz = gzopen(m_sPath.c_str(), "rb");
        if (!m_gz) return false;
        gzbuffer(m_gz, kInBufSize);
        m_sError.clear();
        return gzseek(m_gz, static_cast<z_off_t>(i64Offset), SEEK_SET) == i64Offset;
    }
    if (!m_pFile) return false;
    // libbz2 cannot step back, so an earlier target means reopening and decoding from the start.
    if (i64Offset < m_i64Pos) {
        mfn_v_BzEnd();
        m_sError.clear();
        if (!mfn_b_BzOpen()) return false;
    }
    // Moves forward by decoding into a scratch buffer: from 1000 to 40000 it reads 16384, 16384
    // and 6232 bytes.
    char scratch[16384];
    while (m_i64Pos < i64Offset) {
        unsigned int want = static_cast<unsigned int>(std::min<int64_t>(sizeof scratch, i64Offset - m_i64Pos));
        int64_t got = mfn_i64_BzRead(scratch, want);
        // Zero means the data ended before the target, so unlike the gzip branch a seek past the
        // end fails at once.
        if (got <= 0) return false;
    }
    return true;
}

int64_t CTarStream::mfn_i64_Tell() const {
    if (m_gz) return gztell(m_gz);
    return m_i64Pos;
}

std::string CTarStream::mfn_s_GetError() const { return m_sError; }
