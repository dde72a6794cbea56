// The program-wide option set the program uses, stored as the section
// "option" of the program data file "kvsa.ml": the general part
// (LogOption.h) plus the visit and referrer settings, the page-title cache,
// the default character set and the lookup tables for file types and
// character sets. One lives in the data manager for the whole process.
//
// Not thread-safe: the lookups return pointers into the tables, valid until
// the tables change.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/KHashMap.h"
#include "config/LogOption.h"

// Hash of std::string keys that also finds by string_view, so the file-type
// lookup on the per-record path needs no temporary string.
struct sStringKeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>()(s); }
};

// Character-set or locale name to locale name.
using CCharSetMap = kstringhash_map<std::string>;
// File extension (without the dot, case counts) to file-type group number.
using CFileTypeIndex = std::unordered_map<std::string, int, sStringKeyHash, std::equal_to<>>;

class CWebLogOption : public CLogOption {
public:
    // The complete built-in defaults (mfn_v_Init).
    CWebLogOption();
    CWebLogOption(const CWebLogOption&) = default;
    CWebLogOption& operator=(const CWebLogOption&) = default;
    // Uninstalls the set when it is the current one (mfn_v_MakeCurrent).
    ~CWebLogOption() override;

    // The general part, then "sessionlength", "showseinreferrer",
    // "ignoreinternalreferrer", "cachepagetitle", "cachepagetitledays",
    // "cachepagetitlecount", "defaultcharset", then one "charset2localid"
    // section ("charset", "localid") per charset-map entry, in key order.
    bool mfn_b_Save(CConfigNode* pNode) const override;
    // Resets, reads the general part and the keys above (all required) and
    // every "charset2localid" section; data of version 0x342FF or older gains
    // the engine "Bing"; rebuilds the extension index. False at the first
    // missing key or failing element (the set is then partly loaded). Lists
    // and the charset map hold only what the section holds.
    bool mfn_b_Load(CConfigNode* pNode) override;
    // The base reset, this class's defaults, the charset map emptied. The
    // locale map and the extension index are kept; no built-in row returns.
    void mfn_v_Reset() override;

    // The complete built-in defaults: reset, the built-in lists, the charset
    // map, the locale map and the extension index.
    void mfn_v_Init();

    // Replace a list with its built-in rows (sorted by name; the search
    // engines draw new ids from the id counter).
    static void mfn_v_ResetFileTypeArray(kvector<CFileType>& vec);
    static void mfn_v_InitSearchEngineData(kvector<CSearchEngineData>& vec);
    static void mfn_v_InitOSData(kvector<CAgentSpecialData>& vec);
    static void mfn_v_InitSpiderData(kvector<CAgentSpecialData>& vec);
    static void mfn_v_InitBrowserData(kvector<CAgentSpecialData>& vec);
    static void mfn_v_InitServerAttackData(kvector<CAgentSpecialData>& vec);
    // Finds or appends the engine of exactly this name (a new one takes dwID,
    // or a new id from the id counter when dwID is 0), then updates or adds
    // its host entry for exactly this host text.
    static void mfn_v_AddSearchEngine(kvector<CSearchEngineData>& vec, const char* pcszName, const char* pcszHost,
                                      const char* pcszParam, const std::string& strCharset,
                                      const char* pcszCharsetParam, unsigned int dwID);

    // Empties the map and enters every row of g_aCharSetInfo.
    static void mfn_v_InitCharSet2LocalIDData(CCharSetMap& map);
    // Empties the locale map and enters every name of g_aLocales, as itself
    // and lower-cased.
    void mfn_v_InitSysCharSet2LocalIDData();
    // Rebuilds the extension index from the file types; an extension in two
    // groups ends with the later group.
    void mfn_v_BuildFileTypeMap();

    // Makes this set the one the base library's formatters and character-set
    // conversions consult: its charset and locale tables resolve character-set
    // names, its default character set and its date order apply. The data
    // manager calls it for its set after loading or resetting it; the set
    // must outlive its use (the destructor undoes it). Values changed in
    // memory later need another call.
    void mfn_v_MakeCurrent() const;

    // File-type group of a requested path's extension: 0 for a null or empty
    // text or one without a "." after its last "/" (ext null); otherwise ext
    // points after the last "." and the result is the extension's group, or
    // -1 when no group lists it (also for the empty extension). Allocates
    // nothing.
    int mfn_i_GetFileType(const char* pcszText, const char*& pcszExt) const;
    // Locale name for a character-set or locale name (case ignored), or null.
    const char* mfn_pcsz_GetChartSetNameFromLocalName(const char* pcszName) const;

    uint32_t m_dwSessionLength = 30;  // idle minutes that end a visit
    bool m_bShowSEInReferrer = false;
    bool m_bIgnoreInternalReferrer = true;
    bool m_bCachePageTitle = true;
    uint32_t m_dwCachePageTitleDays = 30;
    uint32_t m_dwCachePageTitleCount = 1000;
    CCharSetMap m_mapCharSet2LocalID;  // stored as "charset2localid"
    CCharSetMap m_mapSysCharSet2LocalID;  // built from g_aLocales; not stored
    std::string m_strDefaultCharSet = "English";
    CFileTypeIndex m_mapFileType;  // built from the file types; not stored
};
