/*
 * Expands the '%' macros of a report folder text into a concrete path. Two lookup tables,
 * identifier to name and its reverse, are filled on first use; the expansion then scans the text
 * once from left to right, copies plain characters, and turns each macro name into an identifier.
 * For dates, arithmetic on that identifier picks both the time source and the part to format, so
 * the enum's numbering, the part table and the ending table must stay in step. The store and clock
 * are bound beforehand, while day offsets live only for one expansion.
 */
#include "report/ReportOutputFolderNameMacro.h"

#include <climits>
#include <cstdio>

#include "app/EventLogManager.h"
#include "base/CharsetUtil.h"
#include "base/Format.h"
#include "base/Globals.h"
#include "base/TextUtil.h"

namespace {

const char kUnit[] = "ReportOutputFolderNameMacro";

// The thirteen date parts in identifier order.
const char* const kDateParts[] = {"yy", "yyyy", "am", "mm", "dd", "dw", "dy", "hour", "min", "sec", "wy", "wm", "aw"};
constexpr int kDatePartCount = static_cast<int>(sizeof(kDateParts) / sizeof(kDateParts[0]));
// Indexed by source, in the order of ESource.
const char* const kSourceEndings[] = {".sd", ".ed", ".gd"};

enum ESource { emSrcSD = 0, emSrcED = 1, emSrcGD = 2 };

// The dot belongs to the set because every date part name contains one, as in "mm.gd". Signs are
// missing because the scan handles them before asking here.
bool IsNameChar(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

// The decimal number that starts at the sign, read as atoi reads it (digits
// up to the first other byte, none giving 0), held to the 32-bit range
// instead of overflowing.
int ReadOffset(const std::string& s, size_t i, size_t nEnd) {
    // s[i] must be the sign itself; anything but '-' counts as plus.
    const bool bNeg = s[i] == '-';
    long long v = 0;
    for (++i; i < nEnd && s[i] >= '0' && s[i] <= '9'; ++i) {
        v = v * 10 + (s[i] - '0');
        // Held at 2147483648, one above INT_MAX, so that the negative limit stays reachable and a
        // long digit run cannot overflow v. "+9999999999" ends as 2147483647, "-9999999999" as
        // -2147483648.
        if (v > static_cast<long long>(INT_MAX) + 1) v = static_cast<long long>(INT_MAX) + 1;
    }
    if (bNeg) v = -v;
    if (v > INT_MAX) v = INT_MAX;
    return static_cast<int>(v);
}

std::string Dec(const char* pcszFormat, int n) {
    char buf[32];
    std::snprintf(buf, sizeof(buf), pcszFormat, n);
    return buf;
}

// Weekday 0 Sunday .. 6 Saturday of the first second of a day.
int WeekDayOf(int nYear, int nMonth, int nDay) { return CKTime(nYear, nMonth, nDay, 0, 0, 0, 0).GetDayOfWeek() - 1; }

// The value of date part nPart (index into kDateParts) of t.
std::string DatePartValue(int nPart, const CKTime& t) {
    tm tmv;
    t.GetLocalTm(&tmv);
    const int nYear = tmv.tm_year + 1900;
    switch (nPart) {
        case 0: {  // yy: the last two characters of the year
            // 2024 gives "24".
            const std::string s = Dec("%d", nYear);
            return s.size() > 2 ? s.substr(s.size() - 2) : s;
        }
        case 1: return Dec("%d", nYear);
        // Names arrive as UTF-8 and are converted, because the expansion is built in the local
        // code page like the store's names.
        case 2: return CCharsetUtil::mfn_s_GetAnsiStrFromUTF8Str(fn_s_GetMonthName(tmv.tm_mon));
        case 3: return Dec("%02d", tmv.tm_mon + 1);
        case 4: return Dec("%02d", tmv.tm_mday);
        // Counted from zero: January 1 is "000", December 31 of a leap year "365".
        case 5: return Dec("%02d", tmv.tm_wday);
        case 6: return Dec("%03d", tmv.tm_yday);
        case 7: return Dec("%02d", tmv.tm_hour);
        case 8: return Dec("%02d", tmv.tm_min);
        case 9: return Dec("%02d", tmv.tm_sec);
        case 10:  // wy: the week that holds January 1 is 00
            // Weeks start on Sunday. In 2024 January 1 is a Monday (1), so Saturday the 6th gives
            // (5 + 1) / 7 = 0 and Sunday the 7th gives (6 + 1) / 7 = 1.
            return Dec("%02d", (tmv.tm_yday + WeekDayOf(nYear, 1, 1)) / 7);
        case 11:  // wm: the week that holds the 1st is 0
            // June 1, 2024 is a Saturday (6): the 1st gives 6 / 7 = 0, the 2nd 7 / 7 = 1 and the
            // 30th 35 / 7 = 5.
            return Dec("%d", (tmv.tm_mday - 1 + WeekDayOf(nYear, tmv.tm_mon + 1, 1)) / 7);
        case 12: return CCharsetUtil::mfn_s_GetAnsiStrFromUTF8Str(fn_s_GetWeekName(tmv.tm_wday));
        default: return std::string();
    }
}

constexpr const char* kNoStore = "no data manager is bound";

}  // namespace

std::string fn_s_ProfileNameToFolderName(const std::string& sName) {
    // Every printable ASCII character except the two path separators ('\'
    // because report paths turn it into '/' in places).
    static const std::string kAllowed = [] {
        std::string s;
        for (int c = 0x20; c < 0x7F; ++c)
            if (c != '/' && c != '\\') s += static_cast<char>(c);
        return s;
    }();
    return fn_s_TranslateStrToFileName(sName, kAllowed);
}

void CReportOutputFolderNameMacroManager::mfn_v_InitID2StrMap() {
    m_ID2StrMap.clear();
    m_ID2StrMap[emFMProjectName] = "projectname";
    m_ID2StrMap[emFMProfileName] = "profilename";
    m_ID2StrMap[emFMLogStartDate] = "logstartdate";
    m_ID2StrMap[emFMLogEndDate] = "logenddate";
    m_ID2StrMap[emFMGenerationDate] = "generationdate";
    // Part 3 ("mm") with source 2 (".gd") gives 6 + 9 + 2 = 17, which is emFMMM_GD. A new part
    // must therefore be added at the same position in kDateParts and in the enum.
    for (int nPart = 0; nPart < kDatePartCount; ++nPart)
        for (int nSrc = 0; nSrc < 3; ++nSrc)
            m_ID2StrMap[emFMYY_SD + 3 * nPart + nSrc] = std::string(kDateParts[nPart]) + kSourceEndings[nSrc];
}

// Derived from m_ID2StrMap, so that map has to be filled first.
void CReportOutputFolderNameMacroManager::mfn_v_InitStr2IDMap() {
    m_Str2IDMap.clear();
    for (const auto& kv : m_ID2StrMap) m_Str2IDMap[kv.second] = static_cast<EFolderMacro>(kv.first);
    // An alias in this direction only; looking up the identifier still gives "generationdate".
    m_Str2IDMap["generationtime"] = emFMGenerationDate;
}

bool CReportOutputFolderNameMacroManager::mfn_b_Init() {
    if (m_ID2StrMap.empty()) {
        mfn_v_InitID2StrMap();
        mfn_v_InitStr2IDMap();
    }
    return true;
}

// Does not fill the maps itself: before mfn_b_Init has run, every name is unknown.
EFolderMacro CReportOutputFolderNameMacroManager::mfn_e_GetIDByStr(const char* pcszName) const {
    if (!pcszName) return emFMNone;
    const auto it = m_Str2IDMap.find(pcszName);
    return it == m_Str2IDMap.end() ? emFMNone : it->second;
}

std::string CReportOutputFolderNameMacroManager::mfn_s_GetStrByID(EFolderMacro eID) const {
    const auto it = m_ID2StrMap.find(eID);
    return it == m_ID2StrMap.end() ? std::string() : it->second;
}

bool CReportOutputFolderNameMacroManager::mfn_b_CompileFolderMacro(const std::string& sText, std::string& sOut) {
    // Clearing sOut would wipe the input when both are one object, so the text is copied first;
    // the nested call then sees two distinct objects.
    if (&sText == &sOut) {
        const std::string sCopy = sText;
        return mfn_b_CompileFolderMacro(sCopy, sOut);
    }
    sOut.clear();
    // Read once, so that all parts of source gd agree even if midnight passes during the
    // expansion.
    const CKTime tNow = m_pfnGetCurTime();
    int aiOffset[3] = {0, 0, 0};  // days, by source
    mfn_b_Init();
    sOut.reserve(sText.size() * 4);

    const size_t n = sText.size();
    size_t i = 0;
    while (i < n) {
        if (sText[i] != '%') {
            sOut += sText[i++];
            continue;
        }
        // For "%%" the partner is the very next character; the empty name matches nothing and both
        // signs vanish.
        const size_t nClose = sText.find('%', i + 1);
        if (nClose == std::string::npos) {
            sOut.append(sText, i, std::string::npos);
            break;
        }
        // The name, cut before a sign that starts the offset.
        size_t nNameEnd = nClose;
        int nOffset = 0;
        bool bValid = true;
        for (size_t k = i + 1; k < nClose; ++k) {
            const unsigned char c = static_cast<unsigned char>(sText[k]);
            // The name ends at the first sign. What follows up to the closing '%' is read only as
            // a number and not checked against IsNameChar.
            if (c == '+' || c == '-') {
                nOffset = ReadOffset(sText, k, nClose);
                nNameEnd = k;
                break;
            }
            if (!IsNameChar(c)) {
                bValid = false;
                break;
            }
        }
        if (!bValid) {
            // Only the opening '%' is copied, and its partner may still open a macro. In "100% of
            // %yyyy.gd%" the first pair encloses blanks and fails, then the second '%' starts the
            // year.
            sOut += '%';
            ++i;
            continue;
        }
        std::string sName = sText.substr(i + 1, nNameEnd - i - 1);
        for (char& c : sName)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        // An unknown name gives emFMNone, which enters neither branch below and so writes nothing.
        const EFolderMacro eID = mfn_e_GetIDByStr(sName.c_str());

        if (eID == emFMProjectName || eID == emFMProfileName) {
            if (!m_pStore) {
                KVSA_DEBUG_ERROR(kNoStore);
                return false;
            }
            sOut += eID == emFMProjectName ? fn_s_TranslateStrToFileName(m_pStore->m_sProjectName, ".")
                                           : fn_s_ProfileNameToFolderName(m_pStore->m_sProfileName);
        } else if (eID >= emFMLogStartDate && eID <= emFMLast) {
            // The source of every date identifier is its value mod 3: 0 sd,
            // 1 ed, 2 gd (whole dates 3, 4, 5 included).
            const int nSrc = eID % 3;
            // Source gd uses tNow, so a text with only gd dates expands without a store.
            if (nSrc != emSrcGD && !m_pStore) {
                KVSA_DEBUG_ERROR(kNoStore);
                return false;
            }
            // Replaces an earlier offset of the source instead of adding to it. With a first
            // record on May 31, "%dd.sd%%logstartdate+1%%dd.sd%" gives "3101". An offset of 0
            // writes the date and keeps the earlier offset; one on a date part is ignored.
            if (eID <= emFMGenerationDate && nOffset != 0) {
                aiOffset[nSrc] = nOffset;
            } else {
                const CKTime tBase = nSrc == emSrcSD   ? m_pStore->m_tFirstRecord
                                     : nSrc == emSrcED ? m_pStore->m_tLastRecord
                                                       : tNow;
                const CKTime tDate = tBase + CKTimeSpan(static_cast<long>(aiOffset[nSrc]) * 86400);
                sOut +=
                    eID <= emFMGenerationDate ? fn_s_FormatDate(tDate, 5) : DatePartValue((eID - emFMYY_SD) / 3, tDate);
            }
        }
        i = nClose + 1;
    }

    // Happens, for example, when the last component is an unknown macro: "reports/%abc%" becomes
    // "reports".
    if (!sOut.empty() && sOut.back() == '/') sOut.pop_back();
    fn_v_DebugLine("new folder path : %s", sOut.c_str());
    return true;
}
