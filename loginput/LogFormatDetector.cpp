/*
 * Judges a log file by the bytes at its head: its format, the field held by each column, and the
 * order of day, month and year in its dates. The answers build on one another: the format picks
 * the builder in fn_b_BuildFieldArray, and the resulting layout tells fn_b_CheckLogFileDateFormat
 * which token of the sample line is a date. The Apache builder and the date check choose that line
 * with the same helper, so the same bytes give both the same request. Nothing is kept between
 * calls.
 */
#include "loginput/LogFormatDetector.h"

#include <cstring>
#include <string_view>

#include "app/EventLogManager.h"
#include "base/Globals.h"

namespace {
constexpr const char* kUnit = "HTTPLogFileReader";

constexpr int kHeadBytes = 4096;

inline char ToLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The first min(n, 4096) bytes at p, lower-cased (ASCII only).
std::string LowerHead(const char* p, int n) {
    std::string s(p, static_cast<size_t>(n < kHeadBytes ? n : kHeadBytes));
    for (char& c : s) c = ToLower(c);
    return s;
}

// The first place in [p, pEnd) that reads as the lower-case pcszWhat in any
// case (ASCII), or null. The first character of pcszWhat is matched exactly,
// so it must not be a letter.
const char* FindNoCase(const char* p, const char* pEnd, const char* pcszWhat) {
    size_t nWhat = std::strlen(pcszWhat);
    for (; static_cast<size_t>(pEnd - p) >= nWhat; ++p) {
        // Only starts that leave room for the whole word are searched, which keeps p[i] below
        // inside the data: with 20 bytes left and an 8-byte word there are 13 starts, the last at
        // offset 12.
        p = static_cast<const char*>(std::memchr(p, pcszWhat[0], static_cast<size_t>(pEnd - p) - nWhat + 1));
        if (!p) return nullptr;
        size_t i = 1;
        while (i < nWhat && ToLower(p[i]) == pcszWhat[i]) ++i;
        if (i == nWhat) return p;
    }
    return nullptr;
}

// Skips the first line and then every line beginning with "#"; false when a
// line on the way has no line end. p and n then describe the line found.
bool SkipToSampleLine(const char*& p, int& n) {
    // The end is fixed before p moves, because n counts from the old p until it is set again
    // below. On failure p may have moved while n has not; PickSampleLine restores both.
    const char* pEnd = p + n;
    if (!fn_b_NextLine(p, n)) return false;
    while (p < pEnd && *p == '#') {
        if (!fn_b_NextLine(p, static_cast<int>(pEnd - p))) return false;
    }
    n = static_cast<int>(pEnd - p);
    return true;
}

// The sample line of a file head: the first data line after the first line
// (which may be a partial or header line), or the first line itself when no
// other data line follows, so a log holding a single request is still read.
// False when the head holds no data line.
bool PickSampleLine(const char*& p, int& n) {
    const char* pFirst = p;
    const int nFirst = n;
    // n is 0 when the skipped lines used up the data, so it has to be tested before *p is read.
    if (SkipToSampleLine(p, n) && n > 0 && *p != '\r' && *p != '\n') return true;
    if (*pFirst == '#') return false;
    p = pFirst;
    n = nFirst;
    return true;
}

void Append(CLogFieldLayout& rLayout, std::initializer_list<int> aTypes) {
    for (int t : aTypes) rLayout.push_back(static_cast<ELogFileFieldType>(t));
}

// Puts the host name in front of the nine Combined columns, which moves the bracketed time from
// index 3 to index 4.
void GetHostFirstLayout(CLogFieldLayout& rLayout) {
    rLayout.clear();
    rLayout.push_back(emLFFTCSHostName);
    CLogFieldLayout combined;
    fn_v_GetCombinedLayout(combined);
    rLayout.insert(rLayout.end(), combined.begin(), combined.end());
}

// Puts the host name at index 7, right behind the seven Common columns, where the Apache builder
// looks for a "." in the token.
void GetHostAfterBytesLayout(CLogFieldLayout& rLayout) {
    fn_v_GetCommonLayout(rLayout);
    Append(rLayout, {emLFFTCSHostName, emLFFTReferrer, emLFFTUserAgent});
}

struct SW3CName {
    std::string_view sName;
    ELogFileFieldType eType;
};

const SW3CName kW3CNames[] = {
    {"c-ip", emLFFTRemoteHost},
    {"cs-username", emLFFTRemoteUserName},
    {"s-sitename", emLFFTSiteName},
    {"s-computername", emLFFTServerName},
    {"cs-host", emLFFTCSHostName},
    {"s-ip", emLFFTServerIP},
    {"s-port", emLFFTServerPort},
    {"cs-method", emLFFTMethod},
    {"cs-version", emLFFTProtocolVersion},
    {"time", emLFFTTime},
    {"date", emLFFTDate},
    {"sc-bytes", emLFFTSCBytes},
    {"cs-bytes", emLFFTCSBytes},
    {"cs-uri-query", emLFFTQueryString},
    {"cs-uri-stem", emLFFTFileName},
    {"sc-status", emLFFTHTTPStatus},
    {"sc-substatus", emLFFTSubStatus},
    {"sc-win32-status", emLFFTWin32Status},
    {"time-taken", emLFFTTimeTaken},
    {"cs(referer)", emLFFTReferrer},
    {"cs(user-agent)", emLFFTUserAgent},
    {"cs(cookie)", emLFFTCookie},
};

// A number as the C library's "%d" reads it; 0 when the text holds none.
int LeadingNumber(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool bNeg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) bNeg = s[i++] == '-';
    long v = 0;
    // Once v has nine digits the rest are passed over, so it stays below 1000000000 and fits an
    // int: "1234567890" gives 123456789.
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        if (v < 100000000) v = v * 10 + (s[i] - '0');
    return static_cast<int>(bNeg ? -v : v);
}

