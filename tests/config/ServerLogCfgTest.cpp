// Log-source settings: local, FTP and HTTP sources round-trip through a
// "logfileoption" section with scrambled passwords; required sections and
// keys; the database record's version gate; the time offset.
#include <gtest/gtest.h>

#include <string>

#include "config/LogFileCfgData.h"
#include "config/PasswordScramble.h"
#include "tests/config/SectionFile.h"

namespace {

using kvsatest::CountOf;
using kvsatest::DropLine;
using kvsatest::DropSection;
using kvsatest::RoundTrip;
using kvsatest::ScopedDatVer;
using kvsatest::SectionFile;

// Checks that log-source settings survive a save and load, and that incomplete text is refused.
// ThreeSources supplies one local, one FTP and one HTTP source, which the round-trip test compares
// field by field and the required-parts test cuts pieces from. Loading depends on the global data
// version, so the tests set it for a scope, directly or through RoundTrip. The database record is
// tested by itself, on both sides of the version where its field mapping starts to be read.
CLogFileCfgData ThreeSources() {
    CLogFileCfgData cfg;
    cfg.m_LogFormatCfg.m_iFileFormat = 6;
    cfg.m_LogFormatCfg.m_iDateFormat = 3;
    cfg.m_LogFormatCfg.m_strCustomLogFormat = "%h %l %u %t \"%r\" %>s %b";
    cfg.m_LogFormatCfg.m_AdjustTimeSpan = CKTimeSpan(-3600);

    CServerLogCfgData local;
    local.m_strName = "web1";
    local.m_iType = emSLTLocal;
    local.m_vecFiles = {"/var/log/www/access*.log", "logs/ex??????.log.gz"};

    CServerLogCfgData ftp;
    ftp.m_strName = "web2";
    ftp.m_iType = emSLTFTP;
    ftp.m_FTPServerInfo.m_strServer = "ftp.example.com";
    ftp.m_FTPServerInfo.m_strUser = "ab";
    ftp.m_FTPServerInfo.m_strPassword = "pw";
    ftp.m_DownloadCacheInfo.m_iType = 1;
    ftp.m_DownloadCacheInfo.m_strLocation = "/srv/cache";
    ftp.m_vecFiles = {"/logs/ex*.log"};

    CServerLogCfgData http;
    http.m_strName = "web3";
    http.m_iType = emSLTHTTP;
    http.m_HttpServerInfo.m_strServerURL = "https://logs.example.com";
    http.m_HttpServerInfo.m_iPort = 8443;
    http.m_HttpServerInfo.m_strUser = "reader";
    http.m_HttpServerInfo.m_strPassword = "s\xe9same \"#<>\\";
    http.m_vecFiles = {"/access.log"};

    cfg.m_vecServerLogCfg = {local, ftp, http};
    return cfg;
}

TEST(LogFileCfgData, ThreeSourcesRoundTripWithScrambledPasswords) {
    // The FTP source leaves its port and passive flag unset, so the checks for 21 and true below
    // cover defaults that went through the file.
    CLogFileCfgData cfg = ThreeSources(), back;
    std::string text;
    ASSERT_TRUE(RoundTrip(cfg, back, "logfileoption", &text));
    // Passwords are stored only in their scrambled form.
    EXPECT_NE(text.find("password=\"1115\""), std::string::npos) << text;
    // The escape ends after e9 because s is not a hex digit, so this searches for the byte 0xE9
    // followed by same. That password also holds quotes, a hash, angle brackets and a backslash,
    // and must come back byte for byte.
    EXPECT_EQ(text.find("s\xe9same"), std::string::npos);
    // Every source writes an odbc section, even though none of the three sets any database field.
    // Loading needs it too, as the required-parts test shows.
    EXPECT_EQ(CountOf(text, "<odbc>"), 3);
    // The key is matched exactly as the files spell it, and the value is a signed number of
    // seconds. The newline keeps a longer number from matching.
    EXPECT_NE(text.find("asjusttimespan=-3600\n"), std::string::npos);

    EXPECT_EQ(back.m_LogFormatCfg.m_iFileFormat, 6);
    EXPECT_EQ(back.m_LogFormatCfg.m_iDateFormat, 3);
    EXPECT_EQ(back.m_LogFormatCfg.m_strCustomLogFormat, cfg.m_LogFormatCfg.m_strCustomLogFormat);
    EXPECT_EQ(back.m_LogFormatCfg.m_AdjustTimeSpan.GetTimeSpan(), -3600);
    ASSERT_EQ(back.m_vecServerLogCfg.size(), 3u);

    const CServerLogCfgData& local = back.m_vecServerLogCfg[0];
    EXPECT_EQ(local.m_strName, "web1");
    EXPECT_EQ(local.m_iType, emSLTLocal);
    EXPECT_EQ(local.m_vecFiles, cfg.m_vecServerLogCfg[0].m_vecFiles);
    // A local source sets no server fields, so these must come back as the constructor's defaults
    // and not as values from the FTP or HTTP source.
    EXPECT_EQ(local.m_FTPServerInfo.m_iPort, 21);
    EXPECT_TRUE(local.m_FTPServerInfo.m_bPassive);
    EXPECT_FALSE(local.m_FTPServerInfo.m_bDelete);
    EXPECT_EQ(local.m_HttpServerInfo.m_iPort, 80);

    const CServerLogCfgData& ftp = back.m_vecServerLogCfg[1];
    EXPECT_EQ(ftp.m_iType, emSLTFTP);
    EXPECT_EQ(ftp.m_FTPServerInfo.m_strServer, "ftp.example.com");
    EXPECT_EQ(ftp.m_FTPServerInfo.m_iPort, 21);
    EXPECT_TRUE(ftp.m_FTPServerInfo.m_bPassive);
    EXPECT_EQ(ftp.m_FTPServerInfo.m_strUser, "ab");
    EXPECT_EQ(ftp.m_FTPServerInfo.m_strPassword, "pw");
    EXPECT_EQ(ftp.m_DownloadCacheInfo.m_iType, 1);
    EXPECT_EQ(ftp.m_DownloadCacheInfo.m_strLocation, "/srv/cache");

    const CServerLogCfgData& http = back.m_vecServerLogCfg[2];
    EXPECT_EQ(http.m_iType, emSLTHTTP);
    EXPECT_EQ(http.m_HttpServerInfo.m_strServerURL, "https://logs.example.com");
    EXPECT_EQ(http.m_HttpServerInfo.m_iPort, 8443);
    EXPECT_EQ(http.m_HttpServerInfo.m_strPassword, cfg.m_vecServerLogCfg[2].m_HttpServerInfo.m_strPassword);
    EXPECT_EQ(http.m_vecFiles, kvector<std::string>{"/access.log"});
}

// The user name takes part in the scrambling. With an empty one the password is written as it is,
// and loading must then not try to unscramble it.
TEST(LogFileCfgData, EmptyUserStoresThePasswordUnchanged) {
    CLogFileCfgData cfg, back;
    CServerLogCfgData ftp;
    ftp.m_iType = emSLTFTP;
    ftp.m_FTPServerInfo.m_strPassword = "plain";
    cfg.m_vecServerLogCfg = {ftp};
    std::string text;
    ASSERT_TRUE(RoundTrip(cfg, back, "logfileoption", &text));
    EXPECT_NE(text.find("password=\"plain\""), std::string::npos);
    EXPECT_EQ(back.m_vecServerLogCfg.at(0).m_FTPServerInfo.m_strPassword, "plain");
}

TEST(LogFileCfgData, RequiredSectionsAndKeys) {
    SectionFile f;
    CLogFileCfgData cfg = ThreeSources();
    std::string text = f.Save("logfileoption", [&](CConfigNode* p) { return cfg.mfn_b_Save(p); });
    // RoundTrip would set the version itself, but the direct loads below don't, so it is held at
    // the current release for the rest of the test.
    ScopedDatVer ver(kdwCurDatFileVer);

    // Only the format section: loads with no sources.
    CLogFileCfgData back;
    // Two stale entries are put in first, so the empty list afterwards proves that loading clears
    // old sources even when the text has none.
    back.m_vecServerLogCfg.resize(2);
    ASSERT_TRUE(back.mfn_b_Load(f.Parse(DropSection(text, "serverlogcfg"), "logfileoption")));
    EXPECT_TRUE(back.m_vecServerLogCfg.empty());

    // The section rows strip the named section from all sources, whereas the line rows cut one
    // line and leave later occurrences. A single missing key in one source therefore fails the
    // whole configuration.
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"no odbc", DropSection(text, "odbc")},
        {"no format", DropSection(text, "format")},
        {"no ftp", DropSection(text, "ftp")},
        {"no http", DropSection(text, "http")},
        {"no downloadcache", DropSection(text, "downloadcache")},
        {"no file", DropLine(text, "file=")},
        {"no passive", DropLine(text, "passive=")},
        {"no serverurl", DropLine(text, "serverurl=")},
        {"no asjusttimespan", DropLine(text, "asjusttimespan=")},
        {"no location", DropLine(text, "location=")},
    };
    for (const Case& c : cases) {
        CLogFileCfgData partial;
        // Parse replaces the manager that owns the previous section, so its result is used at once
        // and not kept across rows.
        EXPECT_FALSE(partial.mfn_b_Load(f.Parse(c.text, "logfileoption"))) << c.what;
    }

    // A failing source is not appended.
    CLogFileCfgData partial;
    EXPECT_FALSE(partial.mfn_b_Load(f.Parse(DropSection(text, "odbc"), "logfileoption")));
    EXPECT_TRUE(partial.m_vecServerLogCfg.empty());
}

