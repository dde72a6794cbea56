// Report sets written side by side: every set but the whole range goes to a
// small pool of worker threads, each set with its own generator, writers,
// profile copy and store (so its own summed data); the calling thread sums
// the whole range meanwhile, then takes the finished sets in the one-thread
// order (latest first), replays their progress and log lines, records them
// as the one-thread run would, and writes the whole range last, when the
// set folders its menu lists are final.
#include <algorithm>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <semaphore>
#include <vector>

#include <unistd.h>

#include "app/EventLogManager.h"
#include "app/ProgressCallbackData.h"
#include "base/ForkJoin.h"
#include "base/KTime.h"
#include "config/ProfileData.h"
#include "report/ReportGenerator.h"
#include "report/run/ReportSetRecorder.h"
#include "store/StatDataManager.h"

namespace {

// Sets summing their days at once. Summing takes and frees arena items at a
// high rate and the arena serialises its callers: with more at once they
// mostly wait for each other, while the pages of other sets can be written.
using CLoadGate = std::counting_semaphore<16>;
constexpr int kMaxLoadsAtOnce = 1;

// One set for a worker, and what the run's thread needs of it afterwards.
struct SSetJob {
    explicit SSetJob(int i, const std::atomic<bool>* pStop, CLoadGate* pGate = nullptr)
        : iIdx(i), rec(pStop), pLoadGate(pGate) {}
    int iIdx;
    CReportSetRecorder rec;
    CLoadGate* pLoadGate;  // borrowed
    bool bOk = false;
    bool bStarted = false;  // guarded by the pool's mutex
    bool bDone = false;  // guarded by the pool's mutex
    bool bRecorded = false;  // the set's folder went into its store
    std::string sFolder;
    kvector<std::string> vecFiles;  // files written for the set
    std::exception_ptr pError;
    bool bDamagedDay = false;  // the set's store met a damaged or missing day file
};

// A store over the same data folder as src that holds nothing but what a
// report set reads: the record times, the binding and the folder.
void CopyStoreForSet(const CStatDataManager& src, CProfileData& profile, CStatDataManager& dst) {
    dst.m_tmFirstRecord = src.m_tmFirstRecord;
    dst.m_tmLastRecord = src.m_tmLastRecord;
    dst.m_pProject = src.m_pProject;
    dst.m_pProfile = &profile;
    dst.m_strDataFolder = src.m_strDataFolder;
    dst.m_bUniqueVisitorExact = src.m_bUniqueVisitorExact;
    dst.m_iUniqueIPDayIdx = src.m_iUniqueIPDayIdx;
    dst.m_iStoredUniqueIPDayIdx = src.m_iStoredUniqueIPDayIdx;
    dst.mfn_v_SetReadAhead(src.mfn_b_GetReadAhead());
    dst.mfn_v_SetThreadPlan(src.mfn_x_GetThreadPlan());
    dst.m_pListedDayFiles = src.m_pListedDayFiles ? src.m_pListedDayFiles : &src.m_mapDayFile;
    dst.m_pFileSums = src.m_pFileSums;
    dst.mfn_v_ReadAsPendingIn(src);
}

// Longer periods first: a year or month set sums many days, and started
// last it would leave the other threads idle at the end.
int PeriodWeight(int iIdx) {
    switch (fn_e_GetDayIdxType(iIdx)) {
        case emDITYear: return 3;
        case emDITMonth: return 2;
        case emDITWeek: return 1;
        default: return 0;
    }
}

// The workers and the jobs they take, longest period first. Jobs are
// handed back (mfn_p_Wait) in the order of the list. The destructor stops
// what has not started and joins every thread, on every way out of the run.
class CSetPool {
public:
    CSetPool(const CReportGenerator& seed, const kvector<int>& vecIdx, int nThreads, CLoadGate& gate,
             void (*pfnRun)(const CReportGenerator&, SSetJob&))
        : m_Seed(seed), m_pfnRun(pfnRun) {
        for (int i : vecIdx) m_vecJobs.push_back(std::make_unique<SSetJob>(i, &m_bStop, &gate));
        for (size_t k = 0; k < m_vecJobs.size(); ++k) m_vecStartOrder.push_back(k);
        std::stable_sort(m_vecStartOrder.begin(), m_vecStartOrder.end(), [&](size_t a, size_t b) {
            return PeriodWeight(m_vecJobs[a]->iIdx) > PeriodWeight(m_vecJobs[b]->iIdx);
        });
        // Where fewer threads start, the run's thread writes what the
        // started ones do not take (mfn_p_Wait).
        const int n = std::min<int>(nThreads, static_cast<int>(m_vecJobs.size()));
        m_Threads.mfn_n_Start(static_cast<size_t>(std::max(n, 0)), [this](size_t) { Work(); });
    }
    ~CSetPool() { mfn_v_StopAndJoin(); }
    // Starts no more jobs and waits for the running ones; mfn_x_Job may
    // then be read without the lock.
    void mfn_v_StopAndJoin() {
        mfn_v_Stop();
        m_Threads.mfn_v_Join();
    }
    SSetJob& mfn_x_Job(size_t k) { return *m_vecJobs[k]; }
    CSetPool(const CSetPool&) = delete;
    CSetPool& operator=(const CSetPool&) = delete;

