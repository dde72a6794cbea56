/*
 * Finds the character set behind a locale name and converts text between that set and UTF-8 into a
 * bounded, terminated buffer. CharsetOfLocale parses the name against the tables; the conversions
 * then choose between CopyBounded, for text whose bytes need no change, and IconvBounded, which
 * borrows a descriptor from the thread's CIconvCache. Wide characters are coded directly, without
 * iconv. Two UTF-8 tests of different strictness are used: LeadLen with IsCont for scanning and
 * measuring, DecodeUTF8 for input that must be strictly valid. Open descriptors and the last
 * locale answer are kept per thread, so no locks are needed.
 */
#include "base/CharsetUtil.h"

#include <errno.h>
#include <iconv.h>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "app/EventLogManager.h"
#include "base/FormatSettings.h"
#include "base/Globals.h"

namespace {

const char* const kUnit = "CharsetUtil";

// Sequence length a lead byte announces; 0 for a byte that cannot lead.
int LeadLen(unsigned char c) {
    // Each mask keeps the length bits and the zero bit after them: 0xE2 & 0xF0 gives 0xE0, so 3.
    // The bytes 0x80 to 0xBF and 0xFF match no test and end at 0.
    if (c < 0x80) return 1;
    if ((c & 0xE0) == 0xC0) return 2;
    if ((c & 0xF0) == 0xE0) return 3;
    if ((c & 0xF8) == 0xF0) return 4;
    if ((c & 0xFC) == 0xF8) return 5;
    if ((c & 0xFE) == 0xFC) return 6;
    if (c == 0xFE) return 7;
    return 0;
}

// NUL does not pass this test, which is what lets a scan over terminated text stop at the end
// inside a cut-off sequence.
bool IsCont(unsigned char c) { return (c & 0xC0) == 0x80; }

// Decodes one character of at most four bytes at p[0..nLeft); 0 when the
// bytes there are not a well-formed (shortest-form, non-surrogate) sequence.
int DecodeUTF8(const unsigned char* p, size_t nLeft, char32_t& cp) {
    unsigned char c = p[0];
    int len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    // The length is checked against the bytes left before any continuation byte is read, so a
    // sequence cut off by the end of the text gives 0 without reading past it.
    if (len == 0 || static_cast<size_t>(len) > nLeft) return 0;
    cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    // Each continuation byte adds six bits. For E2 82 AC the lead leaves 2, then (2 << 6) | 0x02 =
    // 0x82, then (0x82 << 6) | 0x2C = 0x20AC.
    for (int k = 1; k < len; ++k) {
        if (!IsCont(p[k])) return 0;
        cp = (cp << 6) | (p[k] & 0x3F);
    }
    // Smallest code point that needs each length, indexed by len. C0 80 decodes to 0, below 0x80,
    // and is refused as overlong; a lead of F5 or more already exceeds 0x10FFFF.
    static const char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

bool IsStrictUTF8(const char* pSrc, size_t nLen) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(pSrc);
    for (size_t i = 0; i < nLen;) {
        char32_t cp;
        int len = DecodeUTF8(p + i, nLen - i, cp);
        if (len == 0) return false;
        i += static_cast<size_t>(len);
    }
    return true;
}

// Folds A to Z only and ignores the process locale, so table look-ups give the same answer
// whatever locale is set; bytes from 0x80 up stay as they are.
std::string Lower(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

bool IsAscii(const char* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80) return false;
    return true;
}

// Copies src into dst (which may overlap), at most nDstSize - 1 bytes cut on
// a whole UTF-8 character, and terminates it. Returns the bytes copied.
int CopyBounded(const char* pSrc, size_t nLen, char* pDst, unsigned nDstSize) {
    // Without this test nDstSize - 1 would wrap to a huge limit, and the terminator would have no
    // room.
    if (nDstSize == 0) return 0;
    size_t n = fn_n_UTF8CutLen(pSrc, nLen, nDstSize - 1);
    if (pSrc != pDst) memmove(pDst, pSrc, n);
    pDst[n] = '\0';
    return static_cast<int>(n);
}

// A few converter descriptors kept open: opening one costs far more than a
// conversion of a short text. One cache per thread: a descriptor keeps its
// shift state between calls, so threads must not share one.
class CIconvCache {
public:
    ~CIconvCache() {
        for (auto& e : m_a) iconv_close(e.cd);
    }
    // (iconv_t)-1 when iconv does not know one of the names.
    iconv_t Get(const std::string& sTo, const std::string& sFrom) {
        // The descriptor stays owned by the cache: callers must not close it, and a later Get may
        // close it to make room.
        for (auto& e : m_a)
            if (e.to == sTo && e.from == sFrom) {
                iconv(e.cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
                return e.cd;
            }
        iconv_t cd = iconv_open(sTo.c_str(), sFrom.c_str());
        if (cd == reinterpret_cast<iconv_t>(-1)) return cd;
        // At eight entries the one opened longest ago goes, however recently it was used, since a
        // hit does not move its entry.
        if (m_a.size() >= 8) {
            iconv_close(m_a.front().cd);
            m_a.erase(m_a.begin());
        }
        m_a.push_back({sTo, sFrom, cd});
        return cd;
    }

private:
    struct SEntry {
        std::string to, from;
        iconv_t cd;
    };
    std::vector<SEntry> m_a;
};

// Built at a thread's first conversion and destroyed when the thread ends, which closes its
// descriptors.
CIconvCache& Cache() {
    thread_local CIconvCache s_Cache;
    return s_Cache;
}

// Converts with iconv into dst, at most nDstSize - 1 bytes; a result that
// does not fit stops at the last whole character. -1 for a text that has
// no form in the target set, a malformed source or unknown names.
int IconvBounded(const std::string& sFrom, const std::string& sTo, const char* pSrc, size_t nLen, char* pDst,
                 unsigned nDstSize) {
    if (nDstSize == 0) return 0;
    iconv_t cd = Cache().Get(sTo, sFrom);
    if (cd == reinterpret_cast<iconv_t>(-1)) return -1;
    // Through a work area, so that source and destination may be one buffer.
    std::string out(nDstSize - 1, '\0');
    char* in = const_cast<char*>(pSrc);
    size_t inLeft = nLen;
    char* op = out.data();
    size_t outLeft = out.size();
    // E2BIG only means the work area is full: iconv stops before a character that does not fit, so
    // what was written so far is whole. Any other error returns before pDst is touched, so a
    // caller converting in place still has its source.
    if (iconv(cd, &in, &inLeft, &op, &outLeft) == static_cast<size_t>(-1) && errno != E2BIG) return -1;
    // outLeft counts the unused bytes: with nDstSize = 10 the work area has 9, and 3 left over
    // means 6 were written.
    size_t n = out.size() - outLeft;
    memcpy(pDst, out.data(), n);
    pDst[n] = '\0';
    return static_cast<int>(n);
}

// One row of the look-up tables. Names must be written in lower case, because CharsetOfLocale
// lowers its input and Find compares exactly.
struct SNamePair {
    const char* name;
    const char* charset;
};

// Character sets of locale names written without a codeset: the C library's
// defaults, by language and territory first, then by language alone.
const SNamePair kTerritoryCharsets[] = {
    {"ru_ua", "KOI8-U"},     {"zh_cn", "GB2312"}, {"zh_sg", "GB2312"},      {"zh_tw", "BIG5"},
    {"zh_hk", "BIG5-HKSCS"}, {"tg_tj", "KOI8-T"}, {"ka_ge", "GEORGIAN-PS"}, {"hy_am", "ARMSCII-8"},
    {"kk_kz", "PT154"},      {"yi_us", "CP1255"}, {"tr_cy", "ISO-8859-9"},
};
// Consulted with the part before '_' once the territory table has missed: "ru_RU" ends here at
// ISO-8859-5, while "ru_UA" was already answered with KOI8-U.
const SNamePair kLanguageCharsets[] = {
    {"af", "ISO-8859-1"},  {"br", "ISO-8859-1"},  {"ca", "ISO-8859-1"},  {"da", "ISO-8859-1"}, {"de", "ISO-8859-1"},
    {"en", "ISO-8859-1"},  {"es", "ISO-8859-1"},  {"et", "ISO-8859-1"},  {"eu", "ISO-8859-1"}, {"fi", "ISO-8859-1"},
    {"fo", "ISO-8859-1"},  {"fr", "ISO-8859-1"},  {"ga", "ISO-8859-1"},  {"gl", "ISO-8859-1"}, {"gv", "ISO-8859-1"},
    {"id", "ISO-8859-1"},  {"is", "ISO-8859-1"},  {"it", "ISO-8859-1"},  {"kl", "ISO-8859-1"}, {"kw", "ISO-8859-1"},
    {"ms", "ISO-8859-1"},  {"nb", "ISO-8859-1"},  {"nl", "ISO-8859-1"},  {"nn", "ISO-8859-1"}, {"no", "ISO-8859-1"},
    {"oc", "ISO-8859-1"},  {"pt", "ISO-8859-1"},  {"sq", "ISO-8859-1"},  {"st", "ISO-8859-1"}, {"sv", "ISO-8859-1"},
    {"tl", "ISO-8859-1"},  {"uz", "ISO-8859-1"},  {"wa", "ISO-8859-1"},  {"xh", "ISO-8859-1"}, {"zu", "ISO-8859-1"},
    {"bs", "ISO-8859-2"},  {"cs", "ISO-8859-2"},  {"hr", "ISO-8859-2"},  {"hu", "ISO-8859-2"}, {"pl", "ISO-8859-2"},
    {"ro", "ISO-8859-2"},  {"sh", "ISO-8859-2"},  {"sk", "ISO-8859-2"},  {"sl", "ISO-8859-2"}, {"mt", "ISO-8859-3"},
    {"mk", "ISO-8859-5"},  {"ru", "ISO-8859-5"},  {"sr", "ISO-8859-5"},  {"ar", "ISO-8859-6"}, {"el", "ISO-8859-7"},
    {"he", "ISO-8859-8"},  {"iw", "ISO-8859-8"},  {"ku", "ISO-8859-9"},  {"tr", "ISO-8859-9"}, {"lt", "ISO-8859-13"},
    {"lv", "ISO-8859-13"}, {"mi", "ISO-8859-13"}, {"cy", "ISO-8859-14"}, {"uk", "KOI8-U"},     {"be", "CP1251"},
    {"bg", "CP1251"},      {"ja", "EUC-JP"},      {"ko", "EUC-KR"},      {"th", "TIS-620"},    {"zh", "GB2312"},
    {"vi", "UTF-8"},       {"hi", "UTF-8"},
};
// Language names that stand for a locale.
const SNamePair kLocaleAliases[] = {
    {"bokmal", "nb_NO"},    {"catalan", "ca_ES"},  {"croatian", "hr_HR"},  {"czech", "cs_CZ"},
    {"danish", "da_DK"},    {"dansk", "da_DK"},    {"deutsch", "de_DE"},   {"dutch", "nl_NL"},
    {"eesti", "et_EE"},     {"estonian", "et_EE"}, {"finnish", "fi_FI"},   {"french", "fr_FR"},
    {"galego", "gl_ES"},    {"galician", "gl_ES"}, {"german", "de_DE"},    {"greek", "el_GR"},
    {"hebrew", "he_IL"},    {"hrvatski", "hr_HR"}, {"hungarian", "hu_HU"}, {"icelandic", "is_IS"},
    {"italian", "it_IT"},   {"japanese", "ja_JP"}, {"korean", "ko_KR"},    {"lithuanian", "lt_LT"},
    {"norwegian", "no_NO"}, {"nynorsk", "nn_NO"},  {"polish", "pl_PL"},    {"portuguese", "pt_PT"},
    {"romanian", "ro_RO"},  {"russian", "ru_RU"},  {"slovak", "sk_SK"},    {"slovene", "sl_SI"},
    {"slovenian", "sl_SI"}, {"spanish", "es_ES"},  {"swedish", "sv_SE"},   {"thai", "th_TH"},
    {"turkish", "tr_TR"},
};
// Codesets after the point, lower-cased without '-' and '_'.
const SNamePair kCodesets[] = {
    {"utf8", "UTF-8"},
    {"gbk", "GBK"},
    {"gb2312", "GB2312"},
    {"gb18030", "GB18030"},
    {"big5", "BIG5"},
    {"big5hkscs", "BIG5-HKSCS"},
    {"eucjp", "EUC-JP"},
    {"ujis", "EUC-JP"},
    {"euckr", "EUC-KR"},
    {"euctw", "EUC-TW"},
    {"euccn", "GB2312"},
    {"sjis", "SHIFT_JIS"},
    {"shiftjis", "SHIFT_JIS"},
    {"koi8r", "KOI8-R"},
    {"koi8u", "KOI8-U"},
    {"koi8t", "KOI8-T"},
    {"tis620", "TIS-620"},
    {"tcvn", "TCVN"},
    {"georgianps", "GEORGIAN-PS"},
    {"pt154", "PT154"},
    {"armscii8", "ARMSCII-8"},
    {"ascii", "ANSI_X3.4-1968"},
    {"ansix341968", "ANSI_X3.4-1968"},
};

// Linear search for an exact match; null for an unknown name lets the caller go on to its next
// rule.
const char* Find(const SNamePair* p, size_t n, std::string_view key) {
    for (size_t i = 0; i < n; ++i)
        if (key == p[i].name) return p[i].charset;
    return nullptr;
}
template <size_t N>
const char* Find(const SNamePair (&a)[N], std::string_view key) {
    return Find(a, N, key);
}

// Takes the name apart from the right, modifier first and then codeset, and answers from the most
// explicit part left: codeset, modifier, territory, language. An empty result means that the name
// tells no set. For example "de_DE.ISO-8859-15" gives ISO-8859-15, "de_DE@euro" the same through
// its modifier, and plain "de_DE" gives ISO-8859-1.
std::string CharsetOfLocale(std::string sName, int nDepth) {
    sName = Lower(sName);
    if (sName == "utf8" || sName == "utf-8" || sName == "utf_8") return "UTF-8";
    if (sName == "c" || sName == "posix") return "ANSI_X3.4-1968";
    std::string sModifier;
    // The modifier has to go before the point is looked for, or "de_de.utf8@euro" would yield the
    // codeset "utf8@euro".
    if (size_t at = sName.find('@'); at != std::string::npos) {
        sModifier = sName.substr(at + 1);
        sName.resize(at);
    }
    std::string sCodeset;
    if (size_t dot = sName.find('.'); dot != std::string::npos) {
        // Dropping '-' and '_' makes "UTF-8", "utf_8" and "utf8" one key.
        for (char c : sName.substr(dot + 1))
            if (c != '-' && c != '_') sCodeset += c;
        sName.resize(dot);
    }
    // An alias stands only for language and territory, so the codeset and modifier are put back
    // before the second pass: "german.UTF-8" becomes "de_DE.utf8". nDepth limits this to one
    // expansion, so a table entry cannot cause endless recursion.
    if (const char* alias = Find(kLocaleAliases, sName); alias && nDepth == 0) {
        std::string s = alias;
        if (!sCodeset.empty()) s += "." + sCodeset;
        if (!sModifier.empty()) s += "@" + sModifier;
        return CharsetOfLocale(s, 1);
    }
    std::string sLang = sName.substr(0, sName.find('_'));
    // Plain "C" was answered above; this takes forms such as "C.UTF-8", whose codeset had to be
    // split off first.
    if (sName == "c") return sCodeset == "utf8" ? "UTF-8" : "ANSI_X3.4-1968";
    if (!sCodeset.empty()) {
        if (const char* cs = Find(kCodesets, sCodeset)) return cs;
        // "iso885915" keeps what follows the seven characters of "iso8859", giving ISO-8859-15.
        // The size test refuses a bare "iso8859", which names no part.
        if (sCodeset.rfind("iso8859", 0) == 0 && sCodeset.size() > 7) return "ISO-8859-" + sCodeset.substr(7);
        if (sCodeset.rfind("cp", 0) == 0 && sCodeset.size() > 2) return "CP" + sCodeset.substr(2);
        // A bare "euc" does not say which variant is meant, so the language decides. Taiwan is
        // tested before the general "zh", which would otherwise claim it.
        if (sCodeset == "euc") {
            if (sLang == "ko") return "EUC-KR";
            if (sLang == "ja") return "EUC-JP";
            if (sName == "zh_tw") return "EUC-TW";
            if (sLang == "zh") return "GB2312";
        }
        // A codeset that is given but unknown ends the search: falling back on the language
        // default would decode the text with a set that the name did not ask for.
        return "";
    }
    // Modifiers count only here, after the codeset branch has returned, so "de_DE.UTF-8@euro"
    // stays UTF-8.
    if (sModifier == "euro") return "ISO-8859-15";
    if (sModifier == "cyrillic") return "ISO-8859-5";
    if (sName.find('_') != std::string::npos)
        if (const char* cs = Find(kTerritoryCharsets, sName)) return cs;
    // A bare word that is not a language code ("english") names no locale.
    if (sName.size() > 3 && sName.find('_') == std::string::npos) return "";
    if (const char* cs = Find(kLanguageCharsets, sLang)) return cs;
    return "";
}

}  // namespace

size_t fn_n_UTF8CutLen(const char* s, size_t nLen, size_t nMax) {
    // Past this test s[nMax] lies inside the text, so the loop below may read it.
    if (nLen <= nMax) return nLen;
    // n is the first byte left out, and it moves back until it is no continuation byte. For 61 E2
    // 82 AC with nMax = 3 it steps from AC over 82 to E2 and returns 1, keeping only the 61. Seven
    // steps are enough, as LeadLen knows no longer sequence.
    size_t n = nMax;
    while (n > 0 && nMax - n < 7 && IsCont(static_cast<unsigned char>(s[n]))) --n;
    if (IsCont(static_cast<unsigned char>(s[n]))) return nMax;  // not UTF-8 here: cut where asked
    return n;
}

std::string CCharsetUtil::mfn_s_GetCharsetOfLocale(const char* pcszLocale) {
    if (!pcszLocale || !*pcszLocale) return "";
    // The answer depends on the name alone, and a run asks for the same one
    // over and over: the last one is kept per thread.
    thread_local std::string tl_sLocale, tl_sCharset;
    // The empty name was answered above, so the empty initial tl_sLocale cannot match a request by
    // accident.
    if (tl_sLocale != pcszLocale) {
        tl_sCharset = CharsetOfLocale(pcszLocale, 0);
        tl_sLocale = pcszLocale;
    }
    return tl_sCharset;
}

// Looser than IsStrictUTF8: only the byte pattern counts, so overlong forms and surrogates pass.
bool CCharsetUtil::mfn_b_IsNotUTF8(const char* pcszText) {
    if (!pcszText) return false;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(pcszText);
    while (*p) {
        int len = LeadLen(*p);
        if (len == 0) return true;
        for (int k = 1; k < len; ++k)
            if (!IsCont(p[k])) return true;  // also stops at the NUL
        p += len;
    }
    return false;
}

// For a position inside the text the result is at least 1 and never more than the bytes left, so a
// caller can step through any string by adding it.
int CCharsetUtil::mfn_i_GetUTF8CharLen(const std::string& s, int i) {
    if (i < 0 || static_cast<size_t>(i) >= s.size()) {
        KVSA_DEBUG_ERROR_HERE();
        return 0;
    }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data()) + i;
    size_t left = s.size() - static_cast<size_t>(i);
    if (*p < 0x80) return 1;
    int len = LeadLen(*p);
    if (len > 0 && static_cast<size_t>(len) <= left) {
        bool ok = true;
        for (int k = 1; k < len && ok; ++k) ok = IsCont(p[k]);
        if (ok) return len;
    }
    // Steps over text in a two-byte local set a pair at a time: in D6 D0 the lead announces 2, but
    // D0 is no continuation byte, so the answer 2 comes from here.
    return left >= 2 ? 2 : 1;
}

