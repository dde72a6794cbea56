// Records, value conversion and in-place line splitting.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "loginput/LogField.h"
#include "loginput/LogFormatDetector.h"
#include "loginput/LogLineSplitter.h"
#include "loginput/LogValueParser.h"

namespace {

// A line in a writable block that ends like the reader's buffer: LF, NUL.
struct SLine {
    // The text is owned and writable because the splitter cuts columns in place. The NUL is pushed
    // as a counted character, so it lies inside text.size() just after the LF.
    explicit SLine(const std::string& s) : text(s + "\n") { text.push_back('\0'); }
    char* begin() { return text.data(); }
    // Finds the first LF, so a line given with one inside would end there. The search goes by size
    // and passes over NUL bytes in the line. Look the end up before splitting, which may change
    // the text.
    char* lineEnd() { return static_cast<char*>(std::memchr(text.data(), '\n', text.size())); }
    std::string text;
};

// An absent column has a null text, which a std::string cannot be built from. The marker also
// keeps "absent" apart from "present but empty" in the comparisons.
std::string Text(const CKField& r, ELogFileFieldType e) {
    const char* p = r.mfn_pcsz_GetText(e);
    return p ? p : "<null>";
}

// Splits one line (given without its LF) with a layout into a fresh record.
CKField Split(SLine& line, ELogFileFormat eFormat, const CLogFieldLayout& layout, ELogDateFormat eOrder) {
    // The record is reset before anything is stored, so columns the line lacks read as null or 0
    // instead of leftovers.
    CKField r;
    fn_v_ResetValue(&r);
    // The format decides only how columns are separated and quoted; which field each column fills
    // comes from the layout, in order. The columns are cut in the line itself, so each SLine is
    // split once.
    fn_pch_SplitLogLine(line.begin(), line.lineEnd(), fn_e_GetSplitFamily(eFormat), layout.data(), layout.size(),
                        eOrder, r);
    // Has to follow the split, as it works from the columns found: date plus time becomes
    // emLFFTCLFTime, and the two byte counts become emLFFTBytes.
    fn_v_CombineValue(&r);
    return r;
}

CLogFieldLayout Combined() {
    CLogFieldLayout l;
    fn_v_GetCombinedLayout(l);
    return l;
}

}  // namespace

// The name table is indexed by the enum, so a name missing in the middle would shift the ones
// after it. It holds one entry more than there are types, a closing null.
TEST(LogField, TablesAndKinds) {
    EXPECT_STREQ(g_aszFieldName[emLFFTRemoteHost], "emLFFTRemoteHost");
    EXPECT_STREQ(g_aszFieldName[emLFFTSenderAddress], "emLFFTSenderAddress");
    EXPECT_EQ(g_aszFieldName[kLogFieldTypeCount], nullptr);
    EXPECT_EQ(fn_e_GetVarTypeOfLogFieldType(emLFFTSCBytes), emVTInteger);
    EXPECT_EQ(fn_e_GetVarTypeOfLogFieldType(emLFFTCLFTime), emVTCLFTime);
    // Numbers without a kind of their own, a negative one among them, get emVTUnknown.
    for (int e : {31, -2, 42}) EXPECT_EQ(fn_e_GetVarTypeOfLogFieldType(static_cast<ELogFileFieldType>(e)), emVTUnknown);
}

