/*
 * Converts schedule records to and from the nodes of a configuration file and works out when a
 * schedule is next due. The file functions at the end open a CConfigFileManager and pass its root
 * node down: from the data to its items, and from each item to its analyse and command children,
 * through LoadChildren and SaveChildren. A failure at a lower level comes back up as false, and a
 * CKException thrown while a file is read or its records are written is turned into false as well.
 * Load and save follow the same key order.
 */
#include "config/ScheduleData.h"

#include "base/KException.h"
#include "app/EventLogManager.h"
#include "base/Globals.h"
#include "config/ConfigFileManager.h"
#include "config/PasswordScramble.h"

namespace {

// Labels for the steps of each kind of record. Every load and save method binds the one it needs
// to a local kUnit; command and analyse items share the label of the schedule item.
constexpr const char* kItemUnit = "ScheduleItem";
constexpr const char* kDataUnit = "ScheduleData";
constexpr const char* kOptionUnit = "ScheduleOptionData";

constexpr long kSecondsPerMinute = 60;
constexpr long kSecondsPerHour = 3600;
constexpr long kSecondsPerDay = 86400;

// Gregorian rule: 1900 is not a leap year because 100 divides it, 2000 is one because 400 does.
bool IsLeapYear(int iYear) { return (iYear % 4 == 0 && iYear % 100 != 0) || iYear % 400 == 0; }

int DaysInMonth(int iYear, int iMonth) {
    switch (iMonth) {
        case 4:
        case 6:
        case 9:
        case 11: return 30;
        case 2: return IsLeapYear(iYear) ? 29 : 28;
        default: return 31;
    }
}

// The same time of day in the month after t's, on iDay or the month's last
// day when the month is shorter.
CKTime NextMonth(const CKTime& t, int iDay) {
    tm parts;
    t.GetGmtTm(&parts);
    int iYear = parts.tm_year + 1900;
    int iMonth = parts.tm_mon + 2;  // 1-based, one month on
    // December has tm_mon 11, which gives 13 here and becomes January of the following year.
    if (iMonth > 12) {
        iMonth = 1;
        ++iYear;
    }
    int iLast = DaysInMonth(iYear, iMonth);
    // With iDay 31 and a target of February 2023, iLast is 28 and the result falls on the 28th.
    return CKTime(iYear, iMonth, iDay < iLast ? iDay : iLast, parts.tm_hour, parts.tm_min, parts.tm_sec);
}

// Appends one item per child of the given name, each lookup going on from the child before.
// Finding none is a success. When an item fails, those loaded before it stay in the vector, so
// callers empty it first and must not take it as complete after false.
template <typename T>
bool LoadChildren(CConfigNode* pNode, const char* pcszName, kvector<T>& vec) {
    for (CConfigNode* pChild = pNode->mfn_p_GetChildNode(pcszName); pChild;
         pChild = pNode->mfn_p_GetChildNode(pcszName, pChild)) {
        T item;
        if (!item.mfn_b_Load(pChild)) return false;
        vec.push_back(std::move(item));
    }
    return true;
}

template <typename T>
bool SaveChildren(CConfigNode* pNode, const char* pcszName, const kvector<T>& vec) {
    for (const T& item : vec) {
        CConfigNode* pChild = pNode->mfn_p_AddChildNode(pcszName);
        // The order matters: the null test guards the save, and the child is closed only after its
        // item has been written in full. An empty vector adds no child, which LoadChildren reads
        // back as an empty list.
        if (!pChild || !item.mfn_b_Save(pChild) || !pChild->mfn_b_EndSaveChildNode()) return false;
    }
    return true;
}

// Reads a whole file; a parse error (thrown by the reader after its own
// error line) counts as a file that cannot be read.
bool ReadFile(CConfigFileManager& mgr, const std::string& sPath) {
    try {
        return mgr.mfn_b_Read(sPath);
    } catch (const CKException&) {
        return false;
    }
}

}  // namespace

// ---- CCommandItem ----

bool CCommandItem::mfn_b_Load(CConfigNode* pNode) {
    constexpr const char* kUnit = kItemUnit;
    KVSA_STEP(pNode);
    KVSA_STEP(pNode->mfn_b_GetValue("app", m_strApp));
    KVSA_STEP(pNode->mfn_b_GetValue("folder", m_strFolder));
    KVSA_STEP(pNode->mfn_b_GetValue("param", m_strParam));
    return true;
}