int CCharsetUtil::mfn_i_GetUTF8StrDisplayWidth(const std::string& s) {
    int nWidth = 0;
    for (size_t i = 0; i < s.size();) {
        int len = mfn_i_GetUTF8CharLen(s, static_cast<int>(i));
        // "a" followed by E2 82 AC gives 1 + 2 = 3 columns. A byte pair that is not UTF-8 counts
        // as one column.
        nWidth += len <= 2 ? 1 : 2;
        i += static_cast<size_t>(len);
    }
    return nWidth;
}

int CCharsetUtil::mfn_i_ConvertAnsiToUTF8(const char* pSrc, unsigned nSrcLen, char* pDst, unsigned nDstSize,
                                          const char* pcszLocalName) {
    size_t nLen = !pSrc ? 0 : nSrcLen == 0xFFFFFFFFu ? strlen(pSrc) : nSrcLen;
    // Comes before the destination test, so an empty source returns 0 even with a null
    // destination.
    if (nLen == 0) {
        if (pDst && nDstSize > 0) pDst[0] = '\0';
        return 0;
    }
    if (!pDst || nDstSize == 0) return -1;
    std::string sCharset;
    if (!mfn_b_GetCharsetOfLocalName(pcszLocalName, sCharset)) return -1;
    return mfn_i_ConvertCharsetToUTF8(pSrc, nLen, pDst, nDstSize, sCharset);
}

