// A period summed on several threads against the same period summed on one:
// every table with the same entries in the same walk order and the same log
// lines, over days whose tables grow, collide and repeat keys in changing
// order, with a damaged, a missing and a mis-sized day among them.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>

#include "app/ProgressCallbackData.h"
#include "stats/DayFile.h"
#include "stats/VisitPathItem.h"
#include "store/ParallelPeriodSum.h"
#include "store/StatDataManager.h"
#include "tests/testutil/DayFixture.h"
#include "tests/testutil/TestUtil.h"

namespace {

using kvsatest::WriteFile;

void Put(std::string& out, const CWebBaseStatData& v) {
    out += ' ' + std::to_string(v.m_i64Hits) + ' ' + std::to_string(v.m_i64Visits);
}
void Put(std::string& out, const CKInt& v) { out += ' ' + std::to_string(v.m_iValue); }
template <class V>
void Put(std::string& out, const CDaySeries<V>& m) {
    for (const auto& [iDay, v] : m) {
        out += " d" + std::to_string(iDay);
        Put(out, static_cast<const CWebBaseStatData&>(v));
    }
}

// Keys and values of a table in its walk order.
template <class M>
void Walk(std::string& out, const char* pcszName, const M& m) {
    out += pcszName;
    out += '\n';
    for (auto* p = m.mfn_p_GetFirstAssoc(); p; p = m.mfn_p_GetNextAssoc(p)) {
        out += p->key.c_str();
        Put(out, p->value);
        out += '\n';
    }
}

void WalkPath(std::string& out, const CWebVisitPathItem& n, int iDepth) {
    for (auto* p = n.m_ChildMap.mfn_p_GetFirstAssoc(); p; p = n.m_ChildMap.mfn_p_GetNextAssoc(p)) {
        out += std::string(static_cast<size_t>(iDepth), ' ') + p->key.c_str() + ' ' +
               std::to_string(p->value.m_dwHits) + ' ' + std::to_string(p->value.m_iDepth) + '\n';
        WalkPath(out, p->value, iDepth + 1);
    }
}

std::string Dump(const CWebReportData& d) {
    std::string out = std::to_string(d.m_TotalData.m_i64Hits) + ' ' +
                      std::to_string(d.m_TotalData.m_i64UniqueVisitors) + ' ' +
                      std::to_string(d.m_tmFirst.GetTime()) + ' ' + std::to_string(d.m_tmLast.GetTime()) + '\n';
    Walk(out, "os", d.m_mapOS);
    Walk(out, "file", d.m_mapFile);
    Walk(out, "host", d.m_mapClientHost);
    Walk(out, "url", d.m_mapReferrerURL);
    Walk(out, "uv", d.m_mapUniqueVisitor);
    Walk(out, "daily os", d.m_mapDailyOS);
    Walk(out, "daily file", d.m_mapDailyFile);
    Walk(out, "daily url", d.m_mapDailyReferrerURL);
    for (const auto& [iDay, v] : d.m_mapDayData) out += "day " + std::to_string(iDay) + ' ' + std::to_string(v.m_i64Hits) + '\n';
    for (const CWebBaseStatData& v : d.m_vecFileType) Put(out, v);
    out += '\n';
    WalkPath(out, d.m_PathTree, 0);
    for (const auto& e : d.m_vecNumberOfVisit) out += ' ' + std::to_string(e);
    return out;
}

struct Store : kvsatest::DayFixture {
    CStatDataManager store;
    CUnixProgressCallbackData progress;

