// Texts of the report language. Every text a report shows is written in the
// code in English and passed through CLanguageManager::mfn_s_Query, which
// answers with the current language's text, or the English text itself when
// no language is current or the language has no such entry.
//
// Language files "kvsa*.lng" (folder "language" beside the program) are byte
// streams of sections: "[name]", optional font lines (";font name=...",
// ";font size=N", ";font weight=N") and "key=text" lines, the key being the
// English text. The "info" section comes first and names the language. Keys
// and section names match without regard to ASCII case; texts are stored as
// written and their backslash escapes decoded when queried. Nothing converts
// the bytes (UTF-8 by convention).
#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

// The "info" section of one language file.
class CLangItemInfo {
public:
    // Opens the file, skips to the section "info" (sections before it are
    // not read) and reads its entries up to the next section, the end of the
    // file or an empty key. False when the file cannot be opened or holds no
    // "info" section.
    bool mfn_b_ReadFromFile(const char* pcszPath);
    // Reads the info section from an open file positioned before it.
    bool mfn_b_ReadFromFile(FILE* fp);

    std::string m_sLangName;  // "lang name"
    std::string m_sAuthor;  // "author"
    std::string m_sVersion;  // "version"
    std::string m_sProgramVersion;  // "kvsa ver"
    std::string m_sCharset;  // "charset"
    std::string m_sFileName;  // path of the file
};

// The font a section asks for; valid when the size is above 0 and the name
// is not empty.
class CSectionFontInfo {
public:
    bool mfn_b_IsValid() const { return m_nSize > 0 && !m_sName.empty(); }
    // Reads the font lines right after a section header. Without both the
    // name and the size line the font stays unset and the file position is
    // put back to where it was; without the weight line it is put back to
    // just after the size line.
    bool mfn_b_ReadFromFile(FILE* fp);

    std::string m_sName;
    int m_nSize = -1;
    int m_nWeight = 400;
};

class CLangValueItem {
public:
    std::string m_sKey;  // as written
    std::string m_sValue;  // as written (trimmed), escapes not decoded
    std::string m_sText;   // m_sValue with its escapes decoded (what a query gives)
};

class CLangSectionData {
public:
    std::string m_sName;  // as written (trimmed)
    CSectionFontInfo m_FontInfo;
    std::unordered_map<std::string, CLangValueItem> m_mapValues;  // lower-cased key
};

// One language file read in full.
class CLangData {
public:
    virtual ~CLangData() = default;

    // Frees what the object held and reads the file: the info section, then
    // every section after it. False when the file cannot be opened, has no
    // info section, or an entry after it has an empty key.
    bool mfn_b_ReadFromFile(const char* pcszPath, bool bReadInfo = true);
    // Writes the info section and every section (entries sorted by key) in
    // the file format; false when the file cannot be opened.
    bool mfn_b_SaveToFile(const char* pcszPath) const;
    // The decoded text of a key in a section (both without regard to case);
    // false when there is none.
    bool mfn_b_Query(const char* pcszSection, const char* pcszKey, std::string& sOut) const;
    const CLangSectionData* mfn_p_GetSection(const char* pcszSection) const;

    CLangItemInfo m_Info;
    std::unordered_map<std::string, std::unique_ptr<CLangSectionData>> m_mapSections;  // lower-cased name
};

class CLanguageManager {
public:
    // The single manager, built empty on first use. Building it installs its
    // lookup for the base formatters (unit names of sizes).
    static CLanguageManager& mfn_x_GetInstance();
    virtual ~CLanguageManager();