// True with an empty sCharset is possible: the name has a mapping, but its locale tells no
// character set. mfn_i_ConvertCharsetToUTF8 then returns -1.
bool CCharsetUtil::mfn_b_GetCharsetOfLocalName(const char* pcszLocalName, std::string& sCharset) {
    const char* pcszLocale = fn_pcsz_GetCharsetLocaleName(pcszLocalName ? pcszLocalName : "");
    if (!pcszLocale) {
        KVSA_DEBUG_ERROR_MSG("Invalid code page");
        KVSA_DEBUG_NOTICE(fn_s_Format("codepage: %s", pcszLocalName));
        sCharset.clear();
        return false;
    }
    sCharset = mfn_s_GetCharsetOfLocale(pcszLocale);
    return true;
}

int CCharsetUtil::mfn_i_ConvertCharsetToUTF8(const char* pSrc, size_t nLen, char* pDst, unsigned nDstSize,
                                             const std::string& sCharset) {
    // ASCII bytes skip iconv, but only when the set is known; with an empty set even ASCII text
    // fails, so the result does not depend on the content.
    if (sCharset == "UTF-8" || (!sCharset.empty() && IsAscii(pSrc, nLen)))
        return CopyBounded(pSrc, nLen, pDst, nDstSize);
    int n = sCharset.empty() ? -1 : IconvBounded(sCharset, "UTF-8", pSrc, nLen, pDst, nDstSize);
    if (n < 0) KVSA_DEBUG_ERROR_MSG("failed in codepage converting");
    return n;
}

