// Format detection, layouts and date-order detection over file heads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loginput/LogFormatDetector.h"

namespace {

int Size(const std::string& s) { return static_cast<int>(s.size()); }

CLogFieldLayout L(std::initializer_list<ELogFileFieldType> a) {
    CLogFieldLayout l;
    for (ELogFileFieldType t : a) l.push_back(t);
    return l;
}

// This layout and the two below hold the same nine columns in the same order. They differ only in
// the host name: absent here, in front in kHostFirst, and after the byte count in kHostAfterBytes.
const CLogFieldLayout kCombined =
    L({emLFFTRemoteHost, emLFFTRemoteLogName, emLFFTRemoteUserName, emLFFTCLFTime, emLFFTFirstLineofRequest,
       emLFFTHTTPStatus, emLFFTSCBytes, emLFFTReferrer, emLFFTUserAgent});
const CLogFieldLayout kHostFirst =
    L({emLFFTCSHostName, emLFFTRemoteHost, emLFFTRemoteLogName, emLFFTRemoteUserName, emLFFTCLFTime,
       emLFFTFirstLineofRequest, emLFFTHTTPStatus, emLFFTSCBytes, emLFFTReferrer, emLFFTUserAgent});
const CLogFieldLayout kHostAfterBytes =
    L({emLFFTRemoteHost, emLFFTRemoteLogName, emLFFTRemoteUserName, emLFFTCLFTime, emLFFTFirstLineofRequest,
       emLFFTHTTPStatus, emLFFTSCBytes, emLFFTCSHostName, emLFFTReferrer, emLFFTUserAgent});

// Splits into seven tokens, since the bracketed time and the quoted request count as one each. The
// line end belongs to it, so copies can be joined into heads of several lines.
const char kCommon[] = "127.0.0.1 - - [10/Oct/2000:13:55:36 -0700] \"GET /a.gif HTTP/1.0\" 200 2326\n";

}  // namespace

TEST(FormatDetect, FormatOfFileHeads) {
    struct Case {
        std::string head;
        bool ok;
        ELogFileFormat want;
    } cases[] = {
        {"#Software: Microsoft Internet Information Services 7.0\r\n2009-01-01 00:00:00 x\r\n", true, emLFFW3C},
        {"#Software: MICROSOFT INTERNET INFORMATION SERVICES\nx\n", true, emLFFW3C},
        {"#Version: 1.0\n#FIELDS: date time\n", true, emLFFW3C},
        {"first line only", true, emLFFApache},
        {std::string(kCommon), true, emLFFApache},
        {std::string(kCommon) + kCommon, true, emLFFApache},
        {std::string(kCommon) + kCommon + kCommon, true, emLFFApache},
        {"a\nb\n192.168.1.1, -, 03/20/98, 7:55:20, SVC1, SERVER, 10.0.0.1, 4502, 163, 3223, 200, 0, GET, "
         "/index.htm, -,\n",
         true, emLFFIISComma},
        {"a\nb\n#c\n#d\n1.2.3.4, x\n", true, emLFFIISComma},
        {"a\nb\n#comment without line end", false, emLFFUnknown},
        {"a\nb\n\"\" x\n", true, emLFFUnknown},  // empty first token: undecided
        {"", false, emLFFUnknown},
    };
    // The return value and the format are separate results. A head whose sampled line starts with
    // an empty token returns true with emLFFUnknown, while a head with no line to sample returns
    // false with the same format.
    for (const Case& c : cases) {
        // No case expects emLFFAutoDetect, so an output that was never written would show up.
        ELogFileFormat e = emLFFAutoDetect;
        EXPECT_EQ(fn_b_CheckLogFileFormat(c.head.data(), Size(c.head), e), c.ok) << c.head;
        EXPECT_EQ(e, c.want) << c.head;
    }
}

