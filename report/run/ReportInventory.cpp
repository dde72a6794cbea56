// The inventory of report files: which files of the recorded set folders
// belong to the reports, so a later clean-up can find them.
#include <string>
#include <unordered_set>
#include <vector>

#include "app/EventLogManager.h"
#include <cstring>

#include "base/FileNamePattern.h"
#include "base/FileUtil.h"
#include "config/ProfileData.h"
#include "report/ReportGenerator.h"
#include "report/ReportOption.h"
#include "report/ReportTemplate.h"
#include "store/StatDataManager.h"

namespace {
// Works in two steps. The first gathers the base names that the template, the profile and the
// page-break mode give to report files. The second searches the folder of each recorded set and
// keeps the files whose base name was gathered or fits a fixed pattern. The result is rebuilt in
// m_mapAllRptFiles on each call, keyed by the index of the set.
constexpr const char* kUnit = "ReportGenerator";

std::string BaseName(const std::string& s) {
    const size_t n = s.rfind('/');
    return n == std::string::npos ? s : s.substr(n + 1);
}
}  // namespace

void CReportGenerator::mfn_v_GetAllReportFileNameMap(std::unordered_set<std::string>& names) const {
    names.clear();
    if (m_pReportTemplate) {
        // A copy file may carry a sub-folder, while files are later compared by base name, so
        // "img/a.gif" is entered as "a.gif".
        for (const std::string& s : m_pReportTemplate->m_aCopyFiles) names.insert(BaseName(s));
        if (!m_pReportTemplate->m_sLeftMenuPage.empty()) names.insert(m_pReportTemplate->m_sLeftMenuPage);
    }
    names.insert("menu.js");
    names.insert(mfn_s_GetDefaultPageFileName());
    const EPageBreakMode eMode = static_cast<EPageBreakMode>(mfn_i_GetPageBreakMode());
    const std::string& sExt = mfn_x_GetProfile().m_strExtension;
    const CReportOption& root = mfn_x_GetProfile().m_ReportOption;
    for (int i = 0; i < root.mfn_i_GetChildReportsCount(); ++i) {
        const CReportOption* pCat = root.mfn_p_GetChildReportOption(i);
        if (!pCat) continue;
        // In single-page mode the name is the default page, which is already in the set, so the
        // insert changes nothing. In the other modes it is the link-up name, a dot and the
        // profile's extension.
        if (pCat->mfn_b_IsNeedNewFile(eMode))
            names.insert(eMode == emPBMSinglePage ? mfn_s_GetDefaultPageFileName()
                                                  : pCat->mfn_s_GetReportLinkUpName() + "." + sExt);
        for (int j = 0; j < pCat->mfn_i_GetChildReportsCount(); ++j) {
            const CReportOption* pGroup = pCat->mfn_p_GetChildReportOption(j);
            if (!pGroup) continue;
            if (pGroup->mfn_b_IsNeedNewFile(eMode)) names.insert(pGroup->mfn_s_GetReportLinkUpName() + "." + sExt);
            // A file group's own page name is taken above, but its children add no chart names.
            if (pGroup->mfn_e_GetReportID() == emRIDFileGroup) continue;
            for (int k = 0; k < pGroup->mfn_i_GetChildReportsCount(); ++k) {
                const CReportOption* pRpt = pGroup->mfn_p_GetChildReportOption(k);
                if (pRpt && pRpt->mfn_e_GetReportType() != emRTGrid) names.insert(pRpt->mfn_s_GetReportChartFileName());
            }
        }
    }
}

void CReportGenerator::mfn_v_GenerateAllRptFileNamesArrayMap() {
    m_mapAllRptFiles.clear();
    std::unordered_set<std::string> names;
    mfn_v_GetAllReportFileNameMap(names);
    // These names have a varying part, so a pattern finds them: "track007.html" fits
    // "track*.html".
    auto isPatternName = [](const std::string& sName) {
        for (const char* pcsz : {"Daily_Activity_for_*.png", "track*.html"})
            if (fn_b_MatchFileNamePattern(pcsz, std::strlen(pcsz), sName.c_str(), true, false)) return true;
        return false;
    };
    for (const auto& [iIdx, sFolder] : m_pStatDataManager->m_mapReportSetFolder) {
        std::vector<std::string> vecFiles;
        std::string sDir = sFolder;
        if (!sDir.empty() && sDir.back() != '/') sDir += '/';
        // A failed search costs only this set: it is logged, gets no entry in the map, and the
        // loop goes on.
        if (!fn_b_FindFiles(sDir + "*.*", vecFiles)) {
            KVSA_DEBUG_NOTICE("failed in searching file *.* in " + sFolder);
            KVSA_DEBUG_ERROR_HERE();
            continue;
        }
        for (const std::string& sPath : vecFiles) {
            if (fn_b_IsDir(sPath)) continue;
            const std::string sName = BaseName(sPath);
            // The first match creates the map entry, so a set without report files has no key at
            // all.
            if (names.count(sName) || isPatternName(sName)) m_mapAllRptFiles[iIdx].push_back(sPath);
        }
    }
}
