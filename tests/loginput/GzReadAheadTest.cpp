// gzip members inflated ahead on a second thread read as a direct gzread of
// the same stream with the log reader's block sizes: the same bytes, the same
// failing read and the same error line, for sound, truncated, damaged and
// bad-checksum streams larger than the read-ahead ring.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/EventLogManager.h"
#include "loginput/GZipFile.h"
#include "loginput/TarStream.h"
#include "tests/testutil/TestUtil.h"

namespace {

std::string MakeLog(size_t nBytes) {
    std::string s;
    uint64_t r = 7;
    while (s.size() < nBytes) {
        r = r * 6364136223846793005ULL + 1442695040888963407ULL;
        s += "10.0.0." + std::to_string(r >> 60) + " - - [01/Mar/2024:00:00:00 +0000] \"GET /p" +
             std::to_string(r >> 40) + " HTTP/1.1\" 200 " + std::to_string((r >> 20) & 0xffff) + "\n";
    }
    return s;
}

std::string Gzip(const std::string& sPath, const std::string& sData) {
    gzFile gz = gzopen(sPath.c_str(), "wb6");
    EXPECT_NE(gz, nullptr);
    EXPECT_EQ(gzwrite(gz, sData.data(), static_cast<unsigned>(sData.size())), static_cast<int>(sData.size()));
    gzclose(gz);
    return kvsatest::ReadFile(sPath);
}

// One read's outcome: its count and bytes, and the position after it.
struct SRead {
    int n;
    std::string sData;
    int64_t i64Pos;
    bool operator==(const SRead& o) const { return n == o.n && sData == o.sData && i64Pos == o.i64Pos; }
};

// The log reader's sizes: one buffer, then buffers less the carry-over.
unsigned ReadSize(size_t i) { return i == 0 ? 1048576u : 1048576u - 16384u; }

// Direct gzread with the reader's error test and message.
std::vector<SRead> ReadDirect(const std::string& sPath, std::string& sLine) {
    std::vector<SRead> a;
    gzFile gz = gzopen(sPath.c_str(), "rb");
    gzbuffer(gz, 65536);
    std::vector<char> buf(1048576);
    for (size_t i = 0; i < 100; ++i) {
        int n = gzread(gz, buf.data(), ReadSize(i));
        int err = Z_OK;
        std::string sErr = fn_s_GzError(gz, sPath, &err);
        if (n < 0 || (n == 0 && err != Z_OK)) {
            sLine = fn_s_Format("%s in gzip file %s after %lld bytes", sErr.empty() ? "read error" : sErr.c_str(),
                                sPath.c_str(), static_cast<long long>(gztell(gz)));
            n = -1;
        }
        a.push_back({n, n > 0 ? std::string(buf.data(), static_cast<size_t>(n)) : "", gztell(gz)});
        if (n <= 0) break;
    }
    gzclose(gz);
    return a;
}

std::vector<SRead> ReadAhead(CGZipFile& gz) {
    std::vector<SRead> a;
    std::vector<char> buf(1048576);
    for (size_t i = 0; i < 100; ++i) {
        int n = gz.mfn_i_Read(0, buf.data(), ReadSize(i));
        a.push_back({n, n > 0 ? std::string(buf.data(), static_cast<size_t>(n)) : "", gz.mfn_i64_Tell(0)});
        if (n <= 0) break;
    }
    return a;
}

TEST(GzReadAhead, ReadsAsDirectGzreadOnSoundAndDamagedStreams) {
    kvsatest::TempDir dir;
    const std::string sLog = MakeLog(9u << 20);  // more than the ring of blocks holds
    const std::string sGz = Gzip(dir.file("src.gz"), sLog);
    struct {
        const char* pcszName;
        std::string sBytes;
    } aCases[] = {
        {"sound.gz", sGz},
        {"cut.gz", sGz.substr(0, sGz.size() * 6 / 10)},
        {"damaged.gz", kvsatest::Patched(sGz, sGz.size() * 6 / 10, std::string(64, '\xa5'))},
        {"badcrc.gz", kvsatest::Patched(sGz, sGz.size() - 8, "\x01\x02\x03\x04")},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.pcszName);
        std::string sPath = dir.file(c.pcszName);
        kvsatest::WriteFile(sPath, c.sBytes);
        std::string sLineDirect;
        std::vector<SRead> aDirect = ReadDirect(sPath, sLineDirect);

        kvsatest::CapturedRunLog log(false);
        CGZipFile gz;
        gz.mfn_b_Init();
        ASSERT_TRUE(gz.mfn_b_OpenCompressedFile(sPath));
        std::vector<SRead> aAhead = ReadAhead(gz);
        ASSERT_EQ(aAhead.size(), aDirect.size());
        for (size_t i = 0; i < aDirect.size(); ++i) EXPECT_TRUE(aAhead[i] == aDirect[i]) << "read " << i;
        if (sLineDirect.empty()) {
            EXPECT_EQ(log.Text().find("ERROR"), std::string::npos);
        } else {
            EXPECT_NE(log.Text().find(sLineDirect), std::string::npos) << log.Text() << "\nwanted: " << sLineDirect;
        }
        // Every later read fails or ends as zlib's would, and a rewind reads
        // the stream again from its start.
        std::vector<char> buf(4096);
        EXPECT_EQ(gz.mfn_i_Read(0, buf.data(), 4096) <= 0, true);
        EXPECT_TRUE(gz.mfn_b_Close(0));
        ASSERT_EQ(gz.mfn_i_Read(0, buf.data(), 4096), 4096);
        EXPECT_EQ(std::string(buf.data(), 4096), sLog.substr(0, 4096));
        gz.mfn_v_CloseCompressedFile();  // stops the thread half-way through
    }
}

