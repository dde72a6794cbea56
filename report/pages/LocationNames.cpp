/*
 * Turns a numeric place id into display text by indexing one of two name tables.
 */
#include "report/pages/LocationNames.h"

#include "base/CharsetUtil.h"
#include "base/HtmlEscape.h"
#include "classify/KavroCountry.h"

std::string fn_s_GetLocationNameHtml(int32_t iID) {
    // Stays null for an id in neither table, such as -1, which ends as "".
    const char* pcszName = nullptr;
    if (iID >= emRIDUnknown) {
        // World regions start at 1000; they are not countries.
        if (iID - emRIDUnknown < kRegionCount) pcszName = g_apcszRegionName[iID - emRIDUnknown];
    } else if (iID >= 0 && iID < kCountryCount) {
        pcszName = g_apcszCountryName[iID];
    }
    return pcszName ? fn_s_HtmlEscape(CCharsetUtil::mfn_s_GetUTF8StrFromAnsiStr(pcszName)) : std::string();
}
