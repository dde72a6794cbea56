// One log source of a project: local file patterns, an FTP account, an HTTP
// account or a database connection, with the download cache of the remote
// kinds. Stored as a "serverlogcfg" section; a plain value.
#pragma once

#include <string>

#include "base/KVector.h"
#include "config/ServerAccountInfo.h"

class CConfigNode;

// Kinds of log source (the "type" key).
enum EServerLogType {
    emSLTNone = -1,
    emSLTLocal = 0,
    emSLTFTP = 1,
    emSLTHTTP = 2,
    emSLTODBC = 3,
};

class CServerLogCfgData {
public:
    // Empties the name and the files, type -1, accounts and cache reset.
    void mfn_v_Reset() { *this = CServerLogCfgData(); }
    // "name", "type", "file" (string list), the sections "ftp", "http",
    // "odbc" (must exist; its content is not read) and "downloadcache", each
    // required. Does not reset first: callers start from a new or reset
    // record; what was read before a failure keeps its new value.
    bool mfn_b_Load(CConfigNode* pNode);
    // The same items in the same order, "odbc" as an empty section.
    bool mfn_b_Save(CConfigNode* pNode) const;

    std::string m_strName;  // stamped into the source's records
    int m_iType = emSLTNone;
    CFTPServerInfo m_FTPServerInfo;
    CHttpServerInfo m_HttpServerInfo;
    CDownloadCacheInfo m_DownloadCacheInfo;
    // Local path patterns ("*", "?"), FTP paths ending in a file-name
    // pattern, or HTTP paths requested as they stand.
    kvector<std::string> m_vecFiles;
};
