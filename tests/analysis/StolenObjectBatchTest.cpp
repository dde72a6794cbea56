// Stolen-object hits are queued by the record loop and added a batch at a
// time: the counters, visits and pairs (and the order the pairs are made
// in) must be those of adding each hit at its record, whatever the batch
// size, across batch boundaries, visits, day switches, memory-guard flushes
// and visitor buffers.
#include <cstdlib>
#include <filesystem>
#include <map>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "base/FixedStrMapAllocator.h"
#include "base/KSystemInfo.h"
#include "analysis/FilterNode.h"
#include "tests/analysis/AnalyzerFixture.h"
#include "tests/analysis/HitFixture.h"

using hittest::HitFixture;
using hittest::Rec;
using namespace kvsatest;
namespace fs = std::filesystem;

namespace {

// "key hits/bytes/visits" of every pair of an object, in walk order.
std::vector<std::string> Pairs(const CFileReferrerStataData& object) {
    std::vector<std::string> v;
    for (const auto& a : object.m_mapReferrer)
        v.push_back(std::string(a.key.c_str()) + " " + std::to_string(a.value.m_i64Hits) + "/" +
                    std::to_string(a.value.m_i64Bandwidth) + "/" + std::to_string(a.value.m_i64Visits));
    return v;
}

std::string Counts(const CFileReferrerStataData& object) {
    return std::to_string(object.m_i64Hits) + "/" + std::to_string(object.m_i64Bandwidth) + "/" +
           std::to_string(object.m_i64Visits);
}

}  // namespace

// One visitor's records with two visits, through the referrer and visit
// steps; the batch is added only at the end (and whenever it is full).
TEST_F(HitFixture, QueuedStolenObjectHitsAddAsIfCountedAtTheirRecords) {
    project.m_ProjectInfo.m_vecURL = {"www.example.com"};
    const char* const kR1 = "http://thief.org/1";
    const char* const kR2 = "http://thief.org/2";
    const char* const kR3 = "http://other.net/3";
    const struct {
        const char* path;
        const char* ref;
        int64_t bytes;
        bool newVisit;
    } seq[] = {
        {"/img/a.gif", kR1, 10, true},
        {"/img/a.gif", kR2, 20, false},
        {"/img/a.gif", kR1, 30, false},
        {"/img/b.gif", kR1, 40, false},
        {"/img/a.gif", kR2, 50, true},
        {"/img/a.gif", kR3, 60, false},
        {"/p.html", kR1, 5, false},
        {"/img/b.gif", kR2, 70, false},
        {"/img/a.gif", "http://www.example.com/in", 80, false},
    };
    // On the record loop's thread (batches of 1, 3 and the default) and on
    // the worker (hand-over buffers of 1, 3 and the default): the flush
    // waits for every hit still queued or being added.
    const struct {
        bool bWorker;
        size_t nCapacity;
    } ways[] = {{false, 1}, {false, 3}, {false, CStolenObjectBatch::kMaxHits},
                {true, 1},  {true, 3},  {true, CStolenObjectBatch::kBufferHits}};
    for (const auto& [bWorker, nCapacity] : ways) {
        Rebuild();
        az.m_StolenObjectBatch.mfn_v_SetWorker(bWorker);
        ASSERT_EQ(az.m_StolenObjectBatch.mfn_b_HasWorker(), bWorker);
        if (bWorker)
            az.m_StolenObjectBatch.mfn_v_SetBufferHits(nCapacity);
        else
            az.m_StolenObjectBatch.mfn_v_SetCapacity(nCapacity);
        CClientHostStatData& visitor = day.m_mapClientHost["1.2.3.4"];
        for (const auto& e : seq) {
            if (e.newVisit) visitor.m_mapVisitedItem.RemoveAll();
            Rec r;
            r.Path(e.path).Ref(e.ref).Bytes(e.bytes, e.bytes);
            QueuedHit(r.get(), &day, &visitor);
            az.m_bIsNewVisit = e.newVisit;
            az.mfn_v_StatVisitsData(r.get(), day);
        }
        const std::string sWhat = (bWorker ? "buffer of " : "batch of ") + std::to_string(nCapacity);
        EXPECT_EQ(az.m_StolenObjectBatch.mfn_n_GetCount(), 7 % nCapacity == 0 ? nCapacity : 7 % nCapacity) << sWhat;
        if (!bWorker && nCapacity == CStolenObjectBatch::kMaxHits) {
            EXPECT_EQ(Counts(day.m_mapFileReferrer["/img/a.gif"]), "0/0/0") << "nothing added before the flush";
        }
        az.mfn_v_FlushStolenObjects();
        EXPECT_EQ(az.m_StolenObjectBatch.mfn_n_GetCount(), 0u);

        ASSERT_EQ(day.m_mapFileReferrer.GetCount(), 2u) << sWhat;
        // The first of each visit counts a visit for the object and for the
        // pair it came with.
        EXPECT_EQ(Counts(day.m_mapFileReferrer["/img/a.gif"]), "5/170/2") << sWhat;
        EXPECT_EQ(Pairs(day.m_mapFileReferrer["/img/a.gif"]),
                  (std::vector<std::string>{std::string(kR1) + " 2/40/1", std::string(kR2) + " 2/70/1",
                                            std::string(kR3) + " 1/60/0"}))
            << sWhat;
        EXPECT_EQ(Counts(day.m_mapFileReferrer["/img/b.gif"]), "2/110/2") << sWhat;
        EXPECT_EQ(Pairs(day.m_mapFileReferrer["/img/b.gif"]),
                  (std::vector<std::string>{std::string(kR1) + " 1/40/1", std::string(kR2) + " 1/70/1"}))
            << sWhat;
        EXPECT_EQ(day.m_TotalData.m_i64StolenObjectVisits, 2) << sWhat;
    }
}

