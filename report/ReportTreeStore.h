// A profile's report tree in the profile's own section: a one-word summary
// ("savetype") when the tree is one of the two built-in shapes, the whole
// tree (section "report") otherwise.
#pragma once

class CConfigNode;
class CReportOption;

enum EReportTreeSaveType {
    emRTSTDefault = 0,  // the built-in tree as it is
    emRTSTAll = 1,  // the built-in tree with every report exported
    emRTSTCustom = 2,  // stored node by node in the section "report"
};

// emRTSTDefault when every report keeps its identifier's defaults, else
// emRTSTAll when every report is exported with its default count and sort
// field, else emRTSTCustom.
EReportTreeSaveType fn_e_GetReportTreeSaveType(const CReportOption& root);
// Writes "savetype" into the profile section, and for a custom tree the
// section "report" with the tree; false when a write fails.
bool fn_b_SaveReportTree(CConfigNode* pProfile, const CReportOption& root);
// Reads "savetype" (missing counts as custom): 1 gives the built-in tree with
// every node exported, custom loads the section "report" (required), any
// other value gives the built-in tree. False when a custom tree is missing or
// fails to load; root then holds what was read so far.
bool fn_b_LoadReportTree(CConfigNode* pProfile, CReportOption& root);
