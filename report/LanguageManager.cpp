/*
 * Reads language files made of [section] blocks with key=value lines, keeps the chosen file in
 * memory and answers text queries from it. The low-level readers share the position of one open
 * FILE: they go on where the one before stopped and step back when they have read into something
 * that is not theirs. CLanguageManager lists files by their info section, loads one of them whole
 * as a CLangData and falls back to the English key when a text is not found. Sections and keys are
 * stored and looked up in ASCII lower case. Creating the single instance also registers its lookup
 * with fn_v_SetTextLookup.
 */
#include "report/LanguageManager.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "app/EventLogManager.h"
#include "base/FileUtil.h"
#include "base/FormatSettings.h"
#include "base/Globals.h"
#include "base/kstring.h"

namespace {

const char* const kUnit = "LanguageManager";

// Changes only A to Z, whatever the locale, so bytes from 128 up in names and paths stay as they
// are.
std::string LowerAscii(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool EqualNoCase(const std::string& a, const std::string& b) { return LowerAscii(a) == LowerAscii(b); }

// Leading decimal digits after optional blanks and a sign; 0 without digits.
int ReadNumber(const std::string& s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool bNeg = false;
    // Moves past the sign in either case; only "-" sets bNeg. " -12pt" gives -12.
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) bNeg = s[i++] == '-';
    long v = 0;
    // The value is held at INT_MAX at each digit, so the cast to int below keeps it.
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) v = std::min<long>(v * 10 + (s[i] - '0'), INT_MAX);
    return static_cast<int>(bNeg ? -v : v);
}

// One font line: bytes up to a space and bytes 0x80-0xFF skipped, then ";",
// a key, "=" and a value up to the line end.
bool ReadFontLine(FILE* fp, std::string& sKey, std::string& sValue) {
    int c;
    while ((c = fgetc(fp)) != EOF && (c <= 0x20 || c >= 0x80)) {
    }
    // The byte read is gone from the stream, so a caller that gets false has to seek back itself.
    if (c != ';') return false;
    std::string k, v;
    while ((c = fgetc(fp)) != EOF && c != '=') {
        // A line end before "=" means an ordinary comment line, not a font line.
        if (c == '\r' || c == '\n') return false;
        k += static_cast<char>(c);
    }
    if (c == EOF) return false;
    while ((c = fgetc(fp)) != EOF && c != '\r' && c != '\n') v += static_cast<char>(c);
    // The outputs are set only on success; after false they still hold what an earlier line left
    // in them.
    sKey = trim(k);
    sValue = trim(v);
    return true;
}

// A plain function in front of the singleton, since fn_v_SetTextLookup is given a function pointer
// and not an object.
std::string LookupText(const char* pcszSection, const char* pcszEnglish) {
    return CLanguageManager::mfn_x_GetInstance().mfn_s_Query(pcszSection, pcszEnglish);
}

}  // namespace

// Skips everything up to the next "[", so callers may start anywhere in a file. The position ends
// just behind "]", and sName is left alone when the file ends first.
bool fn_b_ReadSectionNameFromFile(FILE* fp, std::string& sName) {
    int c;
    while ((c = fgetc(fp)) != EOF && c != '[') {
    }
    if (c == EOF) return false;
    std::string s;
    while ((c = fgetc(fp)) != EOF && c != ']') s += static_cast<char>(c);
    if (c == EOF) return false;
    sName = trim(s);
    return true;
}