// A wanted 0 means the text was refused. Zones are left out of the sum: 13:55:36 -0700 is
// 971136000 for the day plus 50136 for the clock time, with no 25200 added. Two-digit years up to
// 70 fall in the 2000s and 71 in the 1900s. The year 67536 is there because it would become 2000
// if cut to 16 bits.
TEST(LogField, TimesAndDatesByOrder) {
    struct Case {
        const char* text;
        int kind;  // 0 CLF time, 1 date, 2 time of day
        ELogDateFormat order;
        // Seconds since 1970 for the first two kinds, seconds into the day for the third: 12:34:56
        // is 43200 + 2040 + 56 = 45296.
        int64_t want;
    } cases[] = {
        {"[10/Oct/2000:13:55:36 -0700]", 0, emLDFDMY, 971186136},  // zone ignored
        {"[10/Oct/2000:13:55:36 -0700]", 0, emLDFUnknown, 0},  // "Oct" read as the day
        {"[1/Oct/2000:13:55:36", 0, emLDFDMY, 970408536},  // one-digit day, no fast path
        {"10/Oct/2000:13:55:360", 0, emLDFDMY, 0},  // second 360
        {"[31/Dec/2099:23:59:59 +0000]", 0, emLDFDMY, 4102444799},  // the last readable year
        {"[01/Jan/2100:00:00:00 +0000]", 0, emLDFDMY, 0},
        {"[10/oct/2000:13:55:36", 0, emLDFDMY, 0},  // month names are case-sensitive
        {"[10/Oct/2000:25:00:00", 0, emLDFDMY, 0},
        {"[10/Oct/2000", 0, emLDFDMY, 0},  // no time
        // Days the month does not have are no dates (not the next month's).
        {"[31/Feb/2025:10:00:00 +0000]", 0, emLDFDMY, 0},
        {"[29/Feb/2025:10:00:00 +0000]", 0, emLDFDMY, 0},
        {"[29/Feb/2024:10:00:00 +0000]", 0, emLDFDMY, 1709200800},  // leap year
        {"[29/Feb/2000:00:00:00 +0000]", 0, emLDFDMY, 951782400},  // divisible by 400
        {"[29/Feb/2100:00:00:00 +0000]", 0, emLDFDMY, 0},
        {"[31/Apr/2025:10:00:00", 0, emLDFDMY, 0},
        {"[30/Apr/2025:10:00:00", 0, emLDFDMY, 1746007200},
        {"2025-02-29", 1, emLDFYMD, 0},
        {"2025-06-31", 1, emLDFYMD, 0},
        {"1900-02-29", 1, emLDFYMD, 0},
        {"2009-03-15", 1, emLDFYMD, 1237075200},
        {"2009-15-03", 1, emLDFYDM, 1237075200},
        {"03/15/09", 1, emLDFMDY, 1237075200},
        {"15/03/70", 1, emLDFDMY, 3162067200},  // 2070-03-15
        {"15/03/71", 1, emLDFDMY, 37843200},  // 1971-03-15
        {"2009-13-01", 1, emLDFYMD, 0},
        {"2009-03", 1, emLDFYMD, 0},
        {"67536/03/15", 1, emLDFYMD, 0},  // would wrap in 16 bits
        {"12:34:56", 2, emLDFUnknown, 45296},
        {"7:55:20", 2, emLDFUnknown, 28520},
        {"24:00:00", 2, emLDFUnknown, 86400},
        {"25:00:00", 2, emLDFUnknown, 0},
        {"12:34", 2, emLDFUnknown, 0},
        {"ab:cd:ef", 2, emLDFUnknown, 0},
    };
    // The cached parsers give the same, twice over (a miss, then a hit),
    // with one cache per kind carried from case to case.
    SLogDayCache clfCache, dateCache;
    // Pass 0 calls the parsers without a cache; passes 1 and 2 hand in the caches, which are kept
    // between cases and passes. Times of day have no cached form and are simply parsed again.
    for (int iPass = 0; iPass < 3; ++iPass) {
        for (const Case& c : cases) {
            int64_t got =
                c.kind == 0
                    ? (iPass ? fn_i64_ParseCLFTime(c.text, c.order, clfCache) : fn_i64_ParseCLFTime(c.text, c.order))
                : c.kind == 1
                    ? (iPass ? fn_i64_ParseDate(c.text, c.order, dateCache) : fn_i64_ParseDate(c.text, c.order))
                    : fn_i64_ParseTimeOfDay(c.text);
            EXPECT_EQ(got, c.want) << c.text << " order " << c.order << " pass " << iPass;
        }
    }
}

// The day cache keys on the date text and the order: the same text read in
// another order, a bad day after a good one, and a bad time of a cached day
// are all read as without the cache.
TEST(LogField, DayCacheKeysOnTextAndOrder) {
    // The order of these entries is the test, as one cache sees them all. The first stores a day,
    // the second reads the same text in an order that makes it invalid, and the third must get the
    // good day back. Hour 24 is allowed and gives 971136000 + 86400 = 971222400, the same second
    // as midnight of 11 October in the last entry.
    struct {
        const char* text;
        ELogDateFormat order;
        int64_t want;
    } seq[] = {
        {"[10/Oct/2000:13:55:36 -0700]", emLDFDMY, 971186136}, {"[10/Oct/2000:13:55:36 -0700]", emLDFUnknown, 0},
        {"[10/Oct/2000:13:55:37 -0700]", emLDFDMY, 971186137}, {"[10/Oct/2000:25:00:00 -0700]", emLDFDMY, 0},
        {"[10/Oct/2000:24:00:00 -0700]", emLDFDMY, 971222400}, {"[32/Oct/2000:13:55:36 -0700]", emLDFDMY, 0},
        {"[32/Oct/2000:13:55:37 -0700]", emLDFDMY, 0},         {"[11/Oct/2000:00:00:00 -0700]", emLDFDMY, 971222400},
    };
    SLogDayCache cache;
    for (const auto& c : seq) EXPECT_EQ(fn_i64_ParseCLFTime(c.text, c.order, cache), c.want) << c.text << c.order;
}

