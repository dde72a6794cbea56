// The one-pass splitter on every column-scan path against the general
// splitter: hostile lines, generated lines over the bytes that matter to the
// splitting rules, and the real log sets, each under every family. Records,
// cut positions and the next-line position must be the same.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "loginput/ColumnScan.h"
#include "loginput/LogLineProgram.h"
#include "loginput/LogLineSplitter.h"
#include "tests/testutil/TestUtil.h"

namespace {

// Puts the process-wide path back at the end of a test.
struct SPathGuard {
    EColumnScanPath eSaved = fn_e_GetColumnScanPath();
    ~SPathGuard() { fn_e_SetColumnScanPath(eSaved); }
};

std::vector<EColumnScanPath> PathsOfThisCpu() {
    std::vector<EColumnScanPath> a;
    for (int i = emCSPScalar; i <= fn_e_GetBestColumnScanPath(); ++i) a.push_back(static_cast<EColumnScanPath>(i));
    return a;
}

struct SSplitCase {
    ESplitFamily eFamily;
    ELogDateFormat eOrder;
    CLogFieldLayout layout;
    const char* pcszName;
};

std::vector<SSplitCase> Cases() {
    CLogFieldLayout combined;
    fn_v_GetCombinedLayout(combined);
    CLogFieldLayout comma;
    fn_v_GetCommaLayout(comma);
    CLogFieldLayout w3c = {emLFFTDate,        emLFFTTime,        emLFFTServerIP,   emLFFTMethod,
                           emLFFTFileName,    emLFFTQueryString, emLFFTServerPort, emLFFTRemoteUserName,
                           emLFFTRemoteHost,  emLFFTUserAgent,   emLFFTHTTPStatus, emLFFTSubStatus,
                           emLFFTWin32Status, emLFFTSCBytes,     emLFFTCSBytes,    emLFFTTimeTaken};
    CLogFieldLayout url = {
        emLFFTRemoteHost, static_cast<ELogFileFieldType>(-1), emLFFTRequestURL, emLFFTCLFTime, emLFFTDate, emLFFTTime};
    return {
        {emSFNCSA, emLDFDMY, combined, "ncsa combined"},
        {emSFNCSA, emLDFMDY, url, "ncsa url"},
        {emSFW3C, emLDFYMD, w3c, "w3c"},
        {emSFW3C, emLDFDMY, combined, "w3c combined"},
        {emSFComma, emLDFMDY, comma, "comma"},
    };
}

// The slots as comparable numbers: texts as offsets into their block.
std::vector<int64_t> Slots(const CKField& r, const char* pBase) {
    std::vector<int64_t> a;
    for (int i = 0; i < kLogFieldSlotCount; ++i) {
        if (g_aVarType[i] == emVTString)
            a.push_back(r.m_aValue[i].m_pch ? r.m_aValue[i].m_pch - pBase : -1);
        else
            a.push_back(r.m_aValue[i].m_i64);
    }
    return a;
}

// Splits every line of data both ways and compares them line by line.
void ExpectSameSplit(const std::string& sData, const SSplitCase& c, EColumnScanPath ePath, const std::string& sWhat) {
    std::string ref = sData + '\n';
    ref.push_back('\0');
    std::string one = ref;
    char* pRefEnd = ref.data() + sData.size();
    SLogLineProgram prog;
    prog.mfn_v_Build(c.layout.data(), c.layout.size(), c.eFamily, c.eOrder);
    SLogSplitState state;
    CKField rRef, rOne;
    fn_v_ResetValue(&rOne);
    char* p = ref.data();
    size_t nLine = 0;
    while (p < pRefEnd) {
        size_t nAt = static_cast<size_t>(p - ref.data());
        char* pLineEnd = static_cast<char*>(std::memchr(p, '\n', static_cast<size_t>(pRefEnd - p) + 1));
        fn_v_ResetValue(&rRef);
        char* pNextRef = fn_pch_SplitLogLine(p, pLineEnd, c.eFamily, c.layout.data(), c.layout.size(), c.eOrder, rRef);
        fn_v_ClearSlots(rOne, prog.m_dwSlotMask);
        char* pNextOne = fn_pch_SplitLogLineOnePass(one.data() + nAt, one.data() + one.size(), prog, state, rOne);
        ASSERT_EQ(pNextRef - ref.data(), pNextOne - one.data())
            << sWhat << " line " << nLine << " " << c.pcszName << " " << fn_pcsz_ColumnScanPathName(ePath);
        ASSERT_EQ(Slots(rRef, ref.data()), Slots(rOne, one.data()))
            << sWhat << " line " << nLine << " " << c.pcszName << " " << fn_pcsz_ColumnScanPathName(ePath);
        p = pNextRef;
        while (p < pRefEnd && (*p == '\n' || *p == '\r' || *p == 0)) ++p;
        ++nLine;
    }
    ASSERT_EQ(ref, one) << sWhat << " " << c.pcszName << ": cut positions differ";
}

void ExpectSameOnEveryPath(const std::string& sData, const std::string& sWhat) {
    SPathGuard guard;
    for (EColumnScanPath ePath : PathsOfThisCpu()) {
        ASSERT_EQ(fn_e_SetColumnScanPath(ePath), ePath);
        for (const SSplitCase& c : Cases()) ExpectSameSplit(sData, c, ePath, sWhat);
    }
}

TEST(SplitPath, ForcedPathIsThePathInForce) {
    SPathGuard guard;
    for (EColumnScanPath ePath : PathsOfThisCpu()) {
        EXPECT_EQ(fn_e_SetColumnScanPath(ePath), ePath);
        EXPECT_EQ(fn_e_GetColumnScanPath(), ePath);
    }
    // A path beyond what the CPU has gives the best one it has.
    EXPECT_EQ(fn_e_SetColumnScanPath(static_cast<EColumnScanPath>(7)), fn_e_GetBestColumnScanPath());
}

TEST(SplitPath, HostileLinesSplitAlikeOnEveryPath) {
    const std::string sLong(200, 'x');
    const std::string aLines[] = {
        "10.0.0.1 - alice [10/Oct/2000:13:55:36 -0700] \"GET /a/b.html?x=1 HTTP/1.1\" 200 2326 \"http://r/\" \"UA 1\"",
        "h - - [10/Oct/2000:13:55:36 \"GET /never closed",
        "h - - [10/Oct/2000:13:55:36 -0700",
        "h - - \\\"abc\\\" 200 5",
        "h - - \\\"abc",
        "h \"a\\\"b\" \"c\\\\\" \"d\\\\\\\"e\" tail",
        "h \"a\"\r",
        "h \"a\"\"b\" c",
        std::string("h\0 - \0\0 [x] \"\0\" 3", 18),
        "\t\th  -\t-  [01/Jan/2001:00:00:00]  \"" + sLong + "\" 1 2 \"" + sLong + "\" \"" + sLong + "\"",
        "2009-11-01 01:25:43 1.2.3.4 GET /" + sLong + " q=1 80 - 5.6.7.8 Mozilla/5.0+(x) 200 0 0 512 10 7",
        "2009-11-01 24:00:00 1.2.3.4 \"/a\" 200\r\nnext",
        "192.168.1.1, -, 03/20/98, 7:55:20, SVC1, SERVER, 10.0.0.1, 4502, 163, 3223, 200, 0, GET, /index.htm, -,",
        "a,b,,c\t,d \"e,f\" [g,h] i",
        "",
        " ",
        "\r\r\n\n",
        "x\ry z\n",
        "-",
        "\"",
        "[",
        "\\",
        "\\\"",
        "h - - [" + sLong,
        "h - - \"" + sLong,
        "h - - \"" + sLong + "\\\"" + sLong + "\"" + sLong,
    };
    for (size_t i = 0; i < std::size(aLines); ++i) ExpectSameOnEveryPath(aLines[i], "line " + std::to_string(i));
    // All of them as one block, so the day caches and slot clearing carry
    // from line to line.
    std::string sAll;
    for (const std::string& s : aLines) sAll += s + "\n";
    ExpectSameOnEveryPath(sAll, "all lines");
}

// Lines drawn from the bytes the rules look at, of lengths around the
// vector widths, so that every scan meets its closers at every offset and
// near the end of its block.
TEST(SplitPath, GeneratedLinesSplitAlikeOnEveryPath) {
    const char aAlphabet[] = {'"', '[', ']', '\\', ' ', '\t', '\r', '\n',   '\0',   '-',    ',',    ':', '/',
                              '?', '0', '1', '9',  'a', 'J',  'M',  '\x7f', '\x80', '\xff', '\x1f', '!'};
    uint64_t s = 12345;
    auto Next = [&s] {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>(s >> 33);
    };
    std::string sData;
    for (int i = 0; i < 3000; ++i) {
        size_t n = Next() % 90;
        for (size_t k = 0; k < n; ++k) {
            // Mostly plain bytes, so that columns are long enough for the vectors.
            uint32_t r = Next() % 100;
            sData.push_back(r < 60 ? 'x' : aAlphabet[r % sizeof(aAlphabet)]);
        }
        sData.push_back('\n');
        if (i % 100 == 99) {
            ExpectSameOnEveryPath(sData, "generated block " + std::to_string(i / 100));
            sData.clear();
        }
    }
}

TEST(SplitPath, RealLogSetsSplitAlikeOnEveryPath) {
    std::string sDir = kvsatest::SharedTestDataDir();
    if (sDir.empty()) GTEST_SKIP() << "no real log sets";
    std::vector<std::string> aFiles;
    for (const char* pcszSet :
         {"apache-combined-honeynet-2004", "apache-combined-semicomplete-2015", "iis-w3c-waikolai-2009-2011"}) {
        std::string sSet = sDir + "/" + pcszSet;
        if (DIR* d = opendir(sSet.c_str())) {
            while (dirent* e = readdir(d))
                if (e->d_name[0] != '.') aFiles.push_back(sSet + "/" + e->d_name);
            closedir(d);
        }
    }
    size_t nRead = 0;
    for (const std::string& sPath : aFiles) {
        std::string sData = kvsatest::ReadFile(sPath);
        // The plain files only; a few MiB of each is plenty.
        if (sData.size() > 2 && static_cast<unsigned char>(sData[0]) == 0x1f &&
            static_cast<unsigned char>(sData[1]) == 0x8b)
            continue;
        if (sData.size() > (4u << 20)) sData.resize(4u << 20);
        ExpectSameOnEveryPath(sData, sPath);
        ++nRead;
    }
    if (nRead == 0) GTEST_SKIP() << "no plain real logs";
}

}  // namespace
