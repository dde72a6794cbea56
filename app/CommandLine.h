// The option table of kvsa, its usage text, the names of the time-range
// modes and the small parser of batch parameters.
#pragma once

#include <string>

#include "app/AnyOption.h"

// The process-wide option parser, filled by fn_b_InitAnyOption.
extern AnyOption g_AnyOption;

// Usage text shown by --help.
extern const char* const g_pcszHelpInfo;

// Registers the whole option table (and the usage text) into the parser.
// Always true.
bool fn_b_InitAnyOption(AnyOption& opt);

// A value as error and warning lines echo it: at most kMaxEchoLen bytes (cut
// on a UTF-8 character boundary), "..." marking a cut.
constexpr size_t kMaxEchoLen = 64;
std::string fn_s_EchoValue(const std::string& sValue);

// One warning line in the run log for every unknown option the parser met
// since the last call: "unknown option <name> is ignored", or "unknown option
// <name> in the command file is ignored" when bFromFile.
void fn_v_WarnUnknownOptions(AnyOption& opt, bool bFromFile);

// One warning line for every command-line argument the parser ignored
// ("argument <x> is ignored"), and one for each log-file option followed by
// such words, which says to quote the pattern (the shell expanded it).
void fn_v_WarnStrayArguments(AnyOption& opt);

// Numbered option names (logfile%d, f%d, logcache%d, c%d, server%d,
// trackfile%d) go from 1 to this number.
constexpr int kMaxNumberedOption = 99;

struct sTimeRangeCmdOpt {
    const char* pcszName;
    int iMode;
};
// The 18 time-range mode names accepted by --timerange.
extern const sTimeRangeCmdOpt g_aTimeRangeCmdOpts[18];
// Finds a mode by name without regard to case; false when the name is unknown.
bool fn_b_GetTimeRangeModeByName(const std::string& sName, int& iMode);

// Parser of a batch parameter text ("/project:", "/profile:", "/output:",
// "/logfile:", "/scheduleid:"). Nothing in a run feeds it, so a run is never
// in batch mode.
class CVSACommandLineParameter {
public:
    bool mfn_b_ParseCommandLine(const std::string& sText);
    // The value after sKey: up to the next blank, or up to the next double
    // quote when it starts with one. False when the key does not occur.
    static bool mfn_b_GetParamValue(const std::string& sText, const char* pcszKey, std::string& sValue);
    bool mfn_b_IsRunInBatchProcessMode() const {
        return !m_sProject.empty() || !m_sLogFile.empty() || !m_sScheduleID.empty();
    }
    void mfn_v_Reset();

    std::string m_sProject;
    std::string m_sProfile;
    std::string m_sOutput;
    std::string m_sLogFile;
    std::string m_sScheduleID;
    bool m_bHelp = false;
};

extern CVSACommandLineParameter g_VSACommandLineParameter;
