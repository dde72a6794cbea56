// kvsa-periodbench: sums the whole range of a database folder (the day files
// a run wrote) the way the report run does, a number of times, and prints
// the best and median seconds and what the sum holds:
//   kvsa-periodbench <database folder> [runs, default 5]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "config/ProfileData.h"
#include "config/ProjectData.h"
#include "store/StatDataManager.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: kvsa-periodbench <database folder> [runs]\n");
        return 2;
    }
    const int iRuns = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    try {
        CProjectData project;
        CProfileData profile;
        profile.m_strDataFolder = std::string(argv[1]) + "/";
        CStatDataManager store;
        store.mfn_v_Init(project, profile);
        std::vector<double> vec;
        CWebReportData* p = nullptr;
        for (int i = 0; i < iRuns; ++i) {
            store.m_eStatDataMode = emSDMNone;  // read the days again
            const auto t0 = std::chrono::steady_clock::now();
            p = store.mfn_p_GetStatData(emSDMAll, CKTime(0), nullptr, CKTime(0));
            vec.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
        std::sort(vec.begin(), vec.end());
        std::printf("best %.3f s  median %.3f s  hits %lld files %u path nodes %d\n", vec.front(), vec[vec.size() / 2],
                    static_cast<long long>(p->m_TotalData.m_i64Hits), p->m_mapFile.GetCount(),
                    p->m_PathTree.mfn_i_GetNodeCount());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "failed: %s\n", e.what());
        return 1;
    }
}