// Returns 0 for a pair, -1 for a line whose key is empty, -7 when the next section begins and -8
// at the file end. The outputs are written for 0 and -1 only.
int fn_i_GetKeyAndValue(FILE* fp, std::string& sKey, std::string& sValue) {
    std::string k;
    bool bLineStart = true;
    int c;
    for (;;) {
        c = fgetc(fp);
        if (c == EOF) return -8;
        if (c == '\r' || c == '\n') {
            bLineStart = true;
            continue;
        }
        // Only ";" as the very first byte of a line starts a comment; after a blank or any other
        // byte it counts as part of the key.
        if (bLineStart && c == ';') {
            while ((c = fgetc(fp)) != EOF && c != '\r' && c != '\n') {
            }
            if (c == EOF) return -8;
            // The line end was consumed above and bLineStart is still true, so several comment
            // lines in a row are skipped one after the other.
            k.clear();
            continue;
        }
        bLineStart = false;
        if (c == '[') {
            // Pushed back so that fn_b_ReadSectionNameFromFile finds the bracket; without this the
            // next section would be passed over.
            ungetc(c, fp);
            return -7;
        }
        if (c == '=') break;
        // Drops control bytes and bytes from 128 up, so a key is printable ASCII; the value below
        // is taken byte for byte.
        if (c < 0x20 || c >= 0x80) continue;
        k += static_cast<char>(c);
    }
    // Runs to the line end, so further "=" signs belong to the value: "a=b=c" gives key "a" and
    // value "b=c". A last line without a line end still counts as a pair.
    std::string v;
    while ((c = fgetc(fp)) != EOF && c != '\r' && c != '\n') v += static_cast<char>(c);
    sKey = trim(k);
    sValue = trim(v);
    return sKey.empty() ? -1 : 0;
}

// Turns backslash escapes into their characters in one pass from left to right. Each decoded pair
// is used up, so two backslashes followed by n give one backslash and the letter n, not a line
// feed.
void fn_v_FormatValueString(std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];  // a lone backslash at the end stays
            continue;
        }
        char e = s[i + 1];
        char b;
        switch (e) {
            case '"': b = '"'; break;
            case '\'': b = '\''; break;
            case '\\': b = '\\'; break;
            case 'a': b = '\a'; break;
            case 'b': b = '\b'; break;
            case 'f': b = '\f'; break;
            case 'n': b = '\n'; break;
            case 'r': b = '\r'; break;
            case 't': b = '\t'; break;
            case 'v': b = '\v'; break;
            // An unknown escape keeps its backslash. This continue belongs to the for loop, so the
            // extra ++i below is skipped.
            default: out += s[i]; continue;  // the next character is copied on its own turn
        }
        out += b;
        ++i;
    }
    s.swap(out);
}

// Next byte from "!" up to 127. Taken as signed char, bytes from 128 up are negative and are
// skipped together with blanks and control bytes. 0 means file end, as no accepted byte has that
// value.
char fn_ch_ReadValidChar(FILE* fp) {
    int c;
    while ((c = fgetc(fp)) != EOF) {
        signed char sc = static_cast<signed char>(c);
        if (sc >= '!') return sc;
    }
    return 0;
}

// True once a line feed was read, even if nothing follows it; false when the file ends first.
bool fn_b_NextLine(FILE* fp) {
    int c;
    while ((c = fgetc(fp)) != EOF)
        if (c == '\n') return true;
    return false;
}

bool CLangItemInfo::mfn_b_ReadFromFile(FILE* fp) {
    std::string sName;
    // Sections ahead of "info" are passed over, and the stream does not go back to them.
    do {
        if (!fn_b_ReadSectionNameFromFile(fp, sName)) return false;
    } while (!EqualNoCase(sName, "info"));
    std::string k, v;
    // Any result but 0 ends the section. At -7 the next "[" is back in the stream, which lets
    // CLangData go on with the sections that follow. Unknown keys are ignored, and fields whose
    // key is absent keep their value.
    while (fn_i_GetKeyAndValue(fp, k, v) == 0) {
        std::string key = LowerAscii(k);
        if (key == "lang name")
            m_sLangName = v;
        else if (key == "author")
            m_sAuthor = v;
        else if (key == "version")
            m_sVersion = v;
        else if (key == "kvsa ver")
            m_sProgramVersion = v;
        else if (key == "charset")
            m_sCharset = v;
    }
    return true;
}

