#include "loginput/LogFileItem.h"

#include <strings.h>

bool fn_i_CompareLogFileItem(const CLogFileItem& a, const CLogFileItem& b) {
    int c = strcasecmp(a.m_sBaseName.c_str(), b.m_sBaseName.c_str());
    if (c != 0) return c < 0;
    c = a.m_sPath.compare(b.m_sPath);
    if (c != 0) return c < 0;
    return a.m_sMember.compare(b.m_sMember) < 0;
}
