// CWebReportDataSizeLimitor: trims a report period's data set to what the
// profile's reports can show, as a day is trimmed before it is written
// (CDayStatDataLimitSizeProcessor). Nothing in a run uses it.
#pragma once

class CProfileData;
class CWebReportData;

class CWebReportDataSizeLimitor {
public:
    CWebReportDataSizeLimitor() = default;
    ~CWebReportDataSizeLimitor() = default;

    // Runs one trimming pass over data with the profile's report tree; 0.
    int mfn_i_ProcessData(const CProfileData& profile, CWebReportData& data);
};