inline bool IsAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

bool fn_b_NextLine(const char*& p, int n) {
    if (n <= 0 || !p) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    const char* pEnd = p + n;
    const char* q = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(n)));
    if (!q) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    while (q < pEnd && (*q == '\n' || *q == '\r')) ++q;
    // The whole run of line ends is behind q, so blank lines are swallowed: in "a\r\n\r\nb" p
    // lands on "b". p may equal the end of the data, which callers must test before they read.
    p = q;
    return true;
}

// After a token that does not end the line, one character is passed over as its separator. Two
// blanks in a row therefore give an empty token, and so does CR LF behind a closing quote: the CR
// counts as the separator and the next token starts on the LF. Code that reads the tokens must
// allow for empty ones.
bool fn_b_ParseOneLine(const char* p, std::vector<std::string>& rTokens, int n) {
    rTokens.clear();
    if (n <= 0 || !p) return false;
    const char* pEnd = p + n;
    while (p < pEnd && (*p == ' ' || *p == '\t')) ++p;
    if (p < pEnd && *p == '\n') return false;
    while (p < pEnd) {
        if (*p == '"') {
            const char* q = p + 1;
            while (q < pEnd && *q != '"') {
                // A backslash pair is stepped over as a unit, so \" does not close the token but
                // the quote in \\" does.
                if (*q == '\\' && q + 1 < pEnd && (q[1] == '"' || q[1] == '\\'))
                    q += 2;
                else
                    ++q;
            }
            if (q >= pEnd) return true;  // still open: dropped
            rTokens.emplace_back(p + 1, q);
            ++q;
            if (q < pEnd && *q == '\n') return true;
            p = q + 1;
            continue;
        }
        const char* q = p;
        bool bInGroup = false;
        while (q < pEnd) {
            char c = *q;
            if (c == '\n') break;
            if (bInGroup) {
                if (c == ']') bInGroup = false;
            } else if (c == '[') {
                bInGroup = true;
            } else if (c == ' ' || c == '\t') {
                break;
            }
            ++q;
        }
        if (q >= pEnd) return true;  // still open: dropped
        rTokens.emplace_back(p, q);
        if (*q == '\n') return true;
        p = q + 1;
    }
    return true;
}

