// The stored form of the definition records, the built-in lists and the
// intranet ranges: round trips through real files, required keys, and the
// server-attack ids after a load.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/Globals.h"
#include "base/KException.h"
#include "classify/AdvertisingDefinition.h"
#include "classify/BuiltinLists.h"
#include "classify/DefinitionList.h"
#include "classify/IntranetOption.h"
#include "config/ConfigFileManager.h"
#include "tests/testutil/TestUtil.h"

namespace {

using kvsatest::ReadFile;
using kvsatest::TempDir;
using kvsatest::WriteFile;

// The six definition lists handled as one unit, so that a test can fill, save, load and compare
// them together. Save and Load must agree on the section names, since a list is found again just
// by the name it was written under.
struct Lists {
    kvector<CFileType> fileTypes;
    kvector<CSearchEngineData> engines;
    kvector<CAgentSpecialData> os, spiders, browsers, attacks;

    // Each list becomes a run of sections of the given name inside n. The && chain stops at the
    // first list that fails, so a false result can leave the section partly written. The order of
    // the calls is the order in the file, which the byte comparison of two saves relies on.
    bool Save(CConfigNode* n) const {
        return fn_b_SaveDefinitionList(n, "filetype", fileTypes) &&
               fn_b_SaveDefinitionList(n, "searchengine", engines) && fn_b_SaveDefinitionList(n, "os", os) &&
               fn_b_SaveDefinitionList(n, "browser", browsers) && fn_b_SaveDefinitionList(n, "spider", spiders) &&
               fn_b_SaveDefinitionList(n, "serverattack", attacks);
    }
    // Five lists share the generic loader. The attacks go through a loader of their own because
    // their ids matter after a load: the round trip test expects them to count up from 1 in list
    // order. A failure ends the chain, and the lists after it keep what they held before.
    bool Load(CConfigNode* n) {
        return fn_b_LoadDefinitionList(n, "filetype", fileTypes) &&
               fn_b_LoadDefinitionList(n, "searchengine", engines) && fn_b_LoadDefinitionList(n, "os", os) &&
               fn_b_LoadDefinitionList(n, "browser", browsers) && fn_b_LoadDefinitionList(n, "spider", spiders) &&
               fn_b_LoadServerAttackList(n, attacks);
    }
};

// Saves through a streaming writer into a section "option" and returns the
// file's text.
std::string SaveText(const TempDir& dir, const std::string& name, const std::function<bool(CConfigNode*)>& save) {
    std::string path = dir.file(name);
    CConfigFileManager mgr;
    EXPECT_TRUE(mgr.mfn_b_BeginSave(path));
    // The root node can take children only after mfn_b_BeginSave has opened the file, because the
    // streaming writer puts lines out as they are added.
    CConfigNode* option = mgr.mfn_p_GetRootNode()->mfn_p_AddChildNode("option");
    // EXPECT rather than ASSERT: a gtest ASSERT returns without a value and does not compile in a
    // function that returns a string. After a failed save the helper therefore still closes the
    // section and returns the text.
    EXPECT_TRUE(save(option));
    // The save callback fills the section but does not close it. Closing it here gives the
    // "\t</option>\n" at the end of the expected texts, and it has to happen before mfn_b_EndSave.
    option->mfn_b_EndSaveChildNode();
    EXPECT_TRUE(mgr.mfn_b_EndSave());
    return ReadFile(path);
}

// Parses text and runs load on its section "option".
bool LoadText(const TempDir& dir, const std::string& text, const std::function<bool(CConfigNode*)>& load) {
    // Every call in the same folder reuses this one name, so the text of an earlier load is
    // overwritten.
    std::string path = dir.file("in.ml");
    WriteFile(path, text);
    // The manager lives just as long as this call. A load callback has to copy what it needs and
    // must not keep the node pointer.
    CConfigFileManager mgr;
    EXPECT_TRUE(mgr.mfn_b_Read(path));
    CConfigNode* option = mgr.mfn_p_GetRootNode()->mfn_p_GetChildNode("option");
    EXPECT_NE(option, nullptr);
    // EXPECT_NE does not stop the function, so the null test is still needed here to turn a
    // missing section into false instead of a call through a null pointer.
    return option && load(option);
}

// Sets the global data file version for one scope. The destructor also runs when an ASSERT returns
// early from a test, so a changed version cannot leak into the tests that run later in the same
// process.
struct VersionScope {
    // The member initializer runs before the constructor body, so prev holds the old version by
    // the time the body overwrites the global.
    unsigned int prev = g_dwReadDatFileVer;
    explicit VersionScope(unsigned int v) { g_dwReadDatFileVer = v; }
    ~VersionScope() { g_dwReadDatFileVer = prev; }
};

}  // namespace