    size_t mfn_n_GetCount() const { return m_vecJobs.size(); }
    // Job k once it is done; meanwhile the calling thread writes sets not
    // yet started. Null when job k was never started (the pool stopped).
    SSetJob* mfn_p_Wait(size_t k) {
        while (RunNext()) {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (m_vecJobs[k]->bDone) break;
        }
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_cvDone.wait(lock, [&] { return m_vecJobs[k]->bDone || (m_bStop && !m_vecJobs[k]->bStarted); });
        return m_vecJobs[k]->bDone ? m_vecJobs[k].get() : nullptr;
    }
    // Frees what a replayed job still holds.
    void mfn_v_Release(size_t k) {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_vecJobs[k] = std::make_unique<SSetJob>(0, nullptr);
        m_vecJobs[k]->bStarted = m_vecJobs[k]->bDone = true;
    }
    void mfn_v_Stop() {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_bStop = true;
        m_cvDone.notify_all();
    }
    const std::atomic<bool>* mfn_p_GetStopFlag() const { return &m_bStop; }

private:
    void Work() {
        while (RunNext()) {
        }
    }
    // Takes the next job and writes it; false when none is left to start.
    bool RunNext() {
        SSetJob* pJob = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            if (m_bStop || m_nNext >= m_vecStartOrder.size()) return false;
            pJob = m_vecJobs[m_vecStartOrder[m_nNext++]].get();
            pJob->bStarted = true;
        }
        m_pfnRun(m_Seed, *pJob);
        std::lock_guard<std::mutex> lock(m_Mutex);
        pJob->bDone = true;
        m_cvDone.notify_all();
        return true;
    }

    const CReportGenerator& m_Seed;
    void (*m_pfnRun)(const CReportGenerator&, SSetJob&);
    std::vector<std::unique_ptr<SSetJob>> m_vecJobs;  // in the one-thread order
    std::vector<size_t> m_vecStartOrder;  // positions in m_vecJobs
    std::mutex m_Mutex;
    std::condition_variable m_cvDone;
    size_t m_nNext = 0;  // next of m_vecStartOrder to start
    std::atomic<bool> m_bStop{false};
    CThreadGroup m_Threads;  // last: started once the rest is built
};

}  // namespace

void CReportGenerator::mfn_v_InitSetWorker(const CReportGenerator& parent, CStatDataManager& store) {
    m_pStatDataManager = &store;
    m_pReportTemplate = parent.m_pReportTemplate;
    m_sReportRootPath = parent.m_sReportRootPath;
    m_spanRows = parent.m_spanRows;
    m_pfnMakeWriters = parent.m_pfnMakeWriters;
    if (m_pfnMakeWriters) m_pfnMakeWriters(*this);
    mfn_v_ApplyTemplateStyles();
}

namespace {

class CGateScope {
public:
    explicit CGateScope(CLoadGate& gate) : m_Gate(gate) { m_Gate.acquire(); }
    ~CGateScope() { m_Gate.release(); }
    CGateScope(const CGateScope&) = delete;
    CGateScope& operator=(const CGateScope&) = delete;

private:
    CLoadGate& m_Gate;
};

// Writes one set on the calling worker, from the seed generator (whose
// store and profile nobody changes while the pool runs); every line and
// progress call goes to the job's recorder, every exception into the job.
void RunSetJob(const CReportGenerator& seed, SSetJob& job) {
    CReportSetRecorder::CCapture capture(job.rec);
    // Declared in this order: the generator borrows the store, the store
    // the profile.
    std::unique_ptr<CProfileData> pProfile;
    std::unique_ptr<CStatDataManager> pStore;
    std::unique_ptr<CReportGenerator> pGen;
    try {
        // The walk marks the report tree, so each set has its own profile.
        pProfile = std::make_unique<CProfileData>(seed.mfn_x_GetProfile());
        pStore = std::make_unique<CStatDataManager>();
        CopyStoreForSet(*seed.m_pStatDataManager, *pProfile, *pStore);
        pGen = std::make_unique<CReportGenerator>();
        pGen->mfn_v_InitSetWorker(seed, *pStore);
        CReportGenerator::ESetLoad eLoad;
        {
            CGateScope gate(*job.pLoadGate);
            eLoad = pGen->mfn_e_LoadSet(job.iIdx, job.rec);
        }
        job.bOk = eLoad == CReportGenerator::emSLReady ? pGen->mfn_b_WriteSet(job.iIdx, job.rec)
                                                       : eLoad == CReportGenerator::emSLDone;
        const auto it = pStore->m_mapReportSetFolder.find(job.iIdx);
        if (it != pStore->m_mapReportSetFolder.end()) {
            job.bRecorded = true;
            job.sFolder = it->second;
        }
    } catch (...) {
        job.pError = std::current_exception();
    }
    job.bDamagedDay = pStore && pStore->mfn_b_FoundDamagedDayFile();
    // Also after a failure: the files are removed when the set is redone.
    if (pGen) {
        const auto itFiles = pGen->m_mapGeneratedRptFiles.find(job.iIdx);
        if (itFiles != pGen->m_mapGeneratedRptFiles.end()) job.vecFiles.swap(itFiles->second);
    }
}

// Job k failed. What made it fail (a full disk, a folder that cannot be
// written) may depend on the sets written beside it, so from this set on the
// run goes on as one thread would: the later sets already written are
// removed, and this set and the rest are written again, one after the
// other, each applied as it is done. False when the run was cancelled.
bool RedoOneAfterAnother(CSetPool& pool, size_t k, const CReportGenerator& seed, CLoadGate& gate,
                         CProgressCallbackData& progress, const std::function<void(SSetJob&)>& fnApply) {
    pool.mfn_v_StopAndJoin();
    for (size_t j = k; j < pool.mfn_n_GetCount(); ++j)
        for (const std::string& sPath : pool.mfn_x_Job(j).vecFiles) ::unlink(sPath.c_str());
    for (size_t j = k; j < pool.mfn_n_GetCount(); ++j) {
        if (progress.mfn_b_IsCanceled()) return false;
        // The pool's stop flag is raised now: these sets are not cancelled.
        SSetJob again(pool.mfn_x_Job(j).iIdx, nullptr, &gate);
        RunSetJob(seed, again);
        fnApply(again);
    }
    return true;
}

}  // namespace

