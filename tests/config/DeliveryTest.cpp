// Report delivery settings: the conditional parts of a destination and the
// two kinds of mail server section, whose passwords are never written.
#include <gtest/gtest.h>

#include <string>

#include "config/EmailServerOptionData.h"
#include "config/ReportDestinationOption.h"
#include "tests/config/SectionFile.h"

namespace {

using kvsatest::DropLine;
using kvsatest::RoundTrip;
using kvsatest::SectionFile;

// Fills a destination with e-mail and FTP both on, sends it through save and load, then feeds
// hand-written sections to the loader. The second half shows the rule for each part: a part that
// is switched off is neither needed nor read, and one that is switched on must be there or the
// load fails.
TEST(ReportDestinationOption, PartsAreWrittenAndReadOnlyWhenSwitchedOn) {
    CReportDestinationOption dest, back;
    dest.m_bIsEmail = true;
    dest.m_bIsFTP = true;
    dest.m_bWeekly = true;
    dest.m_strExportFolder = "/srv/reports/%projectname%/%profilename%";
    dest.m_EmailReportOption.m_strEmailTo = "ops@example.com";
    dest.m_EmailReportOption.m_bAttachReport = false;
    dest.m_FTPReportOption.m_strPath = "/upload";
    dest.m_FTPReportOption.m_FTPServerInfo.m_strUser = "ab";
    dest.m_FTPReportOption.m_FTPServerInfo.m_strPassword = "pw";
    std::string text;
    ASSERT_TRUE(RoundTrip(dest, back, "destination", &text));
    // The FTP password is stored as two hex digits per byte, each byte XORed with the user name.
    // With "pw" and user "ab", 0x70 ^ 0x61 gives 11 and 0x77 ^ 0x62 gives 15. A change to the user
    // name above changes this expected text as well.
    EXPECT_NE(text.find("password=\"1115\""), std::string::npos) << text;
    // Local delivery was not switched on above, so its true value is the default of a new object,
    // carried through the file.
    EXPECT_TRUE(back.m_bIsEmail && back.m_bIsFTP && back.m_bIsLocal && back.m_bWeekly);
    EXPECT_FALSE(back.m_bDaily || back.m_bMonthly || back.m_bYearly);
    EXPECT_EQ(back.m_strExportFolder, dest.m_strExportFolder);
    EXPECT_EQ(back.m_EmailReportOption.m_strEmailTo, "ops@example.com");
    EXPECT_FALSE(back.m_EmailReportOption.m_bAttachReport);
    EXPECT_EQ(back.m_FTPReportOption.m_strPath, "/upload");
    EXPECT_EQ(back.m_FTPReportOption.m_FTPServerInfo.m_strPassword, "pw");

    SectionFile f;
    // These seven switches are a complete section as long as the three delivery switches are 0.
    const std::string head = "isemail=0\nisftp=0\nislocal=0\ndaily=1\nweekly=0\nmonthly=0\nyearly=0\n";
    CReportDestinationOption off;
    ASSERT_TRUE(off.mfn_b_Load(f.Parse(
        "<destination>\n" + head + "<emailoption>\nemailtto=\"x\"\n</emailoption>\n</destination>\n", "destination")));
    EXPECT_EQ(off.m_strExportFolder, "");
    EXPECT_EQ(off.m_EmailReportOption.m_strEmailTo, "");  // ignored while the switch is off
    EXPECT_TRUE(off.m_bDaily);

    // The count 9 is the length of "isemail=0", so exactly that text is swapped. The e-mail switch
    // is now on with no "emailoption" section to go with it.
    std::string emailOn = head;
    emailOn.replace(emailOn.find("isemail=0"), 9, "isemail=1");
    CReportDestinationOption on;
    EXPECT_FALSE(on.mfn_b_Load(f.Parse("<destination>\n" + emailOn + "</destination>\n", "destination")));
    // With local delivery on, the section lacks the values that go with it, so the load fails here
    // too.
    std::string localOn = head;
    localOn.replace(localOn.find("islocal=0"), 9, "islocal=1");
    EXPECT_FALSE(on.mfn_b_Load(f.Parse("<destination>\n" + localOn + "</destination>\n", "destination")));
    // The schedule switches are required even when no delivery is switched on.
    EXPECT_FALSE(
        on.mfn_b_Load(f.Parse("<destination>\n" + DropLine(head, "yearly") + "</destination>\n", "destination")));
}

// m_iType selects the form of the section: 0, the default, is SMTP and 1 is MAPI. Each form writes
// its own keys.
TEST(EmailServerOptionData, PasswordsAreNeverWritten) {
    CEmailServerOptionData smtp, back;
    smtp.m_strServer = "mail.example.com";
    smtp.m_strAccount = "reports";
    smtp.m_strPassword = "mailsecret";
    smtp.m_bRequireAuth = true;
    std::string text;
    ASSERT_TRUE(RoundTrip(smtp, back, "email", &text));
    EXPECT_EQ(text.find("mailsecret"), std::string::npos);
    EXPECT_NE(text.find("# SMTP server info\n"), std::string::npos);
    // The key itself stays in the file with an empty value, so the loaded object ends up with an
    // empty password.
    EXPECT_NE(text.find("password=\"\""), std::string::npos) << text;
    // An SMTP section carries no "type" line, and a section without one loads as type 0.
    EXPECT_EQ(text.find("type="), std::string::npos);
    EXPECT_EQ(back.m_iType, 0);
    EXPECT_EQ(back.m_strServer, "mail.example.com");
    EXPECT_TRUE(back.m_bRequireAuth);
    EXPECT_EQ(back.m_strPassword, "");

    CEmailServerOptionData mapi, mapiBack;
    mapi.m_iType = 1;
    mapi.m_strMAPIProfile = "Outlook";
    mapi.m_strMAPIPassword = "mapisecret";
    // Set only to show that a MAPI section leaves the SMTP fields out.
    mapi.m_strServer = "not written";
    ASSERT_TRUE(RoundTrip(mapi, mapiBack, "email", &text));
    EXPECT_EQ(text.find("mapisecret"), std::string::npos);
    EXPECT_EQ(text.find("server="), std::string::npos);
    // The type comes before the keys that depend on it. The key names are matched letter for
    // letter, so their spelling is part of the stored form.
    EXPECT_LT(text.find("type=1"), text.find("mapipassoword=\"\""));
    EXPECT_EQ(mapiBack.m_iType, 1);
    EXPECT_EQ(mapiBack.m_strMAPIProfile, "Outlook");

    // A stored password text is kept in memory; a missing SMTP key fails.
    SectionFile f;
    // There is no "type" line here, so these keys are read as an SMTP section.
    const std::string keys =
        "server=\"s\"\nmailfrom=\"f\"\nreplyto=\"r\"\naccount=\"a\"\npassword=\"old\"\nrequireauth=0\nsecurepin=1\n";
    CEmailServerOptionData loaded;
    ASSERT_TRUE(loaded.mfn_b_Load(f.Parse("<email>\n" + keys + "</email>\n", "email")));
    EXPECT_EQ(loaded.m_strPassword, "old");
    EXPECT_TRUE(loaded.m_bSecurePin);
    EXPECT_FALSE(loaded.mfn_b_Load(f.Parse("<email>\n" + DropLine(keys, "replyto") + "</email>\n", "email")));
    EXPECT_FALSE(loaded.mfn_b_Load(f.Parse("<email>\ntype=2\nmapiprofile=\"p\"\n</email>\n", "email")));
}

}  // namespace
