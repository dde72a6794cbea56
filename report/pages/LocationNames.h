// Names of places for the visitor, region and address-class pages: a
// country (ECountryID 0..242) or a world region (ERegionID, 1000 plus the
// index into g_apcszRegionName), as UTF-8 HTML text. An id that names
// neither gives "".
#pragma once

#include <cstdint>
#include <string>

std::string fn_s_GetLocationNameHtml(int32_t iID);
