/*
 * Flattens the two upper levels of the report tree into menu categories and entries, leaving out
 * nodes that are not exported. The page-break mode decides whether an entry opens a page of its
 * own or an anchor in its category's page, and a file group is replaced by one entry per tracked
 * file. The period sets are collected separately, from the store's map and the destination flags.
 * The generator supplies the mode, the profile and the report data.
 */
#include "report/run/ReportMenuItems.h"

#include <algorithm>

#include "app/EventLogManager.h"
#include "base/Format.h"
#include "base/HtmlEscape.h"
#include "base/KTime.h"
#include "config/ProfileData.h"
#include "report/ReportGenerator.h"
#include "report/ReportOption.h"
#include "stats/WebReportData.h"

namespace {
constexpr const char* kUnit = "ReportGenerator";

// Adds one entry, or for a file group one per tracked file; bLast is then unused, because the last
// flag follows the file list.
void AddChild(CReportGenerator& gen, CReportOption& cat, CReportOption& child, bool bLast, SMenuCategory& out) {
    const int iMode = gen.mfn_i_GetPageBreakMode();
    if (child.mfn_e_GetReportID() == emRIDFileGroup) {
        const auto& vecFiles = gen.m_pReportData->m_vecTrackedFile;
        // The anchor of a tracked file's page is the section of its copy of
        // this group, named by the file (the page's own link-up name).
        CReportOption file;
        file.mfn_v_SetReportID(emRIDFileGroup);
        for (size_t k = 0; k < vecFiles.size(); ++k) {
            SMenuEntry e;
            e.sText = fn_s_ReFormatRefererURL(vecFiles[k].m_strFileName);
            // The number is the file's place in the list, padded to at least three digits: k = 7
            // gives "track007.html", k = 1000 gives "track1000.html".
            e.sPage = fn_s_Format("track%03d.html", static_cast<int>(k));
            // One option object serves all files, so the name must be set before the link-up name
            // is read in each round.
            file.mfn_v_SetTrackedFileName(vecFiles[k].m_strFileName.c_str());
            e.sAnchor = file.mfn_s_GetReportLinkUpName();
            e.bTracked = true;
            e.bLast = k + 1 == vecFiles.size();
            out.vecEntries.push_back(e);
        }
        return;
    }
    SMenuEntry e;
    e.bLast = bLast;
    e.sText = fn_s_HtmlEscape(child.mfn_s_GetName());
    // With a page per group the child's own file is opened and the anchor stays empty. The folder
    // summary is the exception: as in the other modes, it is an anchor in the category's page.
    if (iMode == emPBMPerGroup && child.mfn_e_GetReportID() != emRIDFolderTrackedFilesSummary) {
        e.sPage = child.mfn_s_GetReportFileName();
    } else {
        e.sPage = cat.mfn_s_GetReportFileName();
        e.sAnchor = child.mfn_s_GetReportLinkUpName();
    }
    out.vecEntries.push_back(e);
}
}  // namespace

// On false, out may still hold the categories collected before the bad node, so it must not be
// used. The generator needs its report data once a tracked-files category is exported.
bool fn_b_CollectMenu(CReportGenerator& gen, CReportOption& root, std::vector<SMenuCategory>& out) {
    out.clear();
    const int iMode = gen.mfn_i_GetPageBreakMode();
    for (int i = 0; i < root.mfn_i_GetChildReportsCount(); ++i) {
        CReportOption* pCat = root.mfn_p_GetChildReportOption(i);
        if (!pCat) return KVSA_DEBUG_ERROR_HERE(), false;
        const bool bTracked = pCat->mfn_e_GetReportID() == emRIDTrackedFiles;
        if (!pCat->mfn_b_IsExport() || (bTracked && gen.m_pReportData->m_vecTrackedFile.empty())) continue;
        SMenuCategory cat;
        cat.iIndex = i;
        cat.sText = fn_s_HtmlEscape(pCat->mfn_s_GetName());
        cat.bFirst = gen.mfn_b_IsFirstChildReport(root, i);
        cat.bLast = gen.mfn_b_IsLastChildReport(root, i);
        // With a page per group the category opens its first visible child's page, and the link
        // stays empty if there is none. The tracked-files category keeps its own file in every
        // mode.
        if (iMode == emPBMPerGroup && !bTracked) {
            CReportOption* pFirst = pCat->mfn_p_GetFirstVisibleChildReportOption();
            if (pFirst) cat.sLink = pFirst->mfn_s_GetReportFileName();
        } else {
            cat.sLink = pCat->mfn_s_GetReportFileName();
        }
        for (int j = 0; j < pCat->mfn_i_GetChildReportsCount(); ++j) {
            CReportOption* pChild = pCat->mfn_p_GetChildReportOption(j);
            if (!pChild) return KVSA_DEBUG_ERROR_HERE(), false;
            if (pChild->mfn_b_IsExport()) AddChild(gen, *pCat, *pChild, gen.mfn_b_IsLastChildReport(*pCat, j), cat);
        }
        out.push_back(std::move(cat));
    }
    return true;
}

void fn_v_CollectPeriodSets(const CReportGenerator& gen, const khash_map<int, std::string>& mapSets,
                            std::vector<int> aKinds[4]) {
    const CReportDestinationOption& dest = gen.mfn_x_GetProfile().m_DestinationOption;
    // Indexed by the EDayIdxType value, so the order of the flags must follow that enum.
    const bool abOn[4] = {dest.m_bDaily, dest.m_bMonthly, dest.m_bWeekly, dest.m_bYearly};
    for (int k = 0; k < 4; ++k) aKinds[k].clear();
    for (const auto& [iIdx, sFolder] : mapSets) {
        (void)sFolder;
        if (iIdx == 0) continue;
        const EDayIdxType eKind = fn_e_GetDayIdxType(iIdx);
        // Must be sorted out before the value is used as an index into the four-element arrays.
        if (eKind == emDITNone) {
            KVSA_DEBUG_NOTICE(fn_s_Format("wrong day idx type: %d %d", static_cast<int>(eKind), iIdx));
            KVSA_DEBUG_ERROR_HERE();
            continue;
        }
        if (abOn[eKind]) aKinds[eKind].push_back(iIdx);
    }
    for (int k = 0; k < 4; ++k) std::sort(aKinds[k].begin(), aKinds[k].end());
}
