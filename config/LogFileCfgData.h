// A project's log settings, section "logfileoption": the format settings
// shared by all sources and the list of log sources. Plain values.
#pragma once

#include <string>

#include "base/KTime.h"
#include "base/KVector.h"
#include "config/ServerLogCfgData.h"

class CConfigNode;

class CLogFormatCfg {
public:
    void mfn_v_Reset() { *this = CLogFormatCfg(); }
    // "fileformat", "dateformat", "customlogformat", "asjusttimespan", each
    // required.
    bool mfn_b_Load(CConfigNode* pNode);
    bool mfn_b_Save(CConfigNode* pNode) const;

    // 0 detect, 1 from a sample line, 2 W3C extended, 3 IIS comma format,
    // 4 NCSA common, 5 NCSA combined, 6 custom format string.
    int m_iFileFormat = 0;
    // 0 detect, 1 YMD, 2 YDM, 3 DMY, 4 MDY.
    int m_iDateFormat = 0;
    std::string m_strCustomLogFormat;  // used with file format 6
    // Added to every record's time; stored as signed seconds.
    CKTimeSpan m_AdjustTimeSpan;
};

class CLogFileCfgData {
public:
    // Resets the format settings and empties the source list.
    void mfn_v_Reset() { *this = CLogFileCfgData(); }
    // Resets, requires the section "format", then appends every
    // "serverlogcfg" section in file order; a failing source is not appended
    // and ends the load with false.
    bool mfn_b_Load(CConfigNode* pNode);
    // The section "format", then one "serverlogcfg" section per source.
    bool mfn_b_Save(CConfigNode* pNode) const;

    CLogFormatCfg m_LogFormatCfg;
    kvector<CServerLogCfgData> m_vecServerLogCfg;
};
