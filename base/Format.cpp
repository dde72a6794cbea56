#include "base/Format.h"

#include <locale.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <iomanip>
#include <sstream>
#include <stdexcept>

#include "app/EventLogManager.h"
#include "base/CharsetUtil.h"
#include "base/FormatSettings.h"
#include "base/HtmlEscape.h"

std::locale g_loc{std::locale()};
CInitVar g_InitVar;

namespace {

// The en_US number form, for machines without that locale.
class CGroupingNumPunct : public std::numpunct<char> {
protected:
    char do_thousands_sep() const override { return ','; }
    char do_decimal_point() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

// The C locale, for the English names of dates whatever the process locale is.
locale_t CLocale() {
    static locale_t s_loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return s_loc ? s_loc : LC_GLOBAL_LOCALE;
}

const char* const kWeekNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A signed value below 0 passed as unsigned: shown as 0.
unsigned long NonNegative(unsigned long n) { return static_cast<long>(n) < 0 ? 0 : n; }

std::string FormatTm(const CKTime& t, const char* pcszFormat) {
    tm tmValue{};
    t.GetLocalTm(&tmValue);
    return fn_s_StrFTime(pcszFormat, tmValue);
}

// The number of bytes of the character that starts at p[i]: a lead byte and
// the continuation bytes after it (at most three), so that an inserted blank
// never splits a UTF-8 sequence.
size_t CharBytes(const std::string_view s, size_t i) {
    size_t n = 1;
    if (static_cast<unsigned char>(s[i]) >= 0xC0)
        while (n < 4 && i + n < s.size() && (static_cast<unsigned char>(s[i + n]) & 0xC0) == 0x80) ++n;
    return n;
}

std::string_view Head(const std::string& s) {
    return std::string_view(s.data(), fn_n_UTF8CutLen(s.data(), s.size(), 4096));
}

}  // namespace

bool fn_b_SetNumberLocale(const char* pcszName) {
    try {
        g_loc = std::locale(pcszName ? pcszName : "");
        return true;
    } catch (const std::runtime_error&) {
        g_loc = std::locale(std::locale::classic(), new CGroupingNumPunct);
        return false;
    }
}

bool fn_b_IsClassicLocaleName(const std::string& sName) {
    return sName.empty() || sName == "C" || sName == "*" || sName == "POSIX" || sName.rfind("C.", 0) == 0;
}

namespace {

// The number form of g_loc as its numpunct facet gives it, read once per
// thread and again only when g_loc has become another locale: a stream
// imbued for every number costs more than the number.
struct SNumberForm {
    std::locale loc;
    bool bRead = false;
    bool bGroup = false;
    char cSep = ',';
    char cDecimal = '.';
    std::string sGrouping;
};

const SNumberForm& CurrentNumberForm() {
    thread_local SNumberForm form;
    if (!form.bRead || !(form.loc == g_loc)) {
        form.loc = g_loc;
        const auto& np = std::use_facet<std::numpunct<char>>(form.loc);
        form.sGrouping = np.grouping();
        form.cSep = np.thousands_sep();
        form.cDecimal = np.decimal_point();
        // As the stream's number output decides it: no grouping when the
        // first group size is none, not positive or "no limit".
        form.bGroup = !form.sGrouping.empty() && static_cast<signed char>(form.sGrouping[0]) > 0 &&
                      form.sGrouping[0] != std::numeric_limits<char>::max();
        form.bRead = true;
    }
    return form;
}

// The digits [first, last) onto out with the separator between groups as
// the stream's number output puts it: the group sizes are taken from the
// right, one entry of the grouping after the other and the last one again
// and again; an entry that is not positive or is "no limit" leaves all
// digits left of it in one group.
void AppendGrouped(std::string& out, const char* first, const char* last, const SNumberForm& form) {
    if (!form.bGroup) {
        out.append(first, last);
        return;
    }
    const std::string& g = form.sGrouping;
    size_t idx = 0;
    size_t nRepeat = 0;
    const char* p = last;
    while (p - first > g[idx] && static_cast<signed char>(g[idx]) > 0 && g[idx] != std::numeric_limits<char>::max()) {
        p -= g[idx];
        if (idx < g.size() - 1)
            ++idx;
        else
            ++nRepeat;
    }
    out.append(first, p);
    while (nRepeat--) {
        out += form.cSep;
        out.append(p, static_cast<size_t>(g[idx]));
        p += g[idx];
    }
    while (idx--) {
        out += form.cSep;
        out.append(p, static_cast<size_t>(g[idx]));
        p += g[idx];
    }
}

}  // namespace

std::string CInitVar::FormatNumber(long lValue) const {
    const SNumberForm& form = CurrentNumberForm();
    const unsigned long u = lValue < 0 ? 0UL - static_cast<unsigned long>(lValue) : static_cast<unsigned long>(lValue);
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, u);
    std::string s;
    s.reserve(32);
    if (lValue < 0) s += '-';
    AppendGrouped(s, buf, res.ptr, form);
    return s;
}

