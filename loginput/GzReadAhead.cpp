#include "loginput/GzReadAhead.h"

#include <fcntl.h>
#include <isa-l/igzip_lib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "app/EventLogManager.h"
#include "loginput/TarStream.h"

namespace {

// What the ISA-L path reads from the file at a time.
constexpr size_t kDefaultFileRead = 256 * 1024;
std::atomic<size_t> g_nFileRead{kDefaultFileRead};
std::atomic<bool> g_bIsal{true};

// gzip header flag bits.
constexpr unsigned char kFlagHcrc = 2, kFlagExtra = 4, kFlagName = 8, kFlagComment = 16, kFlagReserved = 0xe0;

}  // namespace

CGzReadAhead::CGzReadAhead() = default;

CGzReadAhead::~CGzReadAhead() { mfn_v_Stop(); }

void CGzReadAhead::mfn_v_SetFileReadSize(size_t n) { g_nFileRead = n == 0 ? 1 : n; }

void CGzReadAhead::mfn_v_UseIsal(bool bUse) { g_bIsal = bUse; }

void CGzReadAhead::mfn_v_Start(gzFile gz, int64_t i64Pos, const std::string& sPath) {
    mfn_v_Stop();
    m_gz = gz;
    m_sPath = sPath;
    m_aBlocks.assign(kBlocks, SBlock());
    for (SBlock& b : m_aBlocks) b.aData.resize(kBlock);
    m_nFilled = m_iHead = m_nOffset = 0;
    m_bStop = m_bFailed = false;
    m_sFailErr.clear();
    m_i64Delivered = i64Pos;
    m_gzRead = gz;
    m_sGzName = sPath;
    m_nUnitPrior = 0;
    m_i64Out = i64Pos;
    m_bIsal = m_bFellBack = false;
    // ISA-L takes a regular gzip file read from its start; zlib's own test
    // for gzip data is the two magic bytes at the start of the file.
    struct stat st;
    if (i64Pos == 0 && g_bIsal && stat(sPath.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        m_fd = open(sPath.c_str(), O_RDONLY | O_CLOEXEC);
        unsigned char aMagic[2] = {0, 0};
        if (m_fd >= 0 && pread(m_fd, aMagic, 2, 0) == 2 && aMagic[0] == 0x1f && aMagic[1] == 0x8b) {
            m_bIsal = true;
            if (!m_pState) m_pState = std::make_unique<inflate_state>();
            isal_inflate_init(m_pState.get());
            m_aIn.resize(g_nFileRead + 65536);
            m_nInPos = m_nInLen = 0;
            m_i64InBase = 0;
            m_bInEof = m_bInMember = false;
        } else {
            mfn_v_CloseFile();
        }
    }
    m_bIsalUsed = m_bIsal;
    m_Thread = std::thread(&CGzReadAhead::mfn_v_Run, this);
}

void CGzReadAhead::mfn_v_CloseFile() {
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
}

void CGzReadAhead::mfn_v_Stop() {
    if (!m_Thread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_bStop = true;
    }
    m_cvFreed.notify_all();
    m_Thread.join();
    m_gz = m_gzRead = nullptr;
    if (m_gzOwn) gzclose(m_gzOwn);
    m_gzOwn = nullptr;
    mfn_v_CloseFile();
}

void CGzReadAhead::mfn_v_Run() {
    size_t iFill = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            m_cvFreed.wait(lock, [this] { return m_bStop || m_nFilled < kBlocks; });
            if (m_bStop) return;
        }
        // The block at iFill is free: only this thread touches it now.
        SBlock& b = m_aBlocks[iFill];
        b.nLen = 0;
        b.eEnd = emEndNone;
        b.sErr.clear();
        if (m_bIsal) {
            mfn_v_FillIsal(b);
        } else {
            mfn_v_FillZlib(b);
        }
        m_i64Out += static_cast<int64_t>(b.nLen);
        bool bEnd = b.eEnd != emEndNone;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            ++m_nFilled;
        }
        m_cvFilled.notify_one();
        if (bEnd) return;
        iFill = (iFill + 1) % kBlocks;
    }
}

void CGzReadAhead::mfn_v_FillZlib(SBlock& b) {
    while (b.nLen < kBlock) {
        // A unit whose first bytes came from ISA-L is completed by a shorter
        // read; zlib's read of the whole unit would have met what this one
        // meets.
        size_t nPrior = m_nUnitPrior;
        m_nUnitPrior = 0;
        int n = gzread(m_gzRead, b.aData.data() + b.nLen, static_cast<unsigned>(kUnit - nPrior));
        int err = Z_OK;
        std::string sErr = fn_s_GzError(m_gzRead, m_sGzName, &err);
        if (n < 0) {
            b.nLen -= nPrior;
            b.eEnd = emEndDamaged;
            b.sErr = sErr;
            return;
        }
        if (n == 0 && nPrior == 0) {
            b.eEnd = err != Z_OK ? emEndTruncated : emEndClean;
            b.sErr = sErr;
            return;
        }
        b.nLen += static_cast<size_t>(n);
    }
}

