/*
 * Builds location databases as byte strings, writes them to a temporary folder and checks what
 * CIPInfo answers after loading them. SDbFile holds editable tables and turns them into bytes, and
 * SampleDb fills it with nine ranges whose positions the expected values refer to. The fixture's
 * Load writes and loads the bytes and folds success, a false result and an exception into one
 * string. Tests change the tables or patch the bytes, compare that string, and mostly call
 * ExpectNoDatabase after a load that failed. The last two tests use a built database and its
 * converter and skip where these are absent.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "app/ProgressCallbackData.h"
#include "base/Globals.h"
#include "base/KException.h"
#include "classify/IPInfo.h"
#include "tests/classify/AllocationProbe.h"
#include "tests/testutil/TestUtil.h"

namespace {

// Marks an absent string in a record. The loader accepts it, while another index at or past the
// string count is refused.
constexpr uint32_t kNone = CIPInfo::kNoString;

// The first number lands in the top byte, so numeric order is address order: IP(1, 0, 4, 128) is
// 0x01000480. The casts come before the shifts, since a first number of 128 or more would not fit
// a signed int once shifted.
uint32_t IP(int a, int b, int c, int d) {
    return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(b) << 16 | static_cast<uint32_t>(c) << 8 |
           static_cast<uint32_t>(d);
}

// Appends the lowest byte first whatever the host's byte order: 0x12345678 becomes 78 56 34 12.
void Put32(std::string& s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A database file in the loader's layout.
struct SDbFile {
    uint32_t dwMagic = CIPInfo::kMagic;
    uint32_t dwVersion = CIPInfo::kVersion;
    std::vector<CIPRangeData> vecRange;
    std::vector<CCityData> vecCity;
    std::vector<std::string> vecString;
    // Goes after the last string. Exactly four bytes here come back as the trailing word.
    std::string sTail;

    // The counts come from the vectors, so the result always agrees with itself; a test that needs
    // a wrong count patches the bytes afterwards. The header and range count take 12 bytes, a
    // range 20 and a city 12, which the offset sums further down rely on.
    std::string Bytes() const {
        std::string s;
        Put32(s, dwMagic);
        Put32(s, dwVersion);
        Put32(s, static_cast<uint32_t>(vecRange.size()));
        for (const CIPRangeData& r : vecRange)
            for (uint32_t v : {r.m_dwStart, r.m_dwEnd, r.m_dwCity, r.m_dwProvider, r.m_dwDomain}) Put32(s, v);
        Put32(s, static_cast<uint32_t>(vecCity.size()));
        for (const CCityData& c : vecCity)
            for (uint32_t v : {c.m_dwCountry, c.m_dwState, c.m_dwCity}) Put32(s, v);
        Put32(s, static_cast<uint32_t>(vecString.size()));
        for (const std::string& str : vecString) {
            // The length stands in front and no terminator follows, so a string may hold a NUL of
            // its own.
            Put32(s, static_cast<uint32_t>(str.size()));
            s += str;
        }
        return s + sTail;
    }
};

// Cities: 0 Germany (Bayern, Munich), 1 United States, 2 Europe, 3
// Asia/Pacific, 4 France, 5 China. Ranges one /24 each from 1.0.0.0, two
// halves in 1.0.4.0/24 (Germany, France) and 1.0.5.0/24 (Germany, China).
SDbFile SampleDb() {
    SDbFile db;
    // The explicit length keeps the NUL inside the fourth string: 11 characters, the NUL and 4
    // more make 16. Built from the literal alone, the string would end at "example.net".
    db.vecString = {"Bayern", "Munich", "Example ISP", std::string("example.net\0junk", 16)};
    // The columns are country, state name and city name. The names are indexes into vecString, so
    // 0 and 1 in the first entry give Bayern and Munich.
    db.vecCity = {{81, 0, 1},          {225, kNone, kNone}, {241, kNone, kNone},
                  {242, kNone, kNone}, {74, kNone, kNone},  {44, kNone, kNone}};
    // The columns are start, end, city, provider and domain. Starts must not descend or the load
    // fails. The first range points to city 1 and to strings 2 and 3.
    db.vecRange = {
        {IP(1, 0, 0, 0), IP(1, 0, 0, 255), 1, 2, 3},         {IP(1, 0, 1, 0), IP(1, 0, 1, 255), 0, kNone, kNone},
        {IP(1, 0, 2, 0), IP(1, 0, 2, 255), 2, kNone, kNone}, {IP(1, 0, 3, 0), IP(1, 0, 3, 255), 3, kNone, kNone},
        {IP(1, 0, 4, 0), IP(1, 0, 4, 127), 0, kNone, kNone}, {IP(1, 0, 4, 128), IP(1, 0, 4, 255), 4, kNone, kNone},
        {IP(1, 0, 5, 0), IP(1, 0, 5, 127), 0, kNone, kNone}, {IP(1, 0, 5, 128), IP(1, 0, 5, 255), 5, kNone, kNone},
        {IP(1, 0, 6, 0), IP(1, 0, 6, 255), 1, kNone, kNone},
    };
    return db;
}

// Counts the progress calls and cancels at the given cancel query.
class CTestProgress : public CUnixProgressCallbackData {
public:
    // The default of -1 equals no query number, as these count up from 0, so such an object does
    // not cancel.
    explicit CTestProgress(int iCancelAt = -1) : m_iCancelAt(iCancelAt) {}
    void mfn_v_SetRange64(long long lo, long long hi) override {
        m_llLow = lo;
        m_llHigh = hi;
    }
    void mfn_v_SetPos(long long pos) override { m_llLastPos = pos; }
    // Compares the old count and then raises it, so iCancelAt = 0 cancels at the first query. Each
    // query is counted, the cancelling one too.
    bool mfn_b_IsCanceled() override { return m_nQueries++ == m_iCancelAt; }

    int m_iCancelAt;
    int m_nQueries = 0;
    // -1 tells a call that never came from one that passed 0.
    long long m_llLow = -1, m_llHigh = -1, m_llLastPos = -1;
};

class IPInfoTest : public testing::Test {
protected:
    // Runs before each test body, so the country maps are built before the first load.
    void SetUp() override { CCountryMaps::X().mfn_v_BuildAll(); }

    // Writes the bytes to a file and loads it; "" on success, "false" for a
    // false result, else the exception text.
    std::string Load(const std::string& bytes, CIPInfo& info, CProgressCallbackData* pProgress = nullptr) {
        // The name is fixed, so a second call in one test replaces the file of the first.
        const std::string path = m_dir.file("raruvo.ex");
        kvsatest::WriteFile(path, bytes);
        CUnixProgressCallbackData quiet;
        try {
            // The caller's progress object is used if there is one, so that a test can count
            // queries or cancel; otherwise the quiet one serves.
            return info.mfn_b_Load(path.c_str(), pProgress ? *pProgress : quiet) ? "" : "false";
        } catch (const CKException& e) {
            return e.what();
        }
    }

    // Every lookup of an empty database gives the one no-database record.
    static void ExpectNoDatabase(const CIPInfo& info) {
        EXPECT_FALSE(info.mfn_b_IsValid());
        EXPECT_EQ(info.mfn_n_GetCityCount(), 0u);
        EXPECT_EQ(info.mfn_n_GetStringCount(), 0u);
        // The record exists even without tables, so a lookup result can be passed on to the
        // getters without a null test.
        const CIPRangeData* pUnknown = info.mfn_p_GetUnknownRange();
        // In a helper a failed ASSERT leaves only the helper; the calling test goes on.
        ASSERT_NE(pUnknown, nullptr);
        // Compares pointers, not contents: an address, a country name, IPv6, empty text and a bare
        // word must all lead to the same record.
        for (const char* host : {"8.8.8.8", "1.0.0.1", "host.de", "fe80::1", "", "x"})
            EXPECT_EQ(info.mfn_p_GetIPRangeData(host), pUnknown) << host;
        EXPECT_EQ(info.mfn_p_GetIPRangeData(nullptr), pUnknown);
        EXPECT_EQ(info.mfn_e_GetCountryID(pUnknown), emCIDUnknown);
        EXPECT_EQ(info.mfn_psz_GetDomainName(pUnknown), nullptr);
        EXPECT_EQ(info.mfn_p_GetCityData(pUnknown), nullptr);
        // -1 tells this state from a loaded file without ranges, where an address finds the
        // appended entry 0.
        EXPECT_EQ(info.mfn_i_GetIPRangeIndexByIP(IP(1, 0, 0, 1)), -1);
        EXPECT_EQ(info.mfn_e_GetCountryID(IP(1, 0, 0, 1)), emCIDUnknown);
        EXPECT_EQ(info.mfn_e_GetCountryID(IP(1, 0, 0, 1), 0xFFFFFF00u), emCIDUnknown);
    }

    kvsatest::TempDir m_dir;
};

}  // namespace

TEST_F(IPInfoTest, HostLookups) {
    CIPInfo info;
    ASSERT_EQ(Load(SampleDb().Bytes(), info), "");
    // The load appends 243 entries to both tables, one for each country id from 0 to 242. The
    // entry for id n therefore sits at the file's own count plus n: Germany, 81, is range 9 + 81.
    ASSERT_EQ(info.mfn_n_GetRangeCount(), 9u + 243u);
    ASSERT_EQ(info.mfn_n_GetCityCount(), 6u + 243u);
    const CIPRangeData* pUnknown = info.mfn_p_GetUnknownRange();
    EXPECT_EQ(pUnknown, &info.mfn_x_GetRange(9));

    struct Case {
        const char* host;
        int range;  // index into the range table; -1 for the unknown entry
    } cases[] = {
        {"1.0.0.7", 0},
        {"1.0.1.200", 1},
        {"1.0.6.1", 8},
        {"200.1.1.1", 8},  // beyond the last range's end: the last range
        {"0.255.255.255", -1},  // below the first range
        {"1.0.2.1", -1},  // Europe as a whole
        {"1.0.3.1", -1},  // Asia/Pacific as a whole
        {"2002:100:1ff::1", 1},  // 6to4: 1.0.1.255
        {"2002::1", -1},  // 6to4 with an embedded 0
        {"fe80::1", -1},
        {"0.0.0.0", -1},
        {"host.example.de", 9 + 81},  // appended entry of the country code
        {"HOST.EXAMPLE.DE", 9 + 81},
        {"mail.example.uk", 9 + 224},
        {"example.com", -1},
        {"localhost", -1},
        {"host.example.", -1},
        {"host.example.germany", -1},
    };
    for (const Case& c : cases) {
        const CIPRangeData* want = c.range < 0 ? pUnknown : &info.mfn_x_GetRange(static_cast<size_t>(c.range));
        EXPECT_EQ(info.mfn_p_GetIPRangeData(c.host), want) << c.host;
    }
    EXPECT_EQ(info.mfn_p_GetIPRangeData(nullptr), pUnknown);

    const CIPRangeData* p = info.mfn_p_GetIPRangeData("1.0.0.7");
    EXPECT_EQ(info.mfn_e_GetCountryID(p), emCIDUnitedStates);
    EXPECT_STREQ(info.mfn_psz_GetDomainName(p), "example.net");  // text ends at the first NUL
    EXPECT_STREQ(info.mfn_psz_GetProviderName(p), "Example ISP");
    const CCityData* pCity = info.mfn_p_GetCityData(info.mfn_p_GetIPRangeData("1.0.1.1"));
    ASSERT_NE(pCity, nullptr);
    EXPECT_STREQ(info.mfn_psz_GetString(pCity->m_dwCity), "Munich");
    EXPECT_STREQ(info.mfn_psz_GetString(pCity->m_dwState), "Bayern");
    // An appended entry carries a country but no strings, hence the null domain name below.
    const CIPRangeData* pDE = info.mfn_p_GetIPRangeData("x.de");
    EXPECT_EQ(info.mfn_e_GetCountryID(pDE), 81);
    EXPECT_EQ(info.mfn_psz_GetDomainName(pDE), nullptr);
    EXPECT_EQ(info.mfn_e_GetCountryID(pUnknown), emCIDUnknown);
    // The cast names the overload that takes a range, and a null range counts as unknown.
    EXPECT_EQ(info.mfn_e_GetCountryID(static_cast<const CIPRangeData*>(nullptr)), emCIDUnknown);
}

TEST_F(IPInfoTest, AddressAndBlockCountries) {
    CIPInfo info;
    ASSERT_EQ(Load(SampleDb().Bytes(), info), "");
    EXPECT_EQ(info.mfn_i_GetIPRangeIndexByIP(IP(0, 0, 0, 1)), -1);
    EXPECT_EQ(info.mfn_i_GetIPRangeIndexByIP(IP(1, 0, 0, 0)), 0);
    EXPECT_EQ(info.mfn_i_GetIPRangeIndexByIP(IP(1, 0, 4, 127)), 4);
    EXPECT_EQ(info.mfn_i_GetIPRangeIndexByIP(IP(1, 0, 4, 128)), 5);
    // A range's end is not consulted here: an address beyond the last end still gives the last
    // range.
    EXPECT_EQ(info.mfn_i_GetIPRangeIndexByIP(0xFFFFFFFFu), 8);
    // Europe and Asia/Pacific are returned as they are for an address.
    EXPECT_EQ(info.mfn_e_GetCountryID(IP(1, 0, 2, 9)), emCIDEurope);
    // A host lookup differs: for the same two ranges it returns the unknown entry.
    EXPECT_EQ(info.mfn_e_GetCountryID(IP(1, 0, 3, 9)), emCIDAsiaPacific);
    EXPECT_EQ(info.mfn_e_GetCountryID(IP(0, 1, 2, 3)), emCIDUnknown);

    struct Case {
        uint32_t ip, mask;
        int32_t want;
    } cases[] = {
        {IP(1, 0, 0, 9), 0xFFFFFF00u, emCIDUnitedStates},  // block inside one range
        {IP(1, 0, 4, 9), 0xFFFFFF00u, emRIDWestEurope},  // Germany and France
        {IP(1, 0, 5, 9), 0xFFFFFF00u, 0},  // Germany and China
        {IP(1, 0, 6, 9), 0xFFFFFF00u, emCIDUnitedStates},  // the last range
        {IP(1, 0, 0, 9), 0xFFFF0000u, 0},  // the class B spans regions
        {IP(0, 0, 0, 9), 0xFFFFFF00u, 0},  // below the first range
    };
    for (const Case& c : cases) EXPECT_EQ(info.mfn_e_GetCountryID(c.ip, c.mask), c.want) << std::hex << c.ip;
}

TEST_F(IPInfoTest, EmptyFileTablesTrailingWordAndVersion) {
    CIPInfo info;
    // Three zero counts after magic and version make a file of 20 bytes, which is valid although
    // it holds no record.
    SDbFile empty;
    ASSERT_EQ(Load(empty.Bytes(), info), "");
    EXPECT_TRUE(info.mfn_b_IsValid());
    EXPECT_EQ(info.mfn_i_GetIPRangeIndexByIP(IP(9, 9, 9, 9)), 0);  // the appended unknown entry
    EXPECT_EQ(info.mfn_p_GetIPRangeData("9.9.9.9"), info.mfn_p_GetUnknownRange());
    EXPECT_EQ(info.mfn_p_GetIPRangeData("9.9.9.9"), &info.mfn_x_GetRange(0));
    EXPECT_EQ(info.mfn_e_GetCountryID(IP(9, 9, 9, 9)), emCIDUnknown);
    EXPECT_EQ(info.mfn_dw_GetTrailingWord(), 0u);

    // Three or five bytes at the end do not stop the load; the trailing word is then 0. The
    // four-byte case is stored lowest byte first.
    struct Case {
        std::string tail;
        uint32_t want;
    } cases[] = {{std::string("\x78\x56\x34\x12", 4), 0x12345678u}, {"abc", 0}, {"abcde", 0}};
    for (const Case& c : cases) {
        CIPInfo other;
        SDbFile db = SampleDb();
        db.sTail = c.tail;
        ASSERT_EQ(Load(db.Bytes(), other), "") << c.tail.size();
        EXPECT_EQ(other.mfn_dw_GetTrailingWord(), c.want) << c.tail.size();
    }

    // Another version loads, with a notice in debug mode.
    kvsatest::CapturedRunLog log;
    SDbFile db = SampleDb();
    // Unlike a wrong magic, a foreign version does not stop the load.
    db.dwVersion = 0x20000;
    ASSERT_EQ(Load(db.Bytes(), info), "");
    EXPECT_EQ(info.mfn_n_GetRangeCount(), 9u + 243u);
    EXPECT_NE(log.Text().find("message: different ipinfo data version"), std::string::npos) << log.Text();
}

// The file's ranges are used where the file is mapped: the answers come
// from the file as it was loaded (replacing the file changes nothing until
// the next load), a second load answers from the new file only, and a path
// that cannot be mapped is read instead (a folder: a short read).
TEST_F(IPInfoTest, LoadedFileStaysUntilTheNextLoad) {
    SDbFile db = SampleDb();
    CIPInfo info;
    ASSERT_EQ(Load(db.Bytes(), info), "");
    // This pointer is used again after the file has been replaced, so the record behind it must
    // outlive the rename.
    const CIPRangeData* p = info.mfn_p_GetIPRangeData("1.0.1.1");
    ASSERT_EQ(info.mfn_e_GetCountryID(p), 81);

    // Written anew beside it and renamed over it, as an update would.
    SDbFile other = SampleDb();
    other.vecRange[1].m_dwCity = 4;  // France
    const std::string path = m_dir.file("raruvo.ex");
    // The rename gives the path a new file and leaves the mapped one as it was. Writing into the
    // old file could change the records in use.
    kvsatest::WriteFile(path + ".new", other.Bytes());
    ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
    EXPECT_EQ(info.mfn_e_GetCountryID(p), 81);
    EXPECT_EQ(info.mfn_e_GetCountryID(IP(1, 0, 1, 1)), 81);

    CUnixProgressCallbackData quiet;
    // Loads the path directly, because the fixture's Load would write the file once more.
    ASSERT_TRUE(info.mfn_b_Load(path.c_str(), quiet));
    EXPECT_EQ(info.mfn_e_GetCountryID(info.mfn_p_GetIPRangeData("1.0.1.1")), 74);
    EXPECT_EQ(info.mfn_e_GetCountryID(IP(1, 0, 0, 1)), emCIDUnitedStates);
    EXPECT_EQ(info.mfn_n_GetRangeCount(), 9u + 243u);

    // Stays empty if nothing is thrown, and the prefix check below then fails.
    std::string got;
    try {
        info.mfn_b_Load(m_dir.path().c_str(), quiet);
    } catch (const CKException& e) {
        got = e.what();
    }
    // Only the fixed 18 characters are compared; what follows them is left open.
    EXPECT_EQ(got.substr(0, 18), "failed in reading ") << got;
    ExpectNoDatabase(info);
}

TEST_F(IPInfoTest, DamagedFilesAreRejectedBeforeAllocating) {
    const std::string good = SampleDb().Bytes();
    // Returns a patched copy, so each case starts from the same good bytes. Four bytes replace
    // four, which keeps the length and the offsets after them.
    auto withWord = [&good](size_t offset, uint32_t v) {
        std::string s = good;
        std::string w;
        Put32(w, v);
        s.replace(offset, 4, w);
        return s;
    };
    // 12 + 180 = 192. The string count then follows at 192 + 4 + 72 = 268 and the first string's
    // length at 272.
    const size_t offM = 12 + 9 * 20;  // city count
    const size_t offK = offM + 4 + 6 * 12;  // string count
    const size_t offFirstString = offK + 4;
    // Fields count from 0: start, end, city, provider, domain. rangeField(3, 2) is 12 + 60 + 8 =
    // 80, the city of the fourth range.
    auto rangeField = [](int i, int f) { return 12 + static_cast<size_t>(i) * 20 + static_cast<size_t>(f) * 4; };
    // Fields are country, state and city name. cityField(1, 0) is 196 + 12 = 208, the country of
    // the second city.
    auto cityField = [offM](int i, int f) {
        return offM + 4 + static_cast<size_t>(i) * 12 + static_cast<size_t>(f) * 4;
    };
    const std::string wrong = "wrong ipinfo data format";

    struct Case {
        const char* what;
        std::string bytes;
        std::string error;
    } cases[] = {
        {"zero bytes", "", "failed in reading "},
        {"cut in the header", good.substr(0, 10), "failed in reading "},
        {"wrong magic", withWord(0, 0x44495050), wrong},
        {"N = 0x7FFFFFF0", withWord(8, 0x7FFFFFF0), wrong},
        {"N = -1", withWord(8, 0xFFFFFFFF), wrong},
        {"N one too many", withWord(8, 9 + 5), wrong},
        {"M = 0x7FFFFFF0", withWord(offM, 0x7FFFFFF0), wrong},
        {"M = -1", withWord(offM, 0xFFFFFFFF), wrong},
        {"K = 0x7FFFFFF0", withWord(offK, 0x7FFFFFF0), wrong},
        {"K = -1", withWord(offK, 0xFFFFFFFF), wrong},
        {"string past the end", withWord(offFirstString, 0x7FFFFFF0), wrong},
        {"cut inside the strings", good.substr(0, good.size() - 3), wrong},
        {"range city out of range", withWord(rangeField(3, 2), 6), wrong},
        {"provider out of range", withWord(rangeField(0, 3), 4), wrong},
        {"domain out of range", withWord(rangeField(8, 4), 0x7FFFFFFF), wrong},
        {"country above 242", withWord(cityField(1, 0), 243), wrong},
        {"state out of range", withWord(cityField(0, 1), 4), wrong},
        {"city name out of range", withWord(cityField(0, 2), 4), wrong},
        {"descending starts", withWord(rangeField(5, 0), IP(1, 0, 3, 255)), wrong},
    };
    for (const Case& c : cases) {
        CIPInfo info;
        ASSERT_EQ(Load(good, info), "");  // a failed load also drops what was there
        // Created after the good load, so that it measures the damaged one.
        kvsatest::LargestAllocation probe;
        const std::string got = Load(c.bytes, info);
        EXPECT_EQ(got.substr(0, c.error.size()), c.error) << c.what << ": " << got;
        // 0x7FFFFFF0 ranges of 20 bytes would ask for about 43 billion bytes, so staying below 2
        // MiB shows that the count was refused before it was used.
        EXPECT_LT(probe.Bytes(), 2u << 20) << c.what;
        ExpectNoDatabase(info);
    }

    // Equal starts are not descending; -1 string indexes are "none".
    CIPInfo info;
    EXPECT_EQ(Load(withWord(rangeField(5, 0), IP(1, 0, 4, 0)), info), "");
}

// The limit is inclusive: a string of exactly kMaxStringLen loads whole, one character more fails
// the file.
TEST_F(IPInfoTest, StringLengthLimit) {
    SDbFile db;
    db.vecString = {std::string(CIPInfo::kMaxStringLen, 'x')};
    CIPInfo info;
    ASSERT_EQ(Load(db.Bytes(), info), "");
    EXPECT_EQ(std::strlen(info.mfn_psz_GetString(0)), CIPInfo::kMaxStringLen);
    db.vecString[0] += 'x';  // one more than the read cache holds
    EXPECT_EQ(Load(db.Bytes(), info), "wrong ipinfo data format");
    ExpectNoDatabase(info);
}

TEST_F(IPInfoTest, ErrorLinesNameTheUnit) {
    kvsatest::CapturedRunLog log;
    CIPInfo info;
    // Four bytes fill the magic word with a wrong value. That is reported, not the missing rest:
    // the magic is judged before more is read.
    EXPECT_EQ(Load("IPIX", info), "wrong ipinfo data format");
    EXPECT_NE(log.Text().find("IPInfo("), std::string::npos) << log.Text();
    EXPECT_NE(log.Text().find(": ERROR! wrong ipinfo data format"), std::string::npos) << log.Text();
}

TEST_F(IPInfoTest, CancelMissingFileAndInitRelease) {
    const std::string bytes = SampleDb().Bytes();
    for (int cancelAt : {0, 1, 2}) {  // before the ranges, the cities, the strings
        CIPInfo info;
        CTestProgress progress(cancelAt);
        EXPECT_EQ(Load(bytes, info, &progress), "false") << cancelAt;
        // Holds even when the first query cancels, so the range is set to the file size before any
        // query.
        EXPECT_EQ(progress.m_llHigh, static_cast<long long>(bytes.size()));
        ExpectNoDatabase(info);
    }
    CIPInfo info;
    CTestProgress progress;
    ASSERT_EQ(Load(bytes, info, &progress), "");
    EXPECT_EQ(progress.m_nQueries, 3);
    // The sum is 272, where the first string's length stands; the position is not moved on for the
    // strings.
    EXPECT_EQ(progress.m_llLastPos, static_cast<long long>(12 + 9 * 20 + 4 + 6 * 12 + 4));

    CUnixProgressCallbackData quiet;
    // A missing file gives false rather than an exception, and still drops the data loaded before.
    EXPECT_FALSE(info.mfn_b_Load(m_dir.file("missing").c_str(), quiet));
    ExpectNoDatabase(info);

    // The data manager's load and release.
    kvsatest::TempDir emptyDir;
    // A folder without the file gives false as well. The folder is passed with its closing slash.
    EXPECT_FALSE(fn_b_InitIPInfoData(info, emptyDir.path() + "/", quiet));
    ExpectNoDatabase(info);
    kvsatest::WriteFile(m_dir.file(g_pcszIPInfoFileName), bytes);
    EXPECT_TRUE(fn_b_InitIPInfoData(info, m_dir.path() + "/", quiet));
    EXPECT_EQ(info.mfn_e_GetCountryID(info.mfn_p_GetIPRangeData("1.0.1.1")), 81);
    // Release leaves the same state as a failed load.
    fn_v_ReleaseIPInfoData(info);
    ExpectNoDatabase(info);
}

namespace {

const std::string gs_sShippedDb = std::string(KVSA_RUNTIME_DIR) + "/" + g_pcszIPInfoFileName;

}  // namespace

TEST_F(IPInfoTest, ShippedDatabase) {
    // The database is a build product, so its absence skips the test instead of failing it.
    if (!std::ifstream(gs_sShippedDb)) GTEST_SKIP() << "no built location database";
    CIPInfo info;
    CUnixProgressCallbackData quiet;
    ASSERT_TRUE(info.mfn_b_Load(gs_sShippedDb.c_str(), quiet));
    // Contiguous from 0.0.0.0 to 255.255.255.255, neighbours of one country merged.
    const size_t n = info.mfn_n_GetRangeCount() - 243;
    ASSERT_GT(n, 1000u);
    EXPECT_EQ(info.mfn_x_GetRange(0).m_dwStart, 0u);
    EXPECT_EQ(info.mfn_x_GetRange(n - 1).m_dwEnd, 0xFFFFFFFFu);
    // The + 1 cannot wrap, because range n - 1, which ends at 0xFFFFFFFF, is never the left
    // neighbour. ASSERT stops at the first break instead of reporting thousands.
    for (size_t i = 1; i < n; ++i) {
        ASSERT_EQ(info.mfn_x_GetRange(i).m_dwStart, info.mfn_x_GetRange(i - 1).m_dwEnd + 1) << i;
        ASSERT_NE(info.mfn_e_GetCountryID(&info.mfn_x_GetRange(i)),
                  info.mfn_e_GetCountryID(&info.mfn_x_GetRange(i - 1)))
            << i;
    }
    // Private and link-local addresses must come out as unknown although the ranges cover the
    // whole space.
    struct Case {
        const char* host;
        int country;
    } cases[] = {
        {"8.8.8.8", emCIDUnitedStates}, {"194.25.2.129", 81},      {"10.0.0.1", emCIDUnknown},
        {"192.168.1.1", emCIDUnknown},  {"fe80::1", emCIDUnknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(info.mfn_e_GetCountryID(info.mfn_p_GetIPRangeData(c.host)), c.country) << c.host;
}

TEST_F(IPInfoTest, ConverterRerunsByteIdentical) {
#if defined(KVSA_LOCATION_DB_TOOL) && defined(KVSA_GEOIP_DAT)
    if (!std::ifstream(gs_sShippedDb)) GTEST_SKIP() << "no built location database";
    const std::string out = m_dir.file("again.ex");
    // The quotes keep paths with blanks in one piece for the shell.
    const std::string cmd =
        std::string("'") + KVSA_LOCATION_DB_TOOL + "' '" + KVSA_GEOIP_DAT + "' '" + out + "' >/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    // Compared inside EXPECT_TRUE, so a difference does not print both files in full.
    EXPECT_TRUE(kvsatest::ReadFile(out) == kvsatest::ReadFile(gs_sShippedDb));
#else
    GTEST_SKIP() << "the converter is not built";
#endif
}
