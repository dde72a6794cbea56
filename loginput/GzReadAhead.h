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
// A gzip file read from its start is inflated with ISA-L, which is two to
// three times faster than zlib: the thread reads the file itself, parses each
// member's header as zlib does, inflates the deflate data and checks the
// crc/size trailer, and after a member looks for the next one the way zlib
// does (two magic bytes start one; anything else is trailing garbage that
// ends the data cleanly). Whenever a member is not plainly sound (a header
// zlib would refuse, damaged data, a bad trailer, the file ending inside
// it), zlib inflates that member again from its first byte and everything
// after it, so damage, truncation and their error texts come out as zlib's.
// The bytes of the member that were already handed out are skipped then;
// they are the same bytes zlib gives unless ISA-L took for sound a stretch
// of more than a block that zlib refuses, in which case the read after them
// fails. Data that is not gzip, and a stream started past its first byte,
// go through the caller's gzFile as before.
//
// The gzFile stays the caller's; between mfn_v_Start and mfn_v_Stop only the
// thread touches it. Not copyable; the destructor stops the thread.
#pragma once

#include <zlib.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct inflate_state;

class CGzReadAhead {
public:
    static constexpr unsigned kUnit = 16384;
    static constexpr size_t kBlock = 1 << 20;
    static constexpr size_t kBlocks = 4;

    CGzReadAhead();
    ~CGzReadAhead();
    CGzReadAhead(const CGzReadAhead&) = delete;
    CGzReadAhead& operator=(const CGzReadAhead&) = delete;

    // Starts inflating gz from its current position, i64Pos being the
    // uncompressed bytes already read from it; sPath names it in messages.
    void mfn_v_Start(gzFile gz, int64_t i64Pos, const std::string& sPath);
    // Stops and joins the thread; the caller's stream is then at or ahead of
    // what was handed out (untouched when ISA-L read the file). Does nothing
    // when not started.
    void mfn_v_Stop();
    bool mfn_b_IsRunning() const { return m_Thread.joinable(); }

    // Up to uCount bytes into pBuf: the count, 0 at the clean end, -1 on
    // damage with the zlib message in sErr as fn_s_GzError gives it (empty when zlib
    // has none).
    int mfn_i_Read(void* pBuf, unsigned uCount, std::string& sErr);
    // Uncompressed bytes handed out so far (what gztell says after the same
    // reads).
    int64_t mfn_i64_Tell() const { return m_i64Delivered; }

    // Bytes the ISA-L path reads from the file at a time (at least 1). Tests
    // make it small so that headers and trailers straddle the reads.
    static void mfn_v_SetFileReadSize(size_t n);
    // Whether streams started from now on may go through ISA-L (they do
    // unless a test compares them with the zlib path).
    static void mfn_v_UseIsal(bool bUse);
    // Whether the stream started last went through ISA-L, and whether zlib
    // had to take over a member of it.
    bool mfn_b_UsedIsal() const { return m_bIsalUsed; }
    bool mfn_b_FellBackToZlib() const { return m_bFellBack; }

private:
    enum EEnd { emEndNone, emEndClean, emEndTruncated, emEndDamaged };
    struct SBlock {
        std::vector<char> aData;
        size_t nLen = 0;
        EEnd eEnd = emEndNone;  // the stream ends after this block's data
        std::string sErr;
    };
    void mfn_v_Run();
    // Fills b from its nLen on, through zlib or ISA-L, and sets b.eEnd when
    // the stream ends in it.
    void mfn_v_FillZlib(SBlock& b);
    void mfn_v_FillIsal(SBlock& b);
    // ISA-L path: makes at least n unread bytes of the file available from
    // m_nInPos on, as far as the file has them; false when it has fewer.
    bool mfn_b_Need(size_t n);
    // Parses the member header at m_nInPos as zlib would accept it; false
    // when zlib would refuse it or the file ends inside it.
    bool mfn_b_ParseHeader();
    // Hands the member that started at m_i64MemberIn / m_i64MemberOut to
    // zlib; b (which starts at uncompressed byte i64BlockStart) keeps what
    // came before the member.
    void mfn_v_FallBack(SBlock& b, int64_t i64BlockStart);
    void mfn_v_CloseFile();

    gzFile m_gz = nullptr;  // the caller's, on the zlib path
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

    // The zlib path: the stream read (the caller's, or one of our own opened
    // at a member that zlib took over), the prefix its messages carry, and
    // the bytes of the current unit already in the block.
    gzFile m_gzRead = nullptr;
    gzFile m_gzOwn = nullptr;
    std::string m_sGzName;
    size_t m_nUnitPrior = 0;

    // The ISA-L path.
    bool m_bIsal = false;
    bool m_bIsalUsed = false;
    bool m_bFellBack = false;
    int m_fd = -1;
    std::vector<unsigned char> m_aIn;
    size_t m_nInPos = 0, m_nInLen = 0;  // unread bytes are [m_nInPos, m_nInLen)
    int64_t m_i64InBase = 0;  // file offset of m_aIn[0]
    bool m_bInEof = false;
    bool m_bInMember = false;  // inside a member's deflate data
    int64_t m_i64MemberIn = 0;  // file offset of the current member's header
    int64_t m_i64MemberOut = 0;  // uncompressed offset where it starts
    int64_t m_i64Out = 0;  // uncompressed bytes produced before the block being filled
    std::unique_ptr<inflate_state> m_pState;
};
