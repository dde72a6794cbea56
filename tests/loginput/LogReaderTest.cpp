// The log file reader over files: buffer refills, the time window, comment
// lines across files, hostile lines and the real log sets.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/KException.h"
#include "loginput/HTTPLogFileReader.h"
#include "tests/testutil/TestUtil.h"

namespace {

struct SReadResult {
    int64_t nRecords = 0;
    std::vector<int64_t> aTimes;
    std::vector<std::string> aFiles;  // FileName of each record
    std::map<std::string, int64_t> mStatus;
    int64_t iBytes = 0;
    int iFormat = -1;
};

SReadResult ReadAll(const std::vector<std::string>& asPaths, const sLogFormatSettings& cfg = sLogFormatSettings()) {
    CHTTPLogFileReader reader;
    reader.mfn_b_Init(cfg, asPaths);
    SReadResult res;
    while (reader.mfn_b_ReadNormalizedRecord()) {
        const CKField& r = reader.mfn_x_GetRecord();
        if (res.nRecords == 0) res.iFormat = reader.mfn_e_GetFormat();
        ++res.nRecords;
        res.aTimes.push_back(r.mfn_i64_GetValue(emLFFTCLFTime));
        const char* f = r.mfn_pcsz_GetText(emLFFTFileName);
        res.aFiles.push_back(f ? f : "");
        const char* s = r.mfn_pcsz_GetText(emLFFTHTTPStatus);
        ++res.mStatus[s ? s : ""];
        res.iBytes += r.mfn_i64_GetValue(emLFFTSCBytes);
    }
    EXPECT_EQ(reader.mfn_i_GetStatus(), CLogFileReader::emRSReading);
    return res;
}

std::vector<std::string> FilesIn(const std::string& sDir) {
    std::vector<std::string> a;
    if (DIR* d = opendir(sDir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') a.push_back(sDir + "/" + e->d_name);
        closedir(d);
    }
    std::sort(a.begin(), a.end());
    return a;
}

std::string CombinedLine(const std::string& sTime, const std::string& sUrl) {
    return "10.0.0.1 - - [" + sTime + " +0000] \"GET " + sUrl + " HTTP/1.1\" 200 10 \"-\" \"UA\"\n";
}

}  // namespace

TEST(LogReader, W3CFieldsChangeMidFile) {
    kvsatest::TempDir dir;
    kvsatest::WriteFile(dir.file("ex.log"),
                        "#Software: Microsoft Internet Information Services 6.0\r\n"
                        "#Fields: date time cs-uri-stem sc-status\r\n"
                        "2009-03-15 10:20:30 /a 200\r\n"
                        "#Fields: time date sc-status cs-uri-stem sc-bytes\r\n"
                        "10:20:31 2009-03-15 404 /b 77\r\n");
    SReadResult res = ReadAll({dir.file("ex.log")});
    EXPECT_EQ(res.iFormat, emLFFW3C);
    ASSERT_EQ(res.nRecords, 2);
    EXPECT_EQ(res.aTimes, (std::vector<int64_t>{1237112430, 1237112431}));
    EXPECT_EQ(res.aFiles, (std::vector<std::string>{"/a", "/b"}));
    EXPECT_EQ(res.mStatus["404"], 1);
    EXPECT_EQ(res.iBytes, 77);

    // With a byte-order mark before the first header line: the same records
    // and no line that is not one.
    kvsatest::WriteFile(dir.file("bom.log"), "\xEF\xBB\xBF" + kvsatest::ReadFile(dir.file("ex.log")));
    CHTTPLogFileReader reader;
    reader.mfn_b_Init(sLogFormatSettings(), {dir.file("bom.log")});
    std::vector<std::string> aFiles;
    while (reader.mfn_b_ReadNormalizedRecord())
        aFiles.push_back(reader.mfn_x_GetRecord().mfn_pcsz_GetText(emLFFTFileName));
    EXPECT_EQ(aFiles, res.aFiles);
    std::vector<SLogFileOutcome> a;
    reader.mfn_v_AppendOutcomes(0, a);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].nBadLines, 0);
}

