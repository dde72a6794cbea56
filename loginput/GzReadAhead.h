// Inflating a gzip stream ahead of its reader on a second thread, so that a
// .gz log costs about what inflating it alone costs.
//
// The thread inflates in units of kUnit bytes into a small ring of blocks;
// mfn_i_Read hands them out. Reads behave as gzread with the reader's error
// test on the same stream would: the same bytes, the end of the data at the
// same place, and on damage -1 for the read whose range holds the damage
// (zlib drops the whole output of a read that meets a data error, so the
// bytes of that read before the unit that failed are dropped too), while a
// truncated stream first hands out what it had and fails on the next read.
// This holds exactly while reads start and end on multiples of kUnit, as the
// log reader's block reads do (1 MiB, then 1 MiB less 16 KiB).
//
// The gzFile stays the caller's; between mfn_v_Start and mfn_v_Stop only the
// thread touches it. Not copyable; the destructor stops the thread.
#pragma once

#include <zlib.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CGzReadAhead {
public:
    static constexpr unsigned kUnit = 16384;
    static constexpr size_t kBlock = 1 << 20;
    static constexpr size_t kBlocks = 4;

    CGzReadAhead() = default;
    ~CGzReadAhead() { mfn_v_Stop(); }
    CGzReadAhead(const CGzReadAhead&) = delete;
    CGzReadAhead& operator=(const CGzReadAhead&) = delete;

    // Starts inflating gz from its current position, i64Pos being the
    // uncompressed bytes already read from it; sPath names it in messages.
    void mfn_v_Start(gzFile gz, int64_t i64Pos, const std::string& sPath);
    // Stops and joins the thread; the stream's position is then ahead of
    // what was handed out. Does nothing when not started.
    void mfn_v_Stop();
    bool mfn_b_IsRunning() const { return m_Thread.joinable(); }

    // Up to uCount bytes into pBuf: the count, 0 at the clean end, -1 on
    // damage with the zlib message in sErr as fn_s_GzError gives it (empty when zlib
    // has none).
    int mfn_i_Read(void* pBuf, unsigned uCount, std::string& sErr);
    // Uncompressed bytes handed out so far (what gztell says after the same
    // reads).
    int64_t mfn_i64_Tell() const { return m_i64Delivered; }

private:
    enum EEnd { emEndNone, emEndClean, emEndTruncated, emEndDamaged };
    struct SBlock {
        std::vector<char> aData;
        size_t nLen = 0;
        EEnd eEnd = emEndNone;  // the stream ends after this block's data
        std::string sErr;
    };
    void mfn_v_Run();

    gzFile m_gz = nullptr;
    std::string m_sPath;
    std::thread m_Thread;
    std::mutex m_Mutex;
    std::condition_variable m_cvFilled, m_cvFreed;
    std::vector<SBlock> m_aBlocks;
    size_t m_nFilled = 0;  // blocks ready, counted from m_iHead
    size_t m_iHead = 0;  // the block being handed out
    size_t m_nOffset = 0;  // bytes of the head block handed out
    bool m_bStop = false;
    bool m_bFailed = false;  // a damaged read was reported: every later read fails
    std::string m_sFailErr;
    int64_t m_i64Delivered = 0;
};