// One gzip member written by hand, so that its header fields, its deflate
// level and its trailer can be chosen: iLevel 0 gives stored blocks.
struct SMember {
    std::string sData;
    int iLevel = 6;
    unsigned char cFlags = 0;  // 2 header crc, 4 extra, 8 name, 16 comment, others as given
    bool bBadHeaderCrc = false;
};

std::string Member(const SMember& m) {
    std::string s = "\x1f\x8b\x08";
    s += static_cast<char>(m.cFlags);
    s += std::string("\x00\x00\x00\x00\x00\x03", 6);
    if (m.cFlags & 4)
        s += std::string(
            "\x05\x00"
            "ab\0"
            "cd",
            7);  // a 5-byte extra field
    if (m.cFlags & 8) s += std::string("access.log\x00", 11);
    if (m.cFlags & 16) s += std::string("a comment\x00", 10);
    if (m.cFlags & 2) {
        uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size()));
        if (m.bBadHeaderCrc) crc ^= 1;
        s += static_cast<char>(crc & 0xff);
        s += static_cast<char>((crc >> 8) & 0xff);
    }
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, m.iLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string sOut(deflateBound(&z, static_cast<uLong>(m.sData.size())) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(m.sData.data()));
    z.avail_in = static_cast<uInt>(m.sData.size());
    z.next_out = reinterpret_cast<Bytef*>(sOut.data());
    z.avail_out = static_cast<uInt>(sOut.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    sOut.resize(z.total_out);
    deflateEnd(&z);
    s += sOut;
    s += kvsatest::Le32(static_cast<uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(m.sData.data()), static_cast<uInt>(m.sData.size()))));
    s += kvsatest::Le32(static_cast<uint32_t>(m.sData.size()));
    return s;
}

// Reads through a read-ahead started on a fresh stream, as CGZipFile does,
// recording each read and its zlib message (empty while sound).
std::vector<SRead> ReadThroughAhead(const std::string& sPath, std::vector<std::string>& aErr, bool& bIsal,
                                    bool& bFellBack) {
    std::vector<SRead> a;
    gzFile gz = gzopen(sPath.c_str(), "rb");
    gzbuffer(gz, 65536);
    std::vector<char> buf(1048576);
    {
        CGzReadAhead ahead;
        ahead.mfn_v_Start(gz, gztell(gz), sPath);
        for (size_t i = 0; i < 100; ++i) {
            std::string sErr;
            int n = ahead.mfn_i_Read(buf.data(), ReadSize(i), sErr);
            aErr.push_back(sErr);
            a.push_back({n, n > 0 ? std::string(buf.data(), static_cast<size_t>(n)) : "", ahead.mfn_i64_Tell()});
            if (n <= 0) break;
        }
        bIsal = ahead.mfn_b_UsedIsal();
        bFellBack = ahead.mfn_b_FellBackToZlib();
    }
    gzclose(gz);
    return a;
}