// The capacity stays within the batch and a change adds what was queued.
TEST_F(HitFixture, StolenObjectBatchCapacityIsBoundedAndFlushesOnChange) {
    CClientHostStatData& visitor = day.m_mapClientHost["1.2.3.4"];
    Rec r;
    r.Path("/img/a.gif").Ref("http://thief.org/").Bytes(1, 1);
    QueuedHit(r.get(), &day, &visitor);
    EXPECT_EQ(az.m_StolenObjectBatch.mfn_n_GetCount(), 1u);
    az.m_StolenObjectBatch.mfn_v_SetCapacity(0);
    EXPECT_EQ(az.m_StolenObjectBatch.mfn_n_GetCount(), 0u);
    EXPECT_EQ(day.m_mapFileReferrer["/img/a.gif"].m_i64Hits, 1);
    EXPECT_EQ(az.m_StolenObjectBatch.mfn_n_GetCapacity(), 1u);
    az.m_StolenObjectBatch.mfn_v_SetCapacity(1000);
    EXPECT_EQ(az.m_StolenObjectBatch.mfn_n_GetCapacity(), CStolenObjectBatch::kMaxHits);
}

namespace {
// Fails the hits of 30 bytes as the arena failing to make their pair would.
void FailHitsOf30(CStolenObjectHit& h) {
    if (h.m_i64Bytes == 30) throw std::bad_alloc();
    fn_v_AddStolenObjectHit(h);
}
}  // namespace

// A hit whose add fails is dropped alone, on either thread: the hits before
// and after it count once, and a later flush adds nothing again.
TEST_F(HitFixture, FailedStolenObjectAddDropsThatHitAlone) {
    static const char* const kR1 = "http://thief.org/1";
    static const char* const kR2 = "http://thief.org/2";
    for (const bool bWorker : {false, true}) {
        Rebuild();
        az.m_StolenObjectBatch.mfn_v_SetWorker(bWorker);
        az.m_StolenObjectBatch.mfn_v_SetBufferHits(2);
        az.m_StolenObjectBatch.mfn_v_SetAddHit(&FailHitsOf30);
        CClientHostStatData& visitor = day.m_mapClientHost["1.2.3.4"];
        for (const auto& [ref, bytes] : {std::pair{kR1, 10}, {kR2, 30}, {kR1, 30}, {kR2, 20}, {kR1, 40}}) {
            Rec r;
            r.Path("/img/a.gif").Ref(ref).Bytes(bytes, bytes);
            QueuedHit(r.get(), &day, &visitor);
        }
        az.mfn_v_FlushStolenObjects();
        az.mfn_v_FlushStolenObjects();
        az.m_StolenObjectBatch.mfn_v_SetAddHit(nullptr);
        const std::string sWhat = bWorker ? "worker" : "record thread";
        const CFileReferrerStataData& object = day.m_mapFileReferrer["/img/a.gif"];
        EXPECT_EQ(Counts(object), "3/70/0") << sWhat;
        EXPECT_EQ(Pairs(object), (std::vector<std::string>{std::string(kR1) + " 2/50/0", std::string(kR2) + " 1/20/0"}))
            << sWhat;
    }
}