bool CLangItemInfo::mfn_b_ReadFromFile(const char* pcszPath) {
    FILE* fp = pcszPath ? fopen(pcszPath, "rb") : nullptr;
    if (!fp) return false;
    bool ok = mfn_b_ReadFromFile(fp);
    fclose(fp);
    // The file name is set only for a file with an info section, as the other overload knows just
    // the stream.
    if (ok) m_sFileName = pcszPath;
    return ok;
}

// Expects the name line and then the size line directly behind the section head, with an optional
// weight line after them. Whatever does not fit is given back to the stream, so that
// fn_i_GetKeyAndValue sees it as comments or pairs.
bool CSectionFontInfo::mfn_b_ReadFromFile(FILE* fp) {
    long lStart = ftell(fp);
    std::string k, v;
    bool bName = ReadFontLine(fp, k, v) && EqualNoCase(k, "font name");
    // Copied because v is used again for the size line.
    std::string sName = v;
    // "font name" matches in any letter case, while the size and weight keys must be in lower
    // case.
    bool bSize = bName && ReadFontLine(fp, k, v) && k == "font size";
    if (!bSize) {
        *this = CSectionFontInfo();
        // Back to the byte after the section head; the seek also clears an end-of-file state.
        fseek(fp, lStart, SEEK_SET);
        return false;
    }
    m_sName = sName;
    m_nSize = ReadNumber(v);
    // Used when no weight line follows: ";font size=9" alone gives size 9 and weight 400.
    m_nWeight = 400;
    long lAfterSize = ftell(fp);
    if (ReadFontLine(fp, k, v) && k == "font weight")
        m_nWeight = ReadNumber(v);
    else
        fseek(fp, lAfterSize, SEEK_SET);
    return true;
}

// Empties the object first, so after a failure it holds no sections. With bReadInfo the info
// section is required and goes to m_Info only; without it, an info section is stored like the
// others.
bool CLangData::mfn_b_ReadFromFile(const char* pcszPath, bool bReadInfo) {
    m_Info = CLangItemInfo();
    m_mapSections.clear();
    FILE* fp = pcszPath ? fopen(pcszPath, "rb") : nullptr;
    if (!fp) return false;
    if (bReadInfo && !m_Info.mfn_b_ReadFromFile(fp)) {
        fclose(fp);
        return false;
    }
    m_Info.m_sFileName = pcszPath;
    bool ok = true;
    std::string sName, k, v;
    while (ok && fn_b_ReadSectionNameFromFile(fp, sName)) {
        auto pSection = std::make_unique<CLangSectionData>();
        pSection->m_sName = sName;
        // Refers to the heap object, not to pSection, so it stays valid after the pointer moves
        // into the map.
        CLangSectionData& sec = *pSection;
        // A section name that occurs again, in any letter case, replaces the earlier section as a
        // whole.
        m_mapSections[LowerAscii(sName)] = std::move(pSection);
        // Has to run before the pairs are read, because fn_i_GetKeyAndValue would skip the font
        // lines as comments. A section without font lines is normal, so the result is not looked
        // at.
        sec.m_FontInfo.mfn_b_ReadFromFile(fp);
        int r;
        while ((r = fn_i_GetKeyAndValue(fp, k, v)) == 0) {
            // Decoded once here: pages query the same texts thousands of times.
            CLangValueItem item{k, v, v};
            fn_v_FormatValueString(item.m_sText);
            // A later duplicate of a key in the same section wins.
            sec.m_mapValues[LowerAscii(k)] = std::move(item);
        }
        // One line with an empty key rejects the whole file; -7 just goes on to the next section.
        if (r == -1) ok = false;
        if (r == -8) break;
    }
    fclose(fp);
    if (!ok) {
        m_Info = CLangItemInfo();
        m_mapSections.clear();
    }
    return ok;
}