bool CCommandItem::mfn_b_Save(CConfigNode* pNode) const {
    constexpr const char* kUnit = kItemUnit;
    KVSA_STEP(pNode);
    KVSA_STEP(pNode->mfn_b_AddValue("app", m_strApp));
    KVSA_STEP(pNode->mfn_b_AddValue("folder", m_strFolder));
    KVSA_STEP(pNode->mfn_b_AddValue("param", m_strParam));
    return true;
}

uint32_t CCommandItem::mfn_dw_Run(bool /*bWait*/) const {
    // Parameters may hold passwords in any form; only the program is logged.
    if (m_strParam.empty())
        LOGTIME("Running command item = %s", m_strApp.c_str());
    else
        LOGTIME("Running command item = %s ( parameters are hidden, for security )", m_strApp.c_str());
    return 0;
}

// ---- CAnalyseItem ----

bool CAnalyseItem::mfn_b_Load(CConfigNode* pNode) {
    constexpr const char* kUnit = kItemUnit;
    KVSA_STEP(pNode);
    KVSA_STEP(pNode->mfn_b_GetValue("issite", m_bIsSite));
    KVSA_STEP(pNode->mfn_b_GetValue("siteid", m_dwSiteID));
    KVSA_STEP(pNode->mfn_b_GetValue("profileid", m_dwProfileID));
    return true;
}

bool CAnalyseItem::mfn_b_Save(CConfigNode* pNode) const {
    constexpr const char* kUnit = kItemUnit;
    KVSA_STEP(pNode);
    KVSA_STEP(pNode->mfn_b_AddValue("issite", m_bIsSite));
    KVSA_STEP(pNode->mfn_b_AddValue("siteid", m_dwSiteID));
    KVSA_STEP(pNode->mfn_b_AddValue("profileid", m_dwProfileID));
    return true;
}

// ---- CScheduleItem ----

bool CScheduleItem::mfn_b_Load(CConfigNode* pNode) {
    constexpr const char* kUnit = kItemUnit;
    // LoadChildren appends, so without these calls a second load into the same object would double
    // the entries. They come before the null check, so a null node also leaves the lists empty
    // while the other fields keep their values.
    m_vecAnalyseItem.clear();
    m_vecPreProcessingCommand.clear();
    m_vecPostProcessingCommand.clear();
    KVSA_STEP(pNode);
    KVSA_STEP(pNode->mfn_b_GetValue("sysid", m_dwID));
    KVSA_STEP(pNode->mfn_b_GetValue("name", m_strName));
    KVSA_STEP(pNode->mfn_b_GetValue("starttime", m_StartTime));
    // Taken as stored and not recomputed, so it may lie in the past until mfn_v_RefreshNextRunTime
    // is called.
    KVSA_STEP(pNode->mfn_b_GetValue("nextruntime", m_NextRunTime));
    KVSA_STEP(pNode->mfn_b_GetValue("span", m_dwSpan));
    KVSA_STEP(pNode->mfn_b_GetValue("spanunit", m_iSpanUnit));
    KVSA_STEP(pNode->mfn_b_GetValue("priority", m_iPriority));
    KVSA_STEP(pNode->mfn_b_GetValue("analyseall", m_bAnalyseAll));
    KVSA_STEP(pNode->mfn_b_GetValue("delaybetweenprofiles", m_dwDelayBetweenProfiles));
    KVSA_STEP(LoadChildren(pNode, "analyseitem", m_vecAnalyseItem));
    KVSA_STEP(LoadChildren(pNode, "preprocessingcommand", m_vecPreProcessingCommand));
    KVSA_STEP(LoadChildren(pNode, "postprocessingcommand", m_vecPostProcessingCommand));
    return true;
}

