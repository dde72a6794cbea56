/*
 * Checks the text made for report values: sizes, percentages, durations, grouped numbers, dates,
 * and titles and addresses escaped for HTML. Most tests walk a table of inputs and expected texts;
 * percentages are also compared with snprintf, and numbers with a stream that uses the same
 * locale. Two settings are shared by the whole process, the date order and the number locale
 * g_loc, and small scope objects restore them. Date checks made outside such a scope rely on the
 * order in force at the start, which puts the year first.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "base/CharsetUtil.h"
#include "base/Format.h"
#include "base/FormatSettings.h"

namespace {

// Sets the date order for one scope.
class ScopedDateFormat {
public:
    // The old order is read in the initializer list, before the body sets the new one; the other
    // way round the destructor would restore the wrong value.
    explicit ScopedDateFormat(int i) : m_iOld(fn_i_GetDateFormat()) { fn_v_SetDateFormat(i); }
    ~ScopedDateFormat() { fn_v_SetDateFormat(m_iOld); }

private:
    int m_iOld;
};

// Puts the number locale back after a test that changes it.
class ScopedNumberLocale {
public:
    // A copied std::locale shares its facets by reference count, so the saved one stays valid
    // while g_loc is replaced.
    ScopedNumberLocale() : m_old(g_loc) {}
    ~ScopedNumberLocale() { g_loc = m_old; }

private:
    std::locale m_old;
};

// Day 5 and month 3 differ, so a swapped order is visible in the text.
const CKTime kThu(2009, 3, 5, 14, 7, 9);  // Thursday

}  // namespace

TEST(FormatSize, UnitsOfPowersOf1024) {
    // Below 1024 the count is written whole; from there on it is divided and gets two decimals, as
    // 1536 / 1024 = 1.50. A negative difference stored as unsigned is a huge number and is shown
    // as 0.
    struct {
        unsigned long bytes;
        const char* text;
    } cases[] = {
        {0, "0&nbsp;Bytes"},
        {1023, "1023&nbsp;Bytes"},
        {1024, "1.00&nbsp;KB"},
        {1536, "1.50&nbsp;KB"},
        {1048576, "1.00&nbsp;MB"},
        {1073741824UL * 3 / 2, "1.50&nbsp;GB"},
        {1099511627776UL, "1.00&nbsp;TB"},
        {static_cast<unsigned long>(-5L), "0&nbsp;Bytes"},  // a negative difference
    };
    for (const auto& c : cases) EXPECT_EQ(fn_s_FormatSize(c.bytes), c.text) << c.bytes;
}

TEST(FormatPercent, Table) {
    const double kNan = std::numeric_limits<double>::quiet_NaN();
    const double kInf = std::numeric_limits<double>::infinity();
    // The ratio is multiplied by 100 and padded to five characters, so 0.05 gives a leading blank.
    // Zero, negative, non-finite and very small ratios give a bare 0.00% without that blank.
    struct {
        double ratio;
        const char* text;
    } cases[] = {
        {0.0, "0.00%"},  {0.000009, "0.00%"}, {0.05, " 5.00%"}, {0.1234, "12.34%"}, {1.0, "100.00%"},
        {-0.5, "0.00%"}, {kNan, "0.00%"},     {kInf, "0.00%"},  {-kInf, "0.00%"},
    };
    for (const auto& c : cases) EXPECT_EQ(fn_s_FormatPercent(c.ratio), c.text) << c.ratio;
    // Every share as printf writes it, about the width and the rounding.
    for (double d : {0.00001, 0.000125, 0.00995, 0.099949, 0.09995, 0.5, 0.12345, 0.99995, 9.99995, 1234.5, 1e20}) {
        // From 0.00001 on the text is printf's, padding included: that ratio gives " 0.00%",
        // whereas 0.000009 in the table above gives "0.00%".
        char buf[512];
        std::snprintf(buf, sizeof buf, "%5.2f%%", d * 100);
        EXPECT_EQ(fn_s_FormatPercent(d), buf) << d;
    }
    for (int i = 1; i <= 100000; i += 7) {
        const double d = i / 100000.0;
        char buf[64];
        std::snprintf(buf, sizeof buf, "%5.2f%%", d * 100);
        // ASSERT stops at the first mismatch, which keeps a systematic error from printing
        // thousands of failures.
        ASSERT_EQ(fn_s_FormatPercent(d), buf) << d;
    }
}

TEST(FormatHour, Table) {
    // The leading part is not padded, the later ones have two digits: 425 is 7 * 60 + 5. Hours are
    // not turned into days, so 90061 seconds read 25:01:01, and negative times count as zero.
    struct {
        long seconds;
        const char* text;
    } cases[] = {
        {0, "0:00"}, {425, "7:05"}, {3599, "59:59"}, {3600, "1:00:00"}, {90061, "25:01:01"}, {-65, "0:00"},
    };
    for (const auto& c : cases) EXPECT_EQ(fn_s_FormatHour(c.seconds), c.text) << c.seconds;
}

TEST(FormatNumber, GroupsWithoutAnInstalledLocale) {
    ScopedNumberLocale keep;
    EXPECT_EQ(fn_s_FormatNumber(1234567), "1234567");  // classic locale: no grouping
    // An unknown name gives false but still changes g_loc, to a built-in form with commas in
    // groups of three.
    EXPECT_FALSE(fn_b_SetNumberLocale("xx_NOWHERE.utf8"));
    EXPECT_EQ(fn_s_FormatNumber(1234567), "1,234,567");
    EXPECT_EQ(fn_s_FormatNumber(999), "999");
    EXPECT_EQ(fn_s_FormatNumber(static_cast<unsigned long>(-3L)), "0");
    EXPECT_EQ(fn_s_FormatFloatingPoint(1234.5), "1,234.50");
    EXPECT_EQ(fn_s_FormatFloatingPoint(std::nan("")), "0.00");
    // Zero digits means the default of two decimals, not none.
    EXPECT_EQ(g_InitVar.FormatNumber(2.0 / 3, 0), "0.67");
    // The signed overload keeps its minus sign, unlike the unsigned one above, which shows a
    // wrapped negative as 0.
    EXPECT_EQ(g_InitVar.FormatNumber(-1234567L), "-1,234,567");
    EXPECT_EQ(fn_s_FormatHour(1234L * 3600 + 5 * 60 + 9), "1,234:05:09");
    // TB is the largest unit, so 1536 of them are grouped instead of moving up a unit.
    EXPECT_EQ(fn_s_FormatSize(1536UL * 1024 * 1024 * 1024 * 1024), "1,536.00&nbsp;TB");
    EXPECT_TRUE(fn_b_SetNumberLocale("C"));
    EXPECT_EQ(fn_s_FormatNumber(1234567), "1234567");
}

namespace {

// A number form of its own: separator, decimal point and group sizes.
class CTestNumPunct : public std::numpunct<char> {
public:
    CTestNumPunct(char cSep, char cDecimal, std::string sGrouping)
        : m_cSep(cSep), m_cDecimal(cDecimal), m_sGrouping(std::move(sGrouping)) {}

protected:
    char do_thousands_sep() const override { return m_cSep; }
    char do_decimal_point() const override { return m_cDecimal; }
    // Each character is a group size counted from the right, and the last one repeats: "\3\2"
    // turns 1234567 into 12.34.567 when the separator is a dot.
    std::string do_grouping() const override { return m_sGrouping; }

private:
    char m_cSep;
    char m_cDecimal;
    std::string m_sGrouping;
};

}  // namespace

TEST(FormatNumber, SameTextAsAStreamInTheNumberLocale) {
    // Whatever the number locale (the classic one, the built-in form, or
    // one with other separators and group sizes), numbers read as a stream
    // imbued with it writes them; a changed locale is seen at once.
    ScopedNumberLocale keep;
    std::vector<std::locale> locales = {std::locale::classic()};
    // Called for its side effect: the built-in form it leaves in g_loc is copied into the list.
    fn_b_SetNumberLocale("xx_NOWHERE.utf8");
    locales.push_back(g_loc);
    // A size of CHAR_MAX or of zero and below ends the grouping, so "\4\x7f" gives 123.4567 for
    // 1234567, while "\1\2\3" gives 1.234.56.7.
    for (const char* pcszGrouping : {"\3", "\3\2", "\1", "\2\0", "\4\x7f", "\0", "", "\xff", "\1\2\3"})
        locales.emplace_back(std::locale::classic(), new CTestNumPunct('.', ',', pcszGrouping));
    // The locale takes ownership of the facet and deletes it with its last copy.
    locales.emplace_back(std::locale::classic(), new CTestNumPunct('\'', '.', "\3"));

    const long kLongs[] = {0, 1, -1, 12, 123, 1234, -1234, 12345, 123456, 1234567, -12345678, 1000000000,
                           std::numeric_limits<long>::max(), std::numeric_limits<long>::min()};
    const double kDoubles[] = {0.0, -0.0, 0.005, 0.125, 1.5, -2.5, 999.995, 1234.5, -1234.5678, 1e6 / 3, 123456789.125,
                               1e15, -9.87654321e17, 1e22, 1.7976931348623157e308, std::nan(""), -HUGE_VAL};
    for (const std::locale& loc : locales) {
        // Assigned directly, without fn_b_SetNumberLocale, so any form the formatter remembers
        // from the previous locale must be noticed as outdated.
        g_loc = loc;
        const std::string sGrouping = std::use_facet<std::numpunct<char>>(loc).grouping();
        for (long n : kLongs) {
            std::ostringstream os;
            os.imbue(loc);
            os << n;
            EXPECT_EQ(g_InitVar.FormatNumber(n), os.str()) << n << " grouping " << sGrouping.size();
        }
        for (double d : kDoubles)
            for (int nDigits : {-1, 0, 1, 2, 3, 6, 17, 60}) {
                std::ostringstream os;
                os.imbue(loc);
                // Spells out the formatter's own rules for the stream: fewer than one digit means
                // two, and NaN or infinity is written as zero.
                os << std::fixed << std::setprecision(nDigits < 1 ? 2 : nDigits) << (std::isfinite(d) ? d : 0.0);
                EXPECT_EQ(g_InitVar.FormatNumber(d, nDigits), os.str()) << d << " to " << nDigits;
            }
    }
}

TEST(FormatNumber, ClassicLocaleNames) {
    for (const char* p : {"", "C", "*", "POSIX", "C.UTF-8", "C.utf8", "C.ISO-8859-1"})
        EXPECT_TRUE(fn_b_IsClassicLocaleName(p)) << p;
    // A leading C is not enough, as Catalan and CA.utf8 show, and a lower-case c does not count
    // either.
    for (const char* p : {"en_US.utf8", "de_DE.UTF-8", "Catalan", "CA.utf8", "c"})
        EXPECT_FALSE(fn_b_IsClassicLocaleName(p)) << p;
}

TEST(FormatDate, OrdersAndStyles) {
    // Order 3 puts the day first, 4 the month first, and 0, 1 and 2 the year first. Styles without
    // a form of their own, here 7 and -1, fall back to style 0.
    struct {
        int order;
        int style;
        const char* text;
    } cases[] = {
        {3, 0, "05/03/2009"},
        {4, 0, "03/05/2009"},
        {0, 0, "2009/03/05"},
        {3, 1, "05 March 2009"},
        {4, 1, "March 05 2009"},
        {1, 1, "2009 March 05"},
        {3, 2, "Thursday, 05 March 2009"},
        {4, 2, "Thursday, March 05 2009"},
        {2, 2, "Thursday, 2009 March 05"},
        {3, 3, "Thu, 05 03 2009"},
        {4, 3, "Thu, 03 05 2009"},
        {0, 3, "Thu, 2009 03 05"},
        {3, 4, "Thu, 05 Mar 2009"},
        {4, 4, "Thu, Mar 05 2009"},
        {0, 4, "Thu, 2009 Mar 05"},
        {3, 5, "05 Mar 2009"},
        {4, 5, "Mar 05 2009"},
        {0, 5, "2009 Mar 05"},
        {3, 7, "05/03/2009"},
        {0, -1, "2009/03/05"},
    };
    for (const auto& c : cases) {
        ScopedDateFormat order(c.order);
        EXPECT_EQ(fn_s_FormatDate(kThu, c.style), c.text) << c.order << "/" << c.style;
    }
}

TEST(FormatDate, MonthAndTimeAndNames) {
    {
        ScopedDateFormat order(3);
        EXPECT_EQ(fn_s_FormatMonth(kThu), "Mar 2009");
        EXPECT_EQ(fn_s_FormatTime(kThu), "Thu, 05 Mar 2009 14:07:09");
    }
    {
        ScopedDateFormat order(4);
        EXPECT_EQ(fn_s_FormatMonth(kThu), "Mar 2009");
        EXPECT_EQ(fn_s_FormatTime(kThu), "Thu, Mar 05 2009 14:07:09");
    }
    // Both scopes have ended, so the year-first order from before the test applies again.
    EXPECT_EQ(fn_s_FormatMonth(kThu), "2009 Mar");
    EXPECT_EQ(fn_s_FormatTime(kThu), "Thu, 2009 Mar 05 14:07:09");
    EXPECT_EQ(fn_s_GetWeekName(0, false), "Sun");
    EXPECT_EQ(fn_s_GetWeekName(6, true), "Sat");
    EXPECT_EQ(fn_s_GetMonthName(11, false), "Dec");
    // Months count from 0, so 11 is December and 12 is out of range, which gives an empty name.
    EXPECT_EQ(fn_s_GetMonthName(12, false), "");
}

TEST(FormatDate, NamesStayEnglishWhateverTheProcessLocale) {
    setlocale(LC_ALL, "C.UTF-8");
    EXPECT_EQ(fn_s_FormatDate(kThu, 2), "Thursday, 2009 March 05");
    // setlocale acts on the whole process, so the plain locale is set again for the tests that
    // follow.
    setlocale(LC_ALL, "C");
}

TEST(ReFormat, RefererWrapsLongAddresses) {
    EXPECT_EQ(fn_s_ReFormatRefererURL("<b>short</b>"), "&lt;b&gt;short&lt;/b&gt;");
    EXPECT_EQ(fn_s_ReFormatRefererURL("http://www.example.com/path?q=1"), "http://www.example.com/ path? q= 1");
    std::string a(100, 'a');
    // Text without such places is cut every 41 characters: 100 becomes 41, 41 and 18.
    EXPECT_EQ(fn_s_ReFormatRefererURL(a), a.substr(0, 41) + " " + a.substr(41, 41) + " " + a.substr(82));
    // Characters, not bytes, are counted, and a blank never splits one.
    std::string e;
    for (int i = 0; i < 100; ++i) e += "\xc3\xa9";
    std::string out = fn_s_ReFormatRefererURL(e);
    // Each character here takes two bytes, so 41 characters are 82 bytes.
    EXPECT_EQ(out, e.substr(0, 82) + " " + e.substr(82, 82) + " " + e.substr(164));
}

TEST(ReFormat, TitlesAndFileURLs) {
    EXPECT_EQ(fn_s_ReFormatPageTitle("A <b>&</b> \"q\" 'x'"), "A &lt;b&gt;&amp;&lt;/b&gt; &quot;q&quot; &#39;x&#39;");
    // In a file address the angle brackets become blanks instead of being escaped, while the
    // ampersand is escaped as in titles.
    EXPECT_EQ(fn_s_ReFormatFileURL("/a<b>c&d"), "/a b c&amp;d");
    EXPECT_EQ(fn_s_ReFormatPageTitle(std::string(5000, 't')).size(), 4096u);
    // The cut to 4096 bytes comes before the escaping, so each kept < still grows to the four
    // characters of &lt;.
    EXPECT_EQ(fn_s_ReFormatPageTitle(std::string(4100, '<')).size(), 4096u * 4);
    std::string cjk;
    for (int i = 0; i < 3400; ++i) cjk += "\xe4\xb8\xad";  // 10200 bytes
    for (const std::string& s :
         {fn_s_ReFormatPageTitle(cjk), fn_s_ReFormatFileURL(cjk), fn_s_ReFormatRefererURL(cjk)}) {
        EXPECT_FALSE(CCharsetUtil::mfn_b_IsNotUTF8(s.c_str()));
        // The extra 200 bytes leave room for blanks inserted after the cut.
        EXPECT_LE(s.size(), 4096u + 200u);
    }
    // 4096 is no multiple of three: 1365 whole characters make 4095 bytes, and one more byte would
    // split the next character.
    EXPECT_EQ(fn_s_ReFormatPageTitle(cjk).size(), 4095u);
}