TEST(LogReader, TimeWindowAndOffset) {
    kvsatest::TempDir dir;
    kvsatest::WriteFile(dir.file("a.log"),
                        CombinedLine("31/Dec/1995:23:59:59", "/1995") + CombinedLine("01/Jan/1996:00:00:00", "/edge") +
                            CombinedLine("01/Jan/1996:00:00:01", "/first") +
                            CombinedLine("15/Jun/2025:12:00:00", "/2025") +
                            CombinedLine("31/Dec/2099:23:59:59", "/2099") +
                            CombinedLine("01/Jan/2100:00:00:00", "/2100") + CombinedLine("bad/time", "/bad"));
    SReadResult res = ReadAll({dir.file("a.log")});
    EXPECT_EQ(res.aFiles, (std::vector<std::string>{"/first", "/2025", "/2099"}));

    sLogFormatSettings cfg;
    cfg.m_TimeOffset = CKTimeSpan(3600);  // applied before the window
    res = ReadAll({dir.file("a.log")}, cfg);
    EXPECT_EQ(res.aFiles, (std::vector<std::string>{"/1995", "/edge", "/first", "/2025"}));
    EXPECT_EQ(res.aTimes[0], 820454400 + 3599);
}

TEST(LogReader, LongLinesAtTheBufferEnd) {
    // A full first buffer is 1 MiB; lines starting in its last 16 KiB are
    // moved to the front before they are split, so they are read whole. A
    // longer line that starts before them is cut at the buffer's end: it is
    // one line all the same, and its rest is never read as a line, even when
    // it reads as a whole record (a request that carries one) or fills more
    // buffers.
    const std::string sForged = "10.6.6.6 - - [10/Oct/2020:13:55:39 +0000] \"GET /forged";
    constexpr int kUrlInLine = 47;  // where CombinedLine's URL starts
    struct Case {
        int iStartBeforeEnd;
        size_t nMore;  // URL bytes behind the forged line
    } cases[] = {{8 * 1024, 0}, {50 * 1024, 0}, {50 * 1024, 2500 * 1024}};
    for (const Case& c : cases) {
        const int iStartBeforeEnd = c.iStartBeforeEnd;
        kvsatest::TempDir dir;
        std::string data;
        std::string filler = CombinedLine("10/Oct/2020:13:55:36", "/" + std::string(200, 'f'));
        int iStart = CLogFileReader::kDefaultBufLen - iStartBeforeEnd;
        while (static_cast<int>(data.size() + filler.size()) <= iStart - 200) data += filler;
        int64_t nFill = static_cast<int64_t>(data.size() / filler.size());
        std::string pad = CombinedLine("10/Oct/2020:13:55:36", "/p");
        pad.insert(pad.find("/p") + 2, static_cast<size_t>(iStart) - data.size() - pad.size(), 'p');
        data += pad;
        ASSERT_EQ(static_cast<int>(data.size()), iStart);
        // The forged line starts where the buffer ends (for the cut line).
        std::string sLongUrl = "/" + std::string(static_cast<size_t>(iStartBeforeEnd - kUrlInLine - 1), 'L') + sForged +
                               std::string(c.nMore, 'M');
        data += CombinedLine("10/Oct/2020:13:55:37", sLongUrl);
        ASSERT_EQ(data.compare(CLogFileReader::kDefaultBufLen, sForged.size(), sForged), 0);
        data += CombinedLine("10/Oct/2020:13:55:38", "/after");
        kvsatest::WriteFile(dir.file("long.log"), data);

        sLogFormatSettings cfg;
        cfg.m_iFileFormat = emLFFNCSACombined;
        cfg.m_iDateFormat = emLDFDMY;
        CHTTPLogFileReader reader;
        reader.mfn_b_Init(cfg, {dir.file("long.log")});
        int64_t n = 0;
        std::vector<std::string> tail;
        while (reader.mfn_b_ReadRecord()) {
            if (++n > nFill) {
                const char* f = reader.mfn_x_GetRecord().mfn_pcsz_GetText(emLFFTFileName);
                tail.push_back(f ? f : "");
            }
        }
        ASSERT_EQ(tail.size(), 3u) << iStartBeforeEnd;  // the pad, the long line, "/after"
        // Whole, the URL runs to the first blank; cut, to the buffer's end.
        const bool bWhole = iStartBeforeEnd < CLogFileReader::kCarryOver;
        EXPECT_EQ(tail[1], sLongUrl.substr(0, sLongUrl.find(bWhole ? " " : sForged))) << iStartBeforeEnd;
        for (const std::string& f : tail) EXPECT_EQ(f.find("/forged"), std::string::npos) << iStartBeforeEnd;
        EXPECT_EQ(tail.back(), "/after");
    }
}