std::string CInitVar::FormatNumber(double dValue, int nDigits) const {
    if (!std::isfinite(dValue)) dValue = 0;
    const int nPrecision = nDigits < 1 ? 2 : nDigits;
    // The fixed form of the number as printf writes it in the "C" locale
    // (what the stream's number output starts from); then the locale's
    // decimal point and the grouping of the whole part.
    char buf[384];
    if (nPrecision > 40) {
        std::ostringstream os;
        os.imbue(g_loc);
        os << std::fixed << std::setprecision(nPrecision) << dValue;
        return os.str();
    }
    const auto res = std::to_chars(buf, buf + sizeof buf, dValue, std::chars_format::fixed, nPrecision);
    const SNumberForm& form = CurrentNumberForm();
    const char* pBegin = buf;
    const char* pEnd = res.ptr;
    std::string s;
    s.reserve(static_cast<size_t>(res.ptr - buf) + 16);
    if (*pBegin == '-') {
        s += '-';
        ++pBegin;
    }
    const char* pDot = std::find(pBegin, pEnd, '.');
    AppendGrouped(s, pBegin, pDot, form);
    if (pDot != pEnd) {
        s += form.cDecimal;
        s.append(pDot + 1, pEnd);
    }
    return s;
}

std::string fn_s_FormatFloatingPoint(double dValue) { return g_InitVar.FormatNumber(dValue, 2); }

std::string fn_s_FormatNumber(unsigned long nValue) {
    std::string s = g_InitVar.FormatNumber(static_cast<long>(NonNegative(nValue)));
    // Digits and an ASCII separator read the same in UTF-8 (and a number is
    // far below the bound of a converted text).
    const bool bAscii = std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (bAscii) return s;
    return CCharsetUtil::mfn_s_GetUTF8StrFromAnsiStr(s);
}

std::string fn_s_FormatSize(unsigned long nBytes) {
    nBytes = NonNegative(nBytes);
    const double d = static_cast<double>(nBytes);
    std::string sNumber;
    const char* pcszUnit;
    if (nBytes < 1024UL) {
        sNumber = g_InitVar.FormatNumber(static_cast<long>(nBytes));
        pcszUnit = "Bytes";
    } else if (nBytes < 1048576UL) {
        sNumber = g_InitVar.FormatNumber(d / 1024.0, 2);
        pcszUnit = "KB";
    } else if (nBytes < 1073741824UL) {
        sNumber = g_InitVar.FormatNumber(d / 1048576.0, 2);
        pcszUnit = "MB";
    } else if (nBytes < 1099511627776UL) {
        sNumber = g_InitVar.FormatNumber(d / 1073741824.0, 2);
        pcszUnit = "GB";
    } else {
        sNumber = g_InitVar.FormatNumber(d / 1099511627776.0, 2);
        pcszUnit = "TB";
    }
    return sNumber + "&nbsp;" + fn_s_LookupText("Field", pcszUnit);
}

std::string fn_s_FormatPercent(double dRatio) {
    if (!std::isfinite(dRatio) || !(dRatio >= 0.00001)) return "0.00%";
    // printf's "%5.2f%%": two decimals, blanks in front up to five characters.
    char buf[352];
    const auto res = std::to_chars(buf, buf + sizeof buf, dRatio * 100, std::chars_format::fixed, 2);
    const size_t n = static_cast<size_t>(res.ptr - buf);
    std::string s;
    s.reserve(8);
    if (n < 5) s.append(5 - n, ' ');
    s.append(buf, n);
    s += '%';
    return s;
}