// The derived fields are checked beside the columns they come from. Here the day 1237075200 plus
// 37230 seconds for 10:20:30 gives 1237112430, and 500 + 120 gives 620.
TEST(LogField, CombinationAddsDateTimeAndBytesIn64Bits) {
    CLogFieldLayout layout = {emLFFTDate, emLFFTTime, emLFFTSCBytes, emLFFTCSBytes};
    SLine w3c("2009-03-15 10:20:30 500 120");
    CKField r = Split(w3c, emLFFW3C, layout, emLDFYMD);
    EXPECT_EQ(r.mfn_i64_GetValue(emLFFTCLFTime), 1237112430);
    EXPECT_EQ(r.mfn_i64_GetValue(emLFFTBytes), 620);

    // A "-" adds nothing to the sum, so one known count is enough for a total.
    SLine onlySc("2009-03-15 10:20:30 500 -");
    EXPECT_EQ(Split(onlySc, emLFFW3C, layout, emLDFYMD).mfn_i64_GetValue(emLFFTBytes), 500);
    SLine none("- - - -");
    r = Split(none, emLFFW3C, layout, emLDFYMD);
    EXPECT_EQ(r.mfn_i64_GetValue(emLFFTBytes), 0);
    EXPECT_EQ(r.mfn_i64_GetValue(emLFFTCLFTime), 0);  // no date: no time

    // Both counts are past 32 bits. The second is exactly 2 to the power 32 and would vanish as 0
    // if it were narrowed on the way.
    SLine big("2009-03-15 10:20:30 5000000000 4294967296");
    EXPECT_EQ(Split(big, emLFFW3C, layout, emLDFYMD).mfn_i64_GetValue(emLFFTBytes), 9294967296);
    // The 20-digit number stops at the largest 64-bit value. Adding the second column, already at
    // that limit, must stay there too; a plain sum would wrap to -2.
    SLine huge("2009-03-15 10:20:30 99999999999999999999 9223372036854775807");
    r = Split(huge, emLFFW3C, layout, emLDFYMD);
    EXPECT_EQ(r.mfn_i64_GetValue(emLFFTSCBytes), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(r.mfn_i64_GetValue(emLFFTBytes), std::numeric_limits<int64_t>::max());
    // Leading blanks and a sign are accepted and reading stops at the first character that is not
    // a digit; with no digit at all the result is 0.
    EXPECT_EQ(fn_i64_ParseInteger("  -42x"), -42);
    EXPECT_EQ(fn_i64_ParseInteger("x42"), 0);
}

// The line is taken as up to three words and anything after the third is dropped, so "GET /a b c"
// has protocol "b". Only the second word is searched for "?", and its first one divides file from
// query: "/a?b?c" gives "/a" and "b?c". A piece that comes out empty is reported as null.
TEST(LogField, RequestLineAndUrlAreCutInPlace) {
    struct Case {
        const char* line;
        const char* method;
        const char* file;
        const char* query;
        const char* proto;
    } cases[] = {
        {"GET /a/b.html?x=1 HTTP/1.1", "GET", "/a/b.html", "x=1", "HTTP/1.1"},
        {"GET /a b", "GET", "/a", "<null>", "b"},
        {"GET /a b c", "GET", "/a", "<null>", "b"},
        {"GET", "GET", "<null>", "<null>", "<null>"},
        {"GET /x?", "GET", "/x", "<null>", "<null>"},
        {"GET /x?a b?c HTTP/1.0", "GET", "/x", "a", "b?c"},
        {"GET /a?b?c d", "GET", "/a", "b?c", "d"},
        {"GET ?q HTTP/1.0", "GET", "<null>", "q", "HTTP/1.0"},
        {"GET /x?a", "GET", "/x", "a", "<null>"},
    };
    for (const Case& c : cases) {
        // A fresh writable copy for each case, since the call cuts the text it is given and a
        // string literal must not be written to.
        std::string s = c.line;
        CKField r;
        fn_v_ResetValue(&r);
        fn_v_SetItemValue(r, emLFFTFirstLineofRequest, s.data(), emLDFUnknown);
        EXPECT_EQ(Text(r, emLFFTMethod), c.method) << c.line;
        // After the cut, the field for the whole request line reads as the method alone. Code that
        // wants the full line has to take it before this step.
        EXPECT_EQ(Text(r, emLFFTFirstLineofRequest), c.method) << c.line;
        EXPECT_EQ(Text(r, emLFFTFileName), c.file) << c.line;
        EXPECT_EQ(Text(r, emLFFTQueryString), c.query) << c.line;
        EXPECT_EQ(Text(r, emLFFTRequestProtocol), c.proto) << c.line;
    }
    std::string url = "/a/b.html?x=1 y";
    CKField r;
    fn_v_ResetValue(&r);
    // A URL column has no method or protocol around it, but a blank still ends it, so the " y" is
    // dropped from the query.
    fn_v_SetItemValue(r, emLFFTRequestURL, url.data(), emLDFUnknown);
    EXPECT_EQ(Text(r, emLFFTFileName), "/a/b.html");
    EXPECT_EQ(Text(r, emLFFTQueryString), "x=1");
}

// The single quoted request column fills several fields, here file and query, while status stays
// text and the byte count is read as a number. The time column holds a blank, which its brackets
// keep from splitting it.
TEST(LineSplit, CombinedLine) {
    SLine line(
        "10.0.0.1 - bob [10/Oct/2000:13:55:36 -0700] \"GET /a.gif?x=1 HTTP/1.0\" 200 2326 "
        "\"http://example.com/\" \"Mozilla/4.08 [en] (Win98)\"");
    CKField r = Split(line, emLFFNCSACombined, Combined(), emLDFDMY);
    EXPECT_EQ(Text(r, emLFFTRemoteHost), "10.0.0.1");
    EXPECT_EQ(Text(r, emLFFTRemoteLogName), "<null>");  // "-"
    EXPECT_EQ(Text(r, emLFFTRemoteUserName), "bob");
    EXPECT_EQ(r.mfn_i64_GetValue(emLFFTCLFTime), 971186136);
    EXPECT_EQ(Text(r, emLFFTFileName), "/a.gif");
    EXPECT_EQ(Text(r, emLFFTQueryString), "x=1");
    EXPECT_EQ(Text(r, emLFFTHTTPStatus), "200");
    EXPECT_EQ(r.mfn_i64_GetValue(emLFFTBytes), 2326);
    EXPECT_EQ(Text(r, emLFFTReferrer), "http://example.com/");
    EXPECT_EQ(Text(r, emLFFTUserAgent), "Mozilla/4.08 [en] (Win98)");
}

TEST(LineSplit, QuotesBracketsAndEscapes) {
    // A quote ends a quoted column; an Apache-escaped quote (\") does not.
    SLine quote("h - - [10/Oct/2000:13:55:36 -0700] \"GET /a\"b HTTP/1.0\" 200 1 \"-\" \"ua\"");
    CKField r = Split(quote, emLFFNCSACombined, Combined(), emLDFDMY);
    // The stray quote closes the request after "/a", and the rest of the intended request falls
    // outside the column.
    EXPECT_EQ(Text(r, emLFFTFileName), "/a");

    // In the text itself each inner quote has one backslash before it. The column runs on to the
    // real closing quote, which the 404 in its proper place confirms, and the backslashes stay in
    // the file name, not being removed.
    SLine escaped(
        "h - - [22/Apr/2004:11:53:29 -0400] \"GET /x<script>alert(\\\"V\\\")</script>.jsp HTTP/1.0\" 404 328 "
        "\"-\" \"Nikto\"");
    r = Split(escaped, emLFFNCSACombined, Combined(), emLDFDMY);
    EXPECT_EQ(Text(r, emLFFTFileName), "/x<script>alert(\\\"V\\\")</script>.jsp");
    EXPECT_EQ(Text(r, emLFFTHTTPStatus), "404");
    EXPECT_EQ(Text(r, emLFFTUserAgent), "Nikto");

    // The text holds two backslashes before the closing quote. They pair up with each other, so
    // the quote is not escaped and ends the column. Looking only at the one character before the
    // quote would run the request on into the status, which the "200" below rules out.
    SLine backslashAtEnd("h - - [10/Oct/2000:13:55:36 -0700] \"GET /dir\\\\\" 200 5 \"-\" \"ua\"");
    r = Split(backslashAtEnd, emLFFNCSACombined, Combined(), emLDFDMY);
    EXPECT_EQ(Text(r, emLFFTFileName), "/dir\\\\");
    EXPECT_EQ(Text(r, emLFFTHTTPStatus), "200");

    // A "[" column ends at the first "]", whatever is inside.
    SLine bracket("h - - [10/Oct/2000:13:55:36 \"x] \"GET / HTTP/1.0\" 200 1");
    // The quote inside the brackets opens nothing, and the odd tail after the seconds does not
    // spoil the time. The line stops after the byte count, so the combined layout's last columns
    // have nothing to take.
    r = Split(bracket, emLFFNCSACommon, Combined(), emLDFDMY);
    EXPECT_EQ(r.mfn_i64_GetValue(emLFFTCLFTime), 971186136);
    EXPECT_EQ(Text(r, emLFFTHTTPStatus), "200");
}

TEST(LineSplit, ShortAndBrokenLinesStayInsideTheLine) {
    // Fewer columns than the layout: the rest stays empty.
    SLine shortLine("10.0.0.1 - -");
    CKField r = Split(shortLine, emLFFNCSACombined, Combined(), emLDFDMY);
    EXPECT_EQ(Text(r, emLFFTRemoteHost), "10.0.0.1");
    EXPECT_EQ(r.mfn_i64_GetValue(emLFFTCLFTime), 0);

    // The line's own LF bounds every form of column, and the byte after the
    // LF is never the start of a column.
    const std::string broken[] = {
        "h - - [10/Oct/2000:13:55:36 \"GET /never closed",
        "h - - [10/Oct/2000:13:55:36 -0700",
        "h - - \\\"abc\\\"",
        "h - - \\\"abc",
        "h \"a\"",
        "h \"a\"\r",
        std::string("h\0 - \0\0 [x]", 11),
    };
    // A second line follows in the same block, as in a buffer of many lines, so a column running
    // too far would have real text to damage.
    for (const std::string& s : broken) {
        std::string text = s + "\nNEXT LINE\n";
        text.push_back('\0');
        // Searching by size matters for the last case, whose 11 characters include NULs; a search
        // that stops at a NUL would miss the LF.
        char* pEnd = static_cast<char*>(std::memchr(text.data(), '\n', text.size()));
        CKField rec;
        fn_v_ResetValue(&rec);
        CLogFieldLayout layout = Combined();
        // Called directly, not through Split, because the returned position is what is under test.
        char* pNext = fn_pch_SplitLogLine(text.data(), pEnd, emSFNCSA, layout.data(), layout.size(), emLDFDMY, rec);
        // One past the LF is the start of the next line and the furthest allowed; beyond that, the
        // caller would lose the beginning of the next line.
        EXPECT_LE(pNext, pEnd + 1) << s;
        // The nine characters after the LF must be untouched, which would catch a terminator
        // written too far.
        EXPECT_EQ(std::string(pEnd + 1, 9), "NEXT LINE") << s;
    }
}

TEST(LineSplit, W3CAndCommaFamilies) {
    CLogFieldLayout w3c = {emLFFTDate, emLFFTTime, emLFFTRemoteHost, emLFFTFileName, emLFFTHTTPStatus};
    // The line ends in CR before its LF, and the CR must not stick to the last column: the status
    // is "200", with nothing after it.
    SLine crlf("2009-11-01 01:25:43 1.2.3.4 \"/a\" 200\r");
    CKField r = Split(crlf, emLFFW3C, w3c, emLDFYMD);
    EXPECT_EQ(Text(r, emLFFTFileName), "\"/a\"");  // quotes mean nothing here
    EXPECT_EQ(Text(r, emLFFTHTTPStatus), "200");
    EXPECT_EQ(r.mfn_i64_GetValue(emLFFTCLFTime), 1257038743);

    // Here a comma ends a column and the blank after it is not part of the next, so the name is
    // "SERVER" without a leading space. The line also closes with a comma, after the "-" that
    // leaves the query empty.
    SLine comma(
        "192.168.1.1, -, 03/20/98, 7:55:20, SVC1, SERVER, 10.0.0.1, 4502, 163, 3223, 200, 0, GET, /index.htm, -,");
    CLogFieldLayout layout;
    fn_v_GetCommaLayout(layout);
    r = Split(comma, emLFFIISComma, layout, emLDFMDY);
    EXPECT_EQ(Text(r, emLFFTRemoteHost), "192.168.1.1");
    EXPECT_EQ(Text(r, emLFFTServerName), "SERVER");
    EXPECT_EQ(r.mfn_i64_GetValue(emLFFTCLFTime), 890380520);  // 1998-03-20 07:55:20
    // The two byte columns are added by the combining step, just as for the other family, giving
    // 3386.
    EXPECT_EQ(r.mfn_i64_GetValue(emLFFTBytes), 163 + 3223);
    EXPECT_EQ(Text(r, emLFFTMethod), "GET");
    EXPECT_EQ(Text(r, emLFFTFileName), "/index.htm");
    EXPECT_EQ(Text(r, emLFFTQueryString), "<null>");
}
