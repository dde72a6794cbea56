// Macros of a profile's report folder ("exportfolder"): a name between two
// '%' signs, "reports/%projectname%/%yyyy.gd%-%mm.gd%", so that each run can
// write into a folder named after the project, the profile or a date.
//
// Names (matched after ASCII lower-casing): "projectname", "profilename",
// the whole dates "logstartdate", "logenddate", "generationdate" (also
// "generationtime"), and the date parts "yy", "yyyy", "am", "mm", "dd",
// "dw", "dy", "hour", "min", "sec", "wy", "wm", "aw", each with one of the
// endings ".sd" (first stored record), ".ed" (last stored record) and ".gd"
// (now). A whole date with a day offset ("%logstartdate+1%") writes nothing
// and moves its source by that many days for every later macro of the same
// expansion.
//
// Every value is one path component of its own: no '/', never "", "." or
// "..". A project or profile name cannot step out of the folder the
// administrator configured, whatever it holds.
#pragma once

#include <string>

#include "base/KHashMap.h"
#include "base/KTime.h"

enum EFolderMacro : int {
    emFMNone = 0,
    emFMProjectName = 1,
    emFMProfileName = 2,
    emFMLogStartDate = 3,  // whole date of source sd
    emFMLogEndDate = 4,  // whole date of source ed
    emFMGenerationDate = 5,  // whole date of source gd
    // Date parts, each three in a row for sd, ed, gd: 6 + 3 * part + source.
    emFMYY_SD = 6,
    emFMYY_ED,
    emFMYY_GD,
    emFMYYYY_SD,
    emFMYYYY_ED,
    emFMYYYY_GD,
    emFMAM_SD,
    emFMAM_ED,
    emFMAM_GD,
    emFMMM_SD,
    emFMMM_ED,
    emFMMM_GD,
    emFMDD_SD,
    emFMDD_ED,
    emFMDD_GD,
    emFMDW_SD,
    emFMDW_ED,
    emFMDW_GD,
    emFMDY_SD,
    emFMDY_ED,
    emFMDY_GD,
    emFMHour_SD,
    emFMHour_ED,
    emFMHour_GD,
    emFMMin_SD,
    emFMMin_ED,
    emFMMin_GD,
    emFMSec_SD,
    emFMSec_ED,
    emFMSec_GD,
    emFMWY_SD,
    emFMWY_ED,
    emFMWY_GD,
    emFMWM_SD,
    emFMWM_ED,
    emFMWM_GD,
    emFMAW_SD,
    emFMAW_ED,
    emFMAW_GD,
    emFMLast = emFMAW_GD,  // 44
};

// What the folder macros read of the profile store of a report run: the
// report run fills it from its store (the bound project's site name, the
// bound profile's name, the first and last record time of the stored data)
// and binds it before expanding. Names are in the local code page.
struct CFolderMacroStore {
    std::string m_sProjectName;
    std::string m_sProfileName;
    CKTime m_tFirstRecord;
    CKTime m_tLastRecord;
};

class CReportOutputFolderNameMacroManager {
public:
    using PFN_GetCurTime = CKTime (*)();

    // Empty maps, no store, the host clock.
    CReportOutputFolderNameMacroManager() = default;
    virtual ~CReportOutputFolderNameMacroManager() = default;

    // Binds the store (not owned; it must outlive every expansion). Null
    // unbinds.
    void mfn_v_SetDataManagerPtr(const CFolderMacroStore* pStore) { m_pStore = pStore; }
    // The clock of source gd, read once per expansion (null: the host clock).
    void mfn_v_SetClock(PFN_GetCurTime pfn) { m_pfnGetCurTime = pfn ? pfn : &CKTime::GetCurTime; }

    // Fills both maps when they are empty; true.
    bool mfn_b_Init();
    // Exact lookup (callers lower-case first); emFMNone for an unknown name.
    EFolderMacro mfn_e_GetIDByStr(const char* pcszName) const;
    // The name of an identifier ("generationdate" for 5); "" for none.
    std::string mfn_s_GetStrByID(EFolderMacro eID) const;

    // Writes the expansion of sText into sOut (emptied first; sText and sOut
    // may be one object). Unknown or empty names give nothing; a '%' that
    // opens no valid name, and one without a partner, is copied as text. One
    // trailing '/' of the result is dropped. False, with sOut as far as it
    // was written, when a macro needs the store (the names, sd and ed) and
    // none is bound.
    bool mfn_b_CompileFolderMacro(const std::string& sText, std::string& sOut);

private:
    void mfn_v_InitID2StrMap();
    void mfn_v_InitStr2IDMap();

    khash_map<int, std::string> m_ID2StrMap;
    kstringhash_map<EFolderMacro> m_Str2IDMap;
    const CFolderMacroStore* m_pStore = nullptr;
    PFN_GetCurTime m_pfnGetCurTime = &CKTime::GetCurTime;
};

// A profile name as one folder name: printable ASCII (blanks included) and
// bytes of 128 and above are kept; '/', '\' and control bytes become '_';
// never "", "." or "..".
std::string fn_s_ProfileNameToFolderName(const std::string& sName);