TEST(LogReader, CommentWithoutLineFeedEndsOnlyItsFile) {
    kvsatest::TempDir dir;
    kvsatest::WriteFile(dir.file("1.log"),
                        "#Fields: date time cs-uri-stem\n2009-03-15 10:20:30 /one\n#Date: 2009-03-15 no line feed");
    kvsatest::WriteFile(dir.file("2.log"), "");  // cannot be detected: skipped
    kvsatest::WriteFile(dir.file("3.log"), "#Fields: date time cs-uri-stem\n2009-03-16 10:20:30 /three\n");
    SReadResult res = ReadAll({dir.file("3.log"), dir.file("2.log"), dir.file("1.log")});
    EXPECT_EQ(res.aFiles, (std::vector<std::string>{"/one", "/three"}));  // in base-name order
}

TEST(LogReader, HostileLinesAreSkippedOrReadSafely) {
    kvsatest::TempDir dir;
    std::string good = CombinedLine("10/Oct/2020:13:55:36", "/ok");
    std::string data = good + good;  // the sample line decides the layout
    data += CombinedLine("10/Oct/2020:13:55:36", "/" + std::string(300 * 1024, 'u'));
    data += std::string("10.0.0.1 - - [10/Oct/2020:13:55:36 +0000] \"GET /n\0ul HTTP/1.1\" 200 1 \"-\" \"\0\"\n", 77);
    data += "10.0.0.1 - - [10/Oct/2020:13:55:36 +0000] \"GET /\xc3\x28\xff\xfe HTTP/1.1\" 200 1 \"-\" \"\x80\"\n";
    data += "\x01\x02\x03\xff garbage \"\"\" [[[ ]]] \\\" \\\n";
    data += "10.0.0.1 - - [10/Oct/2020:13:55:36 +0000] \"GET /unclosed HTTP/1.1\n";
    data += "10.0.0.1 - - [10/Oct/2020:13:55:36 +0000] \"GET /q\\\"x\\\" HTTP/1.1\" 200 1 \"-\" \"UA\"\n";
    data += "\\\"";  // ends the file without a line feed
    kvsatest::WriteFile(dir.file("h.log"), data);
    SReadResult res = ReadAll({dir.file("h.log")});
    EXPECT_EQ(res.iFormat, emLFFApache);
    // The garbage line and the truncated last line have no readable time.
    EXPECT_EQ(res.nRecords, 7);
    EXPECT_EQ(res.aFiles[2].size(), 300u * 1024 + 1);
    EXPECT_EQ(res.aFiles[3], "/n");
    EXPECT_EQ(res.aFiles[5], "/unclosed");
    EXPECT_EQ(res.aFiles[6], "/q\\\"x\\\"");
    EXPECT_EQ(res.mStatus["200"], 6);
}

TEST(LogReader, ExcerptsOfRealLogs) {
    SReadResult iis = ReadAll({kvsatest::DataPath("loginput/iis_w3c_u_ex091101.log")});
    EXPECT_EQ(iis.iFormat, emLFFW3C);
    EXPECT_EQ(iis.nRecords, 5);
    EXPECT_EQ(iis.aTimes.front(), 1257038743);  // 2009-11-01 01:25:43
    EXPECT_EQ(iis.aFiles[1], "/index.htm");

    SReadResult a2015 = ReadAll({kvsatest::DataPath("loginput/apache_2015_excerpt.log")});
    EXPECT_EQ(a2015.iFormat, emLFFApache);
    EXPECT_EQ(a2015.nRecords, 7);  // the truncated user agent too
    EXPECT_EQ(a2015.aFiles[5], "/scripts/grok-py-test/configlib.py");

    SReadResult honey = ReadAll({kvsatest::DataPath("loginput/honeynet_2004_excerpt.log")});
    EXPECT_EQ(honey.nRecords, 5);
    EXPECT_EQ(honey.mStatus["200"], 2);
    EXPECT_EQ(honey.mStatus["404"], 2);  // escaped quotes inside the request
    EXPECT_EQ(honey.mStatus["414"], 1);  // 8 KB of binary request
}