bool CScheduleItem::mfn_b_Save(CConfigNode* pNode) const {
    constexpr const char* kUnit = kItemUnit;
    KVSA_STEP(pNode);
    KVSA_STEP(pNode->mfn_b_AddValue("sysid", static_cast<unsigned int>(m_dwID)));
    KVSA_STEP(pNode->mfn_b_AddValue("name", m_strName));
    KVSA_STEP(pNode->mfn_b_AddValue("starttime", m_StartTime));
    KVSA_STEP(pNode->mfn_b_AddValue("nextruntime", m_NextRunTime));
    KVSA_STEP(pNode->mfn_b_AddValue("span", static_cast<unsigned int>(m_dwSpan)));
    KVSA_STEP(pNode->mfn_b_AddValue("spanunit", m_iSpanUnit));
    KVSA_STEP(pNode->mfn_b_AddValue("priority", m_iPriority));
    KVSA_STEP(pNode->mfn_b_AddValue("analyseall", m_bAnalyseAll));
    KVSA_STEP(pNode->mfn_b_AddValue("delaybetweenprofiles", static_cast<unsigned int>(m_dwDelayBetweenProfiles)));
    KVSA_STEP(SaveChildren(pNode, "analyseitem", m_vecAnalyseItem));
    KVSA_STEP(SaveChildren(pNode, "preprocessingcommand", m_vecPreProcessingCommand));
    KVSA_STEP(SaveChildren(pNode, "postprocessingcommand", m_vecPostProcessingCommand));
    return true;
}

void CScheduleItem::mfn_v_RefreshNextRunTime() {
    fn_v_DebugLine("Refresh schedule item %s next run time", m_strName.c_str());
    mfn_v_RefreshNextRunTime(CKTime::GetCurTime());
}

void CScheduleItem::mfn_v_RefreshNextRunTime(const CKTime& tNow) {
    // A start still ahead is itself the next run. Returning here also guarantees that lBehind
    // below is not negative, which the rounding up relies on.
    if (m_StartTime > tNow) {
        m_NextRunTime = m_StartTime;
        return;
    }
    if (m_iSpanUnit == emSSUMonth) {
        // One calendar month per step, at most a few thousand steps since 1970.
        int iDay = m_StartTime.GetDay();
        // The start's own day goes into every step, so a short month does not shift the later
        // ones: from 31 January 2023 the steps are 28 February, then 31 March, not 28 March. A
        // step that equals tNow ends the loop and is kept.
        CKTime t = m_StartTime;
        while (t < tNow) t = NextMonth(t, iDay);
        m_NextRunTime = t;
        return;
    }
    // Steps of fixed length: the step count is computed, not counted, so a
    // start long ago with a one-minute span costs nothing. A span of 0 would
    // never reach the current time; it counts as 1.
    long lSpan = m_dwSpan == 0 ? 1 : static_cast<long>(m_dwSpan);
    long lStep;
    switch (m_iSpanUnit) {
        case emSSUMinute: lStep = lSpan * kSecondsPerMinute; break;
        case emSSUHour: lStep = lSpan * kSecondsPerHour; break;
        case emSSUWeek: lStep = lSpan * 7 * kSecondsPerDay; break;
        // Takes days and every value outside the enum; months never get here because they returned
        // above.
        default: lStep = lSpan * kSecondsPerDay; break;
    }
    long lBehind = tNow.GetTime() - m_StartTime.GetTime();
    // Division rounded up to whole steps. With an hourly step, 3601 seconds behind gives (3601 +
    // 3599) / 3600 = 2, so the run is two hours after the start; 3600 behind gives 1 and 0 behind
    // gives 0, so a run due exactly now counts as the next one.
    long lSteps = (lBehind + lStep - 1) / lStep;
    m_NextRunTime = CKTime(m_StartTime.GetTime() + lSteps * lStep);
}

// ---- CScheduleOptionData ----

bool CScheduleOptionData::mfn_b_Load(CConfigNode* pNode) {
    constexpr const char* kUnit = kOptionUnit;
    std::string sStored;
    KVSA_STEP(pNode);
    KVSA_STEP(pNode->mfn_b_GetValue("mode", m_iMode));
    KVSA_STEP(pNode->mfn_b_GetValue("user", m_strUser));
    KVSA_STEP(pNode->mfn_b_GetValue("password", sStored));
    // The user name is the key for restoring the password, so "user" has to be read before this
    // line; otherwise the name left over from before the load would be used.
    m_strPassword = fn_s_DecryptPassword(sStored, m_strUser);
    return true;
}

bool CScheduleOptionData::mfn_b_Save(CConfigNode* pNode) const {
    constexpr const char* kUnit = kOptionUnit;
    KVSA_STEP(pNode);
    KVSA_STEP(pNode->mfn_b_AddValue("mode", m_iMode));
    KVSA_STEP(pNode->mfn_b_AddValue("user", m_strUser));
    // Only the stored text is scrambled; the member stays as typed. The text depends on the user
    // written just above, so the two values belong together in the file.
    KVSA_STEP(pNode->mfn_b_AddValue("password", fn_s_EncryptPassword(m_strPassword, m_strUser)));
    return true;
}