// Writes the layout that mfn_b_ReadFromFile expects: info first, font lines directly below their
// section head, then the pairs.
bool CLangData::mfn_b_SaveToFile(const char* pcszPath) const {
    FILE* fp = pcszPath ? fopen(pcszPath, "wt") : nullptr;
    if (!fp) return false;
    fprintf(fp, "\n[%s]\n", "info");
    fprintf(fp, "%s=%s\n", "lang name", m_Info.m_sLangName.c_str());
    fprintf(fp, "%s=%s\n", "author", m_Info.m_sAuthor.c_str());
    fprintf(fp, "%s=%s\n", "version", m_Info.m_sVersion.c_str());
    fprintf(fp, "%s=%s\n", "kvsa ver", m_Info.m_sProgramVersion.c_str());
    fprintf(fp, "%s=%s\n", "charset", m_Info.m_sCharset.c_str());
    fputc('\n', fp);
    for (const auto& [lower, pSection] : m_mapSections) {
        fprintf(fp, "\n[%s]\n", pSection->m_sName.c_str());
        const CSectionFontInfo& font = pSection->m_FontInfo;
        if (font.mfn_b_IsValid()) {
            fprintf(fp, ";%s=%s\n", "font name", font.m_sName.c_str());
            fprintf(fp, ";%s=%d\n", "font size", font.m_nSize);
            // 400 is left out because the reader assumes it when the line is absent.
            if (font.m_nWeight > 0 && font.m_nWeight != 400) fprintf(fp, ";%s=%d\n", "font weight", font.m_nWeight);
        }
        std::vector<const CLangValueItem*> aItems;
        for (const auto& [key, item] : pSection->m_mapValues) aItems.push_back(&item);
        // Sorted by the key as spelled in the file, so the order of lines does not depend on the
        // map.
        std::sort(aItems.begin(), aItems.end(),
                  [](const CLangValueItem* a, const CLangValueItem* b) { return a->m_sKey < b->m_sKey; });
        // Writes m_sValue, the text before decoding; m_sText could contain real line feeds, which
        // would break the one-line format.
        for (const CLangValueItem* p : aItems) fprintf(fp, "%s=%s\n", p->m_sKey.c_str(), p->m_sValue.c_str());
    }
    bool ok = !ferror(fp);
    // fclose comes first in the expression so the file is closed in any case; its result matters
    // because buffered bytes may fail only then.
    return fclose(fp) == 0 && ok;
}

// The pointer belongs to this object and ends with the next mfn_b_ReadFromFile. A null name is
// looked up as "".
const CLangSectionData* CLangData::mfn_p_GetSection(const char* pcszSection) const {
    auto it = m_mapSections.find(LowerAscii(pcszSection ? pcszSection : ""));
    return it == m_mapSections.end() ? nullptr : it->second.get();
}

// True with an empty sOut is a text that exists but is empty; on false sOut is unchanged.
bool CLangData::mfn_b_Query(const char* pcszSection, const char* pcszKey, std::string& sOut) const {
    const CLangSectionData* pSection = mfn_p_GetSection(pcszSection);
    if (!pSection) return false;
    auto it = pSection->m_mapValues.find(LowerAscii(pcszKey ? pcszKey : ""));
    if (it == pSection->m_mapValues.end()) return false;
    sOut = it->second.m_sText;
    return true;
}

CLanguageManager& CLanguageManager::mfn_x_GetInstance() {
    static CLanguageManager s_Instance;
    return s_Instance;
}

CLanguageManager::CLanguageManager() { fn_v_SetTextLookup(&LookupText); }

// Withdraws the function pointer at program end, since LookupText would otherwise reach the
// destroyed instance.
CLanguageManager::~CLanguageManager() { fn_v_SetTextLookup(nullptr); }