// Two checks complete each other: comparing the lists shows that a load restores what their
// operator== looks at, and comparing the bytes of a second save shows that nothing written to the
// file was lost or reordered.
TEST(StoredForm, BuiltinListsRoundTrip) {
    TempDir dir;
    Lists built;
    fn_v_ResetFileTypeArray(built.fileTypes);
    fn_v_InitSearchEngineData(built.engines);
    fn_v_InitOSData(built.os);
    fn_v_InitSpiderData(built.spiders);
    fn_v_InitBrowserData(built.browsers);
    fn_v_InitServerAttackData(built.attacks);

    std::string first = SaveText(dir, "a.ml", [&](CConfigNode* n) { return built.Save(n); });
    // The blank after the closing quote belongs to the format: a quoted value is followed by one
    // space and then the line end. Sections inside "option" stand at two tabs and their keys at
    // three.
    EXPECT_NE(first.find("\t\t<searchengine>\n\t\t\tname=\"3721\" \n\t\t\t<specification>\n"), std::string::npos);
    // The built-in file types include an entry with an empty name and no extensions. Its
    // "extension=" line must be written even though the list is empty, because a file type without
    // that key fails to load.
    EXPECT_NE(first.find("\t\t<filetype>\n\t\t\tname=\"\" \n\t\t\textension=\n\t\t</filetype>\n"), std::string::npos);

    Lists loaded;
    ASSERT_TRUE(LoadText(dir, first, [&](CConfigNode* n) { return loaded.Load(n); }));
    EXPECT_EQ(loaded.fileTypes, built.fileTypes);
    EXPECT_EQ(loaded.engines, built.engines);
    EXPECT_EQ(loaded.os, built.os);
    EXPECT_EQ(loaded.spiders, built.spiders);
    EXPECT_EQ(loaded.browsers, built.browsers);
    EXPECT_EQ(loaded.attacks, built.attacks);
    // The position gives the id: the first attack has id 1, the second 2, and so on, with no gap
    // and no 0.
    for (size_t i = 0; i < loaded.attacks.size(); ++i) EXPECT_EQ(loaded.attacks[i].mfn_id_GetID(), i + 1);
    for (const auto& e : loaded.engines) EXPECT_EQ(e.mfn_id_GetID(), 0u);  // engine ids are not stored

    std::string second = SaveText(dir, "b.ml", [&](CConfigNode* n) { return loaded.Save(n); });
    EXPECT_EQ(second, first);
}

