#include "stats/DailyStatData.h"

CWebDailyStatData& CWebDailyStatData::operator+=(const CWebDailyStatData& o) {
    mfn_v_ForEachField(*this, o, [](auto& mine, const auto& other) { mine += other; });
    return *this;
}

namespace {
// The values of a field in its archive order (as its writer gives them).
void PackValues(int64_t v, int64_t*& p) { *p++ = v; }
template <class TSum>
void PackValues(const TSum& s, int64_t*& p) {
    p = fn_p_PackArchiveValues(s, p);
}
}  // namespace

// The record's int64 values go into the archive in one write: a day file
// holds one record an hour, and a write per value paid a room check each.
CKArchive& operator<<(CKArchive& ar, const CWebDailyStatData& r) {
    // Every value is an int64 member, so the record's size bounds their count.
    int64_t v[sizeof(CWebDailyStatData) / sizeof(int64_t)];
    int64_t* p = v;
    CWebDailyStatData::mfn_v_ForEachField(r, r, [&](const auto& field, const auto&) { PackValues(field, p); });
    ar.Write(v, static_cast<unsigned int>((p - v) * sizeof(int64_t)));
    return ar;
}

CKArchive& operator>>(CKArchive& ar, CWebDailyStatData& r) {
    CWebDailyStatData::mfn_v_ForEachField(r, r, [&](auto& field, auto&) { ar >> field; });
    return ar;
}
