/*
 * Orders log file items, builds their lookup keys and stores and loads them. The two archive
 * operators must name the fields in the same order, since the loader goes by position alone.
 */
#include "loginput/LogFileItem.h"

#include <strings.h>

#include "base/KArchive.h"

bool fn_i_CompareLogFileItem(const CLogFileItem& a, const CLogFileItem& b) {
    // Needs m_sBaseName filled in beforehand. "/a/x.log" and "/b/X.log" tie here, and their paths
    // decide.
    int c = strcasecmp(a.m_sBaseName.c_str(), b.m_sBaseName.c_str());
    if (c != 0) return c < 0;
    c = a.m_sPath.compare(b.m_sPath);
    if (c != 0) return c < 0;
    return a.m_sMember.compare(b.m_sMember) < 0;
}

std::string fn_s_LogFileItemKey(const std::string& sPath, const std::string& sMember) {
    std::string sKey;
    sKey.reserve(sPath.size() + 1 + sMember.size());
    sKey += sPath;
    // Compare the key as a whole std::string; as C text it would end at this byte.
    sKey += '\0';
    sKey += sMember;
    return sKey;
}

CKArchive& operator<<(CKArchive& ar, const CLogFileItem& item) {
    ar << item.m_sPath << item.m_sMember;
    ar << static_cast<long>(item.m_i64Size) << item.m_ModTime << item.m_LastModTime;
    ar << item.m_sHeadDigest;
    ar << static_cast<long>(item.m_i64Position) << static_cast<long>(item.m_i64Offset);
    ar << item.m_sBaseName << item.m_bFinished;
    return ar;
}

CKArchive& operator>>(CKArchive& ar, CLogFileItem& item) {
    long lSize = 0, lPosition = 0, lOffset = 0;
    ar >> item.m_sPath >> item.m_sMember;
    ar >> lSize >> item.m_ModTime >> item.m_LastModTime;
    ar >> item.m_sHeadDigest;
    ar >> lPosition >> lOffset;
    ar >> item.m_sBaseName >> item.m_bFinished;
    item.m_i64Size = lSize;
    item.m_i64Position = lPosition;
    item.m_i64Offset = lOffset;
    return ar;
}