void CReportGenerator::mfn_v_GenerateSetsSideBySide(const kvector<int>& vecIdx, CProgressCallbackData& progress) {
    // The one-thread order: latest first, the whole range (index 0, the
    // first of the ascending list) last.
    const bool bWhole = !vecIdx.empty() && vecIdx[0] == 0;
    kvector<int> vecOthers;
    for (size_t n = vecIdx.size(); n-- > (bWhole ? 1U : 0U);) vecOthers.push_back(vecIdx[n]);

    // What the workers read, copied once: the run's own profile and store
    // change while the whole range is summed below.
    CProfileData seedProfile(mfn_x_GetProfile());
    CStatDataManager seedStore;
    CopyStoreForSet(*m_pStatDataManager, seedProfile, seedStore);
    // The sets read the seed's own list of day files, not the run's.
    seedStore.m_mapDayFile = m_pStatDataManager->m_mapDayFile;
    seedStore.m_pListedDayFiles = nullptr;
    CReportGenerator seed;
    seed.m_pStatDataManager = &seedStore;
    seed.m_pReportTemplate = m_pReportTemplate;
    seed.m_sReportRootPath = m_sReportRootPath;
    seed.m_spanRows = m_spanRows;
    seed.m_pfnMakeWriters = m_pfnMakeWriters;

    // The run's own data object holds the analysis's last day, which the
    // whole range's sum would empty first: emptied now, its memory serves
    // the sets summed meanwhile.
    m_pStatDataManager->mfn_v_LetGoHeldData();
    m_pReportData = nullptr;

    CLoadGate gate(kMaxLoadsAtOnce);
    CSetPool pool(seed, vecOthers, m_nSetThreads, gate, &RunSetJob);

    // A set's lines, then what the one-thread run records after it; a throw
    // ends the run as it would have after this set's lines.
    auto apply = [&](SSetJob& job) {
        job.rec.mfn_v_Replay(progress);
        if (job.bDamagedDay) m_pStatDataManager->mfn_v_NoteDamagedDayFile();
        if (job.pError) std::rethrow_exception(job.pError);
        if (!job.vecFiles.empty()) {
            kvector<std::string>& files = m_mapGeneratedRptFiles[job.iIdx];
            for (std::string& sPath : job.vecFiles) files.push_back(std::move(sPath));
        }
        if (job.bRecorded) m_pStatDataManager->m_mapReportSetFolder[job.iIdx] = job.sFolder;
        mfn_v_RecordSetResult(job.iIdx, job.bOk);
    };

    for (size_t k = 0; k < pool.mfn_n_GetCount(); ++k) {
        if (progress.mfn_b_IsCanceled()) return;
        SSetJob* pJob = pool.mfn_p_Wait(k);
        if (!pJob) return;
        if (pJob->bOk && !pJob->pError) {
            apply(*pJob);
            pool.mfn_v_Release(k);
            continue;
        }
        if (!RedoOneAfterAnother(pool, k, seed, gate, progress, apply)) return;
        break;
    }

    // The whole range last, as one thread writes it (its menu names the
    // other sets): it is summed only now, once every other set is written
    // and let go. It is the largest set, and one summed first was held
    // beside every set summed and written meanwhile: a month of 1M lines
    // with daily and monthly sets peaked at 150 MB, 94 MB with its sets on
    // one thread. No other set could be summed beside it either way.
    if (!bWhole || progress.mfn_b_IsCanceled()) return;
    const ESetLoad eWhole = mfn_e_LoadSet(0, progress);
    bool bOk = eWhole != emSLFailed;
    if (eWhole == emSLReady) bOk = mfn_b_WriteSet(0, progress);
    mfn_v_RecordSetResult(0, bOk);
}