int CCharsetUtil::mfn_i_ConvertUTF8ToAnsi(const char* pSrc, unsigned nSrcLen, char* pDst, unsigned nDstSize,
                                          const char* pcszLocalName) {
    size_t nLen = !pSrc ? 0 : nSrcLen == 0xFFFFFFFFu ? strlen(pSrc) : nSrcLen;
    if (nLen == 0) {
        if (pDst && nDstSize > 0) pDst[0] = '\0';
        return 0;
    }
    if (!pDst || nDstSize == 0) return -1;
    // The source must be UTF-8 whatever the target.
    if (!IsStrictUTF8(pSrc, nLen)) {
        KVSA_DEBUG_NOTICE("Failed in mbstowcs: invalid UTF-8");
        KVSA_DEBUG_ERROR_HERE();
        return -1;
    }
    std::string sLocal = Lower(pcszLocalName ? pcszLocalName : "");
    std::string sCharset;
    // The default is read as a locale name and not as an iconv name, so it takes the same path
    // through the tables as a mapped one.
    if (sLocal == "en_us") {
        sCharset = mfn_s_GetCharsetOfLocale(fn_s_GetDefaultCharset().c_str());
    } else if (const char* pcszLocale = fn_pcsz_GetCharsetLocaleName(sLocal.c_str())) {
        sCharset = mfn_s_GetCharsetOfLocale(pcszLocale);
    } else {
        // Unlike the direction into UTF-8, an unmapped name is no failure here: sCharset stays
        // empty and the text is copied below.
        KVSA_DEBUG_ERROR_MSG("Invalid code page");
        KVSA_DEBUG_NOTICE(fn_s_Format("codepage: %s", pcszLocalName));
    }
    // A target without a known character set leaves the text UTF-8.
    if (sCharset.empty() || sCharset == "UTF-8" || IsAscii(pSrc, nLen)) return CopyBounded(pSrc, nLen, pDst, nDstSize);
    int n = IconvBounded("UTF-8", sCharset, pSrc, nLen, pDst, nDstSize);
    if (n < 0) {
        KVSA_DEBUG_ERROR_MSG("failed in wcstombs");
        KVSA_DEBUG_NOTICE(fn_s_Format("codepage: %s", sCharset.c_str()));
    }
    return n;
}