bool CGzReadAhead::mfn_b_Need(size_t n) {
    if (m_nInLen - m_nInPos >= n) return true;
    if (m_nInPos > 0) {
        std::memmove(m_aIn.data(), m_aIn.data() + m_nInPos, m_nInLen - m_nInPos);
        m_i64InBase += static_cast<int64_t>(m_nInPos);
        m_nInLen -= m_nInPos;
        m_nInPos = 0;
    }
    if (m_aIn.size() < n) m_aIn.resize(n);
    while (m_nInLen < n && !m_bInEof) {
        size_t nWant = std::min(g_nFileRead.load(), m_aIn.size() - m_nInLen);
        ssize_t got = pread(m_fd, m_aIn.data() + m_nInLen, nWant, m_i64InBase + static_cast<int64_t>(m_nInLen));
        if (got < 0 && errno == EINTR) continue;
        // A read error ends the data here: zlib, taking over at the member
        // that is cut short, meets the same error and reports it.
        if (got <= 0) {
            m_bInEof = true;
            break;
        }
        m_nInLen += static_cast<size_t>(got);
    }
    return m_nInLen - m_nInPos >= n;
}

bool CGzReadAhead::mfn_b_ParseHeader() {
    // The fixed part: magic, method, flags, time, extra flags, system.
    if (!mfn_b_Need(10)) return false;
    const unsigned char* p = m_aIn.data() + m_nInPos;
    if (p[2] != 8 || (p[3] & kFlagReserved) != 0) return false;  // zlib refuses these
    const unsigned char cFlags = p[3];
    uLong crc = crc32(0L, p, 10);
    m_nInPos += 10;
    // Consumes n bytes, or through a zero byte when n is 0; false at the end
    // of the file.
    auto skip = [&](size_t n, bool bToZero) {
        while (bToZero || n > 0) {
            if (!mfn_b_Need(1)) return false;
            const unsigned char* q = m_aIn.data() + m_nInPos;
            size_t nAvail = m_nInLen - m_nInPos;
            size_t nTake = bToZero ? nAvail : std::min(n, nAvail);
            if (bToZero) {
                const void* pZero = std::memchr(q, 0, nAvail);
                if (pZero) {
                    nTake = static_cast<size_t>(static_cast<const unsigned char*>(pZero) - q) + 1;
                    bToZero = false;
                }
            } else {
                n -= nTake;
            }
            crc = crc32(crc, q, static_cast<uInt>(nTake));
            m_nInPos += nTake;
        }
        return true;
    };
    if (cFlags & kFlagExtra) {
        if (!mfn_b_Need(2)) return false;
        const unsigned char* q = m_aIn.data() + m_nInPos;
        size_t nExtra = q[0] | (static_cast<size_t>(q[1]) << 8);
        if (!skip(2, false) || !skip(nExtra, false)) return false;
    }
    if ((cFlags & kFlagName) && !skip(0, true)) return false;
    if ((cFlags & kFlagComment) && !skip(0, true)) return false;
    if (cFlags & kFlagHcrc) {
        if (!mfn_b_Need(2)) return false;
        const unsigned char* q = m_aIn.data() + m_nInPos;
        if ((q[0] | (static_cast<unsigned>(q[1]) << 8)) != (crc & 0xffff)) return false;
        m_nInPos += 2;
    }
    return true;
}

void CGzReadAhead::mfn_v_FillIsal(SBlock& b) {
    inflate_state& st = *m_pState;
    while (b.nLen < kBlock) {
        if (!m_bInMember) {
            // After a member zlib looks for another: its two magic bytes
            // start one, anything else is trailing garbage and the end.
            mfn_b_Need(2);
            const unsigned char* p = m_aIn.data() + m_nInPos;
            if (m_nInLen - m_nInPos < 2 || p[0] != 0x1f || p[1] != 0x8b) {
                b.eEnd = emEndClean;
                mfn_v_CloseFile();
                return;
            }
            m_i64MemberIn = m_i64InBase + static_cast<int64_t>(m_nInPos);
            m_i64MemberOut = m_i64Out + static_cast<int64_t>(b.nLen);
            if (!mfn_b_ParseHeader()) {
                mfn_v_FallBack(b, m_i64Out);
                return;
            }
            isal_inflate_reset(&st);
            st.crc_flag = ISAL_GZIP_NO_HDR_VER;  // ISA-L checks the crc and size trailer
            m_bInMember = true;
        }
        if (m_nInPos == m_nInLen) mfn_b_Need(1);
        st.next_in = m_aIn.data() + m_nInPos;
        st.avail_in = static_cast<uint32_t>(m_nInLen - m_nInPos);
        st.next_out = reinterpret_cast<uint8_t*>(b.aData.data() + b.nLen);
        st.avail_out = static_cast<uint32_t>(kBlock - b.nLen);
        const size_t nInBefore = m_nInPos, nOutBefore = b.nLen;
        int ret = isal_inflate(&st);
        m_nInPos = static_cast<size_t>(st.next_in - m_aIn.data());
        b.nLen = static_cast<size_t>(reinterpret_cast<char*>(st.next_out) - b.aData.data());
        if (ret != ISAL_DECOMP_OK) {
            mfn_v_FallBack(b, m_i64Out);
            return;
        }
        if (st.block_state == ISAL_BLOCK_FINISH) {
            // The member is sound. ISA-L may have taken bytes behind its
            // trailer into its bit buffer: they belong to what follows.
            size_t nBack = static_cast<size_t>(st.read_in_length / 8);
            if (nBack <= m_nInPos) {
                m_nInPos -= nBack;
            } else {
                // They came from an earlier fill: read the file again there.
                m_i64InBase += static_cast<int64_t>(m_nInPos) - static_cast<int64_t>(nBack);
                m_nInPos = m_nInLen = 0;
                m_bInEof = false;
            }
            m_bInMember = false;
            continue;
        }
        if (b.nLen < kBlock && m_nInPos == m_nInLen && m_bInEof) {
            mfn_v_FallBack(b, m_i64Out);  // the file ends inside the member
            return;
        }
        if (m_nInPos == nInBefore && b.nLen == nOutBefore && m_nInPos < m_nInLen) {
            mfn_v_FallBack(b, m_i64Out);  // no progress: leave the member to zlib
            return;
        }
    }
}

