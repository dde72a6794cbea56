// Stands in for the data-presence rules of the dispatch rows while the
// report run's own are not in the library: each says whether its table has
// an entry. Built only without the real ones (see tests/report/CMakeLists.txt).
#include "report/ReportPresence.h"

#include "stats/WebReportData.h"

#define KVSA_STANDIN_RULE(name, table)                                         \
    bool name(const CReportGenerator&, const CWebReportData& data) {          \
        return data.table.GetCount() > 0;                                      \
    }

KVSA_STANDIN_RULE(fn_b_HasDirectories, m_mapDirectory)
KVSA_STANDIN_RULE(fn_b_HasFileExtensions, m_mapFileExt)
KVSA_STANDIN_RULE(fn_b_HasSearchKeywords, m_mapSearchKeyword)
KVSA_STANDIN_RULE(fn_b_HasBrowsers, m_mapBrowser)
KVSA_STANDIN_RULE(fn_b_HasPlatforms, m_mapOS)
KVSA_STANDIN_RULE(fn_b_HasSpiders, m_mapSpider)
KVSA_STANDIN_RULE(fn_b_HasDomainNames, m_mapDomain)
KVSA_STANDIN_RULE(fn_b_HasTopLevelDomains, m_mapTopDomain)
KVSA_STANDIN_RULE(fn_b_HasISPs, m_mapISP)
KVSA_STANDIN_RULE(fn_b_HasSites, m_mapSiteName)
KVSA_STANDIN_RULE(fn_b_HasIPPorts, m_mapIPPort)
KVSA_STANDIN_RULE(fn_b_HasComputers, m_mapComputerName)
KVSA_STANDIN_RULE(fn_b_HasHosts, m_mapHostName)

bool fn_b_HasServers(const CReportGenerator&, const CWebReportData& data) { return data.m_mapServerName.GetCount() > 1; }
