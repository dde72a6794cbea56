// Accounts and the download cache of a log source: the FTP account (also the
// report upload account), the HTTP account, the download cache and a
// database connection record. Plain values: copies carry every field,
// passwords included.
//
// Passwords are held in memory as given and stored in the obfuscated form of
// PasswordScramble.h keyed by the record's own "user" value.
#pragma once

#include <string>

#include "base/KVector.h"

class CConfigNode;

class CFTPServerInfo {
public:
    void mfn_v_Reset() { *this = CFTPServerInfo(); }
    // "server", "port", "user", "password", "passive", "delete", each
    // required; the password is restored with the user just read.
    bool mfn_b_Load(CConfigNode* pNode);
    bool mfn_b_Save(CConfigNode* pNode) const;

    std::string m_strServer;  // host name or address
    int m_iPort = 21;  // control port
    std::string m_strUser;  // login name; the password's scrambling key
    std::string m_strPassword;  // in memory as given
    // Stored and copied only: downloads always use passive data connections.
    bool m_bPassive = true;
    // Stored and copied only: no remote file is ever deleted.
    bool m_bDelete = false;
};

class CHttpServerInfo {
public:
    void mfn_v_Reset() { *this = CHttpServerInfo(); }
    // "serverurl", "port", "user", "password", each required.
    bool mfn_b_Load(CConfigNode* pNode);
    bool mfn_b_Save(CConfigNode* pNode) const;

    // Host name, or an address that already holds "://".
    std::string m_strServerURL;
    int m_iPort = 80;
    std::string m_strUser;  // basic authentication; the scrambling key
    std::string m_strPassword;  // in memory as given
};

class CDownloadCacheInfo {
public:
    void mfn_v_Reset() { *this = CDownloadCacheInfo(); }
    // "type", "location", each required.
    bool mfn_b_Load(CConfigNode* pNode);
    bool mfn_b_Save(CConfigNode* pNode) const;

    // 0: downloads go into "./tmp" and are fetched on every run; 1: they go
    // into the location and a copy still current is not fetched again.
    int m_iType = 0;
    std::string m_strLocation;
};

// A database connection. Nothing creates one during a run; the record is
// kept complete for the stored format.
class CODBCInfo {
public:
    void mfn_v_Reset() { *this = CODBCInfo(); }
    // "connectname", "tablename", "user", "password", "fieldmapping", each
    // required; data of version 0x30301 or older keeps no field mapping.
    bool mfn_b_Load(CConfigNode* pNode);
    bool mfn_b_Save(CConfigNode* pNode) const;
    // "ODBC Info: Connect: %s ; Table: %s ; User: %s " (never the password).
    std::string mfn_s_LogInfo() const;

    std::string m_strConnectName;
    std::string m_strTableName;
    std::string m_strUser;
    std::string m_strPassword;
    kvector<std::string> m_vecFieldMapping;
};
