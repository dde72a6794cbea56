// The day records of the statistics and store tests: a project and profile
// pair (the sizes of a day follow the profile) and a temporary folder.
#pragma once

#include <cstdint>

#include "base/KTime.h"
#include "config/ProfileData.h"
#include "config/ProjectData.h"
#include "stats/ExDayStatData.h"
#include "tests/testutil/TestUtil.h"

namespace kvsatest {

struct DayFixture {
    CProjectData project;
    CProfileData profile;
    TempDir dir;

    // Empties a day or period record and sizes it for the pair.
    template <class T>
    void Init(T& rec) {
        rec.mfn_v_Reset();
        rec.mfn_v_Init(project, profile);
    }
    // A day with data from tFirst to tLast and the given hits in its total.
    CExDayStatData Day(const CKTime& tFirst, const CKTime& tLast, int64_t i64Hits) {
        CExDayStatData day;
        Init(day);
        day.m_bHasData = true;
        day.m_tmFirst = tFirst;
        day.m_tmLast = tLast;
        day.m_TotalData.m_i64Hits = i64Hits;
        return day;
    }
};

}  // namespace kvsatest
