// kvsa-hitbench: reads the log files named on its command line through the
// log file reader and sends every record through the per-hit steps of the
// analysis engine (status, files, agents, referrers, servers) into a day
// that starts afresh at each change of day, as the live day does (each
// record's visitor entry is found for the referrer step); prints
//   records=<n> days=<n> seconds=<s> records_per_s=<n>
// Compare with kvsa-readbench on the same files for the cost of the steps.
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "analysis/LogFileAnalyzer.h"
#include "config/ProfileData.h"
#include "config/ProjectData.h"
#include "loginput/HTTPLogFileReader.h"
#include "store/LogDataManager.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: kvsa-hitbench <log file>...\n");
        return 2;
    }
    const std::vector<std::string> files(argv + 1, argv + argc);
    CProjectData project;
    CProfileData profile;
    project.m_ProjectInfo.m_vecURL = {"www.example.com"};
    project.m_ProjectInfo.m_vecHomePage = {"index.html"};
    CLogFileAnalyzer az;
    az.m_pProject = &project;
    az.m_pProfile = &profile;
    CLogDataManager::X().mfn_v_BuildAgentSearchTree();
    CLogDataManager::X().mfn_v_BuildSearchEngineSearchTree();
    const kvector<CAgentSpecialData>& spiders = CLogDataManager::X().mfn_x_GetWebLogOption().m_aAgentData[emALTSpider];
    for (size_t i = 0; i < spiders.size(); ++i) az.m_mapSpiderName2Idx[spiders[i].m_strName] = static_cast<int>(i);

    CDayStatData day;
    int iDay = 0;
    int64_t nRecords = 0, nDays = 0;
    const auto tStart = std::chrono::steady_clock::now();
    try {
        CHTTPLogFileReader reader;
        if (!reader.mfn_b_Init(sLogFormatSettings(), files)) return 1;
        while (reader.mfn_b_ReadNormalizedRecord()) {
            CKField* pRecord = &reader.mfn_x_GetRecord();
            az.m_tmRecord = pRecord->mfn_t_GetTime();
            if (az.m_tmRecord.GetDayIdx() != iDay) {
                iDay = az.m_tmRecord.GetDayIdx();
                az.mfn_v_FlushStolenObjects();
                day.mfn_v_Reset();
                day.mfn_v_Init(project, profile);
                ++nDays;
            }
            az.m_bIsError = false;
            az.m_iIsPage = 0;
            az.m_pCurFile = nullptr;
            az.m_pCurTrackedFile = nullptr;
            az.m_pCurSearchPhrase = nullptr;
            az.m_pCurVisitor = nullptr;
            az.mfn_v_FindAdIndex(pRecord, az.m_iAdIdx, az.m_bIsView);
            az.mfn_v_StatHTTPStatusData(pRecord, day);
            az.mfn_v_StatWin32StatusData(pRecord, day);
            az.mfn_v_StatFileData(pRecord, day);
            az.mfn_v_StatAgentData(pRecord, day);
            // The referrer step reuses the visitor's entries, as in a run.
            const char* pcszHost = pRecord->mfn_pcsz_GetText(emLFFTRemoteHost);
            if (pcszHost) az.m_pCurVisitor = &day.m_mapClientHost[pcszHost];
            az.mfn_v_StatReferrerData(pRecord, day);
            az.mfn_v_StatServerData(pRecord, day);
            ++nRecords;
        }
        az.mfn_v_FlushStolenObjects();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    const double dSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - tStart).count();
    std::printf("records=%lld days=%lld seconds=%.3f records_per_s=%.0f\n", static_cast<long long>(nRecords),
                static_cast<long long>(nDays), dSeconds, dSeconds > 0 ? static_cast<double>(nRecords) / dSeconds : 0);
    return 0;
}
