// Fuzzes the per-hit steps and the hit filter kinds that classify: the input
// is split at 0x1F into record texts (path, query, status, sub-status,
// Win32 status, referrer, agent, host, server address, port), each record
// goes through the filters and the steps into one day, and every search
// phrase the day holds must be well-formed UTF-8 without control bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/FilterItem.h"
#include "analysis/LogFileAnalyzer.h"
#include "base/Globals.h"
#include "config/ProfileData.h"
#include "config/ProjectData.h"
#include "store/LogDataManager.h"

namespace {

bool IsCleanUTF8(const char* s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    while (*p) {
        const unsigned char c = *p;
        if (c < 0x20) return false;
        size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        if (n == 0 || c > 0xF4) return false;
        for (size_t k = 1; k < n; ++k)
            if ((p[k] & 0xC0) != 0x80) return false;
        p += n;
    }
    return true;
}

struct World {
    CProjectData project;
    CProfileData profile;
    CLogFileAnalyzer az;
    CDayStatData day;
    CFilterItem spider, stolen, fileType, country;
    sFilterContext ctx;
    int n = 0;

    World() {
        g_bQuiteMode = true;
        CWebLogOption& opt = CLogDataManager::X().mfn_x_GetWebLogOption();
        CWebLogOption::mfn_v_AddSearchEngine(opt.m_vecSearchEngine, "Fuzz Engine", "find", "q=", "utf8", "ie=", 0);
        CLogDataManager::X().mfn_v_BuildAgentSearchTree();
        CLogDataManager::X().mfn_v_BuildSearchEngineSearchTree();
        project.m_ProjectInfo.m_vecURL = {"www.example.com"};
        project.m_ProjectInfo.m_vecHomePage = {"index.html", ""};
        CTrackedFileItem t;
        t.m_FileName.mfn_v_SetSearchString("*.zip");
        t.m_Param.mfn_v_SetSearchString("*=*");
        profile.m_vecTrackedFile.push_back(t);
        profile.m_bGetPageTitle = true;
        az.m_pProject = &project;
        az.m_pProfile = &profile;
        ctx.pSpiderDefs = &opt.m_aAgentData[emALTSpider];
        ctx.pFileTypes = &opt.m_vecFileType;
        spider.m_eType = emFTSpider;
        spider.m_iFlags = 1;
        stolen.m_eType = emFTStolenObject;
        stolen.m_aDwArray.assign(opt.m_vecFileType.size() + 1, 1);
        fileType.m_eType = emFTFileType;
        fileType.m_aDwArray.assign(opt.m_vecFileType.size() + 1, 1);
        country.m_eType = emFTClientCountry;
        country.m_aDwArray.assign(1, 0);
        for (CFilterItem* p : {&spider, &stolen, &fileType, &country}) p->mfn_v_InitTmpData(ctx);
        day.mfn_v_Init(project, profile);
    }

    void Record(std::vector<std::string>& f) {
        static const ELogFileFieldType kSlots[] = {
            emLFFTFileName, emLFFTQueryString, emLFFTHTTPStatus, emLFFTSubStatus, emLFFTWin32Status,
            emLFFTReferrer, emLFFTUserAgent,   emLFFTRemoteHost, emLFFTServerIP,  emLFFTServerPort};
        CKField rec;
        std::memset(&rec, 0, sizeof(rec));
        for (size_t i = 0; i < f.size() && i < sizeof(kSlots) / sizeof(kSlots[0]); ++i)
            rec.m_aValue[kSlots[i]].m_pch = f[i].data();
        rec.m_aValue[emLFFTBytes].m_i64 = static_cast<int64_t>(f.size());
        if (++n % 64 == 0) {
            az.mfn_v_FlushStolenObjects();
            day.mfn_v_Reset();
            day.mfn_v_Init(project, profile);
        }
        for (CFilterItem* p : {&spider, &stolen, &fileType, &country}) az.mfn_b_IsAccordHitsFilter(*p, &rec, -1, day);
        // Every per-record pointer is cleared as the record loop clears it:
        // one kept from an earlier record may name an entry of a day reset
        // since.
        az.mfn_v_ResetTmpVar();
        az.m_pCurVisitor = &day.m_mapClientHost["v"];
        az.mfn_v_FindAdIndex(&rec, az.m_iAdIdx, az.m_bIsView);
        az.mfn_v_StatHTTPStatusData(&rec, day);
        az.mfn_v_StatWin32StatusData(&rec, day);
        az.mfn_v_StatFileData(&rec, day);
        az.mfn_v_StatAgentData(&rec, day);
        az.mfn_v_StatReferrerData(&rec, day);
        az.mfn_v_StatServerData(&rec, day);
        for (const CSearchEngineStatData& e : day.m_vecSearchEngine)
            for (const auto& a : e.m_mapSearchPhrase)
                if (!IsCleanUTF8(a.key.c_str())) std::abort();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World* w = new World;
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '\x1f')
            fields.emplace_back();
        else
            fields.back().push_back(c);
    }
    w->Record(fields);
    return 0;
}
