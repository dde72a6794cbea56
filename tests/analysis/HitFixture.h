// Fixture of the per-hit step and filter tests: a project, a profile, an
// engine bound to them and a day initialised for them, with the program
// options saved before each test and put back after it (the tests change
// lists and switches of the process-wide option set).
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>

#include "analysis/LogFileAnalyzer.h"
#include "config/ProfileData.h"
#include "config/ProjectData.h"
#include "stats/DayStatData.h"
#include "store/LogDataManager.h"

namespace hittest {

inline CWebLogOption& Options() { return CLogDataManager::X().mfn_x_GetWebLogOption(); }

// One log record: the texts live in the record object and are writable, as
// the reader's line buffer is.
class Rec {
public:
    Rec() { std::memset(&m_f, 0, sizeof(m_f)); }
    Rec(const Rec&) = delete;
    Rec& operator=(const Rec&) = delete;

    Rec& Set(ELogFileFieldType e, const std::string& s) {
        m_texts.push_back(s);
        m_f.m_aValue[e].m_pch = m_texts.back().data();
        return *this;
    }
    Rec& Val(ELogFileFieldType e, int64_t v) {
        m_f.m_aValue[e].m_i64 = v;
        return *this;
    }
    Rec& Host(const std::string& s) { return Set(emLFFTRemoteHost, s); }
    Rec& Path(const std::string& s) { return Set(emLFFTFileName, s); }
    Rec& Query(const std::string& s) { return Set(emLFFTQueryString, s); }
    Rec& Status(const std::string& s) { return Set(emLFFTHTTPStatus, s); }
    Rec& Ref(const std::string& s) { return Set(emLFFTReferrer, s); }
    Rec& Agent(const std::string& s) { return Set(emLFFTUserAgent, s); }
    Rec& Bytes(int64_t total, int64_t sent) { return Val(emLFFTBytes, total).Val(emLFFTSCBytes, sent); }

    const char* Text(ELogFileFieldType e) const { return m_f.mfn_pcsz_GetText(e); }
    CKField* get() { return &m_f; }

private:
    CKField m_f;
    std::deque<std::string> m_texts;
};

class HitFixture : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = Options();
        // A site address that no test's referrer names, so that objects
        // referred from elsewhere count as stolen (tests that need the
        // site's own address set it).
        project.m_ProjectInfo.m_vecURL = {"www.site.invalid"};
        az.m_pProject = &project;
        az.m_pProfile = &profile;
        az.m_tmRecord = CKTime(2024, 3, 5, 10, 0, 0, 0);  // a Tuesday
        Rebuild();
    }
    void TearDown() override {
        Options() = m_saved;
        Options().mfn_v_BuildFileTypeMap();
        CLogDataManager::X().mfn_v_BuildAgentSearchTree();
        CLogDataManager::X().mfn_v_BuildSearchEngineSearchTree();
    }

    // After a change of the option lists: tries, spider index and the day's
    // vectors follow the lists.
    void Rebuild() {
        CLogDataManager::X().mfn_v_BuildAgentSearchTree();
        CLogDataManager::X().mfn_v_BuildSearchEngineSearchTree();
        az.m_mapSpiderName2Idx.clear();
        const kvector<CAgentSpecialData>& spiders = Options().m_aAgentData[emALTSpider];
        for (size_t i = 0; i < spiders.size(); ++i) az.m_mapSpiderName2Idx[spiders[i].m_strName] = static_cast<int>(i);
        az.mfn_v_ResetAgentCache();
        az.mfn_v_FlushStolenObjects();
        day.mfn_v_Reset();
        day.mfn_v_Init(project, profile);
    }

    // The per-record reset of the current items.
    void ResetCurrent() {
        az.m_bIsError = false;
        az.m_bIsNewVisit = false;
        az.m_iIsPage = 0;
        az.m_iAdIdx = -1;
        az.m_bIsView = false;
        az.m_pCurFile = nullptr;
        az.m_pCurTrackedFile = nullptr;
        az.m_pCurTrackedQuery = nullptr;
        az.m_pCurTrackedFileReferrer = nullptr;
        az.m_pCurVisitor = nullptr;
        az.m_pCurReferrerURL = nullptr;
        az.m_pCurReferrerURLAssoc = nullptr;
        az.m_pCurReferrerSite = nullptr;
        az.m_pCurSearchEngine = nullptr;
        az.m_pCurSearchPhrase = nullptr;
        az.m_pCurStolenObject = nullptr;
        az.m_pCurStolenHit = nullptr;
        az.m_pCurAgent = nullptr;
    }

    // The per-hit steps in the order of the record handling, into block
    // (the day by default); pVisitor stands for the visit step's visitor.
    // The queued stolen-object hit is added, so that the test reads every
    // counter of the record.
    void Hit(CKField* pRecord, CDayStatData* pBlock = nullptr, CClientHostStatData* pVisitor = nullptr) {
        QueuedHit(pRecord, pBlock, pVisitor);
        az.mfn_v_FlushStolenObjects();
    }
    void Hit(Rec& r, CDayStatData* pBlock = nullptr, CClientHostStatData* pVisitor = nullptr) {
        Hit(r.get(), pBlock, pVisitor);
    }
    // The same steps, leaving the record's stolen-object hit in the batch.
    void QueuedHit(CKField* pRecord, CDayStatData* pBlock = nullptr, CClientHostStatData* pVisitor = nullptr) {
        CDayStatData& block = pBlock ? *pBlock : day;
        ResetCurrent();
        // As the run's start sets it from the project.
        az.m_bCountStolenObjects = !project.m_ProjectInfo.m_vecURL.empty();
        az.mfn_v_FindAdIndex(pRecord, az.m_iAdIdx, az.m_bIsView);
        az.mfn_v_StatHTTPStatusData(pRecord, block);
        az.mfn_v_StatWin32StatusData(pRecord, block);
        az.mfn_v_StatFileData(pRecord, block);
        az.mfn_v_StatAgentData(pRecord, block);
        az.m_pCurVisitor = pVisitor;
        az.mfn_v_StatReferrerData(pRecord, block);
        az.mfn_v_StatAdvertData(pRecord, block);
        az.mfn_v_StatServerData(pRecord, block);
    }

    CProjectData project;
    CProfileData profile;
    CLogFileAnalyzer az;
    CDayStatData day;

private:
    CWebLogOption m_saved;
};

// An advertisement item of the engine's sorted list.
inline CAnalyzerAdItem AdItem(const char* pcszPath, const char* pcszQuery, bool bView, int iIdx) {
    CAnalyzerAdItem it;
    it.m_strPath = pcszPath;
    it.m_strQuery = pcszQuery;
    it.m_bView = bView;
    it.m_iIndex = iIdx;
    return it;
}

// True when the text is well-formed UTF-8 without C0 control characters.
inline bool IsCleanUTF8(const std::string& s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    for (size_t i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x20) return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        if (len == 0 || c > 0xF4 || i + len > n) return false;
        for (size_t k = 1; k < len; ++k)
            if ((p[i + k] & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

}  // namespace hittest