TEST(FormatDetect, W3CFieldsLine) {
    CLogFieldLayout l;
    std::string head = "#Version: 1.0\r\n#Fields: date time c-ip cs-method cs-uri-stem sc-status\r\n";
    ASSERT_TRUE(fn_b_BuildFieldArrayFromIISLogFile(head.data(), Size(head), l));
    EXPECT_EQ(l, L({emLFFTDate, emLFFTTime, emLFFTRemoteHost, emLFFTMethod, emLFFTFileName, emLFFTHTTPStatus}));

    // Letter case and repeated spaces do not matter. The unknown name x-extra still takes a place
    // as emLFFTUnknown; dropping it would shift the columns after it by one.
    head = "#FIELDS:  Date  x-extra CS(User-Agent) sc-bytes\n";
    ASSERT_TRUE(fn_b_BuildFieldArrayFromIISLogFile(head.data(), Size(head), l));
    EXPECT_EQ(l, L({emLFFTDate, emLFFTUnknown, emLFFTUserAgent, emLFFTSCBytes}));

    head = "#Fields: date time";  // the last name is cut by the end of the data
    // The layout still holds the four fields of the previous call, so a result of one field also
    // shows that the call starts from an empty list.
    ASSERT_TRUE(fn_b_BuildFieldArrayFromIISLogFile(head.data(), Size(head), l));
    EXPECT_EQ(l, L({emLFFTDate}));

    head = "#Fields:   \r\n";
    // A field line without any names is a failure. It does not fall back to the comma layout, as a
    // head with no field line does below.
    EXPECT_FALSE(fn_b_BuildFieldArrayFromIISLogFile(head.data(), Size(head), l));

    head = "#Software: Internet Information Services\n";  // no field line: comma layout
    ASSERT_TRUE(fn_b_BuildFieldArrayFromIISLogFile(head.data(), Size(head), l));
    // Fifteen is also the number of comma-separated values in the IIS line of the format test
    // above.
    EXPECT_EQ(l.size(), 15u);
}

TEST(FormatDetect, SampleLineRules) {
    struct Case {
        std::string sample;  // the second line of the head
        bool ok;
        CLogFieldLayout want;
    } cases[] = {
        {kCommon, true, kCombined},  // 7 tokens
        {std::string("www.example.com ") + kCommon, true, kHostFirst},  // 8, "[" in token 4
        {"127.0.0.1 - - [10/Oct/2000:13:55:36] \"GET / HTTP/1.0\" 200 1 \"-\"\n", true, kCombined},  // 8, "[" in 3
        {"127.0.0.1 - - [10/Oct/2000:13:55:36 -0700] \"GET / HTTP/1.0\" 200 1 \"-\" \"UA\"\n", true, kCombined},
        {"127.0.0.1 - - [10/Oct/2000:13:55:36 -0700] \"GET / HTTP/1.0\" 200 1 www.a.com \"-\" \"UA\" x\n", true,
         kHostAfterBytes},  // 11, "." in token 7
        {"a b c d e f g h i j k l\n", false, {}},  // 12 tokens, no "["
        {"a b c\n", true, {}},  // 6 or fewer: empty layout
    };
    // The notes in the table count tokens from 0. The layout may be longer than the sample: the
    // seven tokens of kCommon still select the nine columns of kCombined.
    for (const Case& c : cases) {
        // The sample stands on the third line of the head but is the second data line, because the
        // comment line between does not count.
        std::string head = "#first line\n#comment\n" + c.sample;
        CLogFieldLayout l;
        EXPECT_EQ(fn_b_BuildFieldArrayFromApacheLogFile(head.data(), Size(head), l), c.ok) << c.sample;
        // Compared for failed cases too: the line of 12 tokens must leave the layout empty.
        EXPECT_EQ(l, c.want) << c.sample;
    }
    // A file of one data line samples that line, so its one request is read.
    CLogFieldLayout l;
    std::string one = kCommon;
    EXPECT_TRUE(fn_b_BuildFieldArrayFromApacheLogFile(one.data(), Size(one), l));
    EXPECT_EQ(l, kCombined);
    std::string comment = "#only a comment\n";
    // A head with only comment lines has no data line to sample, so the call fails instead of
    // returning an empty layout.
    EXPECT_FALSE(fn_b_BuildFieldArrayFromApacheLogFile(comment.data(), Size(comment), l));
}

TEST(FormatDetect, Tokenizer) {
    std::vector<std::string> t;
    // The second of two spaces yields an empty token. Quotes are stripped but brackets stay, and
    // an escaped quote does not end its token and keeps its backslash.
    std::string line = "a  \"b c\" [d e] \"f\\\"g\" \"open\n";
    ASSERT_TRUE(fn_b_ParseOneLine(line.data(), t, Size(line)));
    EXPECT_EQ(t, (std::vector<std::string>{"a", "", "b c", "[d e]", "f\\\"g"}));  // the open quote is dropped
    line = "   \n";
    EXPECT_FALSE(fn_b_ParseOneLine(line.data(), t, Size(line)));
    // The length decides and not the content of the buffer: with 0 there is nothing to read,
    // although line still holds text.
    EXPECT_FALSE(fn_b_ParseOneLine(line.data(), t, 0));
}