    // Lists the files of the folder that match the pattern ("kvsa*.lng") and
    // reads the info section of each (files that cannot be read are left
    // out), sorted by language name. False when the folder text is empty or
    // the folder cannot be listed; a folder without matching files gives
    // true and an empty list. The current language is not changed.
    bool mfn_b_LoadLangInfo(const char* pcszDir, const char* pcszPattern);
    // Lists again with the last folder and pattern and rereads the current
    // language's file.
    bool mfn_b_Reload();
    // Reads the file in full and makes it current; on failure the current
    // language stays.
    bool mfn_b_SetCurLang(const char* pcszPath);
    // The listed language at that index; false outside the list.
    bool mfn_b_SetCurLang(int nIndex);
    // The first listed language of that name (ASCII case ignored).
    bool mfn_b_SetCurLangByLangName(const char* pcszName);

    // The current language's text for a section and English text, decoded;
    // the English text when there is none. Never fails.
    std::string mfn_s_Query(const char* pcszSection, const char* pcszKey) const;
    // As mfn_s_Query, but false (sOut untouched) when there is no text.
    bool mfn_b_Query(const char* pcszSection, const char* pcszKey, std::string& sOut) const;
    bool mfn_b_QuerySecFontInfo(const char* pcszSection, CSectionFontInfo& info) const;
    bool mfn_b_GetCurLangInfo(CLangItemInfo& info) const;
    std::string mfn_s_GetCurLangName() const;
    std::string mfn_s_GetCurLangFileName() const;
    bool mfn_b_GetCurLangFileName(std::string& sOut) const;
    // Index of the first listed language with the current one's path (ASCII
    // case ignored); -1 when none.
    int mfn_i_GetCurLangIndex() const;
    bool mfn_b_IsLoaded() const { return !m_aLangInfo.empty() && m_pCurLang != nullptr; }
    void mfn_v_GetLangNameArray(std::vector<std::string>& aNames) const;
    // Empties sOut, then sets it to the path of the first listed language of
    // that name; true in every case.
    bool mfn_b_GetLangFileNameByLangName(const char* pcszName, std::string& sOut) const;
    std::string mfn_s_GetLangFileDir() const { return "./lang"; }
    // True when the current language's character set is exactly "GB2312".
    bool mfn_b_IsCurChinese() const;
    // Chinese GB2312 names (regions, cities) as capitalised pinyin syllables
    // separated by blanks; unchanged when the current language is Chinese.
    std::string mfn_s_TranslateChineseToEnglish(const std::string& s);

    const std::vector<CLangItemInfo>& mfn_a_GetLangInfo() const { return m_aLangInfo; }

private:
    CLanguageManager();
    CLanguageManager(const CLanguageManager&) = delete;
    CLanguageManager& operator=(const CLanguageManager&) = delete;

    std::unordered_map<unsigned, std::string> m_mapChineseToEnglish;  // (byte1 << 8) | byte2
    // Built once on first use; report sets written side by side may ask at once.
    std::once_flag m_ChineseToEnglishOnce;
    std::string m_sLangDir, m_sLangFilePattern;
    std::vector<CLangItemInfo> m_aLangInfo;
    std::unique_ptr<CLangData> m_pCurLang;
};

// Readers of the file format (the file positioned anywhere in it).
// Skips to the next "[" and reads the name up to "]", trimmed; false at the
// end of the file.
bool fn_b_ReadSectionNameFromFile(FILE* fp, std::string& sName);
// One entry: 0 read, -1 empty key, -7 a "[" begins the next section (left
// unread), -8 end of the file without an entry.
int fn_i_GetKeyAndValue(FILE* fp, std::string& sKey, std::string& sValue);
// Decodes the backslash escapes of a stored text in place.
void fn_v_FormatValueString(std::string& s);
// The next byte at or above '!' (taken as signed), 0 at the end of the file.
char fn_ch_ReadValidChar(FILE* fp);
// Reads through the next LF; false at the end of the file.
bool fn_b_NextLine(FILE* fp);

// Pinyin syllables of the GB2312 characters: pairs of a lower-case syllable
// and the two-byte characters that read so, in syllable order; ends with a
// null syllable.
struct SCityDictEntry {
    const char* pcszSyllable;
    const char* pcszChars;
};
extern const SCityDictEntry citydict[];
