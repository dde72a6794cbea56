// Helpers of the source-manager tests: log sources, combined log lines that
// carry a tag in their URL, and the drain of a manager's merged stream.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "loginput/HTTPLogFileManager.h"
#include "loginput/HTTPLogFileReader.h"

namespace kvsatest {

CServerLogCfgData Source(const std::string& sName, const std::vector<std::string>& asPatterns);
CLogFileCfgData Settings(const std::vector<CServerLogCfgData>& aSources);

// A combined log line of 2009-10-10 at the given seconds after 10:00:00,
// with the URL "/<tag>".
std::string Line(int iSecond, const std::string& sTag);

// One record of the merged stream.
struct SRecord {
    std::string sSource;
    int64_t iTime = 0;
    std::string sTag;  // the URL without its leading '/'
};

// Every record the manager hands out, in order.
std::vector<SRecord> Drain(CLogFileManager& manager);
// The tags of the records, joined by ' '.
std::string Tags(const std::vector<SRecord>& a);

// One run over a shared state list: a new manager, the stored states handed
// over, all records read, the states collected back into aStates.
std::vector<SRecord> RunOnce(const CLogFileCfgData& cfg, kvector<CLogFileReadState>& aStates);

}  // namespace kvsatest
