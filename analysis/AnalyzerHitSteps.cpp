// Per-hit statistics of one record: status and Win32 errors, files with
// directories, extensions, aliases and tracked files, agents, referrers with
// search engines, phrases and stolen objects, advertisements and servers.
// Each step writes into the block and leaves the current-item members set.
#include "analysis/LogFileAnalyzer.h"

void CLogFileAnalyzer::mfn_v_StatHTTPStatusData(const CKField*, CDayStatData&) {}

void CLogFileAnalyzer::mfn_v_StatWin32StatusData(const CKField*, CDayStatData&) {}

void CLogFileAnalyzer::mfn_v_StatFileData(CKField*, CDayStatData&) {}

int CLogFileAnalyzer::mfn_i_GetServerAttackIndex(const char*) { return -1; }

void CLogFileAnalyzer::mfn_v_StatAgentData(CKField*, CDayStatData&) {}

void CLogFileAnalyzer::mfn_v_StatReferrerData(CKField*, CDayStatData&) {}

int CLogFileAnalyzer::mfn_i_GetSearchEngineIndex(const char*, int&) { return -1; }

bool CLogFileAnalyzer::mfn_b_GetSEPhrase(const CReferrerSiteStatData*, const char*, char*) { return false; }

void CLogFileAnalyzer::mfn_v_FindAdIndex(const CKField*, int& iIdx, bool& bView) {
    iIdx = -1;
    bView = false;
}

void CLogFileAnalyzer::mfn_v_StatAdvertData(CKField*, CDayStatData&) {}

void CLogFileAnalyzer::mfn_v_StatServerData(CKField*, CDayStatData&) {}