bool CLanguageManager::mfn_b_LoadLangInfo(const char* pcszDir, const char* pcszPattern) {
    if (!pcszDir || !*pcszDir) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    std::string sDir = pcszDir;
    std::string sPattern = pcszPattern ? pcszPattern : "*";
    // The pattern is appended directly to the directory, so the slash must be there exactly once.
    if (sDir.back() != '/') sDir += '/';
    std::vector<std::string> aPaths;
    if (!fn_b_FindFiles(sDir + sPattern, aPaths)) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    // Cleared only after the search succeeded, so a failed call keeps the former list, directory
    // and pattern.
    m_aLangInfo.clear();
    for (const std::string& sPath : aPaths) {
        CLangItemInfo info;
        if (info.mfn_b_ReadFromFile(sPath.c_str()))
            m_aLangInfo.push_back(info);
        else
            KVSA_DEBUG_ERROR_HERE();
    }
    // Byte order of the names; files with the same language name stay in the order they were
    // found.
    std::stable_sort(m_aLangInfo.begin(), m_aLangInfo.end(),
                     [](const CLangItemInfo& a, const CLangItemInfo& b) { return a.m_sLangName < b.m_sLangName; });
    m_sLangDir = pcszDir;
    m_sLangFilePattern = sPattern;
    return true;
}

// Lists the files again and then reloads the current language from its own path, so it stays
// chosen even if its index has changed.
bool CLanguageManager::mfn_b_Reload() {
    std::string sDir = m_sLangDir, sPattern = m_sLangFilePattern;
    if (!mfn_b_LoadLangInfo(sDir.c_str(), sPattern.c_str())) return false;
    if (!m_pCurLang) return true;
    std::string sPath = m_pCurLang->m_Info.m_sFileName;
    return mfn_b_SetCurLang(sPath.c_str());
}

// Loads into a new object and swaps it in only on success, so a bad file leaves the current
// language working.
bool CLanguageManager::mfn_b_SetCurLang(const char* pcszPath) {
    auto pLang = std::make_unique<CLangData>();
    if (!pLang->mfn_b_ReadFromFile(pcszPath, true)) return false;
    m_pCurLang = std::move(pLang);
    return true;
}

// The index refers to the sorted list of the last mfn_b_LoadLangInfo and can mean another file
// after a reload.
bool CLanguageManager::mfn_b_SetCurLang(int nIndex) {
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_aLangInfo.size()) return false;
    std::string sPath = m_aLangInfo[static_cast<size_t>(nIndex)].m_sFileName;
    return mfn_b_SetCurLang(sPath.c_str());
}

// The first entry with that name wins, compared without regard to ASCII letter case; a null name
// is taken as "".
bool CLanguageManager::mfn_b_SetCurLangByLangName(const char* pcszName) {
    std::string sName = pcszName ? pcszName : "";
    for (size_t i = 0; i < m_aLangInfo.size(); ++i)
        if (EqualNoCase(m_aLangInfo[i].m_sLangName, sName)) return mfn_b_SetCurLang(static_cast<int>(i));
    return false;
}

// Never reports a miss: without a language, section or key the caller gets its own key back, so
// pages show the English word.
std::string CLanguageManager::mfn_s_Query(const char* pcszSection, const char* pcszKey) const {
    std::string s;
    if (m_pCurLang && m_pCurLang->mfn_b_Query(pcszSection, pcszKey, s)) return s;
    return pcszKey ? pcszKey : "";
}

// Unlike mfn_s_Query this tells the caller about a miss and leaves sOut alone.
bool CLanguageManager::mfn_b_Query(const char* pcszSection, const char* pcszKey, std::string& sOut) const {
    if (!m_pCurLang) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    return m_pCurLang->mfn_b_Query(pcszSection, pcszKey, sOut);
}

bool CLanguageManager::mfn_b_QuerySecFontInfo(const char* pcszSection, CSectionFontInfo& info) const {
    // Having no language is an ordinary case here and writes no debug line, unlike in mfn_b_Query.
    if (!m_pCurLang) return false;
    const CLangSectionData* pSection = m_pCurLang->mfn_p_GetSection(pcszSection);
    if (!pSection || !pSection->m_FontInfo.mfn_b_IsValid()) return false;
    info = pSection->m_FontInfo;
    return true;
}