TEST(LogReader, RealLogSets) {
    std::string sShared = kvsatest::SharedTestDataDir();
    if (sShared.empty()) GTEST_SKIP() << "shared real logs not present";

    std::vector<std::string> iisFiles = FilesIn(sShared + "/iis-w3c-waikolai-2009-2011");
    ASSERT_EQ(iisFiles.size(), 509u);
    SReadResult iis = ReadAll(iisFiles);
    EXPECT_EQ(iis.iFormat, emLFFW3C);
    EXPECT_EQ(iis.nRecords, 22308);
    EXPECT_EQ(iis.iBytes, 1727063727);
    EXPECT_EQ(iis.mStatus["200"], 12532);
    EXPECT_EQ(iis.mStatus["404"], 8608);
    EXPECT_TRUE(std::is_sorted(iis.aTimes.begin(), iis.aTimes.end()));

    SReadResult a2015 = ReadAll({sShared + "/apache-combined-semicomplete-2015/apache_logs"});
    EXPECT_EQ(a2015.iFormat, emLFFApache);
    EXPECT_EQ(a2015.nRecords, 10000);
    EXPECT_EQ(a2015.iBytes, 2747282740);
    EXPECT_EQ(a2015.mStatus["200"], 9126);
    EXPECT_EQ(a2015.mStatus["304"], 445);

    // Every line is kept, the 89 with backslash-escaped quotes in the request
    // split right. Four Nikto lines hold a bare quote in the request
    // ("GET" /cgi-bin/cart.pl?db=' HTTP/1.0"): the quote ends the column
    // there, so their status and bytes columns are shifted.
    SReadResult honey = ReadAll(FilesIn(sShared + "/apache-combined-honeynet-2004"));
    EXPECT_EQ(honey.nRecords, 38487);
    EXPECT_EQ(honey.iBytes, 33807152 - 2 * 345 - 2 * 287);
    std::map<std::string, int64_t> want = {{"404", 23682 - 2},
                                           {"200", 11884},
                                           {"414", 1048},
                                           {"405", 761},
                                           {"400", 748},
                                           {"408", 229},
                                           {"501", 98 - 2},
                                           {"403", 20},
                                           {"301", 10},
                                           {"304", 6},
                                           {"206", 1},
                                           {"/cgi-bin/cart.pl?db='", 2},
                                           {"/hostadmin/?page='", 2}};
    EXPECT_EQ(honey.mStatus, want);
}

TEST(LogReader, ArchiveMembersAreReadThroughTheirHandlers) {
    // Every archive holds the same 3000-line log as "logs/access.log" (or as
    // the single member of the gzip file); the other members are binary,
    // empty or one word and give no record.
    for (const char* name : {"logs.tar", "logs.tar.gz", "logs.tar.bz2", "access.log.gz", "logs.zip", "logs_bz.zip"}) {
        CHTTPLogFileReader reader;
        reader.mfn_b_Init(sLogFormatSettings(), {kvsatest::ArchiveFixture(name)});
        int64_t n = 0, tFirst = 0, tLast = 0;
        while (reader.mfn_b_ReadNormalizedRecord()) {
            int64_t t = reader.mfn_x_GetRecord().mfn_i64_GetValue(emLFFTCLFTime);
            if (n++ == 0) tFirst = t;
            tLast = t;
        }
        EXPECT_EQ(n, 3000) << name;
        EXPECT_EQ(tFirst, 1255179600) << name;  // 2009-10-10 13:00:00
        EXPECT_EQ(tLast, 1255179600 + 49 * 60 + 59) << name;
    }
}

TEST(LogReader, UnlistablePathThrows) {
    CHTTPLogFileReader reader;
    EXPECT_THROW(reader.mfn_b_Init(sLogFormatSettings(), {"/nonexistent/kvsa/x.log"}), CKException);
}

