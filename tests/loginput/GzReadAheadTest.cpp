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

}  // namespace