std::string fn_s_FormatHour(long lSeconds) {
    if (lSeconds < 0) lSeconds = 0;
    if (lSeconds <= 3599) return fn_s_Format("%ld:%02ld", lSeconds / 60, lSeconds % 60);
    return fn_s_Format("%s:%02ld:%02ld", fn_s_FormatNumber(static_cast<unsigned long>(lSeconds / 3600)).c_str(),
                       (lSeconds % 3600) / 60, lSeconds % 60);
}

std::string fn_s_StrFTime(const char* pcszFormat, const tm& tmValue) {
    char buf[4095];
    size_t n = strftime_l(buf, sizeof(buf), pcszFormat, &tmValue, CLocale());
    return std::string(buf, n);
}

std::string fn_s_FormatDate(const CKTime& t, int nStyle) {
    static const char* const kForms[6][3] = {
        // day first, month first, year first
        {"%d/%m/%Y", "%m/%d/%Y", "%Y/%m/%d"},
        {"%d %B %Y", "%B %d %Y", "%Y %B %d"},
        {"%A, %d %B %Y", "%A, %B %d %Y", "%A, %Y %B %d"},
        {"%a, %d %m %Y", "%a, %m %d %Y", "%a, %Y %m %d"},
        {"%a, %d %b %Y", "%a, %b %d %Y", "%a, %Y %b %d"},
        {"%d %b %Y", "%b %d %Y", "%Y %b %d"},
    };
    if (nStyle < 0 || nStyle > 5) nStyle = 0;
    int iOrder = fn_i_GetDateFormat();
    return FormatTm(t, kForms[nStyle][iOrder == 3 ? 0 : iOrder == 4 ? 1 : 2]);
}

std::string fn_s_FormatMonth(const CKTime& t) {
    int iOrder = fn_i_GetDateFormat();
    return FormatTm(t, iOrder == 3 || iOrder == 4 ? "%b %Y" : "%Y %b");
}

std::string fn_s_FormatTime(const CKTime& t) {
    int iOrder = fn_i_GetDateFormat();
    return FormatTm(t, iOrder == 3   ? "%a, %d %b %Y %H:%M:%S"
                       : iOrder == 4 ? "%a, %b %d %Y %H:%M:%S"
                                     : "%a, %Y %b %d %H:%M:%S");
}

std::string fn_s_GetWeekName(int i, bool) { return i >= 0 && i < 7 ? kWeekNames[i] : ""; }

std::string fn_s_GetMonthName(int i, bool) { return i >= 0 && i < 12 ? kMonthNames[i] : ""; }

std::string fn_s_ReFormatRefererURL(const std::string& s) {
    const std::string_view v = Head(s);
    std::string out;
    out.reserve(v.size() + v.size() / 8);
    int nChars = 0;  // characters copied so far
    int nCounter = 20;  // characters since the last inserted blank
    for (size_t i = 0; i < v.size();) {
        size_t n = CharBytes(v, i);
        char c = v[i];
        ++nChars;
        if (nChars <= 20) {
            fn_v_AppendHtmlEscaped(out, v.substr(i, n));
        } else {
            ++nCounter;
            if (c == '"' || c == '&' || c == '\'' || c == '/' || c == '=' || c == '?') {
                fn_v_AppendHtmlEscapedChar(out, c);
                out += ' ';
                nCounter = 0;
            } else {
                fn_v_AppendHtmlEscaped(out, v.substr(i, n));
                if (nCounter > 40) {
                    out += ' ';
                    nCounter = 0;
                }
            }
        }
        i += n;
    }
    return out;
}

std::string fn_s_ReFormatPageTitle(const std::string& s) { return fn_s_HtmlEscape(Head(s)); }

std::string fn_s_ReFormatFileURL(const std::string& s) {
    std::string sBlanked(Head(s));
    for (char& c : sBlanked) {
        if (c == '<' || c == '>') c = ' ';
    }
    std::string out;
    out.reserve(sBlanked.size());
    fn_v_AppendHtmlEscapedLinkTarget(out, sBlanked);
    return out;
}
