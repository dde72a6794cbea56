// The pages of one report set written side by side. The walk of the set's
// tree is cut into its page files (the nodes that start a file, in walk
// order); the calling thread and a few workers take them, the longest
// first, each thread through a generator of its own over the set's data.
// Every page keeps its progress calls and log lines; once all are written,
// the calling thread replays them page after page in walk order (progress
// positions moved by the reports of the pages before), lists each page's
// files in that order and stops at the first page whose walk failed, as the
// one-thread walk does (what later pages wrote is removed).
#include <algorithm>
#include <atomic>
#include <cctype>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include <unistd.h>

#include "app/EventLogManager.h"
#include "app/ProgressCallbackData.h"
#include "base/ForkJoin.h"
#include "config/ProfileData.h"
#include "report/LanguageManager.h"
#include "report/ReportGenerator.h"
#include "report/ReportOption.h"
#include "report/ReportTemplate.h"
#include "report/run/ReportSetRecorder.h"
#include "store/StatDataManager.h"

namespace {

// One page file of the set and what its walk left for the calling thread.
struct SPageJob {
    explicit SPageJob(CReportOption* p, const std::atomic<bool>* pStop) : pNode(p), rec(pStop) {}
    CReportOption* pNode;
    int iWeight = 0;
    CReportSetRecorder rec;
    bool bRan = false;
    bool bOk = false;
    bool bSetFailed = false;
    long long llReports = 0;  // leaf reports the page's walk handled
    kvector<std::string> vecFiles;
    std::exception_ptr pError;
};

// What a report costs to write, roughly, in units of a common top grid:
// the few that rank or walk much more than their own table.
int ReportWeight(int iReportID) {
    switch (iReportID) {
        case emRIDTopSearchedFilesAndPhrase: return 12;
        case emRIDTopPathThroughAccess: return 6;
        case emRIDPhraseBySearchEngines: return 4;
        case emRIDTopSpiderIP:
        case emRIDMostRecentVisits:
        case emRIDTopPagesWhichAreNeverAccessedBySpider: return 2;
        default: return 1;
    }
}

int PageWeight(const CReportOption& node) {
    if (node.mfn_i_GetChildReportsCount() == 0)
        return node.mfn_b_IsExport() ? ReportWeight(node.mfn_e_GetReportID()) : 0;
    int n = 0;
    for (int i = 0; i < node.mfn_i_GetChildReportsCount(); ++i) {
        const CReportOption* p = node.mfn_p_GetChildReportOption(i);
        if (p && p->mfn_b_IsExport()) n += PageWeight(*p);
    }
    return n;
}

bool ReadsOtherPages(const std::string& sText) {
    std::string s(sText);
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s.find("%noscriptmenu%") != std::string::npos || s.find("%defaultcategoryfile%") != std::string::npos;
}

}  // namespace

bool CReportGenerator::mfn_b_FragmentsReadOtherPages() const {
    if (!m_pReportTemplate) return true;
    const CReportTemplate& t = *m_pReportTemplate;
    for (const std::string* p :
         {&t.m_PageStyle.m_sHeaderContent, &t.m_PageStyle.m_sFooterContent, &t.m_SectionStyle.m_sHeaderContent,
          &t.m_SectionStyle.m_sFooterContent, &t.m_TableStyle.m_sHeaderContent, &t.m_TableStyle.m_sFooterContent,
          &t.m_ChartStyle.m_sHtmlContent})
        if (ReadsOtherPages(*p)) return true;
    // The titles of the report language are expanded inside the fragments.
    for (const char* pcszKey : {"Report Title", "Page Title", "Time Range Subtitle"})
        if (ReadsOtherPages(mfn_s_QueryReportText(pcszKey))) return true;
    return false;
}

void CReportGenerator::mfn_v_CollectPageNodes(CReportOption& node, kvector<CReportOption*>& vecPages) const {
    // The tests of the walk (mfn_b_GenerateReport) before it opens a page.
    if (!node.mfn_b_IsExport()) return;
    if (node.mfn_e_GetReportID() == emRIDTrackedFiles && !mfn_b_IsShownCategory(node)) return;
    if (node.mfn_b_IsNeedNewFile(static_cast<EPageBreakMode>(mfn_i_GetPageBreakMode()))) {
        vecPages.push_back(&node);
        return;
    }
    for (int i = 0; i < node.mfn_i_GetChildReportsCount(); ++i)
        if (CReportOption* p = node.mfn_p_GetChildReportOption(i)) mfn_v_CollectPageNodes(*p, vecPages);
}

// Only generators given page threads split their sets: the run's own one,
// which writes its sets on the calling thread outside any log capture (the
// generators of the set workers and the page workers have none), so each
// page's capture below is the only one on its thread.
bool CReportGenerator::mfn_b_WritePages(CReportOption& root, CProgressCallbackData& progress) {
    if (m_nPageThreads > 0 && m_pfnMakeWriters && !mfn_b_FragmentsReadOtherPages()) {
        kvector<CReportOption*> vecPages;
        mfn_v_CollectPageNodes(root, vecPages);
        if (vecPages.size() > 1) return mfn_b_WritePagesSideBySide(vecPages, progress);
    }
    return mfn_b_GenerateReport(root, progress);
}