// Sound files of many shapes go through ISA-L alone; whatever zlib would
// refuse is handed to zlib, and every file reads, ends and fails with the same
// counts, bytes, positions and messages as through zlib alone, also when the
// file is read in pieces small enough that headers, trailers and magic bytes
// straddle them. (zlib alone is the reference rather than one direct gzread:
// its 16 KiB units can fail one read earlier than a 1 MiB gzread does when
// damage shows only late in a 128 KiB stretch.)
TEST(GzReadAhead, IsalPathReadsAsZlibOnEveryShapeOfFile) {
    kvsatest::TempDir dir;
    const std::string sBig = MakeLog(6u << 20);
    const std::string sSmall = MakeLog(300000);
    const std::string sGzBig = Gzip(dir.file("big.gz"), sBig);
    const std::string m1 = Member({sSmall.substr(0, 120000)});
    const std::string m2 = Member({sSmall.substr(120000), 1, 8 | 16});
    const std::string mHcrc = Member({sSmall.substr(5000, 70000), 9, 2 | 4 | 8 | 16});
    std::string sMany;
    for (size_t i = 0, at = 0; i < 150; ++i) {
        size_t n = (i * 7919) % 3000;
        sMany += Member({sSmall.substr(at, n), static_cast<int>(i % 10), static_cast<unsigned char>((i % 4) * 8)});
        at = (at + n) % 200000;
    }
    // A second member whose deflate data is damaged a little way in.
    const std::string sDamagedSecond = m1 + kvsatest::Patched(m2, m2.size() / 3, std::string(16, '\x5a'));
    struct {
        const char* pcszName;
        std::string sBytes;
        bool bIsal, bFellBack;
    } aCases[] = {
        {"sound", sGzBig, true, false},
        {"members", m1 + Member({""}) + m2 + mHcrc, true, false},
        {"many small members", sMany, true, false},
        {"stored blocks", Member({sSmall, 0}) + m1, true, false},
        {"trailing text", m1 + m2 + "not a gzip member\n", true, false},
        {"trailing zeros", m1 + std::string(3000, '\0'), true, false},
        {"one trailing magic byte", m1 + "\x1f", true, false},
        {"magic then junk", m1 + "\x1f\x8bjunk that is no header", true, true},
        {"reserved flag", m1 + Member({sSmall.substr(0, 5000), 6, 0x20}), true, true},
        {"bad header crc", m1 + Member({sSmall.substr(0, 5000), 6, 2 | 8, true}), true, true},
        {"bad size", kvsatest::Patched(m1 + m2, m1.size() + m2.size() - 2, "\x7f"), true, true},
        {"bad crc", kvsatest::Patched(sGzBig, sGzBig.size() - 8, "\x01\x02\x03\x04"), true, true},
        {"cut in deflate data", sGzBig.substr(0, sGzBig.size() * 7 / 10), true, true},
        {"cut in header", m1 + m2.substr(0, 13), true, true},
        {"cut in trailer", m1 + m2.substr(0, m2.size() - 3), true, true},
        {"cut after magic", m1 + "\x1f\x8b", true, true},
        {"damaged late in one member", kvsatest::Patched(sGzBig, sGzBig.size() * 8 / 10, std::string(64, '\xa5')), true,
         true},
        {"damaged second member", sDamagedSecond, true, true},
        {"damaged member after a big one", sGzBig + sDamagedSecond, true, true},
        {"not gzip", sSmall, false, false},
        {"empty", "", false, false},
        {"a single magic byte", "\x1f", false, false},
    };
    for (size_t nFileRead : {size_t(0), size_t(7), size_t(4093)}) {
        CGzReadAhead::mfn_v_SetFileReadSize(nFileRead == 0 ? 256 * 1024 : nFileRead);
        for (const auto& c : aCases) {
            // A big file read seven bytes at a time takes long and shows no more.
            if (nFileRead == 7 && c.sBytes.size() > (1u << 20)) continue;
            SCOPED_TRACE(std::string(c.pcszName) + ", file read size " + std::to_string(nFileRead));
            std::string sPath = dir.file("case.gz");
            kvsatest::WriteFile(sPath, c.sBytes);
            std::vector<std::string> aErrZlib, aErrAhead;
            bool bIsal = false, bFellBack = false;
            CGzReadAhead::mfn_v_UseIsal(false);
            std::vector<SRead> aZlib = ReadThroughAhead(sPath, aErrZlib, bIsal, bFellBack);
            EXPECT_FALSE(bIsal);
            CGzReadAhead::mfn_v_UseIsal(true);
            std::vector<SRead> aAhead = ReadThroughAhead(sPath, aErrAhead, bIsal, bFellBack);
            EXPECT_EQ(bIsal, c.bIsal);
            EXPECT_EQ(bFellBack, c.bFellBack);
            std::string sShow;
            for (const SRead& r : aZlib) sShow += " " + std::to_string(r.n) + "@" + std::to_string(r.i64Pos);
            sShow += " |";
            for (const SRead& r : aAhead) sShow += " " + std::to_string(r.n) + "@" + std::to_string(r.i64Pos);
            ASSERT_EQ(aAhead.size(), aZlib.size()) << sShow;
            for (size_t i = 0; i < aZlib.size(); ++i) {
                EXPECT_EQ(aAhead[i].n, aZlib[i].n) << "read " << i;
                EXPECT_TRUE(aAhead[i].sData == aZlib[i].sData) << "read " << i;
                EXPECT_EQ(aAhead[i].i64Pos, aZlib[i].i64Pos) << "read " << i;
                EXPECT_EQ(aErrAhead[i], aErrZlib[i]) << "read " << i;
            }
            // The files zlib takes over are the ones it fails on.
            EXPECT_EQ(aZlib.back().n == -1, c.bFellBack);
        }
    }
    CGzReadAhead::mfn_v_SetFileReadSize(256 * 1024);
}

}  // namespace
