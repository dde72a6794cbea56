// Where a profile's report sets go, section "destination": the local report
// folder and the period switches, which steer every report run, and the
// stored-only settings for mailing reports and uploading them by FTP
// (nothing in a run sends or uploads). Plain values.
#pragma once

#include <string>

#include "config/ServerAccountInfo.h"

class CConfigNode;

// Recipients and text of a report mail, section "emailoption".
class CEmailReportOption {
public:
    void mfn_v_Reset() { *this = CEmailReportOption(); }
    // "emailtto", "message", "subject", "attachreport", each required.
    bool mfn_b_Load(CConfigNode* pNode);
    bool mfn_b_Save(CConfigNode* pNode) const;

    std::string m_strEmailTo;
    std::string m_strMessage;
    std::string m_strSubject;
    bool m_bAttachReport = true;
};

// Upload account and remote folder, section "ftpoption".
class CFTPReportOption {
public:
    // Empties the folder and resets the account.
    void mfn_v_Reset() { *this = CFTPReportOption(); }
    // "path", then the section "server" with the account, each required.
    bool mfn_b_Load(CConfigNode* pNode);
    bool mfn_b_Save(CConfigNode* pNode) const;

    CFTPServerInfo m_FTPServerInfo;  // section "server"; password scrambled
    std::string m_strPath;  // "path"
};

class CReportDestinationOption {
public:
    // Local reports on, every other switch off, folder empty, mail and
    // upload settings reset.
    void mfn_v_Reset() { *this = CReportDestinationOption(); }
    // The seven switches, each required; then "exportfolder" only when
    // "islocal" is on, "emailoption" only when "isemail" is on and
    // "ftpoption" only when "isftp" is on. A part whose switch is off is not
    // read and keeps what it held.
    bool mfn_b_Load(CConfigNode* pNode);
    // The same items under the same conditions.
    bool mfn_b_Save(CConfigNode* pNode) const;

    bool m_bIsEmail = false;  // "isemail"; stored only
    bool m_bIsFTP = false;  // "isftp"; stored only
    // On: reports go under the report folder; off: into the temporary folder.
    bool m_bIsLocal = true;  // "islocal"
    bool m_bDaily = false;  // also one report set per touched day
    bool m_bWeekly = false;
    bool m_bMonthly = false;
    bool m_bYearly = false;
    CEmailReportOption m_EmailReportOption;
    CFTPReportOption m_FTPReportOption;
    // Root folder of the report sets; may hold folder macros such as
    // "%projectname%" and "%profilename%".
    std::string m_strExportFolder;  // "exportfolder"
};

// Abstract base of a report sender. Nothing implements or creates it.
class CReportSender {
public:
    virtual ~CReportSender() = default;
    // Sends one report set; the return says whether it was sent.
    virtual bool mfn_b_SendReport(const std::string& sReportFolder) = 0;
};