    // bSmallDays: the days count as small ones, which the threads add in
    // runs (and only in a sum of many days); otherwise as large ones, each
    // handed to the threads on its own.
    explicit Store(bool bThreads, bool bSmallDays = false) {
        profile.m_strDataFolder = dir.file("db") + "/";
        store.mfn_v_Init(project, profile);
        store.mfn_v_SetReadAhead(bThreads);
        store.mfn_v_SetReadAheadMinDayBytes(bSmallDays ? uint64_t{1} << 40 : 0);
    }
    // Day d of March 2024: a few hundred keys per table (the tables grow
    // past their first bucket counts), keys shared with other days met in
    // an order that turns with the day, and a path tree.
    std::string AddDay(int iDay) { return AddDayAt(CKTime(2024, 3, iDay, 12, 0, 0), iDay); }
    std::string AddDayAt(const CKTime& t, int iDay) {
        CExDayStatData day = Day(t, t + 60, iDay);
        for (int i = 0; i < 400; ++i) {
            const int k = (i * 7 + iDay * 53) % 600;
            const std::string s = std::to_string(k);
            auto flag = [&](auto& v, int64_t n) {
                v.m_i64Hits += n;
                v.m_i64Visits += 1;
                v.m_dwFlags |= kStatFlagSave;
            };
            flag(day.m_mapOS[("os" + s).c_str()], iDay);
            flag(day.m_mapFile[("/f/" + s).c_str()], k + 1);
            flag(day.m_mapClientHost[("10.0." + std::to_string(k % 7) + "." + s).c_str()], 1);
            flag(day.m_mapReferrerURL[("http://r" + std::to_string(k % 13) + "/" + s).c_str()], 2);
            day.m_mapUniqueVisitor[("v" + s).c_str()] += 1;
            CWebVisitPathItem* p = day.m_PathTree.mfn_p_GetChild(("/p" + std::to_string(k % 31)).c_str());
            p->m_dwFlags |= kStatFlagSave;
            p = p->mfn_p_GetChild(("/q" + std::to_string(k % 17)).c_str());
            p->m_dwFlags |= kStatFlagSave;
            p->m_dwHits += 1;
        }
        day.m_vecFileType[0].m_i64Hits = iDay;
        // Day 3 as from another option set: its search engines are not
        // added, with a debug line.
        if (iDay == 3) day.m_vecSearchEngine.resize(day.m_vecSearchEngine.size() + 1);
        const std::string sPath = store.mfn_s_GetFileName(t);
        fn_v_SaveDayFile(sPath, day);
        store.m_mapDayFile[sPath] = t.GetDayIdx();
        if (store.m_tmFirstRecord.GetTime() == 0 || t.GetTime() < store.m_tmFirstRecord.GetTime())
            store.m_tmFirstRecord = t;
        if (t.GetTime() > store.m_tmLastRecord.GetTime()) store.m_tmLastRecord = t;
        return sPath;
    }
    std::string Sum(int iPeriod) {
        const CWebReportData* p = store.mfn_p_GetStatData(iPeriod, progress);
        return p ? Dump(*p) : "null";
    }
};

TEST(ParallelPeriodSum, TasksAndCoreNameEveryStepOnce) { EXPECT_TRUE(CParallelPeriodSum::fn_b_PartsCoverEveryStep()); }

TEST(ParallelPeriodSum, SumEqualsTheOneThreadSumInWalkOrder) {
    if (std::thread::hardware_concurrency() < 4) GTEST_SKIP() << "the sum stays on one thread here";
    Store one(false), many(true);
    for (Store* s : {&one, &many}) {
        for (int d = 1; d <= 12; ++d)
            if (d != 5) s->AddDay(d);  // day 5 missing
        // Day 8 damaged: cut in its tables.
        const std::string sBad = s->store.mfn_s_GetFileName(CKTime(2024, 3, 8, 12, 0, 0));
        const std::string bytes = kvsatest::ReadFile(sBad);
        WriteFile(sBad, bytes.substr(0, bytes.size() / 3));
    }
    // The run log with the store's folder named alike, without the debug
    // lines of the size check that only a sum with threads makes (on the
    // missing days' files).
    auto sum = [](Store& s, std::string& sLog) {
        kvsatest::CapturedRunLog log(true);
        std::string sData = s.Sum(202403);
        std::istringstream in(log.Text());
        for (std::string sLine; std::getline(in, sLine);) {
            if (sLine.find("failed in getting the size") != std::string::npos) continue;
            for (size_t i; (i = sLine.find(s.store.m_strDataFolder)) != std::string::npos;)
                sLine.replace(i, s.store.m_strDataFolder.size(), "DB");
            sLog += sLine + '\n';
        }
        return sData;
    };
    std::string sLogOne, sLogMany;
    const std::string sOne = sum(one, sLogOne);
    EXPECT_EQ(sOne, sum(many, sLogMany));
    EXPECT_NE(sOne.find("\n/f/599 "), std::string::npos);
    // The damaged day's lines, in the same place.
    EXPECT_EQ(sLogOne, sLogMany);
    EXPECT_NE(sLogMany.find("skipped damaged day file DB"), std::string::npos) << sLogMany;
    EXPECT_NE(sLogMany.find("invalid parameter"), std::string::npos) << sLogMany;
    // The week of 10 March, then the month again: each sum starts afresh.
    const int iWeek = CKTime(2024, 3, 12, 0, 0, 0).GetWeekIdx();
    EXPECT_EQ(one.Sum(iWeek), many.Sum(iWeek));
    EXPECT_EQ(one.Sum(202403), many.Sum(202403));
}

// Many small days: the threads add them in runs of days, the runs cut by a
// damaged and a missing day and by the days the readers have not reached.
TEST(ParallelPeriodSum, SmallDaysInRunsEqualTheOneThreadSum) {
    if (std::thread::hardware_concurrency() < 4) GTEST_SKIP() << "the sum stays on one thread here";
    Store one(false, true), many(true, true);
    for (Store* s : {&one, &many}) {
        const CKTime tFirst(2024, 3, 1, 12, 0, 0);
        for (int d = 0; d < 90; ++d)
            if (d != 40) s->AddDayAt(tFirst + CKTimeSpan(static_cast<long>(d) * 86400), d % 28 + 1);
        const std::string sBad = s->store.mfn_s_GetFileName(tFirst + CKTimeSpan(17L * 86400));
        const std::string bytes = kvsatest::ReadFile(sBad);
        WriteFile(sBad, bytes.substr(0, bytes.size() / 2));
    }
    kvsatest::CapturedRunLog log(true);
    const std::string sOne = one.Sum(0);
    EXPECT_EQ(sOne, many.Sum(0));
    EXPECT_NE(sOne.find("\n/f/599 "), std::string::npos);
    // A month of them stays on one thread, with the same sum either way.
    EXPECT_EQ(one.Sum(202404), many.Sum(202404));
}

}  // namespace