TEST(ODBCInfo, FieldMappingIsGatedByVersionAndLogInfoHasNoPassword) {
    CODBCInfo odbc;
    odbc.m_strConnectName = "dsn";
    odbc.m_strTableName = "hits";
    odbc.m_strUser = "u";
    odbc.m_strPassword = "topsecret";
    odbc.m_vecFieldMapping = {"date", "time"};
    SectionFile f;
    // The same text feeds both loads below, so any difference between them comes from the version
    // alone.
    std::string text = f.Save("odbc", [&](CConfigNode* p) { return odbc.mfn_b_Save(p); });
    EXPECT_EQ(text.find("topsecret"), std::string::npos);
    {
        // At 0x30301 the mapping is ignored although the text contains it, and the load still
        // succeeds with the password restored. At 0x30302, one higher, the mapping is read.
        ScopedDatVer ver(0x30301);
        CODBCInfo back;
        ASSERT_TRUE(back.mfn_b_Load(f.Parse(text, "odbc")));
        EXPECT_TRUE(back.m_vecFieldMapping.empty());
        EXPECT_EQ(back.m_strPassword, "topsecret");
    }
    {
        ScopedDatVer ver(0x30302);
        CODBCInfo back;
        ASSERT_TRUE(back.mfn_b_Load(f.Parse(text, "odbc")));
        EXPECT_EQ(back.m_vecFieldMapping, odbc.m_vecFieldMapping);
    }
    // The whole line is compared, trailing space included, so adding the password or any other
    // field to the log text would fail here.
    EXPECT_EQ(odbc.mfn_s_LogInfo(), "ODBC Info: Connect: dsn ; Table: hits ; User: u ");
}

}  // namespace