bool fn_b_CheckLogFileFormat(const char* p, int n, ELogFileFormat& eFormat) {
    eFormat = emLFFUnknown;
    if (!p || n <= 0) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    std::string sHead = LowerHead(p, n);
    if (sHead.find("internet information serv") != std::string::npos || sHead.find("#fields:") != std::string::npos) {
        eFormat = emLFFW3C;
        return true;
    }
    const char* pEnd = p + n;
    const char* q = p;
    if (!fn_b_NextLine(q, n)) {
        eFormat = emLFFApache;
        return true;
    }
    // Two lines are passed over so that the third decides. When the first line used up the data,
    // this call gets a count of 0 and fails, so a shorter head comes out as Apache whatever its
    // tokens look like.
    if (!fn_b_NextLine(q, static_cast<int>(pEnd - q)) || q >= pEnd) {
        eFormat = emLFFApache;
        return true;
    }
    while (q < pEnd && *q == '#') {
        if (!fn_b_NextLine(q, static_cast<int>(pEnd - q))) {
            KVSA_DEBUG_ERROR_HERE();
            return false;
        }
    }
    std::vector<std::string> aTokens;
    // Also covers a head that ended with its comment lines, and a line whose only token was cut by
    // the end of the data.
    if (!fn_b_ParseOneLine(q, aTokens, static_cast<int>(pEnd - q)) || aTokens.empty()) {
        eFormat = emLFFApache;
        return true;
    }
    const std::string& sFirst = aTokens[0];
    if (sFirst.empty()) return true;  // undecided: the file cannot be laid out
    // The comma format writes ", " between its values, and splitting at blanks leaves the comma on
    // the token: "host1, -, ..." gives "host1,".
    eFormat = sFirst.back() == ',' ? emLFFIISComma : emLFFApache;
    return true;
}

ELogFileFieldType fn_e_GetW3CFieldType(const std::string& sName) {
    for (const SW3CName& r : kW3CNames)
        if (sName == r.sName) return r.eType;
    return emLFFTUnknown;
}

