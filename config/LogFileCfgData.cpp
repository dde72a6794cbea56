/*
 * Stores a project's log settings as one "format" section followed by a section for each log
 * source. The list class opens, fills and closes the child sections, while the format and source
 * classes handle the keys inside their own.
 */
#include "config/LogFileCfgData.h"

#include "app/EventLogManager.h"
#include "config/ConfigFileManager.h"

bool CLogFormatCfg::mfn_b_Load(CConfigNode* pNode) {
    constexpr const char* kUnit = "LogFileCfgData";
    KVSA_STEP(pNode);
    KVSA_STEP(pNode->mfn_b_GetValue("fileformat", m_iFileFormat));
    KVSA_STEP(pNode->mfn_b_GetValue("dateformat", m_iDateFormat));
    KVSA_STEP(pNode->mfn_b_GetValue("customlogformat", m_strCustomLogFormat));
    KVSA_STEP(pNode->mfn_b_GetValue("asjusttimespan", m_AdjustTimeSpan));
    return true;
}

bool CLogFormatCfg::mfn_b_Save(CConfigNode* pNode) const {
    constexpr const char* kUnit = "LogFileCfgData";
    KVSA_STEP(pNode);
    KVSA_STEP(pNode->mfn_b_AddValue("fileformat", m_iFileFormat));
    KVSA_STEP(pNode->mfn_b_AddValue("dateformat", m_iDateFormat));
    KVSA_STEP(pNode->mfn_b_AddValue("customlogformat", m_strCustomLogFormat));
    KVSA_STEP(pNode->mfn_b_AddValue("asjusttimespan", m_AdjustTimeSpan));
    return true;
}

bool CLogFileCfgData::mfn_b_Load(CConfigNode* pNode) {
    constexpr const char* kUnit = "LogFileCfgData";
    // The reset comes before the null test, so a failed call on a null node leaves an empty
    // object, and loading twice does not pile up sources.
    mfn_v_Reset();
    KVSA_STEP(pNode);
    // A missing section arrives in the inner load as null and is refused there.
    KVSA_STEP(m_LogFormatCfg.mfn_b_Load(pNode->mfn_p_GetChildNode("format")));
    // Passing the current child back in asks for the next section of that name; the loop ends on
    // null.
    for (CConfigNode* pChild = pNode->mfn_p_GetChildNode("serverlogcfg"); pChild;
         pChild = pNode->mfn_p_GetChildNode("serverlogcfg", pChild)) {
        // A fresh object on each pass keeps values of one source from leaking into the next, and
        // it joins the list once its load has succeeded.
        CServerLogCfgData source;
        KVSA_STEP(source.mfn_b_Load(pChild));
        m_vecServerLogCfg.push_back(std::move(source));
    }
    return true;
}

bool CLogFileCfgData::mfn_b_Save(CConfigNode* pNode) const {
    constexpr const char* kUnit = "LogFileCfgData";
    KVSA_STEP(pNode);
    CConfigNode* pChild = pNode->mfn_p_AddChildNode("format");
    KVSA_STEP(m_LogFormatCfg.mfn_b_Save(pChild));
    // Lines go straight to the file, so this section must be closed before the first source opens
    // its own.
    KVSA_STEP(pChild->mfn_b_EndSaveChildNode());
    for (const CServerLogCfgData& source : m_vecServerLogCfg) {
        pChild = pNode->mfn_p_AddChildNode("serverlogcfg");
        KVSA_STEP(source.mfn_b_Save(pChild));
        KVSA_STEP(pChild->mfn_b_EndSaveChildNode());
    }
    return true;
}
