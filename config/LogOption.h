// The general part of the program-wide option set: launch and version
// switches, the default locale, the report-export, mail-server, DNS,
// analysis and page-title options, the intranet ranges and the
// classification lists (file types, search engines and the four agent
// lists). CWebLogOption (WebLogOption.h) is the class the program uses; a
// CLogOption alone starts with empty lists.
//
// Every list holds its elements by value.
#pragma once

#include <string>

#include "base/KVector.h"
#include "classify/AgentSpecialData.h"
#include "classify/FileType.h"
#include "classify/IntranetOption.h"
#include "classify/SearchEngineData.h"
#include "config/AnalyzeOption.h"
#include "config/DNSOptionData.h"
#include "config/EmailServerOptionData.h"
#include "config/PageTitleOption.h"
#include "config/ReportExportOption.h"

class CConfigNode;

// Agent-list numbers: the index into CLogOption::m_aAgentData.
enum EAgentListType {
    emALTOS = 0,
    emALTSpider = 1,
    emALTBrowser = 2,
    emALTServerAttack = 3,
    emALTCount = 4,
};

class CLogOption {
public:
    CLogOption();
    CLogOption(const CLogOption&) = default;
    CLogOption& operator=(const CLogOption&) = default;
    virtual ~CLogOption() = default;

    // Writes the general part of the "option" section (the caller opens and
    // closes the section): "launchbrowser", "checknewversion", "deflocale",
    // the sections "reportexport", "email", "analyze", "pagetitle" and
    // "intranet", then one section per list element ("filetype",
    // "searchengine", "os", "browser", "spider", "serverattack"). False at
    // the first failing element.
    virtual bool mfn_b_Save(CConfigNode* pNode) const;
    // Resets through the virtual slot, then reads the general part; false at
    // the first missing required key or section or failing element (the set
    // is then partly loaded). "checknewversion" is required only from data
    // above 0x10004 and "intranet" only above 0x10008.
    virtual bool mfn_b_Load(CConfigNode* pNode);
    // Switches on, every list emptied, the embedded options reset, the
    // default locale taken again from the environment. Does not refill the
    // built-in rows.
    virtual void mfn_v_Reset();

    // Position of the first row of the agent list whose name equals
    // sName exactly, or -1. Logs and throws CKException "invalid agent
    // index" for a list number outside 0..3.
    int mfn_i_GetAgentIndexByName(const std::string& sName, int iAgentList) const;

    kvector<CAgentSpecialData>& mfn_x_GetOSArray() { return m_aAgentData[emALTOS]; }
    kvector<CAgentSpecialData>& mfn_x_GetSpiderArray() { return m_aAgentData[emALTSpider]; }
    kvector<CAgentSpecialData>& mfn_x_GetBrowserArray() { return m_aAgentData[emALTBrowser]; }
    kvector<CAgentSpecialData>& mfn_x_GetServerAttackArray() { return m_aAgentData[emALTServerAttack]; }

    // The C library's name of the environment locale (the locale named by
    // ""), or "" when that name is "C", "*" or empty or the environment names
    // a locale the library does not know. The process locale is left as it
    // was.
    static std::string mfn_s_GetEnvLocaleName();

    bool m_bLaunchBrowser = true;  // "launchbrowser"
    bool m_bCheckNewVersion = true;  // "checknewversion"
    std::string m_strDefLocale;  // "deflocale"
    CReportExportOption m_ReportExportOption;
    CEmailServerOptionData m_EmailServerOption;
    CDNSOptionData m_DNSOption;  // never stored
    CAnalyzeOption m_AnalyzeOption;
    CGetPageTitleOption m_GetPageTitleOption;
    kvector<CFileType> m_vecFileType;
    kvector<CSearchEngineData> m_vecSearchEngine;
    // Operating systems, spiders, browsers, server attacks (EAgentListType).
    kvector<CAgentSpecialData> m_aAgentData[emALTCount];
    CIntranetOption m_IntranetOption;
};
