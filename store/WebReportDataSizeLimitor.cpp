/*
 * Passes each call to a fresh CDayStatDataLimitSizeProcessor and returns 0 whatever that processor
 * returns.
 */
#include "store/WebReportDataSizeLimitor.h"

#include "stats/WebReportData.h"
#include "store/StatKindLimits.h"

int CWebReportDataSizeLimitor::mfn_i_ProcessData(const CProfileData& profile, CWebReportData& data) {
    CDayStatDataLimitSizeProcessor processor;
    processor.mfn_i_ProcessData(profile, data);
    return 0;
}
