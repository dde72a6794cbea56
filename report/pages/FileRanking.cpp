/*
 * Ranks the files of one kind by a sort field and builds the link from a file to its address on
 * the site. The sort field selects a comparator type, which is used first to collect the nodes and
 * then to order the leading ones. The result points into the map and owns nothing.
 */
#include "report/pages/FileRanking.h"

#include "base/CharsetUtil.h"
#include "base/Format.h"
#include "base/HtmlEscape.h"
#include "config/ProjectData.h"
#include "report/ReportGenerator.h"
#include "report/SortFieldTable.h"
#include "report/grids/TopRanking.h"
#include "store/StatDataManager.h"

namespace {

using CNodes = kvector<CWebFileMap::CAssoc*>;

template <class Cmp>
void Rank(CWebFileMap& map, int iKind, size_t nTop, CNodes& vec, Cmp cmp) {
    kvsa_detail::RankMapNodes(map, vec, 0, cmp,
                              [iKind](const CWebFileStatData& r) { return iKind == -2 || r.m_iFileType == iKind; });
    // Only the first nTop nodes are put in order; callers must not read a ranking into what lies
    // behind them.
    kvsa_detail::SortRankingPrefix(vec, nTop, kvsa_detail::CTieByKey<Cmp>{cmp});
}

}  // namespace

void fn_v_RankFiles(CWebFileMap& map, int iKind, ERptSortFieldType eSort, size_t nTop, CNodes& vec) {
    CFileSortFields::mfn_b_Visit(CFileSortFields::mfn_e_RankingField(eSort), [&](auto cmp) {
        Rank(map, iKind, nTop, vec, kvsa_detail::CAssocRecordCmp<CWebFileStatData, decltype(cmp)>());
    });
}

std::string fn_s_GetReportSiteURL(const CReportGenerator& gen) {
    if (!gen.m_pStatDataManager || !gen.m_pStatDataManager->m_pProject) return {};
    return gen.m_pStatDataManager->m_pProject->mfn_s_GetSiteURL();
}

std::string fn_s_FileLinkHtml(const std::string& sPath, const std::string& sURL) {
    const std::string sTarget = sURL.substr(0, fn_n_UTF8CutLen(sURL.data(), sURL.size(), 4096));
    return fn_s_HtmlLink(sTarget, fn_s_ReFormatRefererURL(sPath), " target=_blank");
}