// The memory guard's test of the arena with hits pending: with the worker it
// answers from the figure as it stands when that is well below or above the
// limit (the queued hits stay queued) and waits for the worker near it; on
// the record loop's thread it always adds first. The answer is the figure's
// once every hit is added.
TEST_F(HitFixture, ArenaTestWaitsForPendingHitsOnlyNearTheLimit) {
    enum { kFarBelow, kAbove, kNear };
    const struct {
        bool bWorker;
        int iLimit;
        bool bAdded;
    } cases[] = {{true, kFarBelow, false}, {true, kAbove, false}, {true, kNear, true},
                 {false, kFarBelow, true}, {false, kAbove, true}, {false, kNear, true}};
    for (const auto& c : cases) {
        Rebuild();
        az.m_StolenObjectBatch.mfn_v_SetWorker(c.bWorker);
        CClientHostStatData& visitor = day.m_mapClientHost["1.2.3.4"];
        for (const char* pcszRef : {"http://thief.org/1", "http://thief.org/2"}) {
            Rec r;
            r.Path("/img/a.gif").Ref(pcszRef).Bytes(5, 5);
            QueuedHit(r.get(), &day, &visitor);
        }
        const uint64_t nNow = g_FixedStrMapAllocator.mfn_n_GetAllocSize();
        const uint64_t nLimit = c.iLimit == kFarBelow ? nNow * 1000 : c.iLimit == kAbove ? nNow - 1 : nNow + 1;
        const bool bAbove = az.m_StolenObjectBatch.mfn_b_IsArenaAbove(nLimit);
        const std::string sWhat = std::string(c.bWorker ? "worker, " : "record thread, ") + std::to_string(c.iLimit);
        EXPECT_EQ(az.m_StolenObjectBatch.mfn_n_GetCount(), c.bAdded ? 0u : 2u) << sWhat;
        az.mfn_v_FlushStolenObjects();
        EXPECT_EQ(bAbove, g_FixedStrMapAllocator.mfn_n_GetAllocSize() > nLimit) << sWhat;
        EXPECT_EQ(day.m_mapFileReferrer["/img/a.gif"].m_i64Hits, 2) << sWhat;
    }
}

