/*
 * Destruction clears tags, then accounts; a reset clears accounts only.
 */
#include "stats/StatisticData.h"

CStatisticData::~CStatisticData() {
    m_mapTag.clear();
    m_mapAccount.clear();
}

void CStatisticData::mfn_v_Reset() { m_mapAccount.clear(); }