// Tests the destination first, so an empty source with a null destination gives -1 here, where the
// local-set conversions give 0.
int CCharsetUtil::mfn_i_ConvertUTF8ToWchar(const char* pSrc, unsigned nSrcLen, wchar_t* pDst, unsigned nDstSize) {
    if (!pDst || nDstSize == 0) return -1;
    size_t nLen = !pSrc ? 0 : nSrcLen == 0xFFFFFFFFu ? strlen(pSrc) : nSrcLen;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(pSrc);
    size_t i = 0, w = 0;
    // w + 1 keeps one unit for the terminator, so nDstSize = 1 yields an empty string and 0.
    // Decoding stops when the destination is full, so malformed bytes behind that point are not
    // noticed.
    while (i < nLen && w + 1 < nDstSize) {
        char32_t cp = 0;
        int len = DecodeUTF8(p + i, nLen - i, cp);
        bool ok = len > 0;
        if (!ok) {
            KVSA_DEBUG_NOTICE("Failed in mbstowcs: invalid UTF-8");
            KVSA_DEBUG_ERROR_HERE();
            pDst[0] = L'\0';
            return -1;
        }
        // One unit per code point, which needs a wchar_t that holds 0x10FFFF, as the 32-bit one on
        // Linux does.
        pDst[w++] = static_cast<wchar_t>(cp);
        i += static_cast<size_t>(len);
    }
    pDst[w] = L'\0';
    return static_cast<int>(w);
}

