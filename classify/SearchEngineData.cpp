#include "classify/SearchEngineData.h"

#include "classify/AgentSpecialData.h"
#include "classify/ClassifyDebug.h"

bool fn_i_CompareSearchEngineData(const CSearchEngineData& a, const CSearchEngineData& b) {
    return fn_i_CompareNoCase(a.m_strName, b.m_strName) < 0;
}