void CGzReadAhead::mfn_v_FallBack(SBlock& b, int64_t i64BlockStart) {
    m_bIsal = false;
    m_bFellBack = true;
    // zlib reads from the member's first byte as a stream of its own, so it
    // sees the member (and what follows) as it would have in the whole file.
    gzFile gz = nullptr;
    int fd = m_fd;
    if (fd >= 0 && lseek(fd, m_i64MemberIn, SEEK_SET) == m_i64MemberIn) gz = gzdopen(fd, "rb");
    if (!gz) {
        mfn_v_CloseFile();
        b.nLen = m_i64MemberOut > i64BlockStart ? static_cast<size_t>(m_i64MemberOut - i64BlockStart) : 0;
        b.nLen -= b.nLen % kUnit;
        b.eEnd = emEndDamaged;
        return;
    }
    m_fd = -1;  // the stream owns it now
    gzbuffer(gz, 65536);
    m_gzOwn = m_gzRead = gz;
    m_sGzName = fn_s_Format("<fd:%d>", fd);
    const size_t nPrior = static_cast<size_t>(m_i64MemberOut % kUnit);
    if (m_i64MemberOut >= i64BlockStart) {
        // The block keeps what came before the member.
        b.nLen = static_cast<size_t>(m_i64MemberOut - i64BlockStart);
        m_nUnitPrior = nPrior;
        mfn_v_FillZlib(b);
        return;
    }
    // The member began in a block already handed out: skip its bytes there.
    b.nLen = 0;
    int64_t i64At = m_i64MemberOut;
    unsigned uWant = static_cast<unsigned>(kUnit - nPrior);
    while (i64At < i64BlockStart) {
        int n = gzread(gz, b.aData.data(), uWant);
        if (n != static_cast<int>(uWant)) {
            int err = Z_OK;
            b.sErr = fn_s_GzError(gz, m_sGzName, &err);
            b.eEnd = n < 0 ? emEndDamaged : err != Z_OK ? emEndTruncated : emEndClean;
            return;
        }
        i64At += n;
        uWant = kUnit;
    }
    m_nUnitPrior = 0;
    mfn_v_FillZlib(b);
}

int CGzReadAhead::mfn_i_Read(void* pBuf, unsigned uCount, std::string& sErr) {
    if (m_bFailed) {
        sErr = m_sFailErr;
        return -1;
    }
    char* pOut = static_cast<char*>(pBuf);
    size_t nGot = 0;
    while (nGot < uCount) {
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            m_cvFilled.wait(lock, [this] { return m_nFilled > 0 || !m_Thread.joinable(); });
            if (m_nFilled == 0) break;  // not started: nothing to hand out
        }
        SBlock& b = m_aBlocks[m_iHead];
        size_t nCopy = std::min(b.nLen - m_nOffset, static_cast<size_t>(uCount) - nGot);
        std::memcpy(pOut + nGot, b.aData.data() + m_nOffset, nCopy);
        nGot += nCopy;
        m_nOffset += nCopy;
        if (m_nOffset < b.nLen) break;  // the read is full
        if (b.eEnd == emEndNone) {
            m_iHead = (m_iHead + 1) % kBlocks;
            m_nOffset = 0;
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                --m_nFilled;
            }
            m_cvFreed.notify_one();
            continue;
        }
        // The stream ends behind this block's data.
        if (b.eEnd == emEndClean) break;
        if (b.eEnd == emEndTruncated && nGot > 0) break;  // this read gets its bytes; the next one fails
        // A truncated stream with nothing left, or damage within this read:
        // zlib's read of this range fails as a whole.
        m_bFailed = true;
        m_sFailErr = b.sErr;
        sErr = b.sErr;
        return -1;
    }
    m_i64Delivered += static_cast<int64_t>(nGot);
    return static_cast<int>(nGot);
}
