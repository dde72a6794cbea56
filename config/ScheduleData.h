// Schedule records: runs that would start at set times (which projects and
// profiles, how often, commands before and after) and the account they run
// under. Only load and save exist; no part of a run loads, saves or
// executes a schedule, and no timer or scheduler exists.
//
// Files: a schedule data file holds under its root the "scheduleitem"
// children, the "option" child and the key "debugmode"; a schedule items
// file holds only "scheduleitem" children.
#pragma once

#include <cstdint>
#include <string>

#include "base/IDObj.h"
#include "base/KTime.h"
#include "base/KVector.h"

class CConfigNode;

// One command to run before or after a schedule's analysis.
class CCommandItem {
public:
    // "app", "folder", "param", each required.
    bool mfn_b_Load(CConfigNode* pNode);
    bool mfn_b_Save(CConfigNode* pNode) const;
    // Executes nothing and returns 0. Writes "Running command item = <app>"
    // to the run log; the parameters, which may carry passwords, are never
    // logged. The flag is not used.
    uint32_t mfn_dw_Run(bool bWait) const;

    std::string m_strApp;  // "app": the program
    std::string m_strFolder;  // "folder": working folder
    std::string m_strParam;  // "param": parameters
};

// One project or profile to analyse.
class CAnalyseItem {
public:
    // "issite", "siteid", "profileid", each required.
    bool mfn_b_Load(CConfigNode* pNode);
    bool mfn_b_Save(CConfigNode* pNode) const;

    bool m_bIsSite = false;  // true: every profile of the project
    uint32_t m_dwSiteID = 0;  // object id of the project
    uint32_t m_dwProfileID = 0;  // object id of the profile
};

// Units of a schedule's span ("spanunit"); any other value counts as days.
enum EScheduleSpanUnit {
    emSSUMinute = 0,
    emSSUHour = 1,
    emSSUDay = 2,
    emSSUWeek = 3,
    emSSUMonth = 4,
};

class CScheduleItem : public CIDObj {
public:
    CScheduleItem() = default;
    CScheduleItem(const CScheduleItem&) = default;
    CScheduleItem& operator=(const CScheduleItem&) = default;
    ~CScheduleItem() override = default;

    // Empties the three lists; "sysid", "name", "starttime", "nextruntime",
    // "span", "spanunit", "priority", "analyseall", "delaybetweenprofiles",
    // each required; then every "analyseitem", "preprocessingcommand" and
    // "postprocessingcommand" child in order. The first failure gives false.
    bool mfn_b_Load(CConfigNode* pNode);
    // The nine keys, then one child per list entry (none for an empty list).
    bool mfn_b_Save(CConfigNode* pNode) const;

    // Sets the next run time from the current time.
    void mfn_v_RefreshNextRunTime();
    // The first time start + k steps (k >= 0) that is not before tNow; the
    // start time itself when it lies after tNow. A step is span minutes,
    // hours, weeks or days by the unit, or one calendar month (whatever the
    // span) keeping the start's day of month, lowered to the month's last
    // day. A span of 0 counts as 1.
    void mfn_v_RefreshNextRunTime(const CKTime& tNow);

    std::string m_strName;
    CKTime m_StartTime;
    CKTime m_NextRunTime;
    uint32_t m_dwSpan = 1;
    int m_iSpanUnit = emSSUDay;
    int m_iPriority = 0;
    // Every project is analysed; the items to analyse are ignored.
    bool m_bAnalyseAll = false;
    uint32_t m_dwDelayBetweenProfiles = 0;
    kvector<CAnalyseItem> m_vecAnalyseItem;
    kvector<CCommandItem> m_vecPreProcessingCommand;
    kvector<CCommandItem> m_vecPostProcessingCommand;
};

// The account schedules run under, child "option".
class CScheduleOptionData {
public:
    CScheduleOptionData() = default;
    CScheduleOptionData(const CScheduleOptionData&) = default;
    CScheduleOptionData& operator=(const CScheduleOptionData&) = default;
    virtual ~CScheduleOptionData() = default;

    void mfn_v_Reset() { *this = CScheduleOptionData(); }
    // "mode", "user", "password" (scrambled with the user), each required.
    bool mfn_b_Load(CConfigNode* pNode);
    bool mfn_b_Save(CConfigNode* pNode) const;

    int m_iMode = 0;  // stored only
    std::string m_strUser;
    std::string m_strPassword;  // in memory as typed
};

class CScheduleData {
public:
    // Empties the items, resets the account, debug switch off.
    void mfn_v_Reset() { *this = CScheduleData(); }
    // Resets; every "scheduleitem" child; the "option" child (required);
    // "debugmode" (missing means off).
    bool mfn_b_Load(CConfigNode* pNode);
    bool mfn_b_Save(CConfigNode* pNode) const;

    kvector<CScheduleItem> m_vecScheduleItem;
    CScheduleOptionData m_Option;
    bool m_bDebugMode = false;
};

// Reads a schedule data file; false when it cannot be read or loaded (the
// data is then reset).
bool fn_b_LoadScheduleData(const std::string& sPath, CScheduleData& data);
// Writes a schedule data file; false when the save cannot start or fails.
bool fn_b_SaveScheduleData(const std::string& sPath, const CScheduleData& data);
// Reads the "scheduleitem" children of a file into the emptied vector.
bool fn_b_LoadScheduleItems(const std::string& sPath, kvector<CScheduleItem>& vec);
// Writes a file holding one "scheduleitem" child per item.
bool fn_b_SaveScheduleItems(const std::string& sPath, const kvector<CScheduleItem>& vec);