TEST(StoredForm, RecordKeysAndMissingKeys) {
    TempDir dir;
    CSearchEngineData e;
    e.m_strName = "E";
    // The default code page is left unset here, so the "en_us" in the expected text is the default
    // of a new record.
    CSearchEngineSpecialData s;
    s.m_strURLID = "e";
    s.m_vecPhraseHeader = {"q=", "p="};
    s.m_strCodePageHeader = "ie=";
    e.m_vecSpecial.push_back(s);
    // The record is saved straight into "option", so its name stands at two tabs, and the host
    // entry becomes a nested "specification" section. Each item of the phrase list is quoted by
    // itself: q= and p= give "q=" "p=" and a closing blank.
    EXPECT_EQ(SaveText(dir, "e.ml", [&](CConfigNode* n) { return e.mfn_b_Save(n); }),
              "\t<option>\n"
              "\t\tname=\"E\" \n"
              "\t\t<specification>\n"
              "\t\t\turlid=\"e\" \n"
              "\t\t\tdefcodepageid=\"en_us\" \n"
              "\t\t\tcodepageheader=\"ie=\" \n"
              "\t\t\tphraseheader=\"q=\" \"p=\" \n"
              "\t\t</specification>\n"
              "\t</option>\n");

    // One body per case, put between the tags of "option". Each load callback builds a fresh
    // temporary record, so no case sees values of another. A key with an empty value counts as
    // present: "extension=" loads while a missing extension fails. An engine may have no
    // "specification" at all, but one that is there must be complete.
    struct Case {
        const char* what;
        std::string body;
        std::function<bool(CConfigNode*)> load;
        bool ok;
    } cases[] = {
        {"agent", "name=\"A\"\nidstring=\"x\" \"y\"", [](CConfigNode* n) { return CAgentSpecialData().mfn_b_Load(n); },
         true},
        {"agent without idstring", "name=\"A\"", [](CConfigNode* n) { return CAgentSpecialData().mfn_b_Load(n); },
         false},
        {"agent without name", "idstring=\"x\"", [](CConfigNode* n) { return CAgentSpecialData().mfn_b_Load(n); },
         false},
        {"filetype without extension", "name=\"Pages\"", [](CConfigNode* n) { return CFileType().mfn_b_Load(n); },
         false},
        {"filetype", "name=\"Pages\"\nextension=", [](CConfigNode* n) { return CFileType().mfn_b_Load(n); }, true},
        {"engine without host entries", "name=\"E\"", [](CConfigNode* n) { return CSearchEngineData().mfn_b_Load(n); },
         true},
        {"engine without name",
         "<specification>\nurlid=\"e\"\ndefcodepageid=\"\"\ncodepageheader=\"\"\nphraseheader=\n</specification>",
         [](CConfigNode* n) { return CSearchEngineData().mfn_b_Load(n); }, false},
        {"host entry without codepageheader",
         "name=\"E\"\n<specification>\nurlid=\"e\"\ndefcodepageid=\"utf8\"\nphraseheader=\"q=\"\n</specification>",
         [](CConfigNode* n) { return CSearchEngineData().mfn_b_Load(n); }, false},
        {"advert without clickstring", "name=\"Ad\"\nfilename=\"/ad.gif\"",
         [](CConfigNode* n) { return CAdvertisingDefinition().mfn_b_Load(n); }, false},
        {"advert", "name=\"Ad\"\nfilename=\"/ad.gif\"\nclickstring=\"/go?ad=1\"",
         [](CConfigNode* n) { return CAdvertisingDefinition().mfn_b_Load(n); }, true},
        {"range without endip", "<iprange>\n<startip>\naddr=\"10.0.0.1\"\n</startip>\n</iprange>",
         [](CConfigNode* n) { return CIPRecord().mfn_b_Load(n); }, false},
        {"address without addr", "<startip>\ntype=1\n</startip>\n<endip>\naddr=\"1 0 0 0\"\n</endip>",
         [](CConfigNode* n) { return CIPRange().mfn_b_Load(n); }, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoadText(dir, "<option>\n" + c.body + "\n</option>\n", c.load), c.ok) << c.what;

    {
        // The capture covers this single load. The two searches leave out whatever stands between
        // the brackets after the source name, so the test does not depend on it.
        kvsatest::CapturedRunLog log;
        EXPECT_FALSE(LoadText(dir, "<option>\nname=\"A\"\n</option>\n",
                              [](CConfigNode* n) { return CAgentSpecialData().mfn_b_Load(n); }));
        EXPECT_NE(log.Text().find("AgentSpecialData("), std::string::npos) << log.Text();
        EXPECT_NE(log.Text().find(") : ERROR! "), std::string::npos);
    }

    // A record that fails stops the list load; the records before it stay.
    kvector<CAgentSpecialData> v;
    // B lacks the required idstring. C is complete, so its absence from v shows that the load
    // stops at B and does not merely skip it.
    EXPECT_FALSE(LoadText(dir,
                          "<option>\n<os>\nname=\"A\"\nidstring=\"a\"\n</os>\n<os>\nname=\"B\"\n</os>\n"
                          "<os>\nname=\"C\"\nidstring=\"c\"\n</os>\n</option>\n",
                          [&](CConfigNode* n) { return fn_b_LoadDefinitionList(n, "os", v); }));
    // ASSERT, because v[0] on an empty list would be undefined behaviour.
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0].m_strName, "A");
}