TEST(LogReader, OneLineLogIsRead) {
    // A detected NCSA log of a single request (a quiet day after rotation)
    // samples that one line instead of skipping the file.
    kvsatest::TempDir dir;
    kvsatest::WriteFile(dir.file("one.log"), CombinedLine("15/Jun/2025:12:00:00", "/only"));
    SReadResult res = ReadAll({dir.file("one.log")});
    EXPECT_EQ(res.aFiles, (std::vector<std::string>{"/only"}));
}

// Each file's records and non-record lines are counted, also across buffer
// refills; a file of another format is skipped whole with its first data
// line; an empty file counts nothing.
TEST(LogReader, OutcomesCountRecordsAndOtherLinesPerFile) {
    kvsatest::TempDir dir;
    std::string sMixed;
    for (int i = 0; i < 3000; ++i) {
        sMixed += CombinedLine("01/Mar/2024:10:00:00", "/p" + std::to_string(i) + std::string(300, 'q'));
        if (i % 1000 == 999) sMixed += "not a record\n";
    }
    kvsatest::WriteFile(dir.file("a.log"), sMixed);
    kvsatest::WriteFile(dir.file("b.log"), "# dpkg\n2024-03-01 10:00:00 startup\n");
    kvsatest::WriteFile(dir.file("c.log"), "");
    CHTTPLogFileReader reader;
    reader.mfn_v_SetBufLen(65536);
    reader.mfn_b_Init(sLogFormatSettings(), {dir.file("a.log"), dir.file("b.log"), dir.file("c.log")});
    int64_t n = 0;
    while (reader.mfn_b_ReadNormalizedRecord()) ++n;
    EXPECT_EQ(n, 3000);
    std::vector<SLogFileOutcome> a;
    reader.mfn_v_AppendOutcomes(2, a);
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[0].sName, dir.file("a.log"));
    EXPECT_EQ(a[0].iSource, 2u);
    EXPECT_TRUE(a[0].bHasRecord);
    EXPECT_EQ(a[0].nBadLines, 3);
    EXPECT_FALSE(a[0].mfn_b_HoldsNoRecord());
    EXPECT_FALSE(a[1].bHasRecord);
    EXPECT_TRUE(a[1].mfn_b_HoldsNoRecord());
    EXPECT_EQ(a[1].sFirstLine, "2024-03-01 10:00:00 startup");
    EXPECT_FALSE(a[2].mfn_b_HoldsNoRecord());
    EXPECT_FALSE(a[2].bHasRecord);
    EXPECT_EQ(a[2].nBadLines, 0);

    // The rewind starts the count again.
    reader.mfn_v_ResetPointer();
    a.clear();
    reader.mfn_v_AppendOutcomes(0, a);
    EXPECT_TRUE(a.empty());
}

TEST(LogReader, ShownLogLines) {
    const std::string s80(80, 'x');
    struct Case {
        std::string in, shown;
    } cases[] = {
        {"plain line\nnext", "plain line"},
        {"crlf\r\nnext", "crlf"},
        {"tab\there\x7f\x01", "tab?here??"},
        {s80, s80},
        {s80 + "y", s80 + "..."},
        // A UTF-8 character counts once; broken sequences are bytes.
        {std::string(79, 'x') + "\xC3\xA9" + "z", std::string(79, 'x') + "\xC3\xA9" + "..."},
        {"\xC3(\xFF", "?(?"},
        {std::string("a\0b", 3), "a?b"},
    };
    for (const Case& c : cases) EXPECT_EQ(fn_s_ShowLogLine(c.in.data(), c.in.size()), c.shown) << c.in;
    EXPECT_EQ(fn_s_FirstDataLine("#Fields: x\n#b\nfirst\nsecond\n"), "first");
    EXPECT_EQ(fn_s_FirstDataLine("#only"), "#only");
    EXPECT_EQ(fn_s_FirstDataLine("# Notes\n\n \t\r\nfirst\n"), "first");
    for (const char* pcsz : {"", "\n \r\n\t\n", "#a\n#b", "#Fields: x y\n\n"})
        EXPECT_FALSE(fn_b_HasDataLine(pcsz, strlen(pcsz))) << pcsz;
    for (const char* pcsz : {"x", "#a\n b", "\n\nx#\n"}) EXPECT_TRUE(fn_b_HasDataLine(pcsz, strlen(pcsz))) << pcsz;
}