bool fn_b_BuildFieldArrayFromIISLogFile(const char* p, int n, CLogFieldLayout& rLayout) {
    rLayout.clear();
    if (!p || n <= 0) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    // Runs at every "#Fields:" line of a file, so the head is searched and
    // its names lower-cased in place of a lower-cased copy.
    const char* pEnd = p + (n < kHeadBytes ? n : kHeadBytes);
    const char* q = FindNoCase(p, pEnd, "#fields:");
    if (!q) {
        fn_v_GetCommaLayout(rLayout);
        return true;
    }
    q += 8;
    while (q < pEnd && *q == ' ') ++q;
    if (q >= pEnd || *q == '\r' || *q == '\n') {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    std::string sName;
    while (q < pEnd && *q != '\r' && *q != '\n') {
        const char* r = q;
        while (r < pEnd && *r != ' ' && *r != '\r' && *r != '\n') ++r;
        // Half a name, such as "cs-uri-st", would match nothing and count as an unknown column.
        // The last name of a line is dropped here too when its line end lies beyond the head.
        if (r >= pEnd) break;  // cut by the end of the head: dropped
        sName.assign(q, r);
        for (char& c : sName) c = ToLower(c);
        // Names without a slot are added as well, as emLFFTUnknown, so later columns keep their
        // index: "date x-foo c-ip" puts the remote host at index 2.
        rLayout.push_back(fn_e_GetW3CFieldType(sName));
        q = r;
        while (q < pEnd && *q == ' ') ++q;
    }
    if (rLayout.empty()) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    return true;
}

bool fn_b_BuildFieldArrayFromApacheLogFile(const char* p, int n, CLogFieldLayout& rLayout) {
    rLayout.clear();
    if (!p || n <= 0 || !PickSampleLine(p, n)) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    std::vector<std::string> t;
    if (!fn_b_ParseOneLine(p, t, n)) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    size_t nTokens = t.size();
    // A token that starts with "[" is taken for the bracketed time, whose index shows whether a
    // host name comes before the usual columns.
    auto Opens = [&](size_t i) { return i < nTokens && !t[i].empty() && t[i][0] == '['; };
    if (nTokens <= 6) return true;  // empty layout: every record stays empty
    if (nTokens == 7) {
        // Seven tokens are read as the Common columns, and Combined begins with those same seven;
        // its last two columns find no token.
        fn_v_GetCombinedLayout(rLayout);
    } else if (nTokens == 8) {
        if (Opens(3))
            fn_v_GetCombinedLayout(rLayout);
        else
            GetHostFirstLayout(rLayout);
    } else if (nTokens == 11 && t[7].find('.') != std::string::npos) {
        // Index 7 follows the byte count, and a "." there is read as the sign of a host name. Ten
        // columns can make eleven tokens: a quoted last value followed by CR LF adds an empty one.
        GetHostAfterBytesLayout(rLayout);
    } else if (Opens(3)) {
        fn_v_GetCombinedLayout(rLayout);
    } else if (Opens(4)) {
        GetHostFirstLayout(rLayout);
    } else {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    return true;
}

// Text between the "%" directives, quotes and brackets included, is passed over. "%h %l %u %t
// \"%r\" %>s %b" yields the same seven columns as fn_v_GetCommonLayout.
void fn_v_BuildFieldArrayFromCustomLogDefine(const std::string& s, CLogFieldLayout& rLayout) {
    rLayout.clear();
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] != '%') {
            ++i;
            continue;
        }
        if (i + 1 >= s.size()) break;
        char c = s[i + 1];
        i += 2;
        // A letter without a case leaves t at -1, and the push at the end still adds it, so the
        // columns after it keep their place.
        int t = -1;
        switch (c) {
            case 'a':
            case 'h': t = emLFFTRemoteHost; break;
            case 'l': t = emLFFTRemoteLogName; break;
            case 'u': t = emLFFTRemoteUserName; break;
            case 'V':
            case 'v': t = emLFFTCSHostName; break;
            case 'A': t = emLFFTServerIP; break;
            case 'p': t = emLFFTServerPort; break;
            case 'm': t = emLFFTMethod; break;
            case 'H': t = emLFFTRequestProtocol; break;
            case 't': t = emLFFTCLFTime; break;
            case 'B':
            case 'b':
            case 'O':
            case 'w': t = emLFFTSCBytes; break;
            case 'I': t = emLFFTCSBytes; break;
            case 'r': t = emLFFTFirstLineofRequest; break;
            case 'q': t = emLFFTQueryString; break;
            case 'U': t = emLFFTRequestURL; break;
            case 'f': t = emLFFTFileName; break;
            case 's': t = emLFFTHTTPStatus; break;
            case 'T': t = emLFFTTimeTaken; break;
            case 'C': t = emLFFTCookie; break;
            case 'P': t = emLFFTProcessID; break;
            // This case and the next push their own column, then continue with the while loop and
            // so bypass the common push at the end.
            case '>':
                if (i < s.size() && s[i] == 's') {
                    ++i;
                    rLayout.push_back(emLFFTHTTPStatus);
                }
                continue;
            case '{': {
                size_t j = s.find('}', i);
                if (j == std::string::npos) return;  // unclosed name: nothing more
                std::string sName = s.substr(i, j - i);
                for (char& ch : sName)
                    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
                // For "%{Referer}i", i now stands on the final "i", which the loop passes over as
                // plain text.
                i = j + 1;
                if (sName == "referer")
                    rLayout.push_back(emLFFTReferrer);
                else if (sName == "user-agent")
                    rLayout.push_back(emLFFTUserAgent);
                else if (sName == "sanecookie")
                    rLayout.push_back(emLFFTCookie);
                continue;
            }
            default: break;
        }
        rLayout.push_back(static_cast<ELogFileFieldType>(t));
    }
}

bool fn_b_BuildFieldArray(ELogFileFormat eFormat, const char* p, int n, const std::string& sCustomFormat,
                          CLogFieldLayout& rLayout) {
    rLayout.clear();
    switch (eFormat) {
        case emLFFApache: return fn_b_BuildFieldArrayFromApacheLogFile(p, n, rLayout);
        case emLFFW3C: return fn_b_BuildFieldArrayFromIISLogFile(p, n, rLayout);
        case emLFFIISComma: fn_v_GetCommaLayout(rLayout); return true;
        case emLFFNCSACommon: fn_v_GetCommonLayout(rLayout); return true;
        case emLFFNCSACombined: fn_v_GetCombinedLayout(rLayout); return true;
        case emLFFCustom: fn_v_BuildFieldArrayFromCustomLogDefine(sCustomFormat, rLayout); return true;
        // fn_b_CheckLogFileFormat can return true with emLFFUnknown, and such a file is turned
        // down here.
        default: KVSA_DEBUG_ERROR_HERE(); return false;
    }
}

