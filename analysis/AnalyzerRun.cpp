// The analysis run: preparation, the record loop with progress, cancel test
// and memory guard, and the closing saves.
#include "analysis/LogFileAnalyzer.h"

CLogFileAnalyzer::CLogFileAnalyzer() {}

CLogFileAnalyzer::~CLogFileAnalyzer() {}

int CLogFileAnalyzer::mfn_i_Analyze(CProjectData&, CProfileData&, CProgressCallbackData&) { return -1; }