// ---- CScheduleData ----

bool CScheduleData::mfn_b_Load(CConfigNode* pNode) {
    constexpr const char* kUnit = kDataUnit;
    // Gives LoadChildren an empty vector and clears what an earlier load left behind.
    mfn_v_Reset();
    KVSA_STEP(pNode);
    KVSA_STEP(LoadChildren(pNode, "scheduleitem", m_vecScheduleItem));
    // Without an "option" child the nested load receives a null node, which its first step
    // rejects; that is what makes the section required.
    KVSA_STEP(m_Option.mfn_b_Load(pNode->mfn_p_GetChildNode("option")));
    // The one optional key: its absence is no failure, and the explicit false makes the result
    // independent of what the failed read did to the member.
    if (!pNode->mfn_b_GetValue("debugmode", m_bDebugMode)) m_bDebugMode = false;
    return true;
}

bool CScheduleData::mfn_b_Save(CConfigNode* pNode) const {
    constexpr const char* kUnit = kDataUnit;
    KVSA_STEP(pNode);
    KVSA_STEP(SaveChildren(pNode, "scheduleitem", m_vecScheduleItem));
    CConfigNode* pChild = pNode->mfn_p_AddChildNode("option");
    KVSA_STEP(pChild && m_Option.mfn_b_Save(pChild) && pChild->mfn_b_EndSaveChildNode());
    KVSA_STEP(pNode->mfn_b_AddValue("debugmode", m_bDebugMode));
    return true;
}

// ---- files ----

bool fn_b_LoadScheduleData(const std::string& sPath, CScheduleData& data) {
    // Done before the file is opened, so an unreadable file leaves defaults and not the caller's
    // earlier contents.
    data.mfn_v_Reset();
    CConfigFileManager mgr;
    if (!ReadFile(mgr, sPath)) return false;
    if (!data.mfn_b_Load(mgr.mfn_p_GetRootNode())) {
        fn_v_DebugLine("failed in loading schedule config data");
        // The load can fail after some items were already added; this second reset keeps a partial
        // schedule from reaching the caller.
        data.mfn_v_Reset();
        return false;
    }
    return true;
}

bool fn_b_SaveScheduleData(const std::string& sPath, const CScheduleData& data) {
    CConfigFileManager mgr;
    if (!mgr.mfn_b_BeginSave(sPath)) return false;
    CConfigNode* pRoot = mgr.mfn_p_GetRootNode();
    if (!pRoot) return false;
    bool bSaved = false;
    // A save can fail by returning false or by throwing; both end in bSaved being false and share
    // the log line and exit below.
    try {
        bSaved = data.mfn_b_Save(pRoot);
    } catch (const CKException&) {
        bSaved = false;  // a failed write; the writer has logged it
    }
    if (!bSaved) {
        fn_v_DebugLine("failed in saving schedule config data");
        return false;  // the manager abandons the unfinished file
    }
    return mgr.mfn_b_EndSave();
}

bool fn_b_LoadScheduleItems(const std::string& sPath, kvector<CScheduleItem>& vec) {
    vec.clear();
    CConfigFileManager mgr;
    if (!ReadFile(mgr, sPath)) return false;
    // On false the items read before the failure remain in vec, unlike in fn_b_LoadScheduleData,
    // which resets. Other children are not looked at, so a full schedule data file can be read
    // here too.
    return LoadChildren(mgr.mfn_p_GetRootNode(), "scheduleitem", vec);
}

bool fn_b_SaveScheduleItems(const std::string& sPath, const kvector<CScheduleItem>& vec) {
    CConfigFileManager mgr;
    if (!mgr.mfn_b_BeginSave(sPath)) return false;
    try {
        // Both early exits skip mfn_b_EndSave, so the manager drops the unfinished file just as in
        // fn_b_SaveScheduleData.
        if (!SaveChildren(mgr.mfn_p_GetRootNode(), "scheduleitem", vec)) return false;
    } catch (const CKException&) {
        return false;
    }
    return mgr.mfn_b_EndSave();
}
