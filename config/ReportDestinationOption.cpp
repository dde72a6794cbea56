#include "config/ReportDestinationOption.h"

#include "config/ConfigDebug.h"
#include "config/ConfigFileManager.h"

// ---- CEmailReportOption ----

bool CEmailReportOption::mfn_b_Load(CConfigNode* pNode) {
    constexpr const char* kUnit = "EmailOptionData";
    KVSA_CFG_STEP(pNode, kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_GetValue("emailtto", m_strEmailTo), kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_GetValue("message", m_strMessage), kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_GetValue("subject", m_strSubject), kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_GetValue("attachreport", m_bAttachReport), kUnit);
    return true;
}

bool CEmailReportOption::mfn_b_Save(CConfigNode* pNode) const {
    constexpr const char* kUnit = "EmailOptionData";
    KVSA_CFG_STEP(pNode, kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_AddValue("emailtto", m_strEmailTo), kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_AddValue("message", m_strMessage), kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_AddValue("subject", m_strSubject), kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_AddValue("attachreport", m_bAttachReport), kUnit);
    return true;
}

// ---- CFTPReportOption ----

bool CFTPReportOption::mfn_b_Load(CConfigNode* pNode) {
    constexpr const char* kUnit = "FTPReportOption";
    KVSA_CFG_STEP(pNode, kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_GetValue("path", m_strPath), kUnit);
    KVSA_CFG_STEP(m_FTPServerInfo.mfn_b_Load(pNode->mfn_p_GetChildNode("server")), kUnit);
    return true;
}

bool CFTPReportOption::mfn_b_Save(CConfigNode* pNode) const {
    constexpr const char* kUnit = "FTPReportOption";
    KVSA_CFG_STEP(pNode, kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_AddValue("path", m_strPath), kUnit);
    CConfigNode* pChild = pNode->mfn_p_AddChildNode("server");
    KVSA_CFG_STEP(m_FTPServerInfo.mfn_b_Save(pChild), kUnit);
    KVSA_CFG_STEP(pChild->mfn_b_EndSaveChildNode(), kUnit);
    return true;
}

// ---- CReportDestinationOption ----

bool CReportDestinationOption::mfn_b_Load(CConfigNode* pNode) {
    constexpr const char* kUnit = "ReportDestinationOption";
    KVSA_CFG_STEP(pNode, kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_GetValue("isemail", m_bIsEmail), kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_GetValue("isftp", m_bIsFTP), kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_GetValue("islocal", m_bIsLocal), kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_GetValue("daily", m_bDaily), kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_GetValue("weekly", m_bWeekly), kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_GetValue("monthly", m_bMonthly), kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_GetValue("yearly", m_bYearly), kUnit);
    if (m_bIsLocal) KVSA_CFG_STEP(pNode->mfn_b_GetValue("exportfolder", m_strExportFolder), kUnit);
    if (m_bIsEmail)
        KVSA_CFG_STEP(m_EmailReportOption.mfn_b_Load(pNode->mfn_p_GetChildNode("emailoption")), kUnit);
    if (m_bIsFTP) KVSA_CFG_STEP(m_FTPReportOption.mfn_b_Load(pNode->mfn_p_GetChildNode("ftpoption")), kUnit);
    return true;
}

bool CReportDestinationOption::mfn_b_Save(CConfigNode* pNode) const {
    constexpr const char* kUnit = "ReportDestinationOption";
    KVSA_CFG_STEP(pNode, kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_AddValue("isemail", m_bIsEmail), kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_AddValue("isftp", m_bIsFTP), kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_AddValue("islocal", m_bIsLocal), kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_AddValue("daily", m_bDaily), kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_AddValue("weekly", m_bWeekly), kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_AddValue("monthly", m_bMonthly), kUnit);
    KVSA_CFG_STEP(pNode->mfn_b_AddValue("yearly", m_bYearly), kUnit);
    if (m_bIsLocal) KVSA_CFG_STEP(pNode->mfn_b_AddValue("exportfolder", m_strExportFolder), kUnit);
    if (m_bIsEmail) {
        CConfigNode* pChild = pNode->mfn_p_AddChildNode("emailoption");
        KVSA_CFG_STEP(m_EmailReportOption.mfn_b_Save(pChild), kUnit);
        KVSA_CFG_STEP(pChild->mfn_b_EndSaveChildNode(), kUnit);
    }
    if (m_bIsFTP) {
        CConfigNode* pChild = pNode->mfn_p_AddChildNode("ftpoption");
        KVSA_CFG_STEP(m_FTPReportOption.mfn_b_Save(pChild), kUnit);
        KVSA_CFG_STEP(pChild->mfn_b_EndSaveChildNode(), kUnit);
    }
    return true;
}
