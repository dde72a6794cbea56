/*
 * Merges, sums, flags and archives the country, region and city tree, plus the flat attack and
 * advertisement records. Merging, flag handling and archiving recurse through the child maps,
 * while summing looks one level down. Flags have to be spread upwards before storing, because a
 * record writes its children only when its own save flag is set.
 */
#include "stats/RegionStatData.h"

#include "app/EventLogManager.h"
#include "base/FixedStrMapKeyString.h"
#include "base/Globals.h"
#include "base/KException.h"
#include "base/MapSizing.h"

namespace {
const char* const kUnit = "RegionStatData";

// Reads one region form into r (a used record is first made a new one);
// iDepth counts the levels above r. A child's name is taken into the map
// before the child is read.
void ReadRegion(CKArchive& ar, CRegionData& r, int iDepth) {
    // The record given to operator>> is level 0, so country, region and city are 0, 1 and 2; level
    // 16 is still read and level 17 throws.
    if (iDepth > CRegionData::kMaxReadDepth) {
        KVSA_LOG_ERROR("invalid region nesting");
        throw CKException("invalid region nesting");
    }
    r.mfn_v_Reset();
    ar >> static_cast<CReferrerStatData&>(r);
    for (;;) {
        bool bChild = false;
        ar >> bChild;
        if (!bChild) return;
        const char* pKey = nullptr;
        if (ar.mfn_i_ReadStringInPlace(pKey) < 0) return;
        CRegionData& child = r.m_mapChild[pKey];
        ReadRegion(ar, child, iDepth + 1);
    }
}
}  // namespace

CRegionData::CRegionData() = default;
CRegionData::CRegionData(const CRegionData& o) : CReferrerStatData() { *this = o; }
CRegionData::~CRegionData() = default;

CRegionData& CRegionData::operator=(const CRegionData& o) {
    if (this == &o) return *this;
    CReferrerStatData::operator=(o);
    m_mapChild = o.m_mapChild;
    return *this;
}

CRegionData& CRegionData::operator+=(const CRegionData& o) {
    CReferrerStatData::operator+=(o);
    for (auto* p = o.m_mapChild.mfn_p_GetFirstAssoc(); p; p = o.m_mapChild.mfn_p_GetNextAssoc(p))
        m_mapChild.mfn_p_GetAssocLike(*p)->value += p->value;
    return *this;
}

void CRegionData::mfn_v_Reset() {
    CReferrerStatData::mfn_v_Reset();
    m_mapChild.RemoveAll();
    m_mapChild.mfn_v_SetEmptyTableSize(kMapInitialHashSize);
}

void CRegionData::mfn_v_CalcSum() {
    // Only the base part is cleared, as this class's own reset would drop the children to be
    // summed. Regions must be summed before their country: stays of 30 and 12 in two regions give
    // the country 42.
    CReferrerStatData::mfn_v_Reset();
    for (auto& e : m_mapChild) CReferrerStatData::operator+=(e.value);
}

void CRegionData::mfn_v_ClearFlags() {
    m_dwFlags = 0;
    for (auto& e : m_mapChild) e.value.mfn_v_ClearFlags();
}

void CRegionData::mfn_v_InfectFlags() {
    for (auto& e : m_mapChild) {
        // Children go first, so a city's flag reaches the country in one call.
        e.value.mfn_v_InfectFlags();
        m_dwFlags |= e.value.m_dwFlags;
    }
}

CKArchive& operator<<(CKArchive& ar, const CRegionData& r) {
    ar << static_cast<const CReferrerStatData&>(r);
    if (r.m_dwFlags & kStatFlagSave) {
        // Every child is written, flagged or not; its own flag decides only about the next level
        // down.
        for (auto* p = r.m_mapChild.mfn_p_GetFirstAssoc(); p; p = r.m_mapChild.mfn_p_GetNextAssoc(p)) {
            ar << true;
            WriteString(ar, p->key);
            ar << p->value;
        }
    }
    return ar << false;
}

CKArchive& operator>>(CKArchive& ar, CRegionData& r) {
    ReadRegion(ar, r, 0);
    return ar;
}

CKArchive& operator<<(CKArchive& ar, const CServerAttackStatData& r) {
    return ar << r.m_strClientHost << r.m_tmFirst << r.m_tmLast << r.m_dwAttackID;
}

CKArchive& operator>>(CKArchive& ar, CServerAttackStatData& r) {
    return ar >> r.m_strClientHost >> r.m_tmFirst >> r.m_tmLast >> r.m_dwAttackID;
}

CKArchive& operator<<(CKArchive& ar, const CAdvertisingStatData& r) { return ar << r.m_View << r.m_Click; }

CKArchive& operator>>(CKArchive& ar, CAdvertisingStatData& r) { return ar >> r.m_View >> r.m_Click; }
