// Records completing the day's statistics:
// - CRegionData: one country with its regions and their cities (children
//   keyed by name, owned), counted per visitor; a country's counters include
//   its regions', a region's its cities'.
// - CServerAttackStatData: one detected attack: the client address, the
//   first and last request time and the id of the matched definition.
// - CAdvertisingStatData: views and clicks of one advertisement.
//
// Archive forms:
// - region: the referrer form; then, only when the record's own save flag is
//   set, each child as bool 1, name (key form), child form; then bool 0. The
//   reader refuses nesting deeper than kMaxReadDepth levels (a damaged file
//   would otherwise recurse without bound) with CKException.
// - attack: address (string form), CKTime first, CKTime last, uint32 id.
// - advertisement: the base forms of the views and of the clicks.
#pragma once

#include <string>

#include "base/FixedStringMap.h"
#include "base/KTime.h"
#include "stats/RefererStatData.h"

class CRegionData final : public CReferrerStatData {
public:
    // Country, region and city are three levels; the reader allows a margin.
    static constexpr int kMaxReadDepth = 16;

    CRegionData();
    CRegionData(const CRegionData& o);
    ~CRegionData();
    CRegionData& operator=(const CRegionData& o);
    // Referrer part added; every child of o found or created by name and
    // added recursively.
    CRegionData& operator+=(const CRegionData& o);
    // The record as a new one: counters and flags zero, no children, and the
    // child map at a new map's bucket count, so a record used again walks
    // (and stores) its children in the order a new one would.
    void mfn_v_Reset();
    // Referrer part becomes the sum of the direct children's.
    void mfn_v_CalcSum();
    void mfn_v_ClearFlags() override;
    void mfn_v_InfectFlags() override;

    kfixed_stringmap<CRegionData, CRegionData&> m_mapChild;
};
CKArchive& operator<<(CKArchive& ar, const CRegionData& r);
CKArchive& operator>>(CKArchive& ar, CRegionData& r);
template <>
struct KArchiveMinBytes<CRegionData> {
    static constexpr unsigned int value = 32 + 1;
};

class CServerAttackStatData {
public:
    void mfn_v_Reset() { *this = CServerAttackStatData(); }

    std::string m_strClientHost;
    CKTime m_tmFirst;
    CKTime m_tmLast;
    unsigned int m_dwAttackID = 0;  // object id of the matched attack definition
};
CKArchive& operator<<(CKArchive& ar, const CServerAttackStatData& r);
CKArchive& operator>>(CKArchive& ar, CServerAttackStatData& r);
template <>
struct KArchiveMinBytes<CServerAttackStatData> {
    static constexpr unsigned int value = 4 + 8 + 8 + 4;
};

class CAdvertisingStatData {
public:
    void mfn_v_Reset() {
        m_View.mfn_v_Reset();
        m_Click.mfn_v_Reset();
    }
    CAdvertisingStatData& operator+=(const CAdvertisingStatData& o) {
        m_View += o.m_View;
        m_Click += o.m_Click;
        return *this;
    }

    CWebBaseStatData m_View;  // requests of the advertisement's file
    CWebBaseStatData m_Click;  // requests of its click string
};
CKArchive& operator<<(CKArchive& ar, const CAdvertisingStatData& r);
CKArchive& operator>>(CKArchive& ar, CAdvertisingStatData& r);
template <>
struct KArchiveMinBytes<CAdvertisingStatData> {
    static constexpr unsigned int value = 64;
};
