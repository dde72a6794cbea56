#include <gtest/gtest.h>

#include <string>

#include "app/LogSourceAddress.h"
#include "config/ServerLogCfgData.h"

TEST(LogSourceAddress, Forms) {
    struct Case {
        std::string address;
        bool ok;
        int type;
        std::string host, user, password, file;
        int port;
    } cases[] = {
        {"/var/log/access_*.log", true, emSLTLocal, "", "", "", "/var/log/access_*.log", 0},
        {"ftp://", true, emSLTLocal, "", "", "", "ftp://", 0},  // six characters: a local path
        {"ftp://bob:s3cret@logs.example.com:2121/logs/access_*.log", true, emSLTFTP, "logs.example.com", "bob",
         "s3cret", "/logs/access_*.log", 2121},
        {"FTP://host/a.log", true, emSLTFTP, "host", "", "", "/a.log", 21},
        {"http://www.example.com/logs/a.log", true, emSLTHTTP, "www.example.com", "", "", "/logs/a.log", 80},
        {"  http://u:p:q@h:8080/x  ", true, emSLTHTTP, "h", "u", "p:q", "/x", 8080},
        {"ftp://bob@host/a.log", false, 0, "", "", "", "", 0},  // account without ':'
        {"ftp://host", false, 0, "", "", "", "", 0},  // no path
        {"ftp://host:0/a.log", false, 0, "", "", "", "", 0},  // port 0
        {"ftp://host:65535/a.log", true, emSLTFTP, "host", "", "", "/a.log", 65535},
        {"ftp://host:65536/a.log", false, 0, "", "", "", "", 0},
        {"http://host:-80/a.log", false, 0, "", "", "", "", 0},
        {"http://host:99999999999999999999/a.log", false, 0, "", "", "", "", 0},
    };
    for (const auto& c : cases) {
        CServerLogCfgData src;
        src.m_strName = "web1";
        src.m_vecFiles.push_back("stale");
        ASSERT_EQ(fn_b_ParseLogFileStr(c.address, src), c.ok) << c.address;
        EXPECT_EQ(src.m_strName, "web1");
        if (!c.ok) continue;
        EXPECT_EQ(src.m_iType, c.type) << c.address;
        ASSERT_EQ(src.m_vecFiles.size(), 1u) << c.address;
        EXPECT_EQ(src.m_vecFiles[0], c.file) << c.address;
        if (c.type == emSLTFTP) {
            EXPECT_EQ(src.m_FTPServerInfo.m_strServer, c.host);
            EXPECT_EQ(src.m_FTPServerInfo.m_iPort, c.port);
            EXPECT_EQ(src.m_FTPServerInfo.m_strUser, c.user);
            EXPECT_EQ(src.m_FTPServerInfo.m_strPassword, c.password);
        } else if (c.type == emSLTHTTP) {
            EXPECT_EQ(src.m_HttpServerInfo.m_strServerURL, c.host);
            EXPECT_EQ(src.m_HttpServerInfo.m_iPort, c.port);
            EXPECT_EQ(src.m_HttpServerInfo.m_strUser, c.user);
            EXPECT_EQ(src.m_HttpServerInfo.m_strPassword, c.password);
        }
    }
}

TEST(TimeAdjust, Forms) {
    struct Case {
        const char* value;
        long seconds;
    } cases[] = {
        {"", 0},           {"01:30", 5400}, {"-2", -7200},    {"0:0:45", 45},
        {"1:2:3:4", 3723}, {"1h", 0},       {"-0:30", -1800}, {"1:2:3:x", 3723},
    };
    for (const auto& c : cases) EXPECT_EQ(fn_l_ParseTimeAdjust(c.value), c.seconds) << c.value;
}