TEST(StoredForm, AddressForms) {
    TempDir dir;
    CIPRange r;
    ASSERT_TRUE(fn_b_Ascii2Addr("10.1.2.3", r.m_Start));
    // The two ends are of different families on purpose, so that one file shows both stored forms.
    // This test stores and compares the range but does not look anything up in it.
    ASSERT_TRUE(fn_b_Ascii2Addr("2002:c0a8:101::", r.m_End));
    std::string text = SaveText(dir, "r.ml", [&](CConfigNode* n) { return r.mfn_b_Save(n); });
    // An IPv4 address is stored as dotted text without a type. An IPv6 address gets type=1 and
    // four hex words, each made of two 16-bit groups with the later group in the upper half:
    // groups 2002 and c0a8 give c0a82002, groups 101 and 0 give 101.
    EXPECT_EQ(text,
              "\t<option>\n"
              "\t\t<startip>\n\t\t\taddr=\"10.1.2.3\" \n\t\t</startip>\n"
              "\t\t<endip>\n\t\t\ttype=1\n\t\t\taddr=\"c0a82002 101 0 0\" \n\t\t</endip>\n"
              "\t</option>\n");
    CIPRange back;
    ASSERT_TRUE(LoadText(dir, text, [&](CConfigNode* n) { return back.mfn_b_Load(n); }));
    EXPECT_TRUE(back == r);

    // Without a type the family is 0, IPv4. Besides dotted text it accepts four hex words, where
    // the first one holds the address with its high byte first: c0a80001 is c0.a8.00.01, so
    // 192.168.0.1. For type=1 the last word 1000000 is 0x01000000, whose upper half is the last
    // group, 100.
    struct Case {
        const char* body;
        int family;
        const char* str;
    } cases[] = {
        {"addr=\"0.0.0.0\"", 0, "0.0.0.0"},
        {"addr=\"300.1.1.1\"", 0, "0.0.0.0"},  // invalid dotted text loads as 0.0.0.0
        {"addr=\"c0a80001 0 0 0\"", 0, "192.168.0.1"},
        {"type=1\naddr=\"0 0 0 1000000\"", 1, "0:0:0:0:0:0:0:100"},
    };
    for (const auto& c : cases) {
        CIPAddr a;
        ASSERT_TRUE(LoadText(dir, std::string("<option>\n") + c.body + "\n</option>\n", [&](CConfigNode* n) {
            return a.mfn_b_Load(n);
        })) << c.body;
        EXPECT_EQ(a.mfn_i_GetFamily(), c.family) << c.body;
        EXPECT_EQ(a.mfn_s_GetStr(), c.str) << c.body;
    }
    CIPAddr a;
    // Two words instead of four raise an exception rather than return false. LoadText does not
    // catch it, so it reaches ThrownText with its text.
    EXPECT_EQ(kvsatest::ThrownText([&] {
                  LoadText(dir, "<option>\ntype=1\naddr=\"1 2\"\n</option>\n",
                           [&](CConfigNode* n) { return a.mfn_b_Load(n); });
              }),
              "failed in reading ip address");
}

