/*
 * Reads and writes the account and cache records of a log source, each through a node supplied by
 * the caller. The records with a login share LoadPassword and SavePassword, which tie the stored
 * password to the user name of the same record; in both directions the user therefore comes first.
 * Load and save list the same keys in the same order. A load that fails part-way leaves the fields
 * read so far changed, so a caller that needs defaults must reset the record.
 */
#include "config/ServerAccountInfo.h"

#include "app/EventLogManager.h"
#include "config/ConfigFileManager.h"
#include "config/DatFileVersion.h"
#include "config/PasswordScramble.h"

namespace {
// Data of this version or older stored no usable field mapping.
constexpr uint32_t kdwVerWithoutFieldMapping = 0x30301;

// Reads the stored password and restores it with the user name.
bool LoadPassword(CConfigNode* pNode, const std::string& sUser, std::string& sPassword) {
    std::string sStored;
    // If the key is missing, sPassword keeps its old value; the scrambled text stays in the local
    // string and never reaches the member.
    if (!pNode->mfn_b_GetValue("password", sStored)) return false;
    sPassword = fn_s_DecryptPassword(sStored, sUser);
    return true;
}

// Counterpart of LoadPassword. sUser must be the name stored in the same node, because the next
// load restores the password with that one.
bool SavePassword(CConfigNode* pNode, const std::string& sUser, const std::string& sPassword) {
    return pNode->mfn_b_AddValue("password", fn_s_EncryptPassword(sPassword, sUser));
}
}  // namespace

// ---- CFTPServerInfo ----

bool CFTPServerInfo::mfn_b_Load(CConfigNode* pNode) {
    constexpr const char* kUnit = "FTPServerInfo";
    KVSA_STEP(pNode);
    KVSA_STEP(pNode->mfn_b_GetValue("server", m_strServer));
    KVSA_STEP(pNode->mfn_b_GetValue("port", m_iPort));
    KVSA_STEP(pNode->mfn_b_GetValue("user", m_strUser));
    // m_strUser holds the name read one step earlier. Moving this line above it would restore the
    // password with the record's previous user.
    KVSA_STEP(LoadPassword(pNode, m_strUser, m_strPassword));
    KVSA_STEP(pNode->mfn_b_GetValue("passive", m_bPassive));
    KVSA_STEP(pNode->mfn_b_GetValue("delete", m_bDelete));
    return true;
}

bool CFTPServerInfo::mfn_b_Save(CConfigNode* pNode) const {
    constexpr const char* kUnit = "FTPServerInfo";
    KVSA_STEP(pNode);
    KVSA_STEP(pNode->mfn_b_AddValue("server", m_strServer));
    KVSA_STEP(pNode->mfn_b_AddValue("port", m_iPort));
    KVSA_STEP(pNode->mfn_b_AddValue("user", m_strUser));
    KVSA_STEP(SavePassword(pNode, m_strUser, m_strPassword));
    KVSA_STEP(pNode->mfn_b_AddValue("passive", m_bPassive));
    KVSA_STEP(pNode->mfn_b_AddValue("delete", m_bDelete));
    return true;
}

// ---- CHttpServerInfo ----

bool CHttpServerInfo::mfn_b_Load(CConfigNode* pNode) {
    constexpr const char* kUnit = "HttpServerInfo";
    KVSA_STEP(pNode);
    KVSA_STEP(pNode->mfn_b_GetValue("serverurl", m_strServerURL));
    KVSA_STEP(pNode->mfn_b_GetValue("port", m_iPort));
    KVSA_STEP(pNode->mfn_b_GetValue("user", m_strUser));
    KVSA_STEP(LoadPassword(pNode, m_strUser, m_strPassword));
    return true;
}

bool CHttpServerInfo::mfn_b_Save(CConfigNode* pNode) const {
    constexpr const char* kUnit = "HttpServerInfo";
    KVSA_STEP(pNode);
    KVSA_STEP(pNode->mfn_b_AddValue("serverurl", m_strServerURL));
    KVSA_STEP(pNode->mfn_b_AddValue("port", m_iPort));
    KVSA_STEP(pNode->mfn_b_AddValue("user", m_strUser));
    KVSA_STEP(SavePassword(pNode, m_strUser, m_strPassword));
    return true;
}

// ---- CDownloadCacheInfo ----

bool CDownloadCacheInfo::mfn_b_Load(CConfigNode* pNode) {
    constexpr const char* kUnit = "DownloadCacheInfo";
    KVSA_STEP(pNode);
    // The number is kept as read, with no range check, and "location" must be present whatever the
    // type is.
    KVSA_STEP(pNode->mfn_b_GetValue("type", m_iType));
    KVSA_STEP(pNode->mfn_b_GetValue("location", m_strLocation));
    return true;
}

bool CDownloadCacheInfo::mfn_b_Save(CConfigNode* pNode) const {
    constexpr const char* kUnit = "DownloadCacheInfo";
    KVSA_STEP(pNode);
    KVSA_STEP(pNode->mfn_b_AddValue("type", m_iType));
    KVSA_STEP(pNode->mfn_b_AddValue("location", m_strLocation));
    return true;
}

// ---- CODBCInfo ----

bool CODBCInfo::mfn_b_Load(CConfigNode* pNode) {
    constexpr const char* kUnit = "ODBCInfo";
    KVSA_STEP(pNode);
    KVSA_STEP(pNode->mfn_b_GetValue("connectname", m_strConnectName));
    KVSA_STEP(pNode->mfn_b_GetValue("tablename", m_strTableName));
    KVSA_STEP(pNode->mfn_b_GetValue("user", m_strUser));
    KVSA_STEP(LoadPassword(pNode, m_strUser, m_strPassword));
    KVSA_STEP(pNode->mfn_b_GetArray("fieldmapping", m_vecFieldMapping));
    // The array is read first even from old data, so its key must be present there too, and only
    // then is the content dropped. Version 0x30301 ends with an empty mapping, 0x30302 keeps what
    // was read. The global version must be set before this load runs.
    if (g_dwReadDatFileVer <= kdwVerWithoutFieldMapping) m_vecFieldMapping.clear();
    return true;
}

bool CODBCInfo::mfn_b_Save(CConfigNode* pNode) const {
    constexpr const char* kUnit = "ODBCInfo";
    KVSA_STEP(pNode);
    KVSA_STEP(pNode->mfn_b_AddValue("connectname", m_strConnectName));
    KVSA_STEP(pNode->mfn_b_AddValue("tablename", m_strTableName));
    KVSA_STEP(pNode->mfn_b_AddValue("user", m_strUser));
    KVSA_STEP(SavePassword(pNode, m_strUser, m_strPassword));
    // Written whatever it holds, because the load requires the key.
    KVSA_STEP(pNode->mfn_b_AddArray("fieldmapping", m_vecFieldMapping));
    return true;
}

std::string CODBCInfo::mfn_s_LogInfo() const {
    return fn_s_Format("ODBC Info: Connect: %s ; Table: %s ; User: %s ", m_strConnectName.c_str(),
                       m_strTableName.c_str(), m_strUser.c_str());
}
