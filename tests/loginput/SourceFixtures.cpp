/*
 * Builds log source settings and log lines for tests and flattens a manager's merged output into
 * plain records. RunOnce is the full path: Init with the settings, hand in the read states, drain
 * every record, then collect the states. Calling it again with the same list therefore passes one
 * run's end states to the next.
 */
#include "tests/loginput/SourceFixtures.h"

#include <gtest/gtest.h>

#include "app/ProgressCallbackData.h"
#include "base/StringUtils.h"

namespace kvsatest {

CServerLogCfgData Source(const std::string& sName, const std::vector<std::string>& asPatterns) {
    CServerLogCfgData src;
    src.m_strName = sName;
    src.m_iType = emSLTLocal;
    src.m_vecFiles.assign(asPatterns.begin(), asPatterns.end());
    return src;
}

CLogFileCfgData Settings(const std::vector<CServerLogCfgData>& aSources) {
    CLogFileCfgData cfg;
    cfg.m_vecServerLogCfg.assign(aSources.begin(), aSources.end());
    return cfg;
}

std::string Line(int iSecond, const std::string& sTag) {
    char sz[64];
    // Second 3725 gives 11:02:05. The date is fixed, so iSecond must stay below 50400, where the
    // hour would reach 24.
    std::snprintf(sz, sizeof(sz), "10/Oct/2009:%02d:%02d:%02d", 10 + iSecond / 3600, iSecond / 60 % 60, iSecond % 60);
    return "10.0.0.1 - - [" + std::string(sz) + " +0000] \"GET /" + sTag + " HTTP/1.1\" 200 10 \"-\" \"UA\"\n";
}

std::vector<SRecord> Drain(CLogFileManager& manager) {
    std::vector<SRecord> a;
    while (CKField* p = manager.mfn_p_ReadNextRecord()) {
        SRecord r;
        const char* s = p->mfn_pcsz_GetText(emLFFTLoadBalanceServerName);
        // A null text becomes an empty string, because building a std::string from null is
        // undefined.
        r.sSource = s ? s : "";
        r.iTime = p->mfn_i64_GetValue(emLFFTCLFTime);
        const char* f = p->mfn_pcsz_GetText(emLFFTFileName);
        r.sTag = f && *f == '/' ? f + 1 : (f ? f : "");
        a.push_back(r);
    }
    return a;
}

std::string Tags(const std::vector<SRecord>& a) {
    std::string s;
    // The separator depends on the text so far, so "a" and "b" give "a b" with no leading space.
    for (const SRecord& r : a) s += (s.empty() ? "" : " ") + r.sTag;
    return s;
}

std::vector<SRecord> RunOnce(const CLogFileCfgData& cfg, kvector<CLogFileReadState>& aStates) {
    CUnixProgressCallbackData progress;
    CHTTPLogFileManager manager;
    EXPECT_TRUE(manager.mfn_b_Init(cfg, progress));
    manager.mfn_b_SetLogFileReadState(aStates);
    std::vector<SRecord> a = Drain(manager);
    manager.mfn_b_GetLogFileReadState(aStates);
    return a;
}

}  // namespace kvsatest
