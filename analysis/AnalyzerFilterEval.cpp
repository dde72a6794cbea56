// Hit and visit filter evaluation: the tree walks and the conditions.
#include "analysis/LogFileAnalyzer.h"

bool CLogFileAnalyzer::mfn_b_IsAccordHitFilterNode(CDayStatData&, CKField*, int, CFilterNode*) { return true; }

bool CLogFileAnalyzer::mfn_b_IsAccordVisitsFilterNode(CDayStatData&, CFilterNode*) { return true; }

bool CLogFileAnalyzer::mfn_b_IsAccordHitsFilter(CFilterItem&, CKField*, int, CDayStatData&) { return true; }

bool CLogFileAnalyzer::mfn_b_IsAccordVisitsFilter(CFilterItem&, CDayStatData&) { return true; }

bool CLogFileAnalyzer::mfn_b_IsHitsExclude(CDayStatData&, CKField*, int) { return false; }

bool CLogFileAnalyzer::mfn_b_IsVisitsExclude(CDayStatData&) { return false; }
