#include "stats/DailyStatData.h"

CWebDailyStatData& CWebDailyStatData::operator+=(const CWebDailyStatData& o) {
    mfn_v_ForEachField(*this, o, [](auto& mine, const auto& other) { mine += other; });
    return *this;
}

CKArchive& operator<<(CKArchive& ar, const CWebDailyStatData& r) {
    CWebDailyStatData::mfn_v_ForEachField(r, r, [&](const auto& field, const auto&) { ar << field; });
    return ar;
}

CKArchive& operator>>(CKArchive& ar, CWebDailyStatData& r) {
    CWebDailyStatData::mfn_v_ForEachField(r, r, [&](auto& field, auto&) { ar >> field; });
    return ar;
}