// Fifteen columns by position. The -1 at index 4 holds the place of a column that is not stored;
// without it the later fields would shift by one.
void fn_v_GetCommaLayout(CLogFieldLayout& rLayout) {
    rLayout.clear();
    Append(rLayout, {emLFFTRemoteHost, emLFFTRemoteUserName, emLFFTDate, emLFFTTime, -1, emLFFTServerName,
                     emLFFTServerIP, emLFFTTimeTaken, emLFFTSCBytes, emLFFTCSBytes, emLFFTHTTPStatus, emLFFTWin32Status,
                     emLFFTMethod, emLFFTFileName, emLFFTQueryString});
}

void fn_v_GetCommonLayout(CLogFieldLayout& rLayout) {
    rLayout.clear();
    Append(rLayout, {emLFFTRemoteHost, emLFFTRemoteLogName, emLFFTRemoteUserName, emLFFTCLFTime,
                     emLFFTFirstLineofRequest, emLFFTHTTPStatus, emLFFTSCBytes});
}

void fn_v_GetCombinedLayout(CLogFieldLayout& rLayout) {
    fn_v_GetCommonLayout(rLayout);
    Append(rLayout, {emLFFTReferrer, emLFFTUserAgent});
}

// rParts has three entries even when the result is false, so indexes 0 to 2 exist in either case.
bool fn_b_ParseDateStr(const char* pcsz, std::vector<std::string>& rParts) {
    rParts.assign(3, std::string());
    if (!pcsz || !*pcsz) return false;
    const char* p = pcsz;
    if (*p == '[') ++p;
    size_t iPart = 0;
    for (; *p; ++p) {
        if (IsAlnum(*p)) {
            rParts[iPart] += *p;
        } else if (++iPart >= 3) {
            // The third separator ends the date and cuts off a time behind it:
            // "[15/Mar/2009:10:00:00" gives "15", "Mar" and "2009".
            break;
        }
    }
    return true;
}

bool fn_b_CheckLogFileDateFormatFromDateStr(const char* pcsz, ELogDateFormat& eOrder) {
    std::vector<std::string> a;
    if (!fn_b_ParseDateStr(pcsz, a)) return false;
    // Lengths come first: four characters are read as a year, three as a month name. With numbers
    // only, a second part up to 12 is the month, so "2009-04-05" is taken as year, month, day.
    if (a[0].size() == 4) {
        if (a[1].size() == 3)
            eOrder = emLDFYMD;
        else if (a[2].size() == 3)
            eOrder = emLDFYDM;
        else
            eOrder = LeadingNumber(a[1]) <= 12 ? emLDFYMD : emLDFYDM;
    } else if (a[0].size() == 3) {
        eOrder = emLDFMDY;
    } else if (a[1].size() == 3) {
        eOrder = emLDFDMY;
    } else {
        int iFirst = LeadingNumber(a[0]);
        // 13 to 31 can be a day but not a month, so "25/03/2009" is day first. Any other number,
        // such as 10 or 45, falls to month first.
        eOrder = iFirst >= 13 && iFirst <= 31 ? emLDFDMY : emLDFMDY;
    }
    return true;
}

bool fn_b_CheckLogFileDateFormat(const char* p, int n, const CLogFieldLayout& rLayout, ELogDateFormat& eOrder) {
    eOrder = emLDFUnknown;
    if (!p || n <= 0 || !PickSampleLine(p, n)) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    std::vector<std::string> t;
    if (!fn_b_ParseOneLine(p, t, n)) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    // Token j belongs to layout column j. A line may have fewer tokens than the layout has
    // columns, hence both bounds.
    for (size_t j = 0; j < rLayout.size() && j < t.size(); ++j) {
        if (rLayout[j] == emLFFTDate || rLayout[j] == emLFFTCLFTime) {
            // The call fails only on an empty token. A lone "-" passes but gives three empty
            // parts, which read as 0 and also end in emLDFMDY.
            if (!fn_b_CheckLogFileDateFormatFromDateStr(t[j].c_str(), eOrder)) eOrder = emLDFMDY;
            return true;
        }
    }
    return true;
}