TEST(StoredForm, IntranetRoundTripAndVersionGate) {
    TempDir dir;
    // A version above 0x1000A, so that "isp" is a required key in the first part of the test.
    VersionScope ver(0x40600);
    CIntranetOption opt;
    CIPRecord r;
    fn_b_Ascii2Addr("192.168.1.0", r.m_IPRange.m_Start);
    fn_b_Ascii2Addr("192.168.1.255", r.m_IPRange.m_End);
    // A bare " # " would start a comment and cut the name to "Sales". The value survives only if
    // the writer escapes the sign and the reader undoes it.
    r.m_strDeptName = "Sales # floor 2";
    r.m_strISP = "Example";
    r.m_eCountry = emCIDChina;
    r.m_strCity = "Beijing";
    opt.m_vecRecord.push_back(r);
    // The second record is a copy of the first. The lines below change its range and department,
    // which keeps the two ranges disjoint.
    opt.m_vecRecord.push_back(r);
    fn_b_Ascii2Addr("192.168.2.0", opt.m_vecRecord[1].m_IPRange.m_Start);
    fn_b_Ascii2Addr("192.168.2.9", opt.m_vecRecord[1].m_IPRange.m_End);
    opt.m_vecRecord[1].m_strDeptName = "Lab";

    std::string text = SaveText(dir, "i.ml", [&](CConfigNode* n) { return opt.mfn_b_Save(n); });
    // rfind with start position 0 can match only at the beginning, so this checks that the text
    // starts with the comment block. Comment lines stand at one tab, not at the two tabs of the
    // section's keys.
    EXPECT_EQ(text.rfind("\t<option>\n\t# Intranet configuration\n\t# Examples:\n", 0), 0u);
    CIntranetOption back;
    // Five stale records are put in first. The size of 2 after the load shows that a load replaces
    // the list and does not append to it.
    back.m_vecRecord.resize(5);
    ASSERT_TRUE(LoadText(dir, text, [&](CConfigNode* n) { return back.mfn_b_Load(n); }));
    ASSERT_EQ(back.m_vecRecord.size(), 2u);
    EXPECT_EQ(back.m_vecRecord[0].m_strDeptName, "Sales # floor 2");
    EXPECT_EQ(back.m_vecRecord[0].m_strISP, "Example");
    EXPECT_EQ(back.m_vecRecord[0].m_eCountry, emCIDChina);
    CIPAddr ip;
    // This is the last address of the second range, so finding it shows that the end of a range is
    // included.
    fn_b_Ascii2Addr("192.168.2.9", ip);
    ASSERT_NE(back.mfn_p_GetIPRecordDataByIP(ip), nullptr);
    EXPECT_EQ(back.mfn_p_GetIPRecordDataByIP(ip)->m_strDeptName, "Lab");
    EXPECT_EQ(SaveText(dir, "j.ml", [&](CConfigNode* n) { return back.mfn_b_Save(n); }), text);

    // "isp" is required from 0x1000A on; older data keeps it empty.
    const std::string noIsp =
        "<option>\n<iprecord>\n<iprange>\n<startip>\naddr=\"10.0.0.1\"\n</startip>\n<endip>\naddr=\"10.0.0.2\"\n"
        "</endip>\n</iprange>\ndeptname=\"D\"\ndomain=\"d\"\ncountry=13\nstate=\"\"\ncity=\"\"\n</iprecord>\n</"
        "option>\n";
    EXPECT_FALSE(LoadText(dir, noIsp, [&](CConfigNode* n) { return back.mfn_b_Load(n); }));
    // Two records were in the list before this load. A failed load leaves it empty, neither with
    // the old records nor with a half-read one.
    EXPECT_TRUE(back.m_vecRecord.empty());
    // One below the limit of 0x1000A. The global is set directly here; ver still restores the
    // value from before the test.
    g_dwReadDatFileVer = 0x10009;
    ASSERT_TRUE(LoadText(dir, noIsp, [&](CConfigNode* n) { return back.mfn_b_Load(n); }));
    ASSERT_EQ(back.m_vecRecord.size(), 1u);
    EXPECT_EQ(back.m_vecRecord[0].m_strISP, "");
    EXPECT_EQ(back.m_vecRecord[0].m_eCountry, 13);
}