TEST(FormatDetect, CustomFormatStrings) {
    CLogFieldLayout l;
    fn_v_BuildFieldArrayFromCustomLogDefine("%h %l %u %t %r %>s %b %{Referer}i %{User-agent}i", l);
    EXPECT_EQ(l, kCombined);
    // Quotes around a directive must not add columns or change them, so this gives the same layout
    // as the form without quotes.
    fn_v_BuildFieldArrayFromCustomLogDefine("%h %l %u %t \"%r\" %>s %b \"%{Referer}i\" \"%{User-agent}i\"", l);
    EXPECT_EQ(l, kCombined);
    // The first 15 directives give one column each, both cookie forms ending as emLFFTCookie. The
    // last four pieces together add a single emLFFTUnknown, which makes 16 columns.
    fn_v_BuildFieldArrayFromCustomLogDefine("%v %a %A %p %m %H %U %q %f %I %O %T %P %C %{SaneCookie}i %{X}i %z %>x %",
                                            l);
    EXPECT_EQ(l, L({emLFFTCSHostName, emLFFTRemoteHost, emLFFTServerIP, emLFFTServerPort, emLFFTMethod,
                    emLFFTRequestProtocol, emLFFTRequestURL, emLFFTQueryString, emLFFTFileName, emLFFTCSBytes,
                    emLFFTSCBytes, emLFFTTimeTaken, emLFFTProcessID, emLFFTCookie, emLFFTCookie, emLFFTUnknown}));
    fn_v_BuildFieldArrayFromCustomLogDefine("", l);
    EXPECT_TRUE(l.empty());
    // The unclosed brace adds no column, and what was read before it is kept.
    fn_v_BuildFieldArrayFromCustomLogDefine("%h %{unclosed", l);
    EXPECT_EQ(l, L({emLFFTRemoteHost}));
}

TEST(FormatDetect, DateOrders) {
    struct Case {
        const char* text;
        ELogDateFormat want;
    } cases[] = {
        {"2009-03-15", emLDFYMD},  {"2009-15-03", emLDFYDM},
        {"15/Mar/2009", emLDFDMY}, {"Mar/15/2009", emLDFMDY},
        {"25/12/2009", emLDFDMY},  {"12/25/2009", emLDFMDY},
        {"10/11/2009", emLDFMDY},  {"2009-Mar-15", emLDFYMD},
        {"2009-15-Mar", emLDFYDM}, {"[10/Oct/2000:13:55:36", emLDFDMY},
    };
    // A number above 12 can only be the day, so "25/12/2009" is day first and "12/25/2009" month
    // first. A month name settles its own place. When both numbers could be months, as in
    // "10/11/2009", month first is expected.
    for (const Case& c : cases) {
        ELogDateFormat e = emLDFUnknown;
        EXPECT_TRUE(fn_b_CheckLogFileDateFormatFromDateStr(c.text, e)) << c.text;
        EXPECT_EQ(e, c.want) << c.text;
    }
    ELogDateFormat e = emLDFUnknown;
    EXPECT_FALSE(fn_b_CheckLogFileDateFormatFromDateStr("", e));

    // From sample lines under their layouts.
    std::string w3c = "#Fields: date time c-ip\r\n#Date: x\r\n2009-03-15 10:20:30 1.2.3.4\r\n";
    // Both lines starting with '#' are passed over, the "#Date:" one included, and the date comes
    // from the column that the layout marks as emLFFTDate.
    ASSERT_TRUE(fn_b_CheckLogFileDateFormat(w3c.data(), Size(w3c), L({emLFFTDate, emLFFTTime, emLFFTRemoteHost}), e));
    EXPECT_EQ(e, emLDFYMD);
    std::string ncsa = std::string(kCommon) + kCommon;
    ASSERT_TRUE(fn_b_CheckLogFileDateFormat(ncsa.data(), Size(ncsa), kCombined, e));
    EXPECT_EQ(e, emLDFDMY);
    // e still holds emLDFDMY from the check before. The call has to reset it, and it reports
    // success although the layout has no date to look at.
    ASSERT_TRUE(fn_b_CheckLogFileDateFormat(ncsa.data(), Size(ncsa), L({emLFFTRemoteHost, emLFFTRemoteLogName}), e));
    EXPECT_EQ(e, emLDFUnknown);  // no date column
    // A one-line head samples its own line.
    EXPECT_TRUE(fn_b_CheckLogFileDateFormat(kCommon, Size(kCommon), kCombined, e));
    EXPECT_EQ(e, emLDFDMY);
}