bool CLanguageManager::mfn_b_GetCurLangInfo(CLangItemInfo& info) const {
    if (!m_pCurLang) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    info = m_pCurLang->m_Info;
    return true;
}

std::string CLanguageManager::mfn_s_GetCurLangName() const {
    return m_pCurLang ? m_pCurLang->m_Info.m_sLangName : std::string();
}

std::string CLanguageManager::mfn_s_GetCurLangFileName() const {
    return m_pCurLang ? m_pCurLang->m_Info.m_sFileName : std::string();
}

bool CLanguageManager::mfn_b_GetCurLangFileName(std::string& sOut) const {
    if (!m_pCurLang) return false;
    sOut = m_pCurLang->m_Info.m_sFileName;
    return true;
}

// -1 without a current language, and also when its file is not in the list, as after loading a
// path from elsewhere.
int CLanguageManager::mfn_i_GetCurLangIndex() const {
    if (!m_pCurLang) return -1;
    for (size_t i = 0; i < m_aLangInfo.size(); ++i)
        if (EqualNoCase(m_aLangInfo[i].m_sFileName, m_pCurLang->m_Info.m_sFileName)) return static_cast<int>(i);
    return -1;
}

void CLanguageManager::mfn_v_GetLangNameArray(std::vector<std::string>& aNames) const {
    aNames.clear();
    for (const CLangItemInfo& info : m_aLangInfo) aNames.push_back(info.m_sLangName);
}

bool CLanguageManager::mfn_b_GetLangFileNameByLangName(const char* pcszName, std::string& sOut) const {
    // Cleared first, because the result is true with or without a match; an empty sOut tells the
    // caller that none was found.
    sOut.clear();
    std::string sName = pcszName ? pcszName : "";
    for (const CLangItemInfo& info : m_aLangInfo)
        if (EqualNoCase(info.m_sLangName, sName)) {
            sOut = info.m_sFileName;
            break;
        }
    return true;
}

bool CLanguageManager::mfn_b_IsCurChinese() const { return m_pCurLang && m_pCurLang->m_Info.m_sCharset == "GB2312"; }

// Replaces each two-byte character found in citydict by its syllable. Text is returned unchanged
// when the current charset is GB2312 or when it is shorter than one such character.
std::string CLanguageManager::mfn_s_TranslateChineseToEnglish(const std::string& s) {
    if (mfn_b_IsCurChinese() || s.size() < 2) return s;
    // The table is built on the first call that needs it, and call_once makes other threads wait
    // until it is complete.
    std::call_once(m_ChineseToEnglishOnce, [this] {
        for (const SCityDictEntry* p = citydict; p->pcszSyllable; ++p)
            for (const char* c = p->pcszChars; c[0] && c[1]; c += 2)
                m_mapChineseToEnglish[(static_cast<unsigned char>(c[0]) << 8) | static_cast<unsigned char>(c[1])] =
                    p->pcszSyllable;
    });
    std::string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // ASCII, or a last byte without a partner, is copied as it is; this also keeps s[i + 1]
        // below inside the text.
        if (c < 0x80 || i + 1 == s.size()) {
            out += s[i++];
            continue;
        }
        auto it = m_mapChineseToEnglish.find((static_cast<unsigned>(c) << 8) | static_cast<unsigned char>(s[i + 1]));
        if (it == m_mapChineseToEnglish.end()) {
            // Copies one byte only, so the second byte of an unknown pair is tried as the start of
            // the next one.
            out += s[i++];
            continue;
        }
        // A blank goes before a syllable but not after it: pairs for "bei" and "jing" give "Bei
        // Jing", and an ASCII letter behind them follows without a gap.
        if (!out.empty()) out += ' ';
        std::string syl = it->second;
        if (!syl.empty() && syl[0] >= 'a' && syl[0] <= 'z') syl[0] = static_cast<char>(syl[0] - 'a' + 'A');
        out += syl;
        i += 2;
    }
    return out;
}