void CReportGenerator::mfn_v_InitPageWorker(const CReportGenerator& parent) {
    m_pStatDataManager = parent.m_pStatDataManager;
    m_pReportData = parent.m_pReportData;
    m_pReportTemplate = parent.m_pReportTemplate;
    m_sCurReportSetMsg = parent.m_sCurReportSetMsg;
    m_sReportRootPath = parent.m_sReportRootPath;
    m_sCurReportPath = parent.m_sCurReportPath;
    m_nCurDayIdx = parent.m_nCurDayIdx;
    m_nReportCount = parent.m_nReportCount;
    m_bHaveSpiderData = parent.m_bHaveSpiderData;
    m_bHaveStolenObjectData = parent.m_bHaveStolenObjectData;
    m_SetCache.mfn_v_ShareWith(parent.m_SetCache);
    m_pVisitPathIndex = parent.m_pVisitPathIndex;
    m_futVisitPathIndex = parent.m_futVisitPathIndex;
    m_spanRows = parent.m_spanRows;
    m_pfnMakeWriters = parent.m_pfnMakeWriters;
    if (m_pfnMakeWriters) m_pfnMakeWriters(*this);
    mfn_v_ApplyTemplateStyles();
}

bool CReportGenerator::mfn_b_WritePagesSideBySide(const kvector<CReportOption*>& vecPages,
                                                  CProgressCallbackData& progress) {
    const size_t nJobs = vecPages.size();
    std::atomic<bool> bStop{false};  // cancelled: no page starts, the walks end
    std::vector<std::unique_ptr<SPageJob>> vecJobs;
    vecJobs.reserve(nJobs);
    for (CReportOption* p : vecPages) {
        vecJobs.push_back(std::make_unique<SPageJob>(p, &bStop));
        vecJobs.back()->iWeight = PageWeight(*p);
    }
    // The heaviest pages start first, so that no long page starts last.
    std::vector<size_t> vecOrder(nJobs);
    for (size_t k = 0; k < nJobs; ++k) vecOrder[k] = k;
    std::stable_sort(vecOrder.begin(), vecOrder.end(),
                     [&](size_t a, size_t b) { return vecJobs[a]->iWeight > vecJobs[b]->iWeight; });

    std::atomic<size_t> nNext{0};
    // The first page (walk order) whose walk failed: later ones are not
    // started, as the one-thread walk would not write them.
    std::atomic<size_t> nFirstFailed{nJobs};

    auto runPages = [&](CReportGenerator& gen, bool bCallingThread) {
        for (;;) {
            if (bCallingThread && !bStop.load() && progress.mfn_b_IsCanceled()) bStop.store(true);
            if (bStop.load()) return;
            const size_t k = nNext.fetch_add(1);
            if (k >= nJobs) return;
            const size_t iJob = vecOrder[k];
            if (iJob > nFirstFailed.load()) continue;
            SPageJob& job = *vecJobs[iJob];
            job.bRan = true;
            {
                CReportSetRecorder::CCapture capture(job.rec);
                gen.m_mapGeneratedRptFiles.clear();
                gen.m_bCurSetFailed = false;
                gen.m_nCurReportIdx = 0;
                try {
                    job.bOk = gen.mfn_b_GenerateReport(*job.pNode, job.rec);
                } catch (...) {
                    job.pError = std::current_exception();
                }
                job.llReports = gen.m_nCurReportIdx;
                job.bSetFailed = gen.m_bCurSetFailed;
                const auto it = gen.m_mapGeneratedRptFiles.find(m_nCurDayIdx);
                if (it != gen.m_mapGeneratedRptFiles.end()) job.vecFiles.swap(it->second);
            }
            if (!job.bOk || job.pError) {
                size_t nSeen = nFirstFailed.load();
                while (iJob < nSeen && !nFirstFailed.compare_exchange_weak(nSeen, iJob)) {
                }
            }
        }
    };

    // The calling thread (thread 0) and the workers, each with a generator
    // of its own; a worker that cannot make one leaves its pages to the others.
    const size_t nWorkers = static_cast<size_t>(std::clamp<int>(m_nPageThreads, 0, static_cast<int>(nJobs) - 1));
    fn_n_ForkJoin(1 + nWorkers, [&](size_t k) {
        try {
            CReportGenerator gen;
            gen.mfn_v_InitPageWorker(*this);
            runPages(gen, k == 0);
        } catch (...) {
            if (k == 0) throw;
        }
    });

    // In walk order, as the one-thread walk wrote them.
    long long llDone = m_nCurReportIdx;
    kvector<std::string>& vecSetFiles = m_mapGeneratedRptFiles[m_nCurDayIdx];
    for (size_t k = 0; k < nJobs; ++k) {
        SPageJob& job = *vecJobs[k];
        // Cancelled before this page: the pages written meanwhile are listed.
        if (!job.bRan) continue;
        job.rec.mfn_v_Replay(progress, llDone);
        llDone += job.llReports;
        for (std::string& sPath : job.vecFiles) vecSetFiles.push_back(std::move(sPath));
        if (job.bSetFailed) m_bCurSetFailed = true;
        if (job.bOk && !job.pError) continue;
        // The walk ends here: the files only later pages wrote are removed.
        std::unordered_set<std::string> kept(vecSetFiles.begin(), vecSetFiles.end());
        for (size_t j = k + 1; j < nJobs; ++j)
            for (const std::string& sPath : vecJobs[j]->vecFiles)
                if (!kept.count(sPath)) ::unlink(sPath.c_str());
        m_nCurReportIdx = static_cast<int>(llDone);
        if (job.pError) std::rethrow_exception(job.pError);
        return false;
    }
    m_nCurReportIdx = static_cast<int>(llDone);
    return true;
}