// A pair in the object's table that the batch did not make (a merged
// visitor buffer, a copied or reloaded object) is found by its text, never
// made a second time; an emptied object starts afresh. Each case: a hit from
// R2 (the batch makes that pair), the change, then hits from R1, R1 and R2.
TEST_F(HitFixture, StolenObjectPairsMadeElsewhereAreFoundNotRepeated) {
    project.m_ProjectInfo.m_vecURL = {"www.example.com"};
    static const char* const kR1 = "http://thief.org/1";
    static const char* const kR2 = "http://thief.org/2";
    const struct {
        const char* what;
        void (*change)(CFileReferrerStataData&);
        std::vector<std::string> pairs;
    } cases[] = {
        {"another key merged in",
         [](CFileReferrerStataData& o) { o.m_mapReferrer[kR1].m_i64Hits += 5; },
         {std::string(kR1) + " 7/40/0", std::string(kR2) + " 2/40/0"}},
        {"the batch's key merged in",
         [](CFileReferrerStataData& o) { o.m_mapReferrer[kR2].m_i64Hits += 5; },
         {std::string(kR1) + " 2/40/0", std::string(kR2) + " 7/40/0"}},
        {"replaced by a copy without the batch's key",
         [](CFileReferrerStataData& o) {
             CFileReferrerStataData other;
             other.m_mapReferrer[kR1].m_i64Hits = 5;
             o = other;
         },
         {std::string(kR1) + " 7/40/0", std::string(kR2) + " 1/20/0"}},
        {"replaced by a copy with the batch's key",
         [](CFileReferrerStataData& o) {
             CFileReferrerStataData other;
             other.m_mapReferrer[kR2].m_i64Hits = 3;
             other.m_mapReferrer[kR1].m_i64Hits = 5;
             o = other;
         },
         {std::string(kR1) + " 7/40/0", std::string(kR2) + " 4/20/0"}},
        {"emptied",
         [](CFileReferrerStataData& o) { o.mfn_v_Reset(); },
         {std::string(kR1) + " 2/40/0", std::string(kR2) + " 1/20/0"}},
    };
    for (const auto& c : cases) {
        Rebuild();
        CClientHostStatData& visitor = day.m_mapClientHost["1.2.3.4"];
        auto hit = [&](const char* ref, int64_t bytes) {
            Rec r;
            r.Path("/img/a.gif").Ref(ref).Bytes(bytes, bytes);
            Hit(r, &day, &visitor);
        };
        hit(kR2, 20);
        CFileReferrerStataData& object = day.m_mapFileReferrer["/img/a.gif"];
        c.change(object);
        hit(kR1, 10);
        hit(kR1, 30);
        hit(kR2, 20);
        EXPECT_EQ(Pairs(object), c.pairs) << c.what;
    }
}

namespace {

// Whole runs store the same bytes whether the hits are added on the record
// loop's thread (a run under a CPU limit), a batch of one hit or the default
// batch at a time, or on the batch's worker, handed over three hits or the
// default buffer at a time.
class StolenBatchRunTest : public EngineTest {
protected:
    struct Way {
        bool bWorker;
        size_t nHits;  // the batch's capacity, or the worker's buffer
    };

    // The files of one run into folder name (main.dat names the folder: it
    // is masked).
    std::map<std::string, std::string> RunInto(const std::string& name, Way way) {
        ScopedValue<double> cpu{option.m_AnalyzeOption.m_dCPUPercent, way.bWorker ? 1.0 : 0.5};
        // The engine's own batch: a run reading ahead would count the hits
        // on the visitor lane's batch instead (covered by the lane's tests).
        struct NoLane {
            NoLane() { setenv("KVSA_TEST_NO_VISIT_LANE", "1", 1); }
            ~NoLane() { unsetenv("KVSA_TEST_NO_VISIT_LANE"); }
        } noLane;
        profile->m_strDataFolder = dir.file(name);
        CLogFileAnalyzer engine;
        engine.m_i64FlushRecordMinimum = 4000;
        if (way.bWorker)
            engine.m_StolenObjectBatch.mfn_v_SetBufferHits(way.nHits);
        else
            engine.m_StolenObjectBatch.mfn_v_SetCapacity(way.nHits);
        EXPECT_EQ(Analyze(&engine), 0);
        EXPECT_EQ(engine.m_StolenObjectBatch.mfn_n_GetCount(), 0u) << "the run ends with the batch added";
        EXPECT_FALSE(engine.m_StolenObjectBatch.mfn_b_HasWorker()) << "the run ends with the worker stopped";
        // The worker had work (the test is not vacuous).
        if (way.bWorker && way.nHits == 3) {
            EXPECT_GT(engine.m_StolenObjectBatch.mfn_n_GetHandedOver(), 100u) << name;
        }
        if (!way.bWorker) {
            EXPECT_EQ(engine.m_StolenObjectBatch.mfn_n_GetHandedOver(), 0u) << name;
        }
        std::map<std::string, std::string> files;
        const std::string sFolder = dir.file(name);
        for (const auto& e : fs::directory_iterator(sFolder)) {
            // The checksum list holds the hash of "main.dat", which holds
            // the folder: it is compared without that entry.
            std::string bytes = e.path().filename() == "sums.dat"
                                    ? kvsatest::SumsListWithout(e.path().string(), "main.dat")
                                    : ReadFile(e.path().string());
            for (size_t i = 0; (i = bytes.find(sFolder, i)) != std::string::npos;)
                bytes.replace(i, sFolder.size(), "<db>");
            files[e.path().filename().string()] = std::move(bytes);
        }
        return files;
    }

