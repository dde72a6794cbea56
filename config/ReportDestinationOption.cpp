/*
 * Loads and saves a profile's report destination as nested sections of the data file. The switches
 * come first, because they decide which of the export folder, mail and FTP parts follow; load and
 * save test the same switches, so the two must be changed together. Every step stops at the first
 * failure and returns false, leaving the fields read before it changed.
 */
#include "config/ReportDestinationOption.h"

#include "app/EventLogManager.h"
#include "config/ConfigFileManager.h"

// ---- CEmailReportOption ----

bool CEmailReportOption::mfn_b_Load(CConfigNode* pNode) {
    constexpr const char* kUnit = "EmailOptionData";
    KVSA_STEP(pNode);
    // The key is spelled "emailtto" in both load and save. Since the item is required, changing it
    // on one side alone makes loading fail.
    KVSA_STEP(pNode->mfn_b_GetValue("emailtto", m_strEmailTo));
    KVSA_STEP(pNode->mfn_b_GetValue("message", m_strMessage));
    KVSA_STEP(pNode->mfn_b_GetValue("subject", m_strSubject));
    KVSA_STEP(pNode->mfn_b_GetValue("attachreport", m_bAttachReport));
    return true;
}

bool CEmailReportOption::mfn_b_Save(CConfigNode* pNode) const {
    constexpr const char* kUnit = "EmailOptionData";
    KVSA_STEP(pNode);
    KVSA_STEP(pNode->mfn_b_AddValue("emailtto", m_strEmailTo));
    KVSA_STEP(pNode->mfn_b_AddValue("message", m_strMessage));
    KVSA_STEP(pNode->mfn_b_AddValue("subject", m_strSubject));
    KVSA_STEP(pNode->mfn_b_AddValue("attachreport", m_bAttachReport));
    return true;
}

// ---- CFTPReportOption ----

bool CFTPReportOption::mfn_b_Load(CConfigNode* pNode) {
    constexpr const char* kUnit = "FTPReportOption";
    KVSA_STEP(pNode);
    KVSA_STEP(pNode->mfn_b_GetValue("path", m_strPath));
    KVSA_STEP(m_FTPServerInfo.mfn_b_Load(pNode->mfn_p_GetChildNode("server")));
    return true;
}

bool CFTPReportOption::mfn_b_Save(CConfigNode* pNode) const {
    constexpr const char* kUnit = "FTPReportOption";
    KVSA_STEP(pNode);
    KVSA_STEP(pNode->mfn_b_AddValue("path", m_strPath));
    // The account gets its own child section, which has to be filled before it is closed.
    CConfigNode* pChild = pNode->mfn_p_AddChildNode("server");
    KVSA_STEP(m_FTPServerInfo.mfn_b_Save(pChild));
    KVSA_STEP(pChild->mfn_b_EndSaveChildNode());
    return true;
}

// ---- CReportDestinationOption ----

bool CReportDestinationOption::mfn_b_Load(CConfigNode* pNode) {
    constexpr const char* kUnit = "ReportDestinationOption";
    KVSA_STEP(pNode);
    // Nothing is reset before reading, so an object that is loaded again keeps old values in the
    // parts whose switch is off.
    KVSA_STEP(pNode->mfn_b_GetValue("isemail", m_bIsEmail));
    KVSA_STEP(pNode->mfn_b_GetValue("isftp", m_bIsFTP));
    KVSA_STEP(pNode->mfn_b_GetValue("islocal", m_bIsLocal));
    KVSA_STEP(pNode->mfn_b_GetValue("daily", m_bDaily));
    KVSA_STEP(pNode->mfn_b_GetValue("weekly", m_bWeekly));
    KVSA_STEP(pNode->mfn_b_GetValue("monthly", m_bMonthly));
    KVSA_STEP(pNode->mfn_b_GetValue("yearly", m_bYearly));
    // With "islocal" and "isemail" on and "isftp" off, the folder and "emailoption" must be
    // present, while "ftpoption" is not even looked up.
    if (m_bIsLocal) KVSA_STEP(pNode->mfn_b_GetValue("exportfolder", m_strExportFolder));
    if (m_bIsEmail) KVSA_STEP(m_EmailReportOption.mfn_b_Load(pNode->mfn_p_GetChildNode("emailoption")));
    if (m_bIsFTP) KVSA_STEP(m_FTPReportOption.mfn_b_Load(pNode->mfn_p_GetChildNode("ftpoption")));
    return true;
}

bool CReportDestinationOption::mfn_b_Save(CConfigNode* pNode) const {
    constexpr const char* kUnit = "ReportDestinationOption";
    KVSA_STEP(pNode);
    KVSA_STEP(pNode->mfn_b_AddValue("isemail", m_bIsEmail));
    KVSA_STEP(pNode->mfn_b_AddValue("isftp", m_bIsFTP));
    KVSA_STEP(pNode->mfn_b_AddValue("islocal", m_bIsLocal));
    KVSA_STEP(pNode->mfn_b_AddValue("daily", m_bDaily));
    KVSA_STEP(pNode->mfn_b_AddValue("weekly", m_bWeekly));
    KVSA_STEP(pNode->mfn_b_AddValue("monthly", m_bMonthly));
    KVSA_STEP(pNode->mfn_b_AddValue("yearly", m_bYearly));
    // A part whose switch is off is left out of the file, so its settings do not survive a save
    // followed by a load into a new object.
    if (m_bIsLocal) KVSA_STEP(pNode->mfn_b_AddValue("exportfolder", m_strExportFolder));
    if (m_bIsEmail) {
        CConfigNode* pChild = pNode->mfn_p_AddChildNode("emailoption");
        // The mail save fails on a null node, so the closing call below is reached only with a
        // real child.
        KVSA_STEP(m_EmailReportOption.mfn_b_Save(pChild));
        KVSA_STEP(pChild->mfn_b_EndSaveChildNode());
    }
    if (m_bIsFTP) {
        CConfigNode* pChild = pNode->mfn_p_AddChildNode("ftpoption");
        // The same order protects this child: CFTPReportOption::mfn_b_Save rejects null before
        // anything is closed, and its "server" section is closed inside "ftpoption" first.
        KVSA_STEP(m_FTPReportOption.mfn_b_Save(pChild));
        KVSA_STEP(pChild->mfn_b_EndSaveChildNode());
    }
    return true;
}
