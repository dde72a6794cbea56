/*
 * Keeps a flat list of filter conditions and forwards the work on it to the CFilterItem objects
 * inside. Loading and saving share one config node, with a child node "item" per condition, so
 * list order is file order. Preparing match data has to follow a load, because the load stores
 * copies of the conditions and copies carry no match data.
 */
#include "analysis/FilterData.h"

#include "app/EventLogManager.h"
#include "base/Globals.h"
#include "config/ConfigFileManager.h"

namespace {
constexpr const char* kUnit = "FilterData";
}  // namespace

void CFilterData::mfn_v_Reset() {
    m_strName.clear();
    m_iMode = 0;
    m_bFlag1 = false;
    m_bFlag2 = false;
    m_aItems.clear();
}

bool CFilterData::mfn_b_Load(CConfigNode* pNode) {
    m_aItems.clear();
    if (!pNode || !pNode->mfn_b_GetValue("name", m_strName) || !pNode->mfn_b_GetValue("mode", m_iMode)) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    for (CConfigNode* pItem = pNode->mfn_p_GetChildNode("item"); pItem;
         pItem = pNode->mfn_p_GetChildNode("item", pItem)) {
        CFilterItem item;
        if (!item.mfn_b_Load(pItem)) {
            KVSA_DEBUG_ERROR_HERE();
            return false;
        }
        m_aItems.push_back(item);
    }
    return true;
}

bool CFilterData::mfn_b_Save(CConfigNode* pNode) const {
    if (!pNode || !pNode->mfn_b_AddValue("name", m_strName) || !pNode->mfn_b_AddValue("mode", m_iMode)) {
        KVSA_DEBUG_ERROR_HERE();
        return false;
    }
    for (const CFilterItem& item : m_aItems) {
        CConfigNode* pItem = pNode->mfn_p_AddChildNode("item");
        if (!item.mfn_b_Save(pItem)) {
            KVSA_DEBUG_ERROR_HERE();
            return false;
        }
        // CFilterItem::mfn_b_Save refuses a null node, so pItem is known to be non-null once that
        // call has succeeded.
        pItem->mfn_b_EndSaveChildNode();
    }
    return true;
}

void CFilterData::mfn_v_InitTmpData(const sFilterContext& ctx) {
    for (CFilterItem& item : m_aItems) item.mfn_v_InitTmpData(ctx);
}

bool CFilterData::mfn_b_IsBigDiff(const CFilterData& o) const {
    // The count test comes first so that index i is valid in both lists. The name and the two
    // flags are not compared, so a renamed record shows no difference.
    if (m_iMode != o.m_iMode || m_aItems.size() != o.m_aItems.size()) return true;
    for (size_t i = 0; i < m_aItems.size(); ++i) {
        if (m_aItems[i].mfn_b_IsBigDiff(o.m_aItems[i])) return true;
    }
    return false;
}

bool CFilterData::mfn_b_IsHitsFilter() const {
    for (const CFilterItem& item : m_aItems) {
        // Kind 25 passes neither this test nor the visitor test below.
        if (item.m_eType >= 0 && item.m_eType <= 19 && item.m_eType != emFTEntryPage) return true;
    }
    return false;
}

bool CFilterData::mfn_b_IsVisitorFilter() const {
    for (const CFilterItem& item : m_aItems) {
        if (fn_b_IsVisitorFilter(item.m_eType)) return true;
    }
    return false;
}