int CCharsetUtil::mfn_i_ConvertWcharToUTF8(const wchar_t* pSrc, unsigned nSrcLen, char* pDst, unsigned nDstSize) {
    if (!pDst || nDstSize == 0) return -1;
    size_t nLen = !pSrc ? 0 : nSrcLen == 0xFFFFFFFFu ? wcslen(pSrc) : nSrcLen;
    size_t o = 0;
    for (size_t i = 0; i < nLen; ++i) {
        char32_t cp = static_cast<char32_t>(pSrc[i]);
        char b[4];
        int len;
        if (cp < 0x80) {
            b[0] = static_cast<char>(cp);
            len = 1;
        } else if (cp < 0x800) {
            b[0] = static_cast<char>(0xC0 | (cp >> 6));
            b[1] = static_cast<char>(0x80 | (cp & 0x3F));
            len = 2;
        } else if (cp < 0x10000 && (cp < 0xD800 || cp > 0xDFFF)) {
            // 0x20AC splits into 2, 0x02 and 0x2C, six bits each from the right, and becomes E2 82
            // AC. Surrogates are kept out by the condition and end in the last branch, together
            // with values above 0x10FFFF.
            b[0] = static_cast<char>(0xE0 | (cp >> 12));
            b[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            b[2] = static_cast<char>(0x80 | (cp & 0x3F));
            len = 3;
        } else if (cp >= 0x10000 && cp <= 0x10FFFF) {
            b[0] = static_cast<char>(0xF0 | (cp >> 18));
            b[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            b[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            b[3] = static_cast<char>(0x80 | (cp & 0x3F));
            len = 4;
        } else {
            KVSA_DEBUG_NOTICE("Failed in wcstombs");
            // A failure discards the characters already written, so the destination never shows a
            // partial result next to -1.
            pDst[0] = '\0';
            return -1;
        }
        // With nDstSize = 4 and one byte written, a three-byte character needs 1 + 3 = 4 > 3 and
        // ends the loop. Stopping, rather than trying shorter characters further on, keeps the
        // output a prefix of the text.
        if (o + static_cast<size_t>(len) > nDstSize - 1) break;  // whole characters only
        memcpy(pDst + o, b, static_cast<size_t>(len));
        o += static_cast<size_t>(len);
    }
    pDst[o] = '\0';
    return static_cast<int>(o);
}

namespace {

std::string ConvertStr(const std::string& s, bool bToUTF8) {
    if (s.empty()) return std::string();
    // ASCII reads the same in every character set converted from or to
    // here, and comes back bounded like a converted text: the numbers and
    // names of the report pages need no look-up of the character set.
    if (IsAscii(s.data(), s.size())) return s.substr(0, std::min<size_t>(s.size(), CCharsetUtil::kMaxStrBytes));
    // One byte more than the limit, because the conversions reserve the last byte for the
    // terminator.
    char buf[CCharsetUtil::kMaxStrBytes + 1];
    int n = bToUTF8 ? CCharsetUtil::mfn_i_ConvertAnsiToUTF8(s.data(), static_cast<unsigned>(s.size()), buf, sizeof(buf),
                                                            "en_us")
                    : CCharsetUtil::mfn_i_ConvertUTF8ToAnsi(s.data(), static_cast<unsigned>(s.size()), buf, sizeof(buf),
                                                            "en_us");
    // Both -1 and 0 go on to the fallback, so a non-empty text is not turned into an empty one by
    // a failed conversion.
    if (n >= 1) return std::string(buf, static_cast<size_t>(n));
    // Not convertible: the text as it came, bounded like a converted one.
    return s.substr(0, fn_n_UTF8CutLen(s.data(), s.size(), CCharsetUtil::kMaxStrBytes));
}

}  // namespace

std::string CCharsetUtil::mfn_s_GetUTF8StrFromAnsiStr(const std::string& s) { return ConvertStr(s, true); }

// "en_us" is resolved differently in the two directions: here through fn_s_GetDefaultCharset,
// towards UTF-8 through fn_pcsz_GetCharsetLocaleName. A round trip restores non-ASCII text only if
// both lead to the same set.
std::string CCharsetUtil::mfn_s_GetAnsiStrFromUTF8Str(const std::string& s) { return ConvertStr(s, false); }