// Ranges written in any order are all found after a load; a range that
// overlaps one given before it is named in a warning, not looked up, and still
// saved, so a later save keeps every record of the file.
TEST(StoredForm, IntranetRangesInFileOrderAndOverlaps) {
    TempDir dir;
    VersionScope ver(0x40600);
    // Builds one complete record. It has to carry an empty "isp" because the version set above
    // makes that key required.
    auto record = [](const char* start, const char* end, const char* dept) {
        return std::string("<iprecord>\n<iprange>\n<startip>\naddr=\"") + start + "\"\n</startip>\n<endip>\naddr=\"" +
               end + "\"\n</endip>\n</iprange>\ndeptname=\"" + dept +
               "\"\ndomain=\"\"\nisp=\"\"\ncountry=225\nstate=\"\"\ncity=\"\"\n</iprecord>\n";
    };
    const std::string five = record("10.3.0.0", "10.3.255.255", "Texas") + record("10.1.0.0", "10.1.255.255", "Ohio") +
                             record("172.16.0.0", "172.16.0.255", "Beijing") +
                             record("10.2.0.0", "10.2.0.9", "Utah") + record("10.0.0.0", "10.0.255.255", "Iowa");
    CIntranetOption opt;
    {
        kvsatest::CapturedRunLog log;
        ASSERT_TRUE(LoadText(dir, "<option>\n" + five + "</option>\n", [&](CConfigNode* n) { return opt.mfn_b_Load(n); }));
        EXPECT_EQ(log.Text().find("WARNING!"), std::string::npos) << log.Text();
    }
    struct Case {
        const char* ip;
        const char* dept;
    } cases[] = {{"10.3.0.0", "Texas"},    {"10.3.255.255", "Texas"}, {"10.1.2.3", "Ohio"},   {"172.16.0.7", "Beijing"},
                 {"10.2.0.9", "Utah"},     {"10.2.0.10", "-"},        {"10.0.0.1", "Iowa"},   {"9.255.255.255", "-"},
                 {"172.16.1.0", "-"}};
    auto lookup = [](const CIntranetOption& o, const char* ip) {
        CIPAddr a;
        fn_b_Ascii2Addr(ip, a);
        const CIPRecord* p = o.mfn_p_GetIPRecordDataByIP(a);
        return std::string(p ? p->m_strDeptName : "-");
    };
    for (const auto& c : cases) EXPECT_EQ(lookup(opt, c.ip), c.dept) << c.ip;

    // The sixth record overlaps Ohio (given before it), the seventh touches
    // Utah's last address; both are left out, the eighth (disjoint) is used.
    const std::string more = five + record("10.1.128.0", "10.2.0.0", "Kent") + record("10.2.0.9", "10.2.0.9", "Bern") +
                             record("10.2.0.11", "10.2.0.20", "Lyon");
    CIntranetOption withOverlap;
    {
        kvsatest::CapturedRunLog log(false);
        ASSERT_TRUE(LoadText(dir, "<option>\n" + more + "</option>\n",
                             [&](CConfigNode* n) { return withOverlap.mfn_b_Load(n); }));
        // Kent starts inside Ohio and ends on Utah's first address, so it overlaps two ranges; the
        // warning expected here names Ohio.
        EXPECT_NE(log.Text().find("WARNING! intranet ranges 10.1.0.0-10.1.255.255 (Ohio) and 10.1.128.0-10.2.0.0 "
                                  "(Kent) overlap; the second is not used"),
                  std::string::npos)
            << log.Text();
        EXPECT_NE(log.Text().find("WARNING! intranet ranges 10.2.0.0-10.2.0.9 (Utah) and 10.2.0.9-10.2.0.9 (Bern) "
                                  "overlap; the second is not used"),
                  std::string::npos)
            << log.Text();
    }
    for (const auto& c : cases) EXPECT_EQ(lookup(withOverlap, c.ip), c.dept) << c.ip;
    // This address lies in both Ohio and Kent; the record given first wins.
    EXPECT_EQ(lookup(withOverlap, "10.1.200.0"), "Ohio");
    EXPECT_EQ(lookup(withOverlap, "10.2.0.15"), "Lyon");
    // Six used and two left out make up the eight records of the file.
    ASSERT_EQ(withOverlap.m_vecRecord.size(), 6u);
    ASSERT_EQ(withOverlap.m_vecOverlapping.size(), 2u);

    // Saved and read again: the same eight records, the same two left out.
    const std::string text = SaveText(dir, "o.ml", [&](CConfigNode* n) { return withOverlap.mfn_b_Save(n); });
    CIntranetOption back;
    {
        kvsatest::CapturedRunLog log;
        ASSERT_TRUE(LoadText(dir, text, [&](CConfigNode* n) { return back.mfn_b_Load(n); }));
    }
    EXPECT_EQ(back.m_vecRecord.size(), 6u);
    ASSERT_EQ(back.m_vecOverlapping.size(), 2u);
    EXPECT_EQ(back.m_vecOverlapping[0].m_strDeptName, "Kent");
    EXPECT_EQ(back.m_vecOverlapping[1].m_strDeptName, "Bern");
}