    void ExpectSameWithBatches(const char* pcszWhat) {
        // The folder names are of one length: main.dat holds it.
        const auto one = RunInto(std::string(pcszWhat) + "-1", {false, 1});
        const Way ways[] = {{false, CStolenObjectBatch::kMaxHits}, {true, 3}, {true, CStolenObjectBatch::kBufferHits}};
        char cWay = 'a';
        for (const Way& way : ways) {
            const std::string sWay = std::string(pcszWhat) + "-" + cWay++;
            const auto other = RunInto(sWay, way);
            ASSERT_GT(one.size(), 2u) << sWay;
            EXPECT_EQ(one.size(), other.size()) << sWay;
            for (const auto& [name, bytes] : one) {
                const auto it = other.find(name);
                ASSERT_NE(it, other.end()) << sWay << ": " << name;
                EXPECT_TRUE(bytes == it->second) << sWay << ": " << name << " differs";
            }
        }
    }

    CWebLogOption& option = CLogDataManager::X().mfn_x_GetWebLogOption();

    // 30,000 records over two days: images hot-linked from a dozen pages of
    // a few sites, pages with and without referrers, visitors returning; a
    // quiet 45 minutes in the morning ends every visit open before it, and
    // four visitors come back right after it.
    void WriteStolenLog() {
        std::vector<LogHit> hits = SpreadHits(30000, At(2024, 3, 1, 0, 0, 0), 2, 250);
        for (size_t i = 0; i < hits.size(); ++i) {
            if (i >= 7000) hits[i].time = CKTime(hits[i].time.GetTime() + 45 * 60);
            if (i >= 6980 && i < 7020) hits[i].host = "10.9.9." + std::to_string(i % 4);
            if (i % 3 == 0) {
                hits[i].path = "/img/i" + std::to_string(i % 4) + ".png";
                hits[i].referrer = "http://site" + std::to_string(i % 5) + ".org/p" + std::to_string(i % 13);
            } else if (i % 3 == 1) {
                hits[i].referrer = "http://site" + std::to_string(i % 7) + ".org/";
            }
        }
        WriteLog(hits);
        // Objects count as stolen only for a site with its address given.
        project->m_ProjectInfo.m_vecURL = {"www.example.com"};
    }
};

}  // namespace

TEST_F(StolenBatchRunTest, SameFilesOverDaySwitchesMemoryFlushesAndVisitorBuffers) {
    WriteStolenLog();
    ExpectSameWithBatches("days");
    {
        // The pairs are in the stored day (the test is not vacuous).
        CExDayStatData d;
        d.mfn_v_Init(*project, *profile);
        fn_v_LoadDayFile(dir.file("days-c") + "/20240301.dat", d);
        ASSERT_EQ(d.m_mapFileReferrer.GetCount(), 4u);
        EXPECT_GT(d.m_mapFileReferrer["/img/i0.png"].m_mapReferrer.GetCount(), 5u);
        EXPECT_GT(d.m_mapFileReferrer["/img/i0.png"].m_i64Visits, 0);
    }
    {
        // A memory figure of 4 bytes makes every guard check with 4,000
        // records since the last flush write the live day.
        struct MemoryFigure {
            MemoryFigure() { g_SystemInfo.mfn_v_SetPhyMemSize(4); }
            ~MemoryFigure() { g_SystemInfo.mfn_v_RefreshPhyMemSize(); }
        } tiny;
        ExpectSameWithBatches("guard");
    }
    // Every visitor accepted: the records count into visitor buffers that
    // are merged into the day when their visits end.
    profile->m_pVisitorFilter = new CFilterNode;
    ExpectSameWithBatches("buffers");
}
